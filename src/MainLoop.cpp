// The command loop: keys and menu choices become command numbers, and each
// number is carried out on the current slot or the program.
#include "MainLoop.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Compare.h"
#include "FileChooser.h"
#include "KVWINDOW/KVWINDOW.h"
#include "MenuLayout.h"
#include "fileview/FieldBox.h"
#include "fileview/StatusLine.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "search/FieldSearch.h"
#include "search/Search.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/Screen.h"
#include "tools/Bookmarks.h"
#include "tools/Calculator.h"
#include "tools/DriveSpace.h"
#include "tools/Goto.h"
#include "tools/Help.h"
#include "translate/CopybookLoader.h"

int ShowFileMenu = 0;

namespace {

constexpr int kQuit = menucmd::kQuit;
// The number a key with no menu entry stands for.
constexpr int kByteOrder = 10001;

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

// The message for the DOS error of a shell that did not start.
const char* ShellErrorText(int error) {
    switch (error) {
    case dos::kDosNotExecutable:
    case dos::kDosNotEnoughMemory:
        return "Exec format error!";
    case dos::kDosFileNotFound:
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

// ---- the commands' operations: each runs on the current slot and returns
// false only when the user called the command off ----

// The slot's operation M as a command.
template <auto M> bool Do(VoraFile& f) {
    (f.*M)();
    return true;
}

// The program's operation G as a command.
template <auto G> bool Run(VoraFile&) {
    G();
    return true;
}

bool ToggleTable(VoraFile& f) {
    if (!f.ToggleUsingTable())
        MessageBox("You are already applying the EBCDIC table!", 2);
    return true;
}

bool TurnSearchDirection(VoraFile& f) {
    f.ToggleSearchDirection();
    MessageBox(
        f.search_direction != 0 ? "Direction is now BACKWARDS." : "Direction is now FORWARD.", 2);
    return true;
}

bool Print(VoraFile& f) {
    if (f.ViewingHex() == LISTVIEW)
        f.PrintList();
    else
        f.PrintHex();
    return true;
}

// False, so that the loop goes on, unless the user confirms.
bool Quit(VoraFile&) {
    return YesNoBox("Are you sure you want to QUIT (Y/N) ?") != 0;
}

bool Help(VoraFile&) {
    ShowHelp("General");
    return true;
}

bool ToggleView(VoraFile& f) {
    DisplayWindow->Cls(1);
    f.ToggleView();
    return true;
}

bool MarkHere(VoraFile& f) {
    f.SetMarkedOffset(f.GetCurrentOffset());
    return true;
}

void NextSlot() {
    if (current_file < NUMSLOTS - 1 && vorafile[current_file + 1].FileOk())
        ++current_file;
}

void PreviousSlot() {
    if (current_file >= 1)
        --current_file;
}

bool Calc(VoraFile& f) {
    Calculator(f);
    return true;
}

int ChosenKey();

bool CompareWithSlot(VoraFile&) {
    CompareSlots(vorafile, current_file, ChosenKey);
    return true;
}

// "]" and "[" act while a comparison is on, which reads its own keys: here
// they do nothing.
bool NoComparison(VoraFile&) {
    return true;
}

// The field box's keys act while it shows; otherwise they do nothing.
template <void (*G)(VoraFile&, int), int N> bool OnFieldBox(VoraFile& f) {
    if (FieldBoxShowing(f))
        G(f, N);
    return true;
}

bool FindField(VoraFile& f) {
    FindFieldValue(f);
    return true;
}

bool Fields(VoraFile& f) {
    CopybookKey(f);
    return true;
}

bool LoadFields(VoraFile& f) {
    if (FieldBoxShowing(f))
        LoadCopybook(f);
    return true;
}

// Numbers for the field box's character keys, which have no menu entry.
constexpr int kFieldPageUp = 10021, kFieldPageDown = 10022, kFieldNext = 10023,
              kFieldFind = 10024, kFieldLoad = 10025;
constexpr int kCtrlL = 12;

// ---- the command table ----

struct Command {
    int key;         // the key that gives the command; 0 for none
    int number;      // the menu's number, or the one a character key becomes; 0 for none
    bool needs_file; // first checks that the current slot holds a file
    bool (*run)(VoraFile&);
};

constexpr bool kFile = true;
constexpr bool kAny = false;

using namespace keycode; // the table names its keys

// In the order of the program's command table; a command with two keys has
// a line for each.
constexpr Command kCommands[] = {
    {kAltE, menucmd::kEbcdic, kFile, Do<&VoraFile::ToggleUsingEBCDIC>},
    {kAltR, menucmd::kRecordLength, kFile, Do<&VoraFile::SetRecordLength>},
    {kAltT, menucmd::kTable, kFile, ToggleTable},
    {kAltP, menucmd::kPrint, kFile, Print},
    {kAltA, menucmd::kAbout, kAny, Run<ShowAboutBox>},
    {kAltS, menucmd::kDosShell, kAny, Run<DosShell>},
    {kAltH, menucmd::kHexDec, kAny, Do<&VoraFile::ToggleHexOffsets>},
    {kAltL, menucmd::kLoadTable, kFile, Do<&VoraFile::LoadTable>},
    {kAltX, kQuit, kAny, Quit},
    {'Q', kQuit, kAny, Quit},
    // A terminal's interrupt and quit keys ask, as Q does.
    {kCtrlC, kQuit, kAny, Quit},
    {kCtrlBackslash, kQuit, kAny, Quit},
    {kAltC, menucmd::kWriteBlock, kFile, Do<&VoraFile::Cut>},
    {kAltB, menucmd::kListBookmarks, kFile, Run<BookMarkOptions>},
    {kAltM, menucmd::kSetBookmark, kFile, Run<MarkBookMark>},
    // The help has one topic: Help Contents (which names F1) and Help Search
    // open it.
    {kF1, menucmd::kHelpContents, kAny, Help},
    {0, menucmd::kHelpSearch, kAny, Help},
    {kF2, menucmd::kOpen, kAny, Run<FileOpen>},
    {kF3, menucmd::kModify, kFile, Do<&VoraFile::Edit>},
    {kF4, menucmd::kGoto, kFile, Run<Goto>},
    {kAltU, menucmd::kUndoSave, kFile, Do<&VoraFile::UndoSave>},
    {kF5, menucmd::kSearchStart, kFile, Run<FileSearch>},
    {kF6, menucmd::kSearchAgain, kFile, Do<&VoraFile::SearchAgain>},
    {kF7, menucmd::kToggleView, kAny, ToggleView},
    {kF8, menucmd::kMarkMeasure, kAny, MarkHere},
    {kF9, menucmd::kSearchDirection, kFile, TurnSearchDirection},
    {kHome, 0, kFile, Do<&VoraFile::Home>},
    {kUp, 0, kFile, Do<&VoraFile::MoveCursorUp>},
    {kPgUp, 0, kFile, Do<&VoraFile::PageUp>},
    {kLeft, 0, kFile, Do<&VoraFile::MoveCursorLeft>},
    {kRight, 0, kFile, Do<&VoraFile::MoveCursorRight>},
    {kEnd, 0, kFile, Do<&VoraFile::End>},
    {kDown, 0, kFile, Do<&VoraFile::MoveCursorDown>},
    {kPgDn, 0, kFile, Do<&VoraFile::PageDown>},
    {kCtrlN, menucmd::kNew, kAny, Run<NewSlot>},
    {'+', menucmd::kNextFile, kAny, Run<NextSlot>},
    {'-', menucmd::kPreviousFile, kAny, Run<PreviousSlot>},
    {'/', menucmd::kProgrammersCodes, kFile, Do<&VoraFile::ToggleProgrammersCodeBox>},
    {'~', menucmd::kCalc, kAny, Calc},
    {kCtrlF, menucmd::kFreeSpace, kAny, Run<SpaceFree>},
    {'P', kByteOrder, kFile, Do<&VoraFile::SetProgrammersBoxCpu>},
    {kAltI, 0, kFile, Do<&VoraFile::NextProgrammersBoxPage>},
    {kAltD, menucmd::kCompare, kFile, CompareWithSlot},
    {']', menucmd::kNextDifference, kAny, NoComparison},
    {'[', menucmd::kPreviousDifference, kAny, NoComparison},
    {kAltF, 0, kFile, Fields},
    {'<', kFieldPageUp, kAny, OnFieldBox<PageFieldBox, -1>},
    {'>', kFieldPageDown, kAny, OnFieldBox<PageFieldBox, 1>},
    {kTab, kFieldNext, kAny, OnFieldBox<StepFieldBox, 1>},
    {kShiftTab, 0, kAny, OnFieldBox<StepFieldBox, -1>},
    {'?', kFieldFind, kAny, FindField},
    {kCtrlL, kFieldLoad, kAny, LoadFields},
};

// The key of the command chosen in the menu, 0 for none: a mode that reads
// its own keys takes menu choices as keys.
int ChosenKey() {
    const int number = menu.Display();
    for (const Command& c : kCommands)
        if (number != 0 && c.number == number && c.key != 0)
            return c.key;
    return 0;
}

// The command of a character key, 0 for none. Esc and the bar act here.
int CharacterCommand(int ch1, int& see_codes) {
    const int key = AsciiUpper(ch1);
    if (key == kEsc) {
        if (Current().FileOk() && Current().ViewingHex() == LISTVIEW) {
            DisplayWindow->Cls(1);
            Current().ToggleView();
        }
        return 0;
    }
    if (key == '|') {
        see_codes = see_codes ? 0 : 1;
        return 0;
    }
    if (key <= 0 || key >= kExtended)
        return 0;
    for (const Command& c : kCommands)
        if (c.key == key)
            return c.number;
    return 0;
}

// The table's line for command val: an extended key's own code or a number.
const Command* FindCommand(int val) {
    if (val == 0)
        return nullptr;
    for (const Command& c : kCommands)
        if ((val > kExtended && c.key == val) || c.number == val)
            return &c;
    return nullptr;
}

// Carries out command val. Returns its number (which a hot key stands for),
// or 0 when the user called it off: a quit not confirmed.
int Carry(int val) {
    const Command* c = FindCommand(val);
    if (!c || (c->needs_file && !FileLoaded()))
        return val;
    if (!c->run(Current()))
        return 0;
    return c->number != 0 ? c->number : val;
}

} // namespace

int KeyCommandNumber(int key) {
    for (const Command& c : kCommands)
        if (c.key == key && key != 0)
            return c.number;
    return 0;
}

bool HasMenuCommand(int number) {
    const Command* c = FindCommand(number);
    return c != nullptr && c->number == number;
}

void MainLoop() {
    int see_codes = 0;
    if (CompareAtStart && vorafile[1].FileOk()) {
        CompareAtStart = 0;
        RunComparison(vorafile, 0, 1, ChosenKey);
    }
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
            ch1 = keycode::kF2;
            ShowFileMenu = 0;
        }
        if (ch1 == keycode::kF10) {
            val = menu.Display();
        } else {
            val = CharacterCommand(ch1, see_codes);
            if (ch1 > keycode::kExtended)
                val = ch1;
        }
        val = Carry(val);
        if (ch1 != -1)
            Current().Display();
        if (val == kQuit)
            break;
    }
}
