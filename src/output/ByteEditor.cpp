// The byte editor: overwrites bytes shown in the hex view, in hex digits or
// as characters, in a private copy that is written back on request.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/Screen.h"
#include "tools/Characters.h"

enum editmodetype { EDITHEX = 0, EDITCHAR = 1 };

namespace {

using namespace keycode;

constexpr std::uint32_t kEditBytes = 2000;

int HexColumn(int xpos) {
    return 13 + 3 * xpos;
}
int CharColumn(int xpos) {
    return 62 + xpos;
}

void DrawPair(int xpos, int ypos, int value) {
    dos::gotoxy(HexColumn(xpos), ypos + 1);
    dos::cprintf("%02X\b\b", value);
}

void DrawLowDigit(int xpos, int ypos, int value) {
    dos::gotoxy(HexColumn(xpos) + 1, ypos + 1);
    dos::cprintf("%X\b", value & 15);
}

// The character column cell; a control code (after translation, as the hex
// view tests it) shows as "." so that it cannot move the console's cursor.
void DrawChar(int xpos, int ypos, std::uint8_t shown) {
    dos::gotoxy(CharColumn(xpos), ypos + 1);
    if (shown < 32)
        dos::cprintf(".\b");
    else
        dos::cprintf("%c\b", shown);
}

// Writes each run of changed bytes in place; the view buffer takes a run only
// once it is on disk. After a failed write the run is read back, so the view
// shows what the file holds.
void SaveEdits(VoraFile& file, const std::uint8_t* editbuff, std::uint32_t bufferlength) {
    std::uint8_t* const view = file.buffer.get() + file.windowoffset;
    const std::uint32_t viewstart = file.bufferreadoffset + file.windowoffset;
    const int fhandle = file.fhandle;
    std::uint32_t i = 0;
    while (i < bufferlength) {
        if (editbuff[i] == view[i]) {
            ++i;
            continue;
        }
        std::uint32_t end = i + 1;
        while (end < bufferlength && editbuff[end] != view[end])
            ++end;
        const std::uint32_t count = end - i;
        const bool written = dos::lseek(fhandle, viewstart + i, dos::SEEK_FROM_START) >= 0 &&
                             dos::write(fhandle, editbuff + i, count) == static_cast<long>(count);
        if (!written) {
            const int err = dos::last_error();
            std::array<std::uint8_t, kEditBytes> ondisk{};
            if (dos::lseek(fhandle, viewstart + i, dos::SEEK_FROM_START) >= 0 &&
                dos::read(fhandle, ondisk.data(), count) == static_cast<long>(count))
                std::memcpy(view + i, ondisk.data(), count);
            char text[72];
            std::snprintf(text, sizeof text, "Could not save the changes: %s", std::strerror(err));
            ErrorBox(text);
            return;
        }
        std::memcpy(view + i, editbuff + i, count);
        i = end;
    }
}

} // namespace

