// The fixed screen lines and the windows they frame: the desktop, the file
// display between the title line and the last three lines.
#pragma once

#include <cstdint>

class VirtWindow;

extern VirtWindow* MainWindow;
extern VirtWindow* DisplayWindow;
// Bytes of one hex screen: 16 for each row of the display window.
extern std::uint32_t WINDOWSIZE;

// Draws the title, separator, status and key-help lines and shows the
// display window; sets WINDOWSIZE from the screen height.
void CreateTitles();
