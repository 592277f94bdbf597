// The program's one menu: seven bar items and their options. The order of
// the calls gives the command numbers the main loop acts on.
#include "MenuLayout.h"

// Fills the global menu with its bar items and options, whose places match the command numbers in
// the main loop's table. A number is 1000, plus 100 for each bar item up to its own, plus the
// option's place: the third option under View is 1403, Goto. MainLoop passes the number chosen in
// the menu to Carry, so an option added, removed or moved here shifts the ones after it and
// kCommands must change with it.
MenuObj menu;

void SetupMenu() {
    // Filling twice must not double the menu.
    menu = MenuObj{};
    int bar = 0;

    // AddItem's result ties the options that follow to this item, so it must be stored before they
    // are added.
    bar = menu.AddItem("~File", "File Functions");
    // The key names in the labels are only text. The keys themselves are bound in kCommands, so a
    // change of key needs both places.
    menu.AddOption(bar, "~New         ctrl-N ", "Open new file.");
    menu.AddOption(bar, "~Open...         F2 ", "Open new file.");
    menu.AddOption(bar, "~Print...     alt-P ", "Print current view.");
    menu.AddOption(bar, "~DOS Shell    alt-S ", "Shell to DOS (keeps VORA waiting in background)");
    menu.AddOption(bar, "~Quit    alt-X or Q ", "Exit program.");

    bar = menu.AddItem("~Edit", "Editing Functions");
    menu.AddOption(bar, "~Modify                        F3 ", "Change file contents.");
    menu.AddOption(bar, "~Write Block...             alt-C ", "Write specified area to disk.");
    menu.AddOption(bar, "M~Ark Measure Start            F8 ",
                   "Specify anchor location to measure.");
    // The dividing line takes a number of its own, 1204, which has no entry in kCommands, so
    // choosing it runs nothing. Without it, Record Length would become 1204 instead of 1205.
    menu.AddOption(bar, "--------------------------------- ",
                   "Specify anchor location to measure.");
    menu.AddOption(bar, "~Record Length              alt-R ", "Set record length for display.");

    bar = menu.AddItem("~Search", "Look in file for specified data.");
    menu.AddOption(bar, "~Start...                   F5 ", "Enter data to search for.");
    menu.AddOption(bar, "~Again Forward              F6 ",
                   "Perform search from current location with same data.");
    menu.AddOption(bar, "~Change Search Direction    F9 ",
                   "Changes Search Direction...Use F6 after this command.");

    bar = menu.AddItem("~View", "Various ways to manipulate view.");
    menu.AddOption(bar, "~Next File                  + ", "View next file.");
    menu.AddOption(bar, "~Previous                   - ", "View previous file.");
    menu.AddOption(bar, "~Goto                      F4 ",
                   "Goto specified offset in file. 4Gig max.");
    menu.AddOption(bar, "~Toggle Hex/Character      F7 ", "Toggle View of data");
    menu.AddOption(bar, "~Programmers Codes          / ", "Toggle Programmers Codes");
    menu.AddOption(bar, "~Set a Book Mark        alt-M ", "Stores current offset as bookmark");
    menu.AddOption(bar, "~List all Book Marks    alt-B ", "Lists all Stored bookmarks");

    bar = menu.AddItem("~Translate", "Translation options.");
    menu.AddOption(bar, "~TABLE/ASCII       alt-T ",
                   "Toggle translation table and ascii data format. ");
    menu.AddOption(bar, "~EBCDIC/ASCII      alt-E ",
                   "Toggle EBCDIC translation and ascii data format.  ");
    menu.AddOption(bar, "~Hex/Dec           alt-H ",
                   "Toggle all number from hex and decimal. (offsets, lengths etc.)");
    menu.AddOption(bar, "~Load              alt-L ", "Loads a new table for translation.");

    bar = menu.AddItem("~Util", "User utilities.");
    menu.AddOption(bar, "~Calc              tilde  ", "Programmers Calculator. (hex, dec, binary)");
    menu.AddOption(bar, "~Free Drive Space  ctrl-F ", "Shows free space on drives");

    bar = menu.AddItem("~Help", "Display help options.");
    // Numbers 1701 and 1702 both run Help, but each needs its place here to keep About at 1703.
    menu.AddOption(bar, "~Search     alt-F1 ", "Search for help topic.");
    menu.AddOption(bar, "~Contents       F1 ", "Display start of help file.");
    menu.AddOption(bar, "~About       alt-A ", "Display info about program.");
}
