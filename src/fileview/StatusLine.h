#pragma once

// Redraws the separator, the status line and the measured length for the
// current slot.
void UpdateFileInfo();
