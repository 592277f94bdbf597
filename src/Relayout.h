// Live resize: the screen laid out anew for the terminal's new height.
#pragma once

#include <cstdint>

class VoraFile;

// The console's resize handler: the windows showing come off, the model
// takes rows rows, the desktop, the fixed lines, the display window
// (WINDOWSIZE with it) and the current slot's view are drawn for the new
// height, and the windows go back. Called from inside a key wait.
void FollowScreenHeight(int rows);
// After WINDOWSIZE changed: moves the slot's window so that its cursor byte
// is on one of the window's rows, on the same byte.
void KeepCursorInWindow(VoraFile& f);
