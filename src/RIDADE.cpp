// The main module: start-up and shutdown.
#include "RIDADE.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DirectoryScan.h"
#include "KVWINDOW/KVWINDOW.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "Relayout.h"
#include "fileview/OpenReport.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/ScreenText.h"
#include "shell/Screen.h"
#include "shell/Version.h"
#include "tools/Bookmarks.h"

namespace {

bool OptionIs(const char* arg, const char* dos_form, const char* dash_form) {
    if (std::strlen(arg) < 2)
        return false;
    const int up = AsciiUpper(arg[1]);
    const bool dos = arg[0] == dos_form[0] && up == dos_form[1];
    const bool dash = arg[0] == dash_form[0] && up == dash_form[1];
    return dos || dash;
}

bool IsHelpOption(const char* arg) {
    return OptionIs(arg, "/?", "-?");
}

// Follows the line with the name and version.
constexpr const char* kUsage =
    "\n"
    "Usage: vora [FILE | PATTERN] [/L] [/E] [/?]\n"
    "       vora --help | -h | --version\n"
    "\n"
    "  FILE, PATTERN  the file to open, or up to five files that match;\n"
    "                 without one the file chooser opens\n"
    "  /L, -l         start in the list view\n"
    "  /E, -e         start with the EBCDIC translation on\n"
    "  /?, -?         after a file name: print the short syntax, status 1\n"
    "  -h, --help     print this text\n"
    "  --version      print the version\n"
    "\n"
    "Keys: F1 help, F2 open, F3 change bytes, F4 go to an offset, F5 search,\n"
    "F6 search again, F7 hex or list view, F8 mark, F10 menu, Alt-X or Q quit.\n"
    "Alt is Esc followed by the letter.  The manual page vora(1) lists them all.\n";

// --help, -h or --version anywhere on the line, unless a file has that name:
// the text goes to standard output and true comes back.
bool PrintedInformation(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool help = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
        const bool version = std::strcmp(arg, "--version") == 0;
        if ((!help && !version) || dos::IsRegularFile(arg))
            continue;
        if (help)
            std::printf("VORA II %s, a full-screen file viewer and byte editor for text "
                        "terminals.\n%s",
                        kVersion, kUsage);
        else
            std::printf("VORA II %s\n", kVersion);
        std::fflush(stdout);
        return true;
    }
    return false;
}

void PrintSyntax() {
    std::fputs("VORA SYNTAX:  ([] parameters are optional)\n\n", stdout);
    std::fputs("   VORA [filename.ext] [/L] [/E]\n", stdout);
    std::fputs("   (where /L tells program to go straight in to list view)\n", stdout);
    std::fputs("   (where /E tells program to translate EBCDIC\n", stdout);
    std::fflush(stdout);
}

// Ends a start-up that cannot go on, as the program always has: cursor on,
// main window gone, status 1.
[[noreturn]] void EndStartUp() {
    cursor(1);
    MainWindow = nullptr;
    std::exit(1);
}

// The command line opens at most this many files, as a pattern does.
constexpr std::uint16_t kMostStartFiles = 5;

int CouldNotFind(const char* name) {
    std::fprintf(stderr, "Could not find file: %s\nCheck filename and re-run.\n",
                 dos::text::ForStream(name).c_str());
    return 0;
}

// Opens name into the next slot of the start-up; 0 (reported) on failure.
int OpenStartFile(const char* name) {
    VoraFile& slot = vorafile[total_files_open];
    if (!slot.SetFileName(name) || !OpenAndReport(slot))
        return CouldNotFind(name);
    current_file = 0;
    ++total_files_open;
    return 1;
}

// Further arguments that name files, as the shell expands a pattern: they
// are opened like a pattern's matches, up to the same number in all.
int OpenFurtherFiles(const std::vector<const char*>& names) {
    for (const char* name : names) {
        if (total_files_open >= kMostStartFiles)
            break;
        if (!OpenStartFile(name))
            return 0;
    }
    return 1;
}

} // namespace

int FindAllFiles(const char* ptr) {
    if (std::strpbrk(ptr, "*?")) {
        // Matches are opened in the pattern's own directory; directories
        // and other entries that are not files are passed over.
        const std::string pattern = ptr;
        const std::size_t slash = pattern.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
        FindFiles(ptr);
        std::uint16_t opened = 0;
        for (std::size_t i = 1; i < files.size() && opened < kMostStartFiles; ++i) {
            const file_rec& rec = *files[i];
            const std::string name = dir + rec.name;
            if ((rec.attrib & dos::FA_DIREC) || !dos::IsRegularFile(name.c_str()))
                continue;
            if (!OpenStartFile(name.c_str())) {
                files.clear();
                return 0;
            }
            ++opened;
        }
        files.clear();
        return 1;
    }
    if (!vorafile[0].SetFileName(ptr) || !OpenAndReport(vorafile[0]))
        return CouldNotFind(ptr);
    current_file = 0;
    total_files_open = 1;
    return 1;
}

int VoraMain(int argc, char* argv[]) {
    // The user's character set from the first message on: outside text in
    // a message is written as it allows.
    std::setlocale(LC_CTYPE, "");
    if (PrintedInformation(argc, argv))
        return 0;
    bool wants_syntax = false;
    for (int i = 2; i < argc; ++i)
        wants_syntax = wants_syntax || (!dos::IsRegularFile(argv[i]) && IsHelpOption(argv[i]));
    std::string why;
    if (!wants_syntax && !dos::ConsoleFits(&why)) {
        // The refusal may quote TERM.
        std::fprintf(stderr, "%s\n", dos::text::ForStream(why).c_str());
        return 1;
    }
    dos::ConsoleSession session;

    const int org_disk = dos::getdisk();
    // Linux paths outgrow DOS's 256 bytes: keep the start directory whole.
    const std::string org_path = dos::CurrentDirectory();

    cursor(0);
    MainWindow = InitKVWindows();
    // From here on a new terminal size lays out the screen and its windows anew.
    dos::SetResizeHandler(FollowScreenHeight);

    vorabookmark = dos::getenv("VORA_BOOK_MARK");
    if (vorabookmark)
        read_book_marks();

    if (argc < 2) {
        ShowFileMenu = 1;
    } else {
        std::vector<const char*> further;
        for (int i = 2; i < argc; ++i) {
            if (dos::IsRegularFile(argv[i])) {
                further.push_back(argv[i]);
                continue;
            }
            if (IsHelpOption(argv[i])) {
                PrintSyntax();
                EndStartUp();
            }
            if (OptionIs(argv[i], "/L", "-L"))
                vorafile[0].SetListView();
            else if (OptionIs(argv[i], "/E", "-E"))
                vorafile[0].ToggleUsingEBCDIC();
        }
        if (FindAllFiles(argv[1]) == 0 || OpenFurtherFiles(further) == 0)
            EndStartUp();
    }

    MainWindow->DrawDesktop(3, 0, static_cast<char>(177));
    MainWindow->Show(1, 1);
    CreateTitles();
    SetupMenu();
    MainLoop();

    DisplayWindow->Hide();
    MainWindow->Hide();
    dos::setdisk(org_disk);
    dos::chdir(org_path.c_str());
    MainWindow = nullptr;
    DisplayWindow = nullptr;
    cursor(1);
    dos::window(1, 1, orgwindow.screenwidth, orgwindow.screenheight);
    dos::gotoxy(1, orgwindow.screenheight);
    return 0;
}
