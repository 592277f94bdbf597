// The program's one menu: seven bar items and their options. The order of
// the entries gives the command numbers the main loop acts on.
#include "MenuLayout.h"

#include <array>

// Holds the menu's text and command numbers in constant tables, checks the numbers at compile time
// and copies the text into the shared menu object. SetupMenu passes on names and descriptions but
// no numbers, so a choice is known only by the order in which it was added. VoraMain calls
// SetupMenu before MainLoop, which looks up the number from menu.Display() in its own command
// table.
MenuObj menu;

namespace {

using namespace menucmd;

// The key at the right of each name is plain text: the binding itself is in the main loop's
// kCommands, so a changed key must be changed in both places.
constexpr MenuOption kFileOptions[] = {
    {kNew, "~New         ctrl-N ", "Open new file."},
    {kOpen, "~Open...         F2 ", "Open new file."},
    {kPrint, "~Print...     alt-P ", "Print current view."},
    {kDosShell, "~DOS Shell    alt-S ", "Shell to DOS (keeps VORA waiting in background)"},
    {kQuit, "~Quit    alt-X or Q ", "Exit program."},
};

// The dashed line is an entry like the others and takes a place: it uses up 1204, so Record Length
// is 1205. No command has its number, so the main loop does nothing when it is chosen.
constexpr MenuOption kEditOptions[] = {
    {kModify, "~Modify                        F3 ", "Change file contents."},
    {kWriteBlock, "~Write Block...             alt-C ", "Write specified area to disk."},
    {kMarkMeasure, "M~Ark Measure Start            F8 ", "Specify anchor location to measure."},
    {kSeparator, "--------------------------------- ", "Specify anchor location to measure."},
    {kRecordLength, "~Record Length              alt-R ", "Set record length for display."},
    {kUndoSave, "~Undo Last Save             alt-U ", "Take back the last save of the file."},
};

// The two difference entries do nothing in the main loop itself. While a comparison runs,
// ChosenKey turns them into its keys, 1305 into ']' and 1306 into '['.
constexpr MenuOption kSearchOptions[] = {
    {kSearchStart, "~Start...                   F5 ", "Enter data to search for."},
    {kSearchAgain, "~Again Forward              F6 ",
     "Perform search from current location with same data."},
    {kSearchDirection, "~Change Search Direction    F9 ",
     "Changes Search Direction...Use F6 after this command."},
    {kCompare, "C~ompare Two Slots       alt-D ", "Compare this file with another slot's file."},
    {kNextDifference, "~Next Difference             ] ",
     "Go to the next difference of the comparison."},
    {kPreviousDifference, "~Previous Difference         [ ",
     "Go to the previous difference of the comparison."},
};

constexpr MenuOption kViewOptions[] = {
    {kNextFile, "~Next File                  + ", "View next file."},
    {kPreviousFile, "~Previous                   - ", "View previous file."},
    {kGoto, "~Goto                      F4 ", "Goto specified offset in file. 4Gig max."},
    {kToggleView, "~Toggle Hex/Character      F7 ", "Toggle View of data"},
    {kProgrammersCodes, "~Programmers Codes          / ", "Toggle Programmers Codes"},
    {kSetBookmark, "~Set a Book Mark        alt-M ", "Stores current offset as bookmark"},
    {kListBookmarks, "~List all Book Marks    alt-B ", "Lists all Stored bookmarks"},
};

constexpr MenuOption kTranslateOptions[] = {
    {kTable, "~TABLE/ASCII       alt-T ", "Toggle translation table and ascii data format. "},
    {kEbcdic, "~EBCDIC/ASCII      alt-E ", "Toggle EBCDIC translation and ascii data format.  "},
    {kHexDec, "~Hex/Dec           alt-H ",
     "Toggle all number from hex and decimal. (offsets, lengths etc.)"},
    {kLoadTable, "~Load              alt-L ", "Loads a new table for translation."},
};

constexpr MenuOption kUtilOptions[] = {
    {kCalc, "~Calc              tilde  ", "Programmers Calculator. (hex, dec, binary)"},
    {kFreeSpace, "~Free Drive Space  ctrl-F ", "Shows free space on drives"},
};

constexpr MenuOption kHelpOptions[] = {
    {kHelpSearch, "~Search     alt-F1 ", "Search for help topic."},
    {kHelpContents, "~Contents       F1 ", "Display start of help file."},
    {kAbout, "~About       alt-A ", "Display info about program."},
};

// An item's position gives the hundreds of its options' numbers: Search is third, so its options
// start at 1301. Moving an item renumbers its options and those of the items it passes.
constexpr MenuBarItem kBar[] = {
    {"~File", "File Functions", kFileOptions},
    {"~Edit", "Editing Functions", kEditOptions},
    {"~Search", "Look in file for specified data.", kSearchOptions},
    {"~View", "Various ways to manipulate view.", kViewOptions},
    {"~Translate", "Translation options.", kTranslateOptions},
    {"~Util", "User utilities.", kUtilOptions},
    {"~Help", "Display help options.", kHelpOptions},
};

// The menu numbers its options by their places: the layout must name the
// same numbers.
constexpr bool NumbersFollowPlaces() {
    int b = 0;
    for (const MenuBarItem& item : kBar) {
        ++b;
        // Options count from 1 again under each bar item. For Compare, b is 3 and k reaches 4,
        // which gives 1000 + 300 + 4 = 1304.
        int k = 0;
        for (const MenuOption& option : item.options)
            if (option.number != 1000 + 100 * b + ++k)
                return false;
    }
    return true;
}
// Swapping two entries without renumbering them in menucmd stops the build here, instead of
// letting a choice run another command.
static_assert(NumbersFollowPlaces(), "a menu entry's number is not the one its place gives");

} // namespace

std::span<const MenuBarItem> MenuLayout() {
    return kBar;
}

void SetupMenu() {
    // Filling twice must not double the menu.
    menu = MenuObj{};
    for (const MenuBarItem& item : kBar) {
        // The value AddItem returns ties the options that follow to this item.
        const int bar = menu.AddItem(item.name, item.description);
        for (const MenuOption& option : item.options)
            menu.AddOption(bar, option.name, option.description);
    }
}
