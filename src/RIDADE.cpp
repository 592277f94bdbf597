// The main module: start-up and shutdown, the fixed screen lines, the key
// reader and the standard boxes.
#include "RIDADE.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FileChooser.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "platform/Dos.h"
#include "tools/Bookmarks.h"

char arg0str[256];
int displaying_main_screen = 0;
int ShowFileMenu = 0;
VirtWindow* MainWindow = nullptr;
VirtWindow* DisplayWindow = nullptr;
std::uint32_t WINDOWSIZE = 16 * 25 - 64;

namespace {

constexpr const char* kBanner = "VORA II  File Viewer and Byte Editor";
constexpr const char* kKeyHelp = "F1 -- Help     F10 for MENU";

bool OptionIs(const char* arg, const char* dos_form, const char* dash_form) {
    if (std::strlen(arg) < 2)
        return false;
    const int up = AsciiUpper(arg[1]);
    const bool dos = arg[0] == dos_form[0] && up == dos_form[1];
    const bool dash = arg[0] == dash_form[0] && up == dash_form[1];
    return dos || dash;
}

bool IsHelpOption(const char* arg) {
    return OptionIs(arg, "/?", "-?") || std::strcmp(arg, "--help") == 0;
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
    delete MainWindow;
    MainWindow = nullptr;
    std::exit(1);
}

// A message box of the standard shape around text: width len + 5, height 5.
struct BoxWindow {
    BoxWindow(const char* title, const char* subtitle, int fore, int back, const char* text)
        : win(title, subtitle, fore, back, fore, back, 0, 7,
              static_cast<int>(std::strlen(text)) + 5, 5, 2, 1) {
        win.XYWrite(2, 2, "%s", text);
        win.Show(-1, -1);
    }
    VirtWindow win;
};

} // namespace

int Vora_getch() {
    if (displaying_main_screen)
        dos::waitkey();
    return ReadKey();
}

void DiscardWaitingKeys() {
    while (dos::kbhit())
        Vora_getch();
}

int YesNoBox(const char* ptr) {
    BoxWindow box("VERIFY", "", 15, 4, ptr);
    for (;;) {
        const int up = AsciiUpper(Vora_getch());
        if (up == 'Y')
            return 1;
        if (up == 'N' || up == 27)
            return 0;
    }
}

void MessageBox(const char* ptr, int color) {
    BoxWindow box("MESSAGE", "", 15, color, ptr);
    DiscardWaitingKeys();
    Vora_getch();
}

void ErrorBox(const char* ptr) {
    BoxWindow box("ERROR", "ESC to Continue", 14, 4, ptr);
    while (Vora_getch() != 27) {
    }
}

void ShowAboutBox() {
    VirtWindow about("ABOUT", "ANY KEY to exit", 15, 5, 15, 5, 0, 7, 65, 10, 2, 1);
    about.XYWrite(2, 2, "VORA II  File Viewer and Byte Editor for text terminals");
    about.XYWrite(2, 3, "Version: %s", kVersion);
    about.XYWrite(2, 4, "Free software, made by its developers for everyone who");
    about.XYWrite(2, 5, "needs to see inside a file.");
    about.XYWrite(2, 6, "DOS Free memory: %lu", static_cast<unsigned long>(dos::coreleft()));
    about.forecolor = 142;
    about.XYWrite(2, 8, "Thank You for using this product!");
    about.Show(-1, -1);
    DiscardWaitingKeys();
    Vora_getch();
}

void CreateTitles() {
    const int h = orgwindow.screenheight;
    WINDOWSIZE = static_cast<std::uint32_t>(16 * h - 64);
    dos::window(1, 1, orgwindow.screenwidth, h);

    dos::textcolor(14);
    dos::textbackground(1);
    dos::gotoxy(1, h - 2);
    dos::cputs(std::string(89, '\xC4').c_str());

    dos::textcolor(15);
    dos::textbackground(3);
    dos::gotoxy(1, 1);
    dos::cputs(std::string(80, ' ').c_str());
    dos::gotoxy(1, 1);
    dos::cprintf("%s, Ver: %s", kBanner, kVersion);

    dos::gotoxy(1, h - 1);
    dos::cprintf("Filename: %-20s  Total Length: %010lu    Offset: %010lu  ", " ", 0UL, 0UL);
    dos::gotoxy(1, h);
    dos::cprintf("%-78s", kKeyHelp);

    if (!DisplayWindow)
        DisplayWindow = new VirtWindow("", "", 15, 1, 15, 1, 15, 1, 80, h - 4, 0, 0);
    DisplayWindow->Show(1, 2);
    displaying_main_screen = 1;
}

namespace {

// The command line opens at most this many files, as a pattern does.
constexpr std::uint16_t kMostStartFiles = 5;

int CouldNotFind(const char* name) {
    std::fprintf(stderr, "Could not find file: %s\nCheck filename and re-run.\n", name);
    return 0;
}

// Opens name into the next slot of the start-up; 0 (reported) on failure.
int OpenStartFile(const char* name) {
    VoraFile& slot = vorafile[total_files_open];
    if (!slot.SetFileName(name) || !slot.Open())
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
    if (!vorafile[0].SetFileName(ptr) || !vorafile[0].Open())
        return CouldNotFind(ptr);
    current_file = 0;
    total_files_open = 1;
    return 1;
}

int VoraMain(int argc, char* argv[]) {
    std::snprintf(arg0str, sizeof arg0str, "%s", argc > 0 ? argv[0] : "");

    bool wants_syntax = false;
    for (int i = 2; i < argc; ++i)
        wants_syntax = wants_syntax || (!dos::IsRegularFile(argv[i]) && IsHelpOption(argv[i]));
    std::string why;
    if (!wants_syntax && !dos::ConsoleFits(&why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    dos::ConsoleSession session;

    const int org_disk = dos::getdisk();
    // Linux paths outgrow DOS's 256 bytes: keep the start directory whole.
    const std::string org_path = dos::CurrentDirectory();

    cursor(0);
    MainWindow = InitKVWindows();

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
    delete MainWindow;
    MainWindow = nullptr;
    delete DisplayWindow;
    DisplayWindow = nullptr;
    cursor(1);
    dos::window(1, 1, orgwindow.screenwidth, orgwindow.screenheight);
    dos::gotoxy(1, orgwindow.screenheight);
    return 0;
}
