#pragma once

// Nonzero when the main loop opens the file chooser before its first key,
// as a start without a file asks.
extern int ShowFileMenu;

// Reads keys and menu choices and carries out their commands until the user
// confirms quitting.
void MainLoop();
