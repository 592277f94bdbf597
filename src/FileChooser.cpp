// The full-screen file chooser and the command that opens what was chosen
// into the current slot.
#include "FileChooser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "DirectoryScan.h"
#include "KVWINDOW/KVWINDOW.h"
#include "fileview/OpenReport.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "platform/Glyphs.h"
#include "platform/ScreenText.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"

namespace {

constexpr char kCutMark = '\xAF';
// Cells a file's name may take before the size column (a blank between).
constexpr int kFileNameCells = 20;
// Cells a directory's name may take: to the end of the row's bar.
constexpr int kDirNameCells = 61;

bool IsDirectory(const file_rec& rec) {
    return (rec.attrib & dos::FA_DIREC) != 0;
}

// A name from the disk cut to cells, the last one marking the cut.
std::string Fit(const std::string& name, int cells) {
    return dos::text::Fit(dos::text::FromName(name, false), cells, kCutMark, false);
}

// What a row shows of an entry: the fixed entry whole, others kept clear
// of the size column (files) or the end of the bar (directories).
std::string RowName(const file_rec& rec, bool fixed) {
    if (fixed)
        return rec.name;
    if (IsDirectory(rec))
        return rec.name[0] + Fit(rec.name.substr(1), kDirNameCells - 1);
    return Fit(rec.name, kFileNameCells);
}

} // namespace

void EnterString(const char* ptr, std::span<char> buffer, int maxlen) {
    const int width = std::max(maxlen, static_cast<int>(std::strlen(ptr))) + 7;
    VirtWindow PromptWin("", "ESC to Abort", 15, 3, 15, 3, 0, 7, width, 5, 2, 1);
    PromptWin.XYWrite(2, 1, "%s", ptr);
    PromptWin.XYWrite(2, 2, "==>");
    PromptWin.Show(-1, -1);
    buffer[0] = '\0';
    EditLine(PromptWin, 5, 2, buffer, maxlen);
    PromptWin.Hide();
}

namespace {

// How the last chooser ended: the slot keeps what it had, it got a new
// name, or the name it got could not be stored.
enum class Outcome { kept, named, refused };
Outcome outcome = Outcome::kept;

class Chooser {
public:
    explicit Chooser(VoraFile& file_)
        : file(file_), filewinheight(orgwindow.screenheight - 5), rows(filewinheight - 2),
          InstructWin("", "", 15, 1, 15, 1, 15, 1, 80, 5, 0, 0) {
        InstructWin.XYWrite(2, 1, "To move cursor:     Arrow keys, pgup, pgdn, home, end.");
        InstructWin.XYWrite(2, 2, "To quick select:    Type first letter of the filename.");
        InstructWin.XYWrite(2, 3, "To type a filename: Select top prompt and hit enter.");
        InstructWin.XYWrite(2, 4, "To change driive:   ALT-D then enter a drive letter.");
        InstructWin.Show(1, orgwindow.screenheight - 4);
        MakeFileWin();
        Scan();
    }

    ~Chooser() {
        FileWin->Hide();
        files.clear();
        InstructWin.Hide();
    }

    Chooser(const Chooser&) = delete;
    Chooser& operator=(const Chooser&) = delete;

    void Run() {
        for (;;) {
            Draw();
            const int key = Vora_getch();
            if (key < keycode::kExtended &&
                ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z'))) {
                QuickSelect(key);
                continue;
            }
            switch (key) {
            case keycode::kDown:
                if (selected_line < Count() - 1 && ++selected_line == start_line + rows)
                    ++start_line;
                break;
            case keycode::kUp:
                if (selected_line > 0) {
                    if (selected_line == start_line)
                        --start_line;
                    --selected_line;
                }
                break;
            case keycode::kHome:
                start_line = selected_line = 0;
                break;
            case keycode::kEnd:
                start_line = std::max(Count() - rows, 0);
                selected_line = Count() - 1;
                break;
            case keycode::kPgDn:
                if (start_line + rows < Count()) {
                    start_line += rows;
                    selected_line = start_line;
                }
                break;
            case keycode::kPgUp:
                start_line = std::max(start_line - rows, 0);
                selected_line = start_line;
                break;
            case keycode::kAltD:
                ChangeDrive();
                break;
            case 13:
                if (Take())
                    return;
                break;
            case 27:
                outcome = Outcome::kept;
                return;
            default:
                break;
            }
        }
    }

private:
    int Count() const { return static_cast<int>(files.size()); }

    void MakeFileWin() {
        // A directory removed under the program has no path; the one shown
        // in its place becomes the one listed.
        const std::string here = dos::CurrentDirectory();
        dos::chdir(here.c_str());
        const std::string title = "DIR: " + dos::text::FromName(here, false);
        // The old window goes first, so that the new one saves the screen
        // without it.
        FileWin.reset();
        // A height that changed while a box lay over the chooser: the
        // instructions go to the new bottom rows and the list fills the rest.
        if (filewinheight != orgwindow.screenheight - 5) {
            InstructWin.Hide();
            filewinheight = orgwindow.screenheight - 5;
            rows = filewinheight - 2;
            InstructWin.Show(1, orgwindow.screenheight - 4);
        }
        FileWin = std::make_unique<VirtWindow>(title.c_str(), "ESC to Abort", 15, 0, 15, 0, 0, 3,
                                               80, filewinheight, 2, 0);
        FileWin->Show(-1, 1);
    }

    void Scan() {
        files.clear();
        FileWin->Cls(0);
        FindFiles("*.*");
        selected_line = start_line = 0;
    }

