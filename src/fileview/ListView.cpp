// The list view: the file as text lines, or as fixed-length records, laid
// out from the read buffer on every redraw; and the record-length dialog.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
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

// The passes over unseen rests of records that the last layouts made: a
// redraw, or a step of one line, finds most of them again.
struct UnseenPass {
    std::uint64_t at, x, to, x_to;
};
struct PassMemo {
    const VoraFile* file = nullptr;
    std::string name;
    std::uint64_t filesize = 0, record = 0;
    std::array<bool, 256> specials{};
    std::vector<UnseenPass> passes;
};
constexpr std::size_t kMemoPasses = 128;

// Goes over the bytes from at on that fill the record without being shown,
// up to the first tab, carriage return or line feed (as shown), the end of
// the record or the end of the file; x follows the columns. False when Esc
// stopped it.
bool PassUnseen(const VoraFile& f, FileReader& reader, const ByteSet& specials,
                std::uint64_t& at, std::uint64_t& x) {
    static PassMemo memo;
    std::array<bool, 256> members{};
    for (int b = 0; b < 256; ++b)
        members[static_cast<std::size_t>(b)] = specials.Has(static_cast<std::uint8_t>(b));
    if (memo.file != &f || memo.name != f.GetFileName() || memo.filesize != f.filesize ||
        memo.record != f.listrecordlength || memo.specials != members) {
        memo.file = &f;
        memo.name = f.GetFileName();
        memo.filesize = f.filesize;
        memo.record = f.listrecordlength;
        memo.specials = members;
        memo.passes.clear();
    }
    for (const UnseenPass& p : memo.passes) {
        if (p.at == at && p.x == x) {
            at = p.to;
            x = p.x_to;
            return true;
        }
    }
    const std::uint64_t fill = f.listrecordlength - x + 1;
    const std::uint64_t limit = fill < f.filesize - at ? fill : f.filesize - at;
    std::uint64_t special = 0;
    UnseenPass pass{at, x, 0, 0};
    switch (FindForward(reader, specials, at, limit, special)) {
    case ScanEnd::stopped:
        return false;
    case ScanEnd::found:
        x += special - at;
        at = special;
        break;
    case ScanEnd::none:
        x += limit;
        at += limit;
        break;
    }
    pass.to = at;
    pass.x_to = x;
    if (memo.passes.size() == kMemoPasses)
        memo.passes.erase(memo.passes.begin());
    memo.passes.push_back(pass);
    return true;
}

// Lays out the bytes from the top of the view: line feeds end lines, carriage
// returns are hidden, a tab is four blanks, other control codes show as ".",
// a line ends after listrecordlength columns, and only 80 columns are drawn.
// The bytes come from the buffer and, while the window is not full, from the
// file after it; the unseen rest of a long record is passed over in large
// reads, which Esc stops.
void LayOutList(const VoraFile& f, VirtWindow& win) {
    const std::uint64_t rows = static_cast<std::uint64_t>(win.height);
    const std::uint64_t columns = static_cast<std::uint64_t>(win.width);
    const std::uint64_t record = f.listrecordlength;
    std::uint64_t x = 1, y = 1;
    FileReader reader(f);
    const ByteSet specials = BytesShownAs(f, {10, 13, 9});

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
    while (at < f.filesize && y <= rows) {
        if (x > columns && x <= record) {
            // Nothing more of this line shows: only its end matters.
            if (!PassUnseen(f, reader, specials, at, x))
                return;
            if (x > record) {
                ++y;
                x = 1;
                continue;
            }
            if (at >= f.filesize)
                break;
        }
        std::uint8_t c = 0;
        const std::uint64_t index = at - f.bufferreadoffset;
        if (index < BUFFERBYTES)
            c = f.buffer[index];
        else if (!reader.ByteAt(at, c))
            break;
        ++at;
        f.TableConvert(&c, 1);
        if (c == 10) {
            ++y;
            x = 1;
        } else if (c == 13) {
            // hidden: takes no column
        } else if (c == 9) {
            for (int i = 0; i < 4; ++i)
                put(' ');
        } else {
            put(ShownCharacter(c));
        }
        if (c != 13 && c != 10 && x > record) {
            ++y;
            x = 1;
        }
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
    const auto value = ReadNumber(text, {.base = 10, .bits = 16, .saturate = false,
                                         .minus_negates = true});
    listrecordlength = static_cast<std::uint32_t>(AsSigned16(static_cast<std::uint32_t>(value)));
}
