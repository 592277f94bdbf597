// Bookmarks: offsets with a description, one list for the whole program,
// kept in the text file that VORA_BOOK_MARK names and rewritten whole after
// every change.
#include "Bookmarks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "tools/Characters.h"

const char* vorabookmark = nullptr;
std::string bookmark[MAXBOOKMARKS];
std::uint16_t num_bookmarks = 0;

namespace bookmarks {
int selected = 0;
}

namespace {

constexpr const char* kOpenError =
    "Could not open BookMark File.  Check enviroment variable VORA_BOOK_MARK";
constexpr const char* kWriteError =
    "Could not write BookMark File.  Bookmarks are kept until the next save.";
constexpr int kPageRows = 10;

namespace fs = std::filesystem;

// The decimal number a line starts with: blanks skipped, an optional sign,
// digits up to the first other character. No digits or a minus sign give 0;
// a number past the largest offset gives the largest, the last byte.
std::uint32_t OffsetOf(const std::string& line) {
    const char* s = line.c_str();
    const bool negative = SkipBlanksAndSign(s);
    std::uint64_t value = 0;
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
    for (; *s >= '0' && *s <= '9'; ++s)
        value = std::min(value * 10 + static_cast<std::uint64_t>(*s - '0'), kMost);
    return negative ? 0 : static_cast<std::uint32_t>(value);
}

// A line as the list shows it: control characters, which the window would
// act on, as '?'.
std::string Shown(const std::string& line) {
    std::string out = line;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 32)
            c = '?';
    return out;
}

// The file the bookmarks are written to: a link's target, so that the
// link stays.
fs::path Target(const char* name) {
    std::error_code ec;
    const fs::path path = name;
    if (fs::is_symlink(path, ec)) {
        const fs::path real = fs::weakly_canonical(path, ec);
        if (!ec)
            return real;
    }
    return path;
}

} // namespace

void read_book_marks() {
    num_bookmarks = 0;
    if (!vorabookmark)
        return;
    // Only a plain file: a pipe or a device could block or never end.
    std::error_code ec;
    if (!fs::is_regular_file(vorabookmark, ec))
        return;
    std::FILE* in = std::fopen(vorabookmark, "rb");
    if (!in)
        return;
    std::string line;
    auto take = [&line]() {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && num_bookmarks < MAXBOOKMARKS)
            bookmark[num_bookmarks++] = line;
        line.clear();
    };
    int c = 0;
    while (num_bookmarks < MAXBOOKMARKS && (c = std::fgetc(in)) != EOF) {
        if (c == '\n')
            take();
        else
            line += static_cast<char>(c);
    }
    take();
    std::fclose(in);
}

void SaveBookMarks() {
    // An empty value names no file, as an unset variable.
    if (!vorabookmark || vorabookmark[0] == '\0') {
        ErrorBox(kOpenError);
        return;
    }
    // The list goes to a new file beside the old one, which it replaces only
    // when written whole: a failure never costs the bookmarks on disk.
    const fs::path target = Target(vorabookmark);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    // A device (the null device, say) is written where it is: a new file in
    // its place would replace it. A pipe or a socket would wait for a reader
    // that never comes.
    if (fs::is_character_file(status)) {
        std::FILE* device = std::fopen(target.c_str(), "wb");
        if (!device) {
            ErrorBox(kOpenError);
            return;
        }
        for (int i = 0; i < num_bookmarks; ++i) {
            std::fwrite(bookmark[i].data(), 1, bookmark[i].size(), device);
            std::fwrite("\r\n", 1, 2, device);
        }
        std::fclose(device);
        return;
    }
    if (exists && !fs::is_regular_file(status)) {
        ErrorBox(kOpenError);
        return;
    }
    if (exists) {
        // A file the user may not write keeps its contents.
        std::FILE* probe = std::fopen(target.c_str(), "ab");
        if (!probe) {
            ErrorBox(kOpenError);
            return;
        }
        std::fclose(probe);
    }
    const std::string temp = target.string() + ".saving";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) {
        ErrorBox(kOpenError);
        return;
    }
    bool ok = true;
    for (int i = 0; i < num_bookmarks; ++i) {
        const std::string& line = bookmark[i];
        ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
             std::fwrite("\r\n", 1, 2, out) == 2;
    }
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    if (ok && exists)
        fs::permissions(temp, fs::status(target, ec).permissions(), ec);
    ok = ok && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        std::remove(temp.c_str());
        ErrorBox(kWriteError);
    }
}

void MarkBookMark() {
    if (num_bookmarks >= MAXBOOKMARKS) {
        ErrorBox("The list already holds 100 bookmarks: remove one first.");
        return;
    }
    VoraFile& file = vorafile[current_file];
    VirtWindow win("Enter Book Mark", "ESC to EXIT", 14, 5, 14, 5, 0, 7, 75, 7, 2, 1);
    win.XYWrite(2, 2, "Your current offset is: %lu",
                static_cast<unsigned long>(file.GetCurrentOffset()));
    win.XYWrite(2, 3, "Enter current offset description");
    win.XYWrite(2, 4, ">");
    win.Show(-1, -1);
    cursor(1);
    char description[66] = "";
    win.GetWindowLine(3, 4, description, 65, 0);
    cursor(0);
    if (description[0] == '\0')
        return;
    char line[96];
    std::snprintf(line, sizeof line, "%010lu %s",
                  static_cast<unsigned long>(file.GetCurrentOffset()), description);
    bookmark[num_bookmarks++] = line;
    SaveBookMarks();
}

void BookMarkOptions() {
    if (num_bookmarks == 0) {
        ErrorBox("You haven't saved any bookmarks yet.");
        return;
    }
    int& selected = bookmarks::selected;
    selected = std::clamp(selected, 0, num_bookmarks - 1);
    // The page that holds the selection.
    int start = selected - selected % kPageRows;

    VirtWindow win("Book Mark List", "ESC to EXIT", 15, 2, 15, 2, 0, 7, 75, 20, 2, 1);
    auto draw = [&]() {
        win.Cls(2);
        win.XYWrite(2, 14, "Use up and down arrow to change the selected item.");
        win.XYWrite(2, 15, "Hit ENTER to goto the offset specified by the bookmark.");
        win.XYWrite(2, 16, "Hit R to remove the selected bookmark.");
        for (int row = 1; row <= kPageRows && start + row - 1 < num_bookmarks; ++row) {
            const int i = start + row - 1;
            win.XYWrite(2, row, "%s", i == selected ? "==> " : "    ");
            win.XYWrite(6, row, "%s", Shown(bookmark[i]).c_str());
        }
    };
    draw();
    win.Show(-1, -1);
    for (;;) {
        const int key = Vora_getch();
        if (key == 27)
            break;
        if (key == 13) {
            vorafile[current_file].GotoOffset(OffsetOf(bookmark[selected]));
            break;
        }
        if (key == 572 && selected > 0) { // Up
            if (--selected < start)
                --start;
        } else if (key == 580 && selected < start + kPageRows &&
                   selected != num_bookmarks - 1) { // Down
            if (++selected == start + kPageRows)
                ++start;
        } else if (key == 'R' || key == 'r') {
            for (int i = selected; i + 1 < num_bookmarks; ++i)
                bookmark[i] = std::move(bookmark[i + 1]);
            bookmark[--num_bookmarks].clear();
            if (num_bookmarks == 0)
                break;
            if (selected >= num_bookmarks && --selected < start)
                start = std::max(start - kPageRows, 0);
        }
        draw();
        win.Update();
    }
    SaveBookMarks();
    win.Hide();
}