    void Draw() {
        for (int r = 1; r <= rows; ++r) {
            const int i = start_line + r - 1;
            if (i >= Count()) {
                FileWin->SetTextColor(7);
                FileWin->SetTextBackground(0);
                FileWin->XYWrite(1, r, "%63s", "");
                continue;
            }
            const file_rec& rec = *files[static_cast<std::size_t>(i)];
            const bool dir = IsDirectory(rec);
            int fore = 7, back = 0;
            if (i == selected_line) {
                fore = 15;
                back = 3;
            } else if (i == 0) {
                fore = 15;
                back = 2;
            }
            if (dir)
                fore = 14;
            FileWin->SetTextColor(fore);
            FileWin->SetTextBackground(back);
            FileWin->XYWrite(1, r, "%63s", "");
            FileWin->XYWrite(3, r, "%-15s", RowName(rec, i == 0).c_str());
            // Ten columns; a size of more digits takes the ones it needs.
            if (!dir && i != 0)
                FileWin->XYWrite(24, r, "%-10llu", static_cast<unsigned long long>(rec.size));
        }
        FileWin->Update();
    }

    void QuickSelect(int key) {
        const int letter = AsciiUpper(key);
        // Names on this system are mostly lower case: either case matches.
        auto matches = [letter](int i) {
            const std::string& name = files[static_cast<std::size_t>(i)]->name;
            return !name.empty() && AsciiUpper(name[0]) == letter;
        };
        int found = -1;
        for (int i = selected_line + 1; i < Count() && found < 0; ++i)
            if (matches(i))
                found = i;
        for (int i = 0; i < Count() && found < 0; ++i)
            if (matches(i))
                found = i;
        if (found < 0)
            return;
        selected_line = found;
        if (found < start_line || found >= start_line + rows)
            start_line = found;
    }

    void ChangeDrive() {
        char letter[3];
        EnterString("Enter Drive Letter: ", letter, 2);
        const int up = AsciiUpper(letter[0]);
        // A letter without a drive leaves the drive as it was.
        if (up >= 'A' && up <= 'Z' && !dos::DriveRoot(up - 'A').empty())
            dos::setdisk(up - 'A');
        MakeFileWin();
        Scan();
    }

    // Enter on the selected entry; true when the chooser ends.
    bool Take() {
        const file_rec& rec = *files[static_cast<std::size_t>(selected_line)];
        if (selected_line == 0)
            return TypeName();
        if (IsDirectory(rec)) {
            Enter(rec.name.substr(1));
            return false;
        }
        Name(rec.name.c_str());
        if (outcome == Outcome::named)
            file.filesize = rec.size;
        return true;
    }

    bool TypeName() {
        char typed[61];
        EnterString("Enter Filename to load:", typed, 60);
        // Esc, or nothing typed: the slot keeps its name.
        if (typed[0] == '\0')
            outcome = Outcome::kept;
        else
            Name(dos::glyphs::NameFromCodes(typed).c_str());
        return true;
    }

    // Stores name in the slot; a name too long to hold leaves the old one.
    void Name(const char* name) {
        const auto before = file.filename;
        if (file.SetFileName(name)) {
            outcome = Outcome::named;
        } else {
            file.filename = before;
            outcome = Outcome::refused;
        }
    }

    void Enter(const std::string& dir) {
        const std::string before = dos::CurrentDirectory();
        if (dos::chdir(dir.c_str()) != 0 || !dos::CanListDirectory(".")) {
            dos::chdir(before.c_str());
            ErrorBox("Could not enter directory!");
        }
        MakeFileWin();
        Scan();
    }

    // A new screen size: both windows made for the new height, the
    // selection kept in view. Only while the chooser is on top: a box over
    // it is left as it is, and the windows are made when it has closed.
    void FollowScreen() {
        if (!FileWin || !OnTop(*FileWin))
            return;
        MakeFileWin();
        start_line = std::clamp(start_line, std::max(selected_line - rows + 1, 0), selected_line);
        Draw();
    }

    VoraFile& file;
    int filewinheight;
    int rows;
    VirtWindow InstructWin;
    std::unique_ptr<VirtWindow> FileWin;
    int selected_line = 0;
    int start_line = 0;
    const ScreenFollower follower{[this] { FollowScreen(); }};
};

bool CanOpen(const char* name) {
    const int handle = dos::open(name, dos::O_READONLY);
    if (handle < 0)
        return false;
    dos::close(handle);
    return true;
}

// The next slot a "new file" command fills: the first one without a file.
void CountOpenSlots() {
    std::uint16_t n = 0;
    while (n < NUMSLOTS && vorafile[n].FileOk())
        ++n;
    total_files_open = n;
}

} // namespace

void VoraFile::AquireFileName() {
    outcome = Outcome::kept;
    Chooser chooser(*this);
    chooser.Run();
}

int FileOpen() {
    if (current_file >= NUMSLOTS)
        return 0;
    VoraFile& slot = vorafile[current_file];
    const auto kept_name = slot.filename;
    const auto kept_size = slot.filesize;
    slot.AquireFileName();
    if (outcome == Outcome::kept)
        return 0;
    if (outcome == Outcome::refused) {
        ErrorBox("Could not open file specified!");
        return 0;
    }
    if (!slot.FileOk())
        return 0;
    // A name that does not open (mistyped, say) costs the slot nothing: it
    // keeps its file, position and settings.
    if (!CanOpen(slot.GetFileName())) {
        slot.filename = kept_name;
        slot.filesize = kept_size;
        ErrorBox("File could not be opened");
        ErrorBox("Could not open file specified!");
        return 0;
    }
    const int opened = OpenAndReport(slot);
    if (!opened)
        ErrorBox("Could not open file specified!");
    CountOpenSlots();
    return opened;
}
