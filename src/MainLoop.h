#pragma once

// Reads keys and menu choices and carries out their commands until the user
// confirms quitting.
void MainLoop();
