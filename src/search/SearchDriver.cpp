// The search: the dialog, turning its answers into the file's settings, the
// block-wise driver with its progress window, the repeat, and the bar.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "Search.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "search/SearchBlocks.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "tools/Characters.h"

namespace {

using namespace keycode;

// The dialog's search text, offered again by the next search of any file.
char SearchStr[256];

struct Field {
    int x, y, length;
    char* text;
};

// Copies at most size - 1 characters of src and ends the copy.
template <std::size_t N, class T> void CopyText(std::array<T, N>& dest, const char* src) {
    std::size_t i = 0;
    for (; i + 1 < N && src[i] != '\0'; ++i)
        dest[i] = static_cast<T>(src[i]);
    dest[i] = T{};
}

template <std::size_t N, class T> std::string TextOf(const std::array<T, N>& a) {
    std::string s;
    for (std::size_t i = 0; i < N && a[i] != T{}; ++i)
        s.push_back(static_cast<char>(a[i]));
    return s;
}

} // namespace

void FileSearch() {
    VoraFile& file = vorafile[current_file];
    VirtWindow win("SEARCH", "ESC to Abort", 15, 2, 15, 2, 0, 3, 75, 20, 2, 1);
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
    cursor(1);

    // Room for what the line editor may copy back, whatever the field length.
    char dirstr[256] = "F";
    char hexstr[256] = "N";
    char countstr[256] = "N";
    char stopstr[256] = "0";
    char casestr[256] = "Y";
    const Field fields[6] = {
        {3, 5, 49, SearchStr}, {43, 7, 2, dirstr},   {43, 8, 2, hexstr},
        {43, 9, 2, countstr},  {43, 10, 8, stopstr}, {43, 11, 2, casestr},
    };
    for (const Field& f : fields)
        win.GetWindowLine(f.x, f.y, f.text, f.length, 1);

    int current = 0;
    int key = 0;
    for (;;) {
        const Field& f = fields[current];
        key = win.GetWindowLine(f.x, f.y, f.text, f.length, 0);
        if (key == kTab || key == kDown)
            current = (current + 1) % 6;
        else if (key == kShiftTab || key == kUp)
            current = (current + 5) % 6;
        win.Update();
        if (key == kEnter || key == kEsc)
            break;
    }

    cursor(0);
    UpperCase(dirstr);
    UpperCase(hexstr);
    UpperCase(countstr);
    UpperCase(casestr);
    win.Hide();
    if (key != kEsc && SearchStr[0] != '\0') {
        file.SetStopAtValue(static_cast<std::uint32_t>(std::strtol(stopstr, nullptr, 10)));
        file.Search(SearchStr, hexstr, dirstr, countstr, casestr);
    }
}

void VoraFile::Search(const char* ptr, const char* hexstr, const char* dirstr, const char* countstr,
                      const char* scase) {
    if (hexstr[0] == 'N') {
        hexsearchstr[0] = '\0';
        CopyText(searchstr, ptr);
        searchstr_length = static_cast<std::uint16_t>(TextOf(searchstr).size());
    } else {
        // Checked whole before anything changes: a rejected text leaves the
        // last search as it was, for F6.
        std::string digits;
        for (const char* c = ptr; *c; ++c) {
            if (*c == ' ')
                continue;
            if (HexDigitValue(*c) < 0) {
                ErrorBox("Non-Hex character for in search string!");
                return;
            }
            if (digits.size() < 255)
                digits.push_back(*c);
        }
        CopyText(searchstr, ptr);
        CopyText(hexsearchstr, digits.c_str());
        std::size_t n = 0;
        for (std::size_t i = 0; i < digits.size(); i += 2, ++n) {
            const int high = HexDigitValue(digits[i]);
            searchstr[n] = static_cast<std::uint8_t>(
                i + 1 < digits.size() ? high * 16 + HexDigitValue(digits[i + 1]) : high);
        }
        searchstr_length = static_cast<std::uint16_t>(n);
    }
    search_direction = dirstr[0] == 'F' ? 0 : 1;
    search_countflag = countstr[0] == 'N' ? 0 : 1;
    ignore_case = scase[0] == 'Y' ? 0 : 1;
    ActualSearch();
}

void VoraFile::SearchAgain() {
    if (search_countflag)
        search_countflag = 0;
    ActualSearch();
}

