#pragma once

// The free-space display of the drives.
void SpaceFree();
