#pragma once

// The Goto dialog on the current slot.
void Goto();
