#pragma once

#include <span>

#include "KVWINDOW/KVWINDOW.h"

extern MenuObj menu;

// The numbers the menu gives for its options: 1000 + 100 x the bar item +
// the option, both counted from 1. The main loop's command table names
// them; SetupMenu fills the menu from the one layout below, which is
// checked to give exactly these numbers.
namespace menucmd {
enum : int {
    kNew = 1101,
    kOpen = 1102,
    kPrint = 1103,
    kDosShell = 1104,
    kQuit = 1105,
    kModify = 1201,
    kWriteBlock = 1202,
    kMarkMeasure = 1203,
    kSeparator = 1204,
    kRecordLength = 1205,
    kUndoSave = 1206,
    kSearchStart = 1301,
    kSearchAgain = 1302,
    kSearchDirection = 1303,
    kCompare = 1304,
    kNextDifference = 1305,
    kPreviousDifference = 1306,
    kNextFile = 1401,
    kPreviousFile = 1402,
    kGoto = 1403,
    kToggleView = 1404,
    kProgrammersCodes = 1405,
    kSetBookmark = 1406,
    kListBookmarks = 1407,
    kTable = 1501,
    kEbcdic = 1502,
    kHexDec = 1503,
    kLoadTable = 1504,
    kCalc = 1601,
    kFreeSpace = 1602,
    kHelpSearch = 1701,
    kHelpContents = 1702,
    kAbout = 1703,
};
} // namespace menucmd

struct MenuOption {
    int number;
    const char* name;
    const char* description;
};

struct MenuBarItem {
    const char* name;
    const char* description;
    std::span<const MenuOption> options;
};

// The bar items in order, each with its options in order.
std::span<const MenuBarItem> MenuLayout();

// Fills menu with the program's bar items and options.
void SetupMenu();
