// The fixed screen lines and the windows they frame: the desktop, the file
// display between the title line and the last three lines.
#pragma once

#include <cstdint>
#include <functional>

#include "KVWINDOW/KVWINDOW.h"

// The desktop is the toolkit's main window under another name.
inline HeldWindow& MainWindow = KVMainWindow;
extern HeldWindow DisplayWindow;
// Bytes of one hex screen: 16 for each row of the display window, which
// leaves out the title line and the last three.
constexpr std::uint32_t WindowSizeFor(int screen_rows) {
    return static_cast<std::uint32_t>(16 * screen_rows - 64);
}
extern std::uint32_t WINDOWSIZE;

// Draws the title, separator, status and key-help lines and shows the
// display window; sets WINDOWSIZE from the screen height.
void CreateTitles();

// While it lives, redraw runs each time a new terminal size has laid the
// main screen out anew, after the view is drawn: a mode that draws over the
// view (the byte editor) puts its own state back. Meanwhile the current
// slot's window does not move, so what the mode drew stays on its bytes.
class ViewOverlay {
public:
    explicit ViewOverlay(std::function<void()> redraw);
    ~ViewOverlay();
    ViewOverlay(const ViewOverlay&) = delete;
    ViewOverlay& operator=(const ViewOverlay&) = delete;
};

// True while a ViewOverlay lives.
bool ViewHeld();
// Runs the overlays' redraws, oldest first.
void RedrawOverlays();
