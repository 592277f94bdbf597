// Bookmarks: offsets with a description, one list for the whole program,
// kept in the text file that VORA_BOOK_MARK names and rewritten whole after
// every change. A file not read whole, or no longer the one read, is never
// written: its lines would be lost.
#include "Bookmarks.h"

#include <algorithm>
#include <string>
#include <utility>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "platform/SafeSave.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/LineReader.h"

const char* vorabookmark = nullptr;

namespace bookmarks {
int selected = 0;
}

namespace {

constexpr const char* kOpenError =
    "Could not open BookMark File.  Check enviroment variable VORA_BOOK_MARK";
constexpr const char* kWriteError =
    "Could not write BookMark File.  Bookmarks are kept until the next save.";
constexpr const char* kReadError = "Could not read BookMark File.  It is left as it is.";
constexpr const char* kReplacedError =
    "BookMark File was replaced since it was read.  It is left as it is.";
constexpr const char* kNotLastingError =
    "BookMark File saved, but not flushed to disk: a crash may undo it.";
constexpr int kPageRows = 10;

// The file as read and changed since.
BookmarkFile book;

// The name read and what it led to then.
std::string read_name;
dos::FileIdentity read_identity;

// Whether the list came from the file vorabookmark names now.
bool ReadFromThisName() {
    return vorabookmark && read_name == vorabookmark;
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

} // namespace

namespace bookmarks {

int Count() {
    return book.Count();
}

const std::string& Line(int i) {
    return book.Line(i);
}

} // namespace bookmarks

void read_book_marks() {
    book.Clear();
    read_name = vorabookmark ? vorabookmark : "";
    read_identity = dos::IdentityOf(vorabookmark);
    if (!vorabookmark || dos::CouldBlock(vorabookmark, dos::OpenFor::Reading))
        return;
    dos::Stream in(vorabookmark, "rb");
    if (!in) {
        // A file there that we cannot read is not ours to replace.
        book.SetReadWhole(!read_identity.exists);
        return;
    }
    LineReader reader(in.get());
    std::string text;
    while (reader.Next(text))
        book.TakeLine(std::move(text), reader.End());
    // A file replaced while it was read: what was read is not what is there.
    book.SetReadWhole(!reader.Failed() && dos::IdentityOf(vorabookmark) == read_identity);
}

void SaveBookMarks() {
    const bool same_name = ReadFromThisName();
    if (same_name && !book.ReadWhole()) {
        ErrorBox(kReadError);
        return;
    }
    switch (dos::SaveTextFile(vorabookmark, book.Text(), same_name ? &read_identity : nullptr)) {
    case dos::SaveResult::saved:
        break;
    case dos::SaveResult::cannot_open:
        ErrorBox(kOpenError);
        break;
    case dos::SaveResult::write_failed:
        ErrorBox(kWriteError);
        break;
    case dos::SaveResult::replaced:
        ErrorBox(kReplacedError);
        break;
    case dos::SaveResult::not_lasting:
        ErrorBox(kNotLastingError);
        break;
    }
}

void MarkBookMark() {
    if (book.Full()) {
        ErrorBox("The list already holds 100 bookmarks: remove one first.");
        return;
    }
    VoraFile& file = vorafile[current_file];
    VirtWindow win("Enter Book Mark", "ESC to EXIT", 14, 5, 14, 5, 0, 7, 75, 7, 2, 1);
    win.XYWrite(2, 2, "Your current offset is: %llu",
                static_cast<unsigned long long>(file.GetCurrentOffset()));
    win.XYWrite(2, 3, "Enter current offset description");
    win.XYWrite(2, 4, ">");
    win.Show(-1, -1);
    char description[66] = "";
    EditLine(win, 3, 4, description);
    if (description[0] == '\0')
        return;
    book.Mark(file.GetCurrentOffset(), description);
    SaveBookMarks();
}

void BookMarkOptions() {
    if (bookmarks::Count() == 0) {
        ErrorBox(ReadFromThisName() && !book.ReadWhole() ? kReadError
                                                         : "You haven't saved any bookmarks yet.");
        return;
    }
    int& selected = bookmarks::selected;
    selected = std::clamp(selected, 0, bookmarks::Count() - 1);
    // The page that holds the selection.
    int start = selected - selected % kPageRows;

    VirtWindow win("Book Mark List", "ESC to EXIT", 15, 2, 15, 2, 0, 7, 75, 20, 2, 1);
    auto draw = [&]() {
        win.Cls(2);
        win.XYWrite(2, 14, "Use up and down arrow to change the selected item.");
        win.XYWrite(2, 15, "Hit ENTER to goto the offset specified by the bookmark.");
        win.XYWrite(2, 16, "Hit R to remove the selected bookmark.");
        for (int row = 1; row <= kPageRows && start + row - 1 < bookmarks::Count(); ++row) {
            const int i = start + row - 1;
            win.XYWrite(2, row, "%s", i == selected ? "==> " : "    ");
            win.XYWrite(6, row, "%s", Shown(bookmarks::Line(i)).c_str());
        }
    };
    draw();
    win.Show(-1, -1);
    for (;;) {
        const int key = Vora_getch();
        if (key == 27)
            break;
        if (key == 13) {
            // An offset past the end lands on the last byte.
            vorafile[current_file].GotoOffset(BookmarkOffset(book.Line(selected)));
            break;
        }
        if (key == keycode::kUp && selected > 0) {
            if (--selected < start)
                --start;
        } else if (key == keycode::kDown && selected < start + kPageRows &&
                   selected != bookmarks::Count() - 1) {
            if (++selected == start + kPageRows)
                ++start;
        } else if (key == 'R' || key == 'r') {
            book.Remove(selected);
            if (bookmarks::Count() == 0)
                break;
            if (selected >= bookmarks::Count() && --selected < start)
                start = std::max(start - kPageRows, 0);
        }
        draw();
        win.Update();
    }
    SaveBookMarks();
    win.Hide();
}
