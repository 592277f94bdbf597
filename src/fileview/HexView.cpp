// The hex view of a slot with its code box and translation box.
#include "HexView.h"

#include <cstdint>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/CodeBox.h"
#include "fileview/VoraFile.h"
#include "shell/Screen.h"

namespace {

// A byte of the read buffer; 0 where there is no buffer or past its end.
std::uint8_t BufferByte(const VoraFile& f, std::uint64_t index) {
    // index counts from the start of the buffer, not of the file.
    return f.buffer && index < BUFFERBYTES ? f.buffer[index] : 0;
}

void SetColors(VirtWindow& win, int fore, int back) {
    win.SetTextColor(fore);
    win.SetTextBackground(back);
}

// Light grey on blue, the mark white on green, the cursor white on red.
void Highlight(VirtWindow& win, const VoraFile& f, std::uint64_t offset, unsigned i, unsigned k) {
    // Later colors replace earlier ones, so the cursor wins over the mark. The mark is a file
    // offset and moves with the text; the cursor is a row and column of the window.
    SetColors(win, 7, 1);
    if (offset == f.markedoffset)
        SetColors(win, 15, 2);
    if (k == f.column && i == f.row)
        SetColors(win, 15, 4);
}

// The bytes past the end of the file that a row can show: the slack of the
// buffer that list-view steps may leave the window in, and a screen of rows.
constexpr std::uint64_t kReachPastEnd = BUFFERBYTES + 16 * 50;

} // namespace

int OffsetDigits(std::uint64_t filesize, bool hex) {
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t largest = filesize + kReachPastEnd;
    // The sum wrapped round, so the largest 64-bit offset is taken instead: 20 decimal digits or
    // 16 hex ones.
    if (largest < filesize)
        largest = UINT64_MAX;
    int digits = 1;
    for (; largest >= base; largest /= base)
        ++digits;
    return digits < 10 ? 10 : digits;
}

// Keeps the row within 80 columns. Ten digits put the hex cells at 13 and the characters at 62,
// with all 16 shown. Sixteen digits give 18 and 66, which leaves room for 15 characters; twenty
// give 22 and 70, and room for 11.
HexRowLayout RowLayout(int offset_digits) {
    HexRowLayout l{};
    l.offset_digits = offset_digits;
    l.gap = offset_digits <= 12 ? 2 : 1;
    l.end_blank = offset_digits <= 13;
    const int before_chars = offset_digits <= 14 ? 1 : 0;
    l.hex_column = 1 + offset_digits + l.gap;
    // 48 is 16 hex cells of three columns each, two digits and a blank.
    l.char_column = l.hex_column + 48 + before_chars;
    const int room = 80 - l.char_column + 1 - (l.end_blank ? 1 : 0);
    l.chars_shown = room < 16 ? room : 16;
    return l;
}

HexRowLayout RowLayout(const VoraFile& f) {
    return RowLayout(OffsetDigits(f.filesize, f.hexoffsets != 0));
}

void DrawUsingTableBox() {
    VirtWindow box("", "", 15, 3, 15, 3, 15, 3, 13, 1, 0, 0);
    box.XYWrite(2, 1, "Using table");
    box.Show(-1, orgwindow.screenheight - 2);
    box.SetStaticWindow();
}

void VoraFile::DisplayHex() {
    VirtWindow& win = *DisplayWindow;
    const bool has_buffer = buffer != nullptr;
    const HexRowLayout layout = RowLayout(*this);
    const char* offset_format = hexoffsets ? "%0*llX" : "%0*llu";
    for (unsigned i = 0; i < static_cast<unsigned>(win.height); ++i) {
        const std::uint32_t p = 16u * i;
        // The file offset of the row's first byte: with the buffer read from 4096 and the window
        // 32 bytes into it, row 2 starts at 4096 + 32 + 32 = 4160.
        const std::uint64_t line = bufferreadoffset + windowoffset + p;

        SetColors(win, 1, 7);
        win.GotoXY(1, static_cast<int>(i) + 1);
        win.Write(offset_format, layout.offset_digits, static_cast<unsigned long long>(line));
        SetColors(win, 7, 1);
        for (int g = 0; g < layout.gap; ++g)
            win.Write(" ");

        win.GotoXY(layout.hex_column, static_cast<int>(i) + 1);
        for (unsigned k = 0; k < 16; ++k) {
            const std::uint64_t offset = line + k;
            Highlight(win, *this, offset, i, k);
            // Without a buffer every cell shows 00, whatever the file size; with one, cells past
            // the end of the file stay blank.
            if (!has_buffer)
                win.Write("00");
            else if (offset >= filesize)
                win.Write("  ");
            else
                win.Write("%02X", BufferByte(*this, windowoffset + p + k));
            // Back to the plain colors first, so that a mark or cursor does not spread to the
            // blank between cells.
            SetColors(win, 7, 1);
            win.Write(" ");
        }
        // The hex cells end just before hex_column + 48, so a blank is due only when the layout
        // kept one; from 15 offset digits on it is gone.
        if (layout.char_column > layout.hex_column + 48)
            win.Write(" ");

        // A copy, so that the translation leaves the buffer as read and the hex cells keep showing
        // the true bytes.
        std::uint8_t work[16] = {};
        for (unsigned k = 0; k < 16; ++k)
            work[k] = BufferByte(*this, windowoffset + p + k);
        TableConvert(work, 16);

        // Wide offsets cut this below 16; the hex cells still show the whole row.
        for (unsigned k = 0; k < static_cast<unsigned>(layout.chars_shown); ++k) {
            const std::uint64_t offset = line + k;
            SetColors(win, 7, 1);
            Highlight(win, *this, offset, i, k);
            if (!has_buffer || offset >= filesize)
                win.Write(" ");
            else
                win.Write("%c", ShownCharacter(work[k]));
        }
        SetColors(win, 7, 1);
        if (layout.end_blank)
            win.Write(" ");
    }
    win.Update();

    // The boxes come after the view's own update, since a redraw of the view paints over them.
    if (display_programmers_box == TRUE_)
        DrawCodeBox(*this);
    if (using_table || using_EBCDIC)
        DrawUsingTableBox();
}
