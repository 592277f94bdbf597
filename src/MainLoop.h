#pragma once

// Nonzero when the main loop opens the file chooser before its first key,
// as a start without a file asks.
extern int ShowFileMenu;

// Reads keys and menu choices and carries out their commands until the user
// confirms quitting.
void MainLoop();

// The number of the command a key gives in the main loop, 0 for none.
int KeyCommandNumber(int key);
// Whether the main loop carries out the menu's command number.
bool HasMenuCommand(int number);
