/*
 * Rebuilds the screen when its number of rows changes and keeps the slots' cursors on their bytes.
 * FollowScreenHeight takes the windows down first, then resizes the screen and orgwindow together,
 * draws the desktop and the view anew, and puts the other windows back. KeepCursorInWindow relies
 * on the new WINDOWSIZE, so it runs only after the display window has been set up again.
 */
#include "Relayout.h"

#include <algorithm>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/SlotView.h"
#include "fileview/VoraFile.h"
#include "platform/Console.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

namespace {

// The desktop window is the whole screen: a new height needs a new one.
void RebuildDesktop(bool showing) {
    MainWindow = new VirtWindow(" ", " ", 15, 0, 15, 0, 15, 0, -1, -1, 0, 0);
    MainWindow->DrawDesktop(3, 0, static_cast<char>(177));
    if (showing)
        MainWindow->Show(1, 1);
}

} // namespace

void KeepCursorInWindow(VoraFile& f) {
    const auto rows = static_cast<std::uint16_t>(std::max<std::uint32_t>(WINDOWSIZE / LINESIZE, 1));
    if (f.row < rows)
        return;
    // With 20 rows and the cursor on row 24, the window moves down 5 lines and the cursor goes to
    // row 19, which is the same byte.
    f.windowoffset += LINESIZE * static_cast<std::uint32_t>(f.row - (rows - 1));
    f.row = static_cast<std::uint16_t>(rows - 1);
    // Past the block the window would run beyond the buffer's slack: the
    // block that holds the window's start is read, the cursor's place kept.
    if (f.windowoffset > BUFFERSIZE) {
        const std::uint16_t keep_row = f.row, keep_column = f.column;
        f.GotoOffset(f.bufferreadoffset + f.windowoffset);
        f.row = keep_row;
        f.column = keep_column;
    }
}

void FollowScreenHeight(int rows) {
    ShownWindows shown = TakeDownWindows();
    const auto owned = [](const ShownWindows::Entry& e) {
        return e.window == MainWindow || e.window == DisplayWindow;
    };
    const bool desktop_showing =
        MainWindow && std::any_of(shown.windows.begin(), shown.windows.end(),
                                  [](const auto& e) { return e.window == MainWindow; });
    // The two windows rebuilt below leave the list, so PutBackWindows handles only the others.
    // desktop_showing has to be worked out before this, while the desktop's entry is still there.
    shown.windows.erase(std::remove_if(shown.windows.begin(), shown.windows.end(), owned),
                        shown.windows.end());

    const int old_rows = orgwindow.screenheight;
    dos::ResizeScreen(rows);
    orgwindow.screenheight = rows;
    // Only a bottom edge that lay on the old last row follows the new height; one set higher
    // stays.
    if (orgwindow.winbottom == old_rows)
        orgwindow.winbottom = rows;

    if (MainWindow)
        RebuildDesktop(desktop_showing);
    if (displaying_main_screen) {
        DisplayWindow = nullptr;
        CreateTitles();
        for (VoraFile& f : vorafile)
            if (f.FileOk() && !(ViewHeld() && &f == &vorafile[current_file]))
                KeepCursorInWindow(f);
        DrawSlot(vorafile[current_file]);
        RedrawOverlays();
    }
    PutBackWindows(shown);
    RunScreenFollowers();
}
