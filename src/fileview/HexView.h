#pragma once

// Redraws the separator, the status line and the measured length for the
// current slot.
void UpdateFileInfo();

// The "Using table" box on the separator row, left on the screen until the
// next redraw paints over it.
void DrawUsingTableBox();
