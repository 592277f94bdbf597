// The main module: start-up and shutdown.
#include "RIDADE.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Compare.h"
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

// Follows the line with the name and version.
constexpr const char* kUsage =
    "\n"
    "Usage: vora [FILE | PATTERN] [/L] [/E] [/D] [/?]\n"
    "       vora --help | -h | --version\n"
    "\n"
    "  FILE, PATTERN  the file to open, or up to five files that match;\n"
    "                 without one the file chooser opens\n"
    "  /L, -l         start in the list view\n"
    "  /E, -e         start with the EBCDIC translation on\n"
    "  /D, -d         start comparing the first two files\n"
    "  /?, -?         after a file name: print the short syntax, status 1\n"
    "  -h, --help     print this text\n"
    "  --version      print the version\n"
    "\n"
    "Keys: F1 help, F2 open, F3 change bytes, F4 go to an offset, F5 search,\n"
    "F6 search again, F7 hex or list view, F8 mark, F10 menu, Alt-X or Q quit.\n"
    "Alt is Esc followed by the letter.  The manual page vora(1) lists them all.\n";

// The text of --help or --version on standard output.
void PrintInformation(StartOptions::Then then) {
    if (then == StartOptions::Then::Help)
        std::printf("VORA II %s, a full-screen file viewer and byte editor for text "
                    "terminals.\n%s",
                    kVersion, kUsage);
    else
        std::printf("VORA II %s\n", kVersion);
    std::fflush(stdout);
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
constexpr std::uint16_t kMostStartFiles = StartOptions::kMostFiles;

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
int OpenFurtherFiles(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (total_files_open >= kMostStartFiles)
            break;
        if (!OpenStartFile(name.c_str()))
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
    const StartOptions options = ParseCommandLine(
        std::span<const char* const>(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0),
        dos::IsRegularFile);
    if (options.then == StartOptions::Then::Help || options.then == StartOptions::Then::Version) {
        PrintInformation(options.then);
        return 0;
    }
    const bool wants_syntax = options.then == StartOptions::Then::Syntax;
    std::string why;
    if (!wants_syntax && !dos::ConsoleFits(&why)) {
        // The refusal may quote TERM.
        std::fprintf(stderr, "%s\n", dos::text::ForStream(why).c_str());
        return 1;
    }
    dos::ConsoleSession session;

    // Linux paths outgrow DOS's 256 bytes: keep the start directory whole.
    // Its drive is looked up on the way out, where it is needed: the mount
    // table need not be read before the first screen.
    const std::string org_path = dos::CurrentDirectory();

    cursor(0);
    MainWindow = InitKVWindows();
    // From here on a new terminal size lays out the screen and its windows anew.
    dos::SetResizeHandler(FollowScreenHeight);

    vorabookmark = dos::getenv("VORA_BOOK_MARK");
    if (vorabookmark)
        read_book_marks();

    if (options.then == StartOptions::Then::Choose) {
        ShowFileMenu = 1;
    } else {
        if (wants_syntax) {
            PrintSyntax();
            EndStartUp();
        }
        if (options.list_view)
            vorafile[0].SetListView();
        if (options.ebcdic)
            vorafile[0].ToggleUsingEBCDIC();
        if (FindAllFiles(options.first.c_str()) == 0 || OpenFurtherFiles(options.further) == 0)
            EndStartUp();
        if (options.compare && total_files_open >= 2)
            CompareAtStart = 1;
    }

    MainWindow->DrawDesktop(3, 0, static_cast<char>(177));
    MainWindow->Show(1, 1);
    CreateTitles();
    SetupMenu();
    MainLoop();

    DisplayWindow->Hide();
    MainWindow->Hide();
    dos::setdisk(dos::DriveHolding(org_path));
    dos::chdir(org_path.c_str());
    MainWindow = nullptr;
    DisplayWindow = nullptr;
    cursor(1);
    dos::window(1, 1, orgwindow.screenwidth, orgwindow.screenheight);
    dos::gotoxy(1, orgwindow.screenheight);
    return 0;
}
