// The list view: the file as text lines, or as fixed-length records, laid
// out from the read buffer on every redraw; and the record-length dialog.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/FieldBox.h"
#include "fileview/HexView.h"
#include "fileview/LineScan.h"
#include "fileview/VoraFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Screen.h"

namespace {

constexpr std::uint32_t kDefaultRecordLength = 80;

// The record length as the box shows it and the dialog reads it: signed
// 16 bits.
int AsSigned16(std::uint32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

void DrawRecordLengthBox(std::uint32_t length) {
    VirtWindow box("", "", 15, 3, 15, 3, 15, 3, 20, 1, 0, 0);
    char text[32];
    std::snprintf(text, sizeof text, "Record Length: %d", AsSigned16(length));
    // The box has 19 columns after its first.
    box.XYWrite(2, 1, "%.19s", text);
    box.Show(5, orgwindow.screenheight - 2);
    box.SetStaticWindow();
}

// The most bytes one display line is laid out from. A line whose end lies
// further (a long record, a long run of hidden carriage returns) ends the
// view after the columns it shows: a redraw reads at most rows times this,
// however large the file and however long its lines.
constexpr std::uint64_t kLongestLine = std::uint64_t{1} << 20;

// The bytes from file offset at on, at most limit of them: from the buffer
// while it holds them, else from the file.
const std::uint8_t* BytesFrom(const VoraFile& f, FileReader& reader, std::uint64_t at,
                              std::uint64_t limit, std::size_t& count) {
    const std::uint64_t index = at - f.bufferreadoffset;
    if (at >= f.bufferreadoffset && index < BUFFERBYTES) {
        const std::uint64_t have = BUFFERBYTES - index;
        count = static_cast<std::size_t>(have < limit ? have : limit);
        return f.buffer.get() + index;
    }
    return reader.From(at, limit, count);
}

// Lays out the bytes from the top of the view: line feeds end lines, carriage
// returns are hidden, a tab is four blanks, other control codes show as ".",
// a line ends after listrecordlength columns, and only 80 columns are drawn.
// The bytes come from the buffer and, while the window is not full, from the
// file after it; the unseen rest of a long record is passed over with the
// fast find, up to the next byte that is not a plain column.
void LayOutList(const VoraFile& f, VirtWindow& win) {
    const std::uint64_t rows = static_cast<std::uint64_t>(win.height);
    const std::uint64_t columns = static_cast<std::uint64_t>(win.width);
    const std::uint64_t record = f.listrecordlength;
    std::uint64_t x = 1, y = 1;
    FileReader reader(f);
    const ByteSet specials = BytesShownAs(f, {10, 13, 9});
    std::array<std::uint8_t, 256> shown{};
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        f.TableConvert(&c, 1);
        shown[static_cast<std::size_t>(b)] = c;
    }

    auto put = [&](char ch) {
        if (x > record)
            return;
        if (x <= columns) {
            win.GotoXY(static_cast<int>(x), static_cast<int>(y));
            win.Write("%c", ch);
        }
        ++x;
    };

    std::uint64_t at = f.bufferreadoffset + f.listviewoffset;
    std::uint64_t line_start = at;
    while (at < f.filesize && y <= rows) {
        if (at - line_start >= kLongestLine)
            return;
        const std::uint64_t left = f.filesize - at;
        const std::uint64_t room = line_start + kLongestLine - at;
        std::size_t count = 0;
        const std::uint8_t* p = BytesFrom(f, reader, at, left < room ? left : room, count);
        if (count == 0)
            return;
        std::size_t i = 0;
        auto new_line = [&] {
            ++y;
            x = 1;
            line_start = at + i;
        };
        while (i < count && y <= rows) {
            if (x > columns && x <= record) {
                // Nothing more of this line shows: only its end matters.
                const std::size_t run = specials.FindFirst(p + i, count - i);
                const std::uint64_t fill = record - x + 1;
                if (run >= fill) {
                    i += static_cast<std::size_t>(fill);
                    new_line();
                    continue;
                }
                x += run;
                i += run;
                if (i == count)
                    break;
            }
            const std::uint8_t c = shown[p[i++]];
            if (c == 10) {
                new_line();
            } else if (c == 13) {
                // hidden: takes no column, nor do the ones after it
                while (i < count && shown[p[i]] == 13)
                    ++i;
            } else if (c == 9) {
                for (int k = 0; k < 4; ++k)
                    put(' ');
            } else {
                put(ShownCharacter(c));
            }
            if (c != 13 && c != 10 && x > record)
                new_line();
        }
        at += i;
    }
}

} // namespace

void VoraFile::DisplayList() {
    if (!DisplayWindow)
        return;
    VirtWindow& win = *DisplayWindow;
    win.SetTextColor(7);
    win.SetTextBackground(1);
    win.Cls(1);
    // A slot without a buffer has no bytes: its view is shown empty.
    if (buffer)
        LayOutList(*this, win);
    win.Update();
    if (using_table != 0 || using_EBCDIC != 0)
        DrawUsingTableBox();
    if (listrecordlength != kDefaultRecordLength)
        DrawRecordLengthBox(listrecordlength);
    if (FieldBoxShowing(*this))
        DrawFieldBox(*this);
}

void VoraFile::SetRecordLength() {
    if (mode != LISTVIEW) {
        MessageBox("Function only works in LIST VIEW.", 2);
        return;
    }
    VirtWindow dialog("Record Length", "ESC to EXIT", 14, 1, 14, 1, 0, 7, 40, 5, 2, 1);
    dialog.XYWrite(2, 2, "Enter max record length:");
    dialog.Show(-1, -1);
    char text[6] = "";
    EditLine(dialog, 2, 3, text);
    if (text[0] == '\0')
        return;
    // Leading blanks and a sign are allowed, the number ends at the first
    // non-digit, and no digit reads as 0; taken modulo 65536 as signed.
    const auto value =
        ReadNumber(text, {.base = 10, .bits = 16, .saturate = false, .minus_negates = true});
    listrecordlength = static_cast<std::uint32_t>(AsSigned16(static_cast<std::uint32_t>(value)));
}
