// The search dialog and the turning of its answers into the file's search
// settings; the search itself is the driver's.
#include <array>
#include <cstdlib>
#include <optional>

#include "KVWINDOW/KVWINDOW.h"
#include "Search.h"
#include "SearchText.h"
#include "fileview/VoraFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Keys.h"

namespace {

using namespace keycode;

// The dialog's search text, offered again by the next search of any file.
char SearchStr[256];

constexpr int kFields = 6;

struct Field {
    int x, y, length;
    char* text;
};

// The answers as the dialog starts them. Each buffer has room for what the
// line editor may copy back, whatever the field's length.
struct Answers {
    char dir[256] = "F";
    char hex[256] = "N";
    char count[256] = "N";
    char stop[256] = "0";
    char scase[256] = "Y";
};

void DrawDialog(VirtWindow& win) {
    win.SetTextColor(15);
    win.SetTextBackground(4);
    win.XYWrite(1, 1, "HIT ENTER ON ANY LINE TO START SEARCH");
    win.SetTextColor(15);
    win.SetTextBackground(2);
    win.XYWrite(2, 4, "Enter search string:");
    win.XYWrite(2, 7, "Forward or Backwards search (F or B)? : ");
    win.XYWrite(2, 8, "Is search string in HEX? (Y/N)?       : ");
    win.XYWrite(2, 9, "Count occurances only (Y/N)           : ");
    win.XYWrite(2, 10, "Stop at occurance (0 to count all)    : ");
    win.XYWrite(2, 11, "Case sensitive (Y/N) ?                : ");
    win.Show(-1, -1);
    win.SetTextColor(7);
    win.SetTextBackground(0);
}

// Edits the fields until Enter or Esc, Tab and Down going on to the next
// field, Shift-Tab and Up back; the key that ended the dialog.
int EditFields(VirtWindow& win, const std::array<Field, kFields>& fields) {
    for (const Field& f : fields)
        win.GetWindowLine(f.x, f.y, f.text, f.length, 1);
    int current = 0;
    for (;;) {
        const Field& f = fields[current];
        const int key = win.GetWindowLine(f.x, f.y, f.text, f.length, 0);
        if (key == kTab || key == kDown)
            current = (current + 1) % kFields;
        else if (key == kShiftTab || key == kUp)
            current = (current + kFields - 1) % kFields;
        win.Update();
        if (key == kEnter || key == kEsc)
            return key;
    }
}

} // namespace

void FileSearch() {
    VoraFile& file = vorafile[current_file];
    VirtWindow win("SEARCH", "ESC to Abort", 15, 2, 15, 2, 0, 3, 75, 20, 2, 1);
    DrawDialog(win);
    cursor(1);
    Answers a;
    const std::array<Field, kFields> fields = {{
        {3, 5, 49, SearchStr},
        {43, 7, 2, a.dir},
        {43, 8, 2, a.hex},
        {43, 9, 2, a.count},
        {43, 10, 8, a.stop},
        {43, 11, 2, a.scase},
    }};
    const int key = EditFields(win, fields);
    cursor(0);
    UpperCase(a.dir);
    UpperCase(a.hex);
    UpperCase(a.count);
    UpperCase(a.scase);
    win.Hide();
    if (key != kEsc && SearchStr[0] != '\0') {
        // atol into the 32-bit field, as the dialog always did.
        file.SetStopAtValue(static_cast<std::uint32_t>(std::strtol(a.stop, nullptr, 10)));
        file.Search(SearchStr, a.hex, a.dir, a.count, a.scase);
    }
}

void VoraFile::Search(const char* ptr, const char* hexstr, const char* dirstr, const char* countstr,
                      const char* scase) {
    std::optional<SearchPattern> pattern = TextPattern(ptr);
    if (hexstr[0] != 'N') {
        // A rejected text leaves the last search as it was, for F6.
        pattern = HexPattern(ptr);
        if (!pattern) {
            ErrorBox("Non-Hex character for in search string!");
            return;
        }
    }
    searchstr = pattern->bytes;
    hexsearchstr = pattern->hex;
    searchstr_length = pattern->length;
    search_direction = dirstr[0] == 'F' ? 0 : 1;
    search_countflag = countstr[0] == 'N' ? 0 : 1;
    ignore_case = scase[0] == 'Y' ? 0 : 1;
    ActualSearch();
}