void VoraFile::ActualSearch() {
    const unsigned n = searchstr_length;
    // Every index would match an empty pattern: nothing is scanned.
    if (n == 0) {
        MessageBox("Nothing to search for!", 4);
        return;
    }
    const bool backward = search_direction != 0;
    const bool counting = search_countflag != 0;
    const std::uint32_t S = SEARCHBUFFSIZE;

    SearchBlocks blocks(*this, filesize);
    if (!blocks.Allocate()) {
        ErrorBox("Could not allocate space for search buffer!");
        return;
    }
    search_offset = GetCurrentOffset() + 1;
    // Every way out puts the handle back where the view left it.
    const dos::PositionGuard putback(fhandle);

    std::string title = "SEARCHING ";
    title += backward ? "BACKWARDS " : "FORWARD ";
    title += ". . . Please Wait.";
    VirtWindow status(title.c_str(), "ESC to EXIT", 15, 2, 15, 2, 0, 7, 70, 10, 1, 1);
    const std::string shown = hexsearchstr[0] ? TextOf(hexsearchstr) : TextOf(searchstr);
    status.XYWrite(2, 2, hexsearchstr[0] ? "HEX Search String:" : "Search String:");
    status.XYWrite(2, 3, "\"%s\"", shown.c_str());
    status.XYWrite(2, 4, "Percent Complete:");
    status.Show(-1, -1);

    std::uint32_t hit = 0;
    std::uint32_t stopflag = 0;
    int found = 0;
    int last_percent = -1;
    int done = 0;
    // The split point, in 64 bits: the cursor may be the last offset there is.
    std::uint64_t P = std::uint64_t{GetCurrentOffset()} + 1;
    if (backward)
        P = std::min<std::uint64_t>(P, filesize); // no bytes lie past the end
    while (!done) {
        std::uint64_t L;
        unsigned want;
        if (!backward) {
            L = P;
            want = S;
        } else if (P < S) {
            L = 0;
            want = static_cast<unsigned>(P);
        } else {
            L = P - S;
            want = S;
        }
        const auto lastreadloc = static_cast<std::uint32_t>(std::min<std::uint64_t>(L, filesize));

        const int percent = filesize == 0 ? 0
                                          : static_cast<int>(std::min<std::uint64_t>(
                                                100, std::uint64_t{lastreadloc} * 100 / filesize));
        if (percent != last_percent) {
            DisplayGraph(&status, 2, 5, 60, percent);
            status.XYWrite(20, 4, "%3d%%", percent);
            status.Update();
            last_percent = percent;
        }

        unsigned bytesread = 0;
        const std::uint8_t* block = blocks.Block(lastreadloc, want, backward, bytesread);
        if (bytesread < want)
            done = 1;

        found = 0;
        std::uint32_t foundoffset = 0;
        if (counting) {
            if (!backward)
                Fsearch_count(&stopflag, &hit, searchstr.data(), block, bytesread);
            else
                BKsearch_count(&stopflag, &hit, searchstr.data(), block, bytesread);
        } else if (ignore_case == 1) {
            foundoffset = !backward
                              ? Fsearch_ignore_case(found, searchstr.data(), block, bytesread)
                              : BKsearch_ignore_case(found, searchstr.data(), block, bytesread);
        } else {
            foundoffset = !backward
                              ? Fsearch_case_sensitive(found, searchstr.data(), block, bytesread)
                              : BKsearch_case_sensitive(found, searchstr.data(), block, bytesread);
        }

        if (counting && stop_at_value != 0 && hit == stop_at_value) {
            GotoOffset(lastreadloc + stopflag);
            break;
        }
        if (found == 1) {
            GotoOffset(lastreadloc + foundoffset);
            break;
        }
        if (!done) {
            if (!backward)
                P = L + S - (n - 1);
            else if (L == 0)
                done = 1;
            else
                P = L + n - 1;
        }
        if (dos::kbhit() && Vora_getch() == kEsc) {
            MessageBox("Aborted by user.", 4);
            status.Hide();
            return;
        }
    }

    if (found != 1) {
        DisplayGraph(&status, 2, 5, 60, 100);
        status.Update();
    }
    char text[600];
    if (counting) {
        std::snprintf(text, sizeof text, "\"%s\" found %lu times.", shown.c_str(),
                      static_cast<unsigned long>(hit));
        MessageBox(text, 2);
    } else if (found != 1) {
        if (hexsearchstr[0])
            std::snprintf(text, sizeof text, "HEX Search not found: \"%s\"", shown.c_str());
        else
            std::snprintf(text, sizeof text, "Search not found: \"%s\"", shown.c_str());
        MessageBox(text, 4);
    }
    status.Hide();
}

void DisplayGraph(VirtWindow* win, int x, int y, int length, int percent_done) {
    if (win == nullptr || length <= 0)
        return;
    percent_done = std::clamp(percent_done, 0, 100);
    win->GotoXY(x, y);
    int k = 0;
    float percent_drawn = 0.0f;
    while (static_cast<float>(percent_done) > percent_drawn) {
        ++k;
        percent_drawn = static_cast<float>(k) / static_cast<float>(length) * 100.0f;
        win->Write("%c", 178);
    }
    while (percent_drawn < 100.0f) {
        ++k;
        percent_drawn = static_cast<float>(k) / static_cast<float>(length) * 100.0f;
        win->Write("%c", 176);
    }
}
