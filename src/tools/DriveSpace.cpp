// The free-space display: the free bytes of one drive, refreshed about once
// a second until Esc; a typed letter chooses the drive.
#include "DriveSpace.h"

#include <cstdio>

#include "KVWINDOW/KVWINDOW.h"

std::string DriveSpaceLine(char letter, const dos::dfree* space) {
    char text[128];
    if (space) {
        // Today's drives hold more than 32 bits of bytes.
        const unsigned long long avail =
            static_cast<unsigned long long>(space->df_avail) * space->df_bsec * space->df_sclus;
        std::snprintf(text, sizeof text, "The drive %c: has %010llu bytes available", letter,
                      avail);
    } else {
        std::snprintf(text, sizeof text, "Could not obtain size drive %c:", letter);
    }
    return text;
}

namespace {

// The wait between refreshes, in steps short enough that a key ends it at
// once; the process sleeps in between.
constexpr unsigned kStepMs = 100;
constexpr int kStepsPerRefresh = 10;

void DriveSpaceLoop(VirtWindow& DriveWin) {
    int ch = 'C';
    for (;;) {
        if (ch == 'A' || ch == 'B')
            ch = 'C'; // the floppy drives are never asked
        dos::dfree space{};
        const bool letter = ch >= 'A' && ch <= 'Z';
        const bool ok = letter && dos::getdfree(ch - 64, &space) == 0;
        const char shown = ch < 32 || ch == 127 ? '.' : static_cast<char>(ch);
        // The whole row, so that no part of a longer earlier line is left.
        DriveWin.XYWrite(2, 4, "%-72s", DriveSpaceLine(shown, ok ? &space : nullptr).c_str());
        DriveWin.Update();

        for (int step = 0; step < kStepsPerRefresh && !dos::kbhit(); ++step)
            dos::delay(kStepMs);
        if (!dos::kbhit())
            continue;
        const int key = ReadKey();
        if (key >= keycode::kExtended)
            continue; // an extended key names no drive
        if (key == 27)
            return;
        ch = AsciiUpper(key);
    }
}

} // namespace

void SpaceFree() {
    VirtWindow DriveWin("DRIVE SPACE FREE", "ESC to Abort", 15, 5, 15, 5, 0, 3, 75, 12, 2, 1);
    DriveWin.XYWrite(2, 2, "Enter drive letter to show free space (except A or B)");
    DriveWin.Show(-1, -1);
    DriveSpaceLoop(DriveWin);
}
