// The status line below the view: the separator, the file's name, length
// and cursor offset, and the measured length on the bottom row.
#include "StatusLine.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/ScreenText.h"
#include "shell/Screen.h"

namespace {

constexpr int kNameCells = 20;
// The last column of the key help on the bottom row.
constexpr int kKeyHelpEnd = 27;

// The name and extension of the slot's file, without its directory: its
// characters, upper-cased, cut or filled up to cells.
std::string ShownName(const VoraFile& f, int cells) {
    char drive[256], dir[256], name[256], ext[256];
    dos::fnsplit(f.GetFileName(), drive, dir, name, ext);
    return dos::text::Fit(dos::text::FromName(std::string(name) + ext, true), cells, 0, true);
}

// The status line's fields: ten digits for the length and the offset as
// below 4 GiB; wider numbers take the blanks at the end, then three of the
// four before "Offset:", then cells of the name.
struct StatusLayout {
    int digits, name_cells, gap, end_blanks;
};

StatusLayout LayoutFor(int digits) {
    int extra = 2 * (digits - 10);
    StatusLayout l{digits, kNameCells, 4, 2};
    const int from_end = extra < 2 ? extra : 2;
    l.end_blanks -= from_end;
    extra -= from_end;
    const int from_gap = extra < 3 ? extra : 3;
    l.gap -= from_gap;
    extra -= from_gap;
    l.name_cells -= extra;
    return l;
}

// The measured length from the mark to the cursor, both counted. Below 4
// GiB in unsigned 32-bit, so a mark past the cursor wraps, as it always has;
// beyond, the count of bytes between them, both counted, with a minus sign
// when the mark lies after the cursor.
std::string MeasuredLength(const VoraFile& f, bool hex, int digits) {
    const std::uint64_t cursor = f.GetCurrentOffset(), mark = f.markedoffset;
    char text[48];
    if (f.filesize <= UINT32_MAX) {
        const auto measured = static_cast<std::uint32_t>(cursor - mark + 1);
        std::snprintf(text, sizeof text, hex ? "%10lX" : "%10lu",
                      static_cast<unsigned long>(measured));
        return text;
    }
    const bool back = mark > cursor;
    const auto span = static_cast<unsigned long long>((back ? mark - cursor : cursor - mark) + 1);
    char number[32];
    std::snprintf(number, sizeof number, hex ? "%s%llX" : "%s%llu", back ? "-" : "", span);
    std::snprintf(text, sizeof text, "%*s", digits + 1, number);
    return text;
}

} // namespace

void UpdateFileInfo() {
    UpdateFileInfo(vorafile[current_file]);
}

void UpdateFileInfo(const VoraFile& f) {
    const int h = orgwindow.screenheight;
    dos::window(1, 1, orgwindow.screenwidth, h);

    dos::textcolor(15);
    dos::textbackground(1);
    dos::gotoxy(1, h - 2);
    dos::cputs(std::string(80, '\xC4').c_str());

    dos::textcolor(15);
    dos::textbackground(3);
    const bool hex = f.hexoffsets == 1;
    const StatusLayout l = LayoutFor(OffsetDigits(f.filesize, hex));
    const auto length = static_cast<unsigned long long>(f.filesize);
    const auto offset = static_cast<unsigned long long>(f.GetCurrentOffset());
    const std::string shown = ShownName(f, l.name_cells);
    // The status line keeps to its row: a name longer than its cells is cut.
    dos::gotoxy(1, h - 1);
    dos::cprintf(hex ? "Filename: %s  Total Length: %*llX%*sOffset: %*llX%*s"
                     : "Filename: %s  Total Length: %*llu%*sOffset: %*llu%*s",
                 shown.c_str(), l.digits, length, l.gap, "", l.digits, offset, l.end_blanks, "");

    // Right after the key help; a wide length of another slot or base may
    // have reached further left.
    const std::string measured = MeasuredLength(f, hex, l.digits);
    const int at = 80 - 17 - static_cast<int>(measured.size()) - 2 + 1;
    dos::gotoxy(kKeyHelpEnd + 1, h);
    dos::cprintf("%*s", at - kKeyHelpEnd - 1, "");
    dos::cprintf("Measured Length: %s  ", measured.c_str());
}
