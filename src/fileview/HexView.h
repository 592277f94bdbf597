#pragma once

// The "Using table" box on the separator row, left on the screen until the
// next redraw paints over it.
void DrawUsingTableBox();
