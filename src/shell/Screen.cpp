/*
 * Draws the fixed lines of the main screen around the display window and keeps a stack of redraw
 * callbacks. CreateTitles places its lines by the current screen height and makes the window only
 * on its first call. ViewOverlay objects push and pop the callbacks that RedrawOverlays runs.
 */
#include "shell/Screen.h"

#include <string>
#include <utility>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Dos.h"
#include "shell/Keys.h"
#include "shell/Version.h"

HeldWindow DisplayWindow;
std::uint32_t WINDOWSIZE = WindowSizeFor(25);

namespace {

constexpr const char* kBanner = "VORA II  File Viewer and Byte Editor";
constexpr const char* kKeyHelp = "F1 -- Help     F10 for MENU";

std::vector<std::function<void()>>& Overlays() {
    static std::vector<std::function<void()>> overlays;
    return overlays;
}

} // namespace

void CreateTitles() {
    const int h = orgwindow.screenheight;
    // At 25 rows this is 336 bytes, 21 rows of 16, matching the h - 4 rows the window is made
    // with.
    WINDOWSIZE = WindowSizeFor(h);
    dos::window(1, 1, orgwindow.screenwidth, h);

    dos::textcolor(14);
    dos::textbackground(1);
    dos::gotoxy(1, h - 2);
    dos::cputs(std::string(89, '\xC4').c_str());

    dos::textcolor(15);
    dos::textbackground(3);
    dos::gotoxy(1, 1);
    dos::cputs(std::string(80, ' ').c_str());
    dos::gotoxy(1, 1);
    dos::cprintf("%s, Ver: %s", kBanner, kVersion);

    dos::gotoxy(1, h - 1);
    dos::cprintf("Filename: %-20s  Total Length: %010lu    Offset: %010lu  ", " ", 0UL, 0UL);
    dos::gotoxy(1, h);
    dos::cprintf("%-78s", kKeyHelp);

    if (!DisplayWindow)
        DisplayWindow = new VirtWindow("", "", 15, 1, 15, 1, 15, 1, 80, h - 4, 0, 0);
    DisplayWindow->Show(1, 2);
    displaying_main_screen = 1;
}

ViewOverlay::ViewOverlay(std::function<void()> redraw) {
    Overlays().push_back(std::move(redraw));
}

// Overlays nest: the last made is the first to go.
ViewOverlay::~ViewOverlay() {
    Overlays().pop_back();
}

bool ViewHeld() {
    return !Overlays().empty();
}

void RedrawOverlays() {
    // A redraw must not make or end a ViewOverlay: that would change the vector under this loop.
    for (const auto& redraw : Overlays())
        redraw();
}
