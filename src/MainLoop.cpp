// The command loop: keys and menu choices become command numbers, and each
// number is carried out on the current slot or the program.
#include "MainLoop.h"

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "FileChooser.h"
#include "KVWINDOW/KVWINDOW.h"
#include "MenuLayout.h"
#include "fileview/StatusLine.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "search/Search.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/Screen.h"
#include "tools/Bookmarks.h"
#include "tools/DriveSpace.h"
#include "tools/Goto.h"
#include "tools/Help.h"

int ShowFileMenu = 0;

namespace {

constexpr int kQuit = 1105;

VoraFile& Current() {
    return vorafile[current_file];
}

// True when the current slot holds a file; otherwise says so.
bool FileLoaded() {
    if (Current().FileOk())
        return true;
    MessageBox("No file loaded in current window!", 2);
    return false;
}

// The command of a character key, 0 for none. Esc and the bar act here.
int CharacterCommand(int ch1, int& see_codes) {
    switch (AsciiUpper(ch1)) {
    case keycode::kCtrlC: // a terminal's interrupt and quit keys ask, as Q does
    case keycode::kCtrlBackslash:
        return kQuit;
    case 6:
        return 1602;
    case 14:
        return 1101;
    case 27:
        if (Current().FileOk() && Current().ViewingHex() == LISTVIEW) {
            DisplayWindow->Cls(1);
            Current().ToggleView();
        }
        return 0;
    case '+':
        return 1401;
    case '-':
        return 1402;
    case '/':
        return 1405;
    case 'P':
        return 10001;
    case 'Q':
        return kQuit;
    case '|':
        see_codes = see_codes ? 0 : 1;
        return 0;
    case '~':
        return 1601;
    default:
        return 0;
    }
}

const char* ShellErrorText(int error) {
    switch (error) {
    case ENOEXEC:
    case ENOMEM:
        return "Exec format error!";
    case ENOENT:
        return "COMSPEC not found";
    default:
        return "Unknown error!";
    }
}

const char* ShellProgram() {
    for (const char* name : {"COMSPEC", "SHELL"}) {
        const char* value = dos::getenv(name);
        if (value && *value)
            return value;
    }
    return "/bin/sh";
}

void DosShell() {
    if (!YesNoBox("Shell to DOS (Y/N) ?"))
        return;
    const int w = orgwindow.screenwidth, h = orgwindow.screenheight;
    // The desktop cells that the fixed lines do not redraw come back from here.
    std::vector<std::uint8_t> screen(static_cast<size_t>(w) * h * 2);
    dos::gettext(1, 1, w, h, screen.data());

    dos::window(1, 1, w, h);
    dos::textcolor(7);
    dos::textbackground(0);
    dos::clrscr();
    dos::putenv("PROMPT=[VORA SHELL]$p$g");
    int error = 0;
    const bool ran = dos::RunProgram(ShellProgram(), &error) == 0;

    dos::puttext(1, 1, w, h, screen.data());
    if (!ran)
        ErrorBox(ShellErrorText(error));
    CreateTitles();
    UpdateFileInfo();
}

void NewSlot() {
    if (total_files_open >= NUMSLOTS) {
        MessageBox("All 10 file windows are in use!", 2);
        return;
    }
    current_file = total_files_open;
    FileOpen();
}

// Carries out command val; returns it, or 0 when a quit was not confirmed.
int Carry(int val) {
    VoraFile& f = Current();
    switch (val) {
    case 518:
    case 1502:
        if (FileLoaded())
            f.ToggleUsingEBCDIC();
        break;
    case 519:
    case 1205:
        if (FileLoaded())
            f.SetRecordLength();
        break;
    case 520:
    case 1501:
        if (FileLoaded())
            f.ToggleUsingTable();
        break;
    case 525:
    case 1103:
        if (FileLoaded()) {
            if (f.ViewingHex() == LISTVIEW)
                f.PrintList();
            else
                f.PrintHex();
        }
        break;
    case 530:
    case 1703:
        ShowAboutBox();
        break;
    case 531:
    case 1104:
        DosShell();
        break;
    case 535:
    case 1503:
        f.ToggleHexOffsets();
        break;
    case 538:
    case 1504:
        if (FileLoaded())
            f.LoadTable();
        break;
    case 545:
    case kQuit:
        return YesNoBox("Are you sure you want to QUIT (Y/N) ?") ? kQuit : 0;
    case 546:
    case 1202:
        if (FileLoaded())
            f.Cut();
        break;
    case 548:
    case 1407:
        if (FileLoaded())
            BookMarkOptions();
        break;
    case 550:
    case 1406:
        if (FileLoaded())
            MarkBookMark();
        break;
    case 559:
    case 1701: // the help has one topic: its search and its contents open it
    case 1702:
        ShowHelp("General");
        break;
    case 560:
    case 1102:
        FileOpen();
        break;
    case 561:
    case 1201:
        if (FileLoaded())
            f.Edit();
        break;
    case 562:
    case 1403:
        if (FileLoaded())
            Goto();
        break;
    case 563:
    case 1301:
        if (FileLoaded())
            FileSearch();
        break;
    case 564:
    case 1302:
        if (FileLoaded())
            f.SearchAgain();
        break;
    case 565:
    case 1404:
        DisplayWindow->Cls(1);
        f.ToggleView();
        break;
    case 566:
    case 1203:
        f.SetMarkedOffset(f.GetCurrentOffset());
        break;
    case 567:
    case 1303:
        if (FileLoaded())
            f.ToggleSearchDirection();
        break;
    case 571:
        if (FileLoaded())
            f.Home();
        break;
    case 572:
        if (FileLoaded())
            f.MoveCursorUp();
        break;
    case 573:
        if (FileLoaded())
            f.PageUp();
        break;
    case 575:
        if (FileLoaded())
            f.MoveCursorLeft();
        break;
    case 577:
        if (FileLoaded())
            f.MoveCursorRight();
        break;
    case 579:
        if (FileLoaded())
            f.End();
        break;
    case 580:
        if (FileLoaded())
            f.MoveCursorDown();
        break;
    case 581:
        if (FileLoaded())
            f.PageDown();
        break;
    case 1101:
        NewSlot();
        break;
    case 1401:
        if (current_file < NUMSLOTS - 1 && vorafile[current_file + 1].FileOk())
            ++current_file;
        break;
    case 1402:
        if (current_file >= 1)
            --current_file;
        break;
    case 1405:
        if (FileLoaded())
            f.ToggleProgrammersCodeBox();
        break;
    case 1601:
        MessageBox("Function not completed...sorry.", 2);
        break;
    case 1602:
        SpaceFree();
        break;
    case 10001:
        if (FileLoaded())
            f.SetProgrammersBoxCpu();
        break;
    default:
        break;
    }
    return val;
}

} // namespace

void MainLoop() {
    int see_codes = 0;
    Current().Display();
    for (;;) {
        int val = 0;
        int ch1 = -1;
        // Waits in the kernel for the next key; the forced chooser of a start
        // without a file needs none.
        if (ShowFileMenu != 1)
            dos::waitkey();
        if (dos::kbhit()) {
            ch1 = Vora_getch();
            if (see_codes == 1) {
                dos::gotoxy(1, 1);
                dos::cprintf("VAL: %d      ", ch1);
            }
        }
        if (ShowFileMenu == 1) {
            ch1 = 560;
            ShowFileMenu = 0;
        }
        if (ch1 == 568) {
            val = menu.Display();
        } else {
            val = CharacterCommand(ch1, see_codes);
            if (ch1 > 500)
                val = ch1;
        }
        val = Carry(val);
        if (ch1 != -1)
            Current().Display();
        if (val == kQuit)
            break;
    }
}