void VoraFile::Edit() {
    if (writemode == 0) {
        MessageBox("File was opened for READ only", 2);
        return;
    }
    if (mode == LISTVIEW) {
        MessageBox("Edit only works in HEX view", 2);
        return;
    }
    const std::uint32_t viewstart = bufferreadoffset + windowoffset;
    const std::uint32_t fileleft = filesize > viewstart ? filesize - viewstart : 0;
    if (!buffer || fileleft == 0) {
        MessageBox("No bytes to edit in this view.", 2);
        return;
    }
    const std::uint32_t bufferlength = fileleft < kEditBytes ? fileleft : kEditBytes;
    std::uint8_t* const view = buffer.get() + windowoffset;
    std::array<std::uint8_t, kEditBytes> editbuff{};
    std::memcpy(editbuff.data(), view, bufferlength);

    int lastline = static_cast<int>(WINDOWSIZE / LINESIZE) - 1;
    int xpos = column;
    int ypos = row;
    // A cursor left past the end by the list view starts on the last byte.
    if (static_cast<std::uint32_t>(ypos * 16 + xpos) >= bufferlength) {
        xpos = static_cast<int>((bufferlength - 1) % 16);
        ypos = static_cast<int>((bufferlength - 1) / 16);
    }
    int hexcharpos = 1;
    editmodetype editmode = EDITHEX;

    dos::text_info screen{};
    dos::gettextinfo(&screen);
    dos::_setcursortype(dos::_SOLIDCURSOR);
    dos::window(1, 2, 80, screen.screenheight);

    auto shown_of = [this](std::uint8_t b) {
        TableConvert(&b, 1);
        return b;
    };
    // The cell the edit cursor is on: a pair, the low digit, or the character.
    auto draw_cursor_cell = [&](int value) {
        const auto byte = static_cast<std::uint8_t>(value);
        if (editmode == EDITCHAR)
            DrawChar(xpos, ypos, shown_of(byte));
        else if (hexcharpos == 1)
            DrawPair(xpos, ypos, value);
        else
            DrawLowDigit(xpos, ypos, value);
    };

    // A new terminal size redraws the view from the file: the changed bytes
    // go back over it, and the cursor stays within the rows now shown (the
    // window holds still while editing, so a cursor below them moves up).
    bool relaid = false;
    const ViewOverlay overlay([&] {
        lastline = static_cast<int>(WINDOWSIZE / LINESIZE) - 1;
        ypos = std::min(ypos, lastline);
        row = static_cast<std::uint16_t>(std::min<int>(row, lastline));
        dos::window(1, 2, 80, orgwindow.screenheight);
        dos::textcolor(15);
        dos::textbackground(0);
        const auto shown = std::min<std::uint32_t>(bufferlength, WINDOWSIZE);
        for (std::uint32_t i = 0; i < shown; ++i) {
            if (editbuff[i] == view[i])
                continue;
            const int x = static_cast<int>(i % 16), y = static_cast<int>(i / 16);
            DrawPair(x, y, editbuff[i]);
            DrawChar(x, y, shown_of(editbuff[i]));
        }
        relaid = true;
    });

    int ch = 0;
    while (ch != kEsc) {
        ch = 0;
        const int index = ypos * 16 + xpos;
        int currentchar = editbuff[static_cast<size_t>(index)];
        const int lastchar = currentchar;
        const int background = currentchar == view[index] ? 1 : 0;

        dos::textcolor(14);
        dos::textbackground(background);
        draw_cursor_cell(currentchar);

        // Wait for the key with the edit cursor drawn: no polling loop.
        dos::waitkey();
        // The cursor may have moved with a new screen size: the key waits
        // until the cursor is drawn where it is now.
        if (std::exchange(relaid, false))
            continue;
        cursor(0);
        dos::textcolor(7);
        draw_cursor_cell(currentchar);
        dos::textcolor(14);
        ch = Vora_getch();
        dos::_setcursortype(dos::_SOLIDCURSOR);

        if (editmode == EDITHEX && ch < kExtended && HexDigitValue(ch) >= 0) {
            const int v = HexDigitValue(ch);
            if (hexcharpos == 1) {
                currentchar = v * 16 + (currentchar & 15);
                editbuff[static_cast<size_t>(index)] = static_cast<std::uint8_t>(currentchar);
                hexcharpos = 2;
                dos::textcolor(15);
                dos::textbackground(currentchar == lastchar ? 1 : 0);
                DrawPair(xpos, ypos, currentchar);
            } else {
                currentchar = (currentchar & 240) + v;
                editbuff[static_cast<size_t>(index)] = static_cast<std::uint8_t>(currentchar);
                hexcharpos = 1;
                ch = kRight;
            }
        } else if (editmode == EDITCHAR && ch >= 32 && ch < kExtended) {
            editbuff[static_cast<size_t>(index)] = static_cast<std::uint8_t>(ch & 0xFF);
            ch = kRight;
        }

        currentchar = editbuff[static_cast<size_t>(index)];
        if (currentchar != lastchar) {
            dos::textcolor(15);
            dos::textbackground(0);
            DrawPair(xpos, ypos, currentchar);
            DrawChar(xpos, ypos, shown_of(static_cast<std::uint8_t>(currentchar)));
        }

        switch (ch) {
        case kTab:
            editmode = editmode == EDITHEX ? EDITCHAR : EDITHEX;
            break;
        case kLeft:
            hexcharpos = 1;
            if (xpos > 0) {
                --xpos;
            } else if (ypos > 0) {
                --ypos;
                xpos = 15;
            }
            break;
        case kRight: {
            hexcharpos = 1;
            int nx = xpos, ny = ypos;
            if (xpos < 15) {
                ++nx;
            } else if (ypos < lastline) {
                ++ny;
                nx = 0;
            }
            if (static_cast<std::uint32_t>(ny * 16 + nx) < bufferlength) {
                xpos = nx;
                ypos = ny;
            }
            break;
        }
        case kUp:
            if (ypos > 0)
                --ypos;
            break;
        case kDown:
            if (ypos < lastline &&
                static_cast<std::uint32_t>((ypos + 1) * 16 + xpos) < bufferlength)
                ++ypos;
            break;
        default:
            break;
        }
    }

    dos::window(1, 1, orgwindow.screenwidth, orgwindow.screenheight);
    if (std::memcmp(editbuff.data(), view, bufferlength) != 0) {
        char question[80];
        std::snprintf(question, sizeof question, "%lu Byte Buffer has been modified. SAVE (Y/N)?",
                      static_cast<unsigned long>(bufferlength));
        if (YesNoBox(question) == 1)
            SaveEdits(*this, editbuff.data(), bufferlength);
        else
            MessageBox("File unchanged.", 2);
    }
    cursor(0);
}
