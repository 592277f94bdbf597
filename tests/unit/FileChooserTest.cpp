/*
 * Drives the file chooser and the start-up's wildcard on the headless console, in a scratch
 * directory that is also the current one. A test makes its files, queues the keys and only then
 * calls FileOpen, which takes keys from that queue until a file is opened or the list is left. The
 * checks come afterwards and read the screen as it stood at each key wait: wait 0 is the first
 * drawing, wait n the screen after the n-th key. Slots, current slot, count of open files and
 * current directory are shared with the program, so several calls in one test build on each other.
 */
#include "FileChooser.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "DirectoryScan.h"
#include "Keys.h"
#include "RIDADE.h"
#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "platform/Dos.h"

using dos::headless::AttrAtWait;
using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// The list window covers rows 1-20 of the 80 x 25 screen with a double
// frame: list row r is screen row r + 1, inner column c screen column c + 1.
constexpr int kRows = 18;
// Screen columns count from 1 and string positions from 0, hence the minus 1 in the helpers below.
constexpr int kNameColumn = 4;
// Leaves 21 cells for the name, columns 4 to 24; a longer piece asked of NameAt runs into the
// size.
constexpr int kSizeColumn = 25;
constexpr std::uint8_t kSelected = 0x3F; // white on cyan
constexpr std::uint8_t kFixed = 0x2F;    // white on green
constexpr std::uint8_t kPlain = 0x07;    // light grey on black

// The text keeps its trailing blanks, so a whole name is compared with Padded, or with a len of
// just its own length.
std::string NameAt(std::size_t wait, int row, std::size_t len = 15) {
    return RowTextAtWait(wait, row + 1).substr(kNameColumn - 1, len);
}

// Sizes stand at the left of their ten cells: 15 reads as "15" and eight blanks.
std::string SizeAt(std::size_t wait, int row) {
    return RowTextAtWait(wait, row + 1).substr(kSizeColumn - 1, 10);
}

// A text longer than len comes back whole, not cut. Without the test the unsigned subtraction
// would wrap and ask for an enormous string.
std::string Padded(const std::string& s, std::size_t len = 15) {
    return s + std::string(len > s.size() ? len - s.size() : 0, ' ');
}

// The list row whose bar is highlighted at a wait, 0 when none.
int SelectedRow(std::size_t wait) {
    // Column 2 is the first cell inside the frame. The result is a row of the window, not an entry
    // of the list: after scrolling, row 1 may hold any entry.
    for (int r = 1; r <= kRows; ++r)
        if (AttrAtWait(wait, 2, r + 1) == kSelected)
            return r;
    return 0;
}

using FileChooserTest = testsupport::ScratchDirectoryTest;

TEST_F(FileChooserTest, ListShowsFixedEntryParentDirectoriesThenFilesWithSizes) {
    MakeFile("B.TXT", 2000);
    MakeFile("A.TXT", 15);
    MakeDir("ZED");
    MakeDir("DATA");
    PushKeys({kEsc});
    FileOpen();
    EXPECT_NE(RowTextAtWait(0, 1).find("DIR: " + here), std::string::npos);
    // DATA is written as a separate literal because a hex escape takes in all hex digits after it,
    // and D and A are such digits. Z is not, so "\x19ZED" can stand in one piece.
    const char* shown[] = {"CHOOSE HERE TO ENTER FILENAME",
                           "\x18..",
                           ("\x19"
                            "DATA"),
                           "\x19ZED",
                           "A.TXT",
                           "B.TXT"};
    const char* sizes[] = {"", "", "", "", "15", "2000"};
    for (int r = 1; r <= 6; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(NameAt(0, r, std::strlen(shown[r - 1])), shown[r - 1]);
        // The fixed entry has no size, its text runs on through the column: "CHOOSE HERE TO ENTER
        // " fills 21 cells from column 4, so FILENAME begins at column 25.
        EXPECT_EQ(SizeAt(0, r), r == 1 ? std::string("FILENAME  ") : Padded(sizes[r - 1], 10));
    }
    // The row after the last entry is blank.
    EXPECT_EQ(NameAt(0, 7), Padded(""));
    EXPECT_EQ(AttrAtWait(0, 2, 2), kSelected);
    EXPECT_EQ(AttrAtWait(0, kNameColumn, 3), 0x0E); // directories in yellow
    EXPECT_EQ(AttrAtWait(0, kNameColumn, 6), kPlain);
    EXPECT_EQ(AttrAtWait(0, 64, 2), kSelected); // the bar is 63 cells wide
    EXPECT_EQ(AttrAtWait(0, 65, 2), 0x0F);
    EXPECT_NE(RowTextAtWait(0, 21).find("To move cursor:     Arrow keys, pgup, pgdn, home, end."),
              std::string::npos);
    EXPECT_NE(RowTextAtWait(0, 24).find("To change driive:   ALT-D then enter a drive letter."),
              std::string::npos);
    // Leaving the chooser with Esc leaves no scanned names behind.
    EXPECT_TRUE(files.empty());
}

// The letter's case does not matter, and the directory ADIR is not a match though it begins with
// A. The bar goes from A1.TXT in row 4 to A2.TXT in row 5 and, with no third match, round to row 4
// again.
TEST_F(FileChooserTest, QuickSelectCyclesThroughNamesWithTheLetter) {
    MakeFile("A1.TXT");
    MakeFile("A2.TXT");
    MakeFile("B.TXT");
    MakeDir("ADIR");
    // Rows: fixed, parent, ADIR, A1.TXT, A2.TXT, B.TXT.
    PushKeys({'A', 'A', 'a', 'b', 'c', '7', kEsc});
    FileOpen();
    EXPECT_EQ(SelectedRow(1), 4);
    EXPECT_EQ(SelectedRow(2), 5);
    EXPECT_EQ(SelectedRow(3), 4);
    EXPECT_EQ(SelectedRow(4), 6);
    EXPECT_EQ(SelectedRow(5), 1); // C: the fixed entry
    EXPECT_EQ(SelectedRow(6), 1); // not a letter
    EXPECT_EQ(AttrAtWait(5, 2, 2), kSelected);
    // While the bar is on B.TXT the fixed entry shows its own green; it takes the bar's colour
    // only when selected.
    EXPECT_EQ(AttrAtWait(4, 2, 2), kFixed);
}

TEST_F(FileChooserTest, QuickSelectBringsAMatchOffThePageToTheTop) {
    // F100 to F129 are entries 2 to 31, counted from 0 after the fixed one and the parent, which
    // makes Z.TXT entry 32.
    for (int i = 0; i < 30; ++i)
        MakeFile("F" + std::to_string(100 + i));
    MakeFile("Z.TXT");
    PushKeys({'z', 'c', kEsc});
    FileOpen();
    // Entry 32 of 33 becomes the top row.
    EXPECT_EQ(NameAt(1, 1), Padded("Z.TXT"));
    EXPECT_EQ(SelectedRow(1), 1);
    // No name begins with C, so the bar goes back to the fixed entry and the list has to scroll
    // back with it.
    EXPECT_EQ(NameAt(2, 1, 6), "CHOOSE");
}

TEST_F(FileChooserTest, MovingThroughAShortList) {
    MakeFile("A.TXT");
    MakeFile("B.TXT");
    // Four entries: the fixed one, "..", A and B; each key and the row
    // selected after it.
    const struct {
        const char* what;
        int key;
        int selected;
    } steps[] = {
        {"End: the last entry", kEnd, 4},
        {"Down at the end", kDown, 4},
        {"Up", kUp, 3},
        {"Home", kHome, 1},
        {"Up at the top", kUp, 1},
        {"PgDn: no second page", kPgDn, 1},
        {"PgUp at the top", kPgUp, 1},
    };
    std::vector<int> keys;
    for (const auto& step : steps)
        keys.push_back(step.key);
    // Esc ends the call, and the wait for it is also the one at which the screen after the last
    // step is recorded.
    keys.push_back(kEsc);
    PushKeys(keys);
    FileOpen();
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].what);
        // Wait 0 is the list before any key, so the effect of step i is seen at wait i + 1.
        EXPECT_EQ(SelectedRow(i + 1), steps[i].selected);
        EXPECT_EQ(NameAt(i + 1, 1, 6), "CHOOSE") << "the list never moves";
    }
}

// Entry n is the file F(98 + n). One page down from entry 0 puts entry 18, F116, at the top; a
// further page would start at 36, past the last entry 31. End instead fills the window: entries 14
// to 31, F112 to F129.
TEST_F(FileChooserTest, PagingThroughALongList) {
    for (int i = 0; i < 30; ++i)
        MakeFile("F" + std::to_string(100 + i)); // entries 2-31 of 32
    PushKeys({kPgDn, kPgDn, kUp, kPgUp, kEnd});
    // As many Downs as the window has rows, all at the end of the list: neither the bar nor the
    // list may move, which the screen at wait 5 + 18 shows.
    for (int i = 0; i < kRows; ++i)
        PushKeys({kDown});
    PushKeys({kDown, kEsc});
    FileOpen();
    // PgDn: entry 18 at the top and selected.
    EXPECT_EQ(NameAt(1, 1), Padded("F116"));
    EXPECT_EQ(SelectedRow(1), 1);
    // PgDn on the last page does nothing.
    EXPECT_EQ(NameAt(2, 1), Padded("F116"));
    EXPECT_EQ(SelectedRow(2), 1);
    // Up from the top row moves the list.
    EXPECT_EQ(NameAt(3, 1), Padded("F115"));
    EXPECT_EQ(SelectedRow(3), 1);
    // PgUp stops at the start.
    EXPECT_EQ(NameAt(4, 1, 6), "CHOOSE");
    EXPECT_EQ(SelectedRow(4), 1);
    // End: the last page ends with the last entry.
    EXPECT_EQ(NameAt(5, 1), Padded("F112"));
    EXPECT_EQ(NameAt(5, kRows), Padded("F129"));
    EXPECT_EQ(SelectedRow(5), kRows);
    EXPECT_EQ(NameAt(5 + kRows, kRows), Padded("F129"));
    EXPECT_EQ(SelectedRow(5 + kRows), kRows);
}

// The bar starts in row 1, so 17 Downs take it to row 18 with the list unmoved. The 18th moves the
// list instead: the parent entry comes to the top and entry 18, F116, to the bottom.
TEST_F(FileChooserTest, DownPastTheBottomRowScrollsByOne) {
    for (int i = 0; i < 30; ++i)
        MakeFile("F" + std::to_string(100 + i));
    for (int i = 0; i < kRows; ++i)
        PushKeys({kDown});
    PushKeys({kEsc});
    FileOpen();
    EXPECT_EQ(SelectedRow(kRows - 1), kRows);
    EXPECT_EQ(NameAt(kRows - 1, 1, 6), "CHOOSE");
    EXPECT_EQ(SelectedRow(kRows), kRows);
    EXPECT_EQ(NameAt(kRows, 1), Padded("\x18.."));
    EXPECT_EQ(NameAt(kRows, kRows), Padded("F116"));
}

// Enter on a directory changes the current directory of the whole process, lists it anew and puts
// the bar on row 1. Esc does not undo the walk, so the test ends in sub, the place it had come
// back to.
TEST_F(FileChooserTest, EnterOnDirectoriesWalksTheTree) {
    MakeDir("sub/deeper");
    MakeFile("sub/inside.bin");
    // Rows: fixed, parent, sub.
    PushKeys({kDown, kDown, kEnter, kDown, kDown, kEnter, kDown, kEnter, kEsc});
    EXPECT_EQ(FileOpen(), 0);
    EXPECT_EQ(fs::current_path().string(), here + "/sub");
    EXPECT_NE(RowTextAtWait(3, 1).find("DIR: " + here + "/sub"), std::string::npos);
    EXPECT_EQ(SelectedRow(3), 1);
    EXPECT_EQ(NameAt(3, 3), Padded("\x19"
                                   "deeper"));
    EXPECT_EQ(NameAt(3, 4), Padded("inside.bin"));
    // Into deeper, then back up by the parent entry.
    EXPECT_NE(RowTextAtWait(6, 1).find("DIR: " + here + "/sub/deeper"), std::string::npos);
    // The frame's character right after the name proves that the title ends there; "/sub" alone
    // would also be found in "/sub/deeper".
    EXPECT_NE(RowTextAtWait(8, 1).find("DIR: " + here + "/sub\xCD"), std::string::npos);
    EXPECT_EQ(SelectedRow(8), 1);
    EXPECT_FALSE(vorafile[0].FileOk());
}

// The fixed entry and the parent come first, so three Downs reach B.TXT, the second file.
TEST_F(FileChooserTest, EnterOnAFileOpensItIntoTheSlot) {
    MakeFile("A.TXT", 40);
    MakeFile("B.TXT", 1234);
    PushKeys({kDown, kDown, kDown, kEnter});
    EXPECT_NE(FileOpen(), 0);
    // Opening a file asks for no key beyond the Enter.
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_STREQ(vorafile[0].GetFileName(), (here + "/B.TXT").c_str());
    EXPECT_EQ(vorafile[0].GetFileSize(), 1234u);
    EXPECT_EQ(total_files_open, 1);
}

// Enter on the fixed entry opens the prompt. The name is typed without a directory, and the slot
// keeps it with the current directory put before it.
TEST_F(FileChooserTest, TypedNameIsOpenedFromTheCurrentDirectory) {
    MakeFile("typed name.bin", 77);
    PushKeys({kEnter});
    PushText("typed name.bin");
    PushKeys({kEnter});
    EXPECT_NE(FileOpen(), 0);
    EXPECT_NE(RowTextAtWait(1, 11).find("Enter Filename to load:"), std::string::npos);
    EXPECT_NE(RowTextAtWait(1, 12).find("==>"), std::string::npos);
    EXPECT_STREQ(vorafile[0].GetFileName(), (here + "/typed name.bin").c_str());
    EXPECT_EQ(vorafile[0].GetFileSize(), 77u);
}

// The console works with single bytes of code page 437, where the accented e is 0x82; in UTF-8 it
// is the two bytes C3 A9. The typed name has to be converted before the open, or the file would
// not be found.
TEST_F(FileChooserTest, TypedNonAsciiNameReachesTheFileSystemAsUtf8) {
    MakeFile("caf\xC3\xA9.bin", 3);
    PushKeys({kEnter});
    PushText("caf\x82.bin"); // what the keyboard delivers for the accented letter
    PushKeys({kEnter});
    EXPECT_NE(FileOpen(), 0);
    EXPECT_STREQ(vorafile[0].GetFileName(), (here + "/caf\xC3\xA9.bin").c_str());
}

TEST_F(FileChooserTest, FileThatCannotBeOpenedIsReported) {
    PushKeys({kEnter});
    PushText("nosuch.bin");
    // Two boxes report the failure one after the other, and each takes an Esc.
    PushKeys({kEnter, kEsc, kEsc});
    EXPECT_EQ(FileOpen(), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    const std::size_t last = WaitCount() - 1;
    bool shown = false;
    for (int y = 1; y <= 25; ++y)
        shown = shown ||
                RowTextAtWait(last, y).find("Could not open file specified!") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(vorafile[0].FileOk());
    EXPECT_EQ(total_files_open, 0);
}

// A failed open must not touch what the slot already shows, however the name came in and whatever
// it stands for.
TEST_F(FileChooserTest, ANameThatDoesNotOpenKeepsTheSlotsFilePositionAndSettings) {
    const std::string path = dir.Write("kept.bin", std::string(50000, 'k'));
    MakeDir("adir");
    // Opening a pipe for reading normally waits for a writer, and none comes here: the test would
    // hang if the chooser did so.
    ASSERT_EQ(::mkfifo((here + "/apipe").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::vector<int> keys;
        // Null when the entry is picked from the list; the pipe is in row 4, after the fixed
        // entry, the parent and adir.
        const char* typed;
    } cases[] = {
        {"a mistyped name", {kEnter}, "kept.bim"},
        {"a directory's name", {kEnter}, "adir"},
        {"a name of no file at all", {kEnter}, "/nonexistent-dir-of-vora/x"},
        {"a pipe in the list", {kDown, kDown, kDown, kEnter}, nullptr},
    };
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], path));
    total_files_open = 1;
    // Set once, before the loop. The slot is not opened anew between the rows, so a setting lost
    // in one row is still missing in those after it.
    vorafile[0].GotoOffset(40000);
    vorafile[0].SetListView();
    vorafile[0].ToggleHexOffsets();
    vorafile[0].SetMarkedOffset(33333);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PushKeys(c.keys);
        if (c.typed) {
            PushText(c.typed);
            PushKeys({kEnter});
        }
        PushKeys({kEsc, kEsc});
        // Waits are counted over the whole test, so the count before the call is needed to tell
        // this row's waits from those of earlier rows.
        const std::size_t first = WaitCount();
        EXPECT_EQ(FileOpen(), 0);
        EXPECT_EQ(KeysLeft(), 0u);
        // Both boxes, one after the other.
        EXPECT_NE(RowTextAtWait(WaitCount() - 2, 12).find("File could not be opened"),
                  std::string::npos);
        EXPECT_NE(RowTextAtWait(WaitCount() - 1, 12).find("Could not open file specified!"),
                  std::string::npos);
        // More than two waits: the two boxes, and the list or the prompt before them.
        EXPECT_GT(WaitCount(), first + 2);
        EXPECT_STREQ(vorafile[0].GetFileName(), path.c_str());
        EXPECT_TRUE(vorafile[0].bytes.IsStill(path.c_str()));
        EXPECT_EQ(vorafile[0].GetFileSize(), 50000u);
        EXPECT_EQ(vorafile[0].GetCurrentOffset(), 40000u);
        EXPECT_EQ(vorafile[0].ViewingHex(), LISTVIEW);
        EXPECT_EQ(vorafile[0].GetHexOffsetStatus(), 1u);
        EXPECT_EQ(vorafile[0].GetMarkedOffset(), 33333u);
        EXPECT_EQ(total_files_open, 1);
    }
}

// None of the rows has a key for a message box: leaving the list, leaving the prompt and an empty
// name all end quietly with 0.
TEST_F(FileChooserTest, EscapeLeavesTheSlotAsItWas) {
    const std::string path = dir.Write("kept.bin", std::string(5000, 'k'));
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], path));
    total_files_open = 1;
    vorafile[0].GotoOffset(4000);
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"Esc in the list", {kEsc}},
        {"Esc at the prompt", {kEnter, kEsc}},
        {"nothing typed", {kEnter, kEnter}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PushKeys(c.keys);
        EXPECT_EQ(FileOpen(), 0);
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_STREQ(vorafile[0].GetFileName(), path.c_str());
        EXPECT_EQ(vorafile[0].GetCurrentOffset(), 4000u);
        EXPECT_EQ(total_files_open, 1);
    }
}

// A file name of length characters (".bin" at its end), and bytes that
// tell where they were read.
std::string LongName(std::size_t length) {
    // length must be at least 4, or the unsigned subtraction wraps. For 250 it gives 246 times n
    // and the four characters of ".bin".
    return std::string(length - 4, 'n') + ".bin";
}
std::string LongNameBytes(std::size_t length) {
    return "file of a " + std::to_string(length) + "-character name";
}

// The directory alone adds 401 characters to the path, and 255 is the longest single name that
// Linux file systems commonly allow.
TEST_F(FileChooserTest, NamesOfAnyLengthOpenFromTheListAndTheTypedField) {
    // Past the 255 characters a full name once had to fit in.
    const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
    MakeDir(deep);
    ASSERT_EQ(dos::chdir((here + "/" + deep).c_str()), 0);
    for (const std::size_t length : {250, 255}) {
        SCOPED_TRACE(length);
        files.clear();
        const std::string path = here + "/" + deep + "/" + LongName(length);
        dir.Write(deep + "/" + LongName(length), LongNameBytes(length));
        // The second round's screens come after the first's, so its rows are read from this wait
        // on.
        const std::size_t first = WaitCount();
        PushKeys({kDown, kDown, kEnter});
        EXPECT_NE(FileOpen(), 0);
        EXPECT_EQ(KeysLeft(), 0u);
        // The row keeps its columns: the name cut before the size.
        EXPECT_EQ(NameAt(first, 3, 20), std::string(19, 'n') + "\xAF");
        EXPECT_EQ(SizeAt(first, 3), Padded(std::to_string(LongNameBytes(length).size()), 10));
        EXPECT_EQ(std::string(vorafile[0].GetFileName()), path);
        // The length is given explicitly because the buffer holds file bytes, which need not end
        // with a zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(vorafile[0].buffer.get()),
                              LongNameBytes(length).size()),
                  LongNameBytes(length));
        // A dot sorts before n, so the 250-character name, if left there, would keep row 3 in the
        // round for 255.
        fs::remove(path);
    }
    dir.Write(deep + "/t.bin", "typed");
    PushKeys({kEnter});
    PushText("t.bin");
    PushKeys({kEnter});
    EXPECT_NE(FileOpen(), 0);
    EXPECT_EQ(std::string(vorafile[0].GetFileName()), here + "/" + deep + "/t.bin");
    EXPECT_EQ(vorafile[0].GetFileSize(), 5u);
}

TEST_F(FileChooserTest, NameTooLongForTheSystemIsRefusedAndTheSlotKept) {
    const std::string kept = dir.Write("kept.bin", "kkkk");
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], kept));
    // A directory so deep that it and a 250-character name pass the 4095
    // characters of a path: the file is made and removed from inside it.
    std::string deep = here;
    // Each step adds 201 characters, so deep ends between 3851 and 4051. That is still a valid
    // path to change to, but with the slash and 250 more characters it comes to at least 4102,
    // past the limit.
    while (deep.size() <= 3850)
        deep += "/" + std::string(200, 'd');
    fs::create_directories(deep);
    ASSERT_EQ(dos::chdir(deep.c_str()), 0);
    const std::string name = LongName(250);
    std::ofstream(name, std::ios::binary) << "long";
    // Removes the file by its bare name, the only form short enough, so the current directory must
    // still be the deep one. As a local of the test it goes before the fixture is taken down, and
    // also when an assertion leaves the test early.
    struct Remove {
        std::string name;
        ~Remove() { fs::remove(name); }
    } remove{name};
    // A single Esc: this refusal shows one box, where a name that fails to open shows two.
    PushKeys({kDown, kDown, kEnter, kEsc});
    EXPECT_EQ(FileOpen(), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_NE(RowTextAtWait(WaitCount() - 1, 12).find("Could not open file specified!"),
              std::string::npos);
    EXPECT_STREQ(vorafile[0].GetFileName(), kept.c_str());
    EXPECT_TRUE(vorafile[0].bytes.IsOpen());
}

// The count follows the slots in use: a second file opened into slot 0 leaves it at 1, while
// setting current_file to the count picks the next free slot and raises it.
TEST_F(FileChooserTest, OpensCountOnlyNewlyFilledSlots) {
    MakeFile("A.TXT");
    const std::vector<int> pick_a = {kDown, kDown, kEnter};
    PushKeys(pick_a);
    FileOpen();
    EXPECT_EQ(total_files_open, 1);
    PushKeys(pick_a); // the same slot again
    FileOpen();
    EXPECT_EQ(total_files_open, 1);
    current_file = total_files_open; // a new file
    PushKeys(pick_a);
    FileOpen();
    current_file = total_files_open;
    PushKeys(pick_a);
    FileOpen();
    EXPECT_EQ(total_files_open, 3);

    // A failed open keeps its slot's file: the next new file fills slot 3.
    current_file = 1;
    // Aimed at slot 1, which is in use: neither its file nor the count may be lost.
    PushKeys({kEnter});
    PushText("missing");
    PushKeys({kEnter, kEsc, kEsc});
    EXPECT_EQ(FileOpen(), 0);
    EXPECT_TRUE(vorafile[1].FileOk());
    EXPECT_EQ(total_files_open, 3);

    // Ten slots full: the count stays at ten.
    for (std::uint16_t s = 0; s < NUMSLOTS; ++s)
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[s], here + "/A.TXT"));
    current_file = 9;
    PushKeys(pick_a);
    FileOpen();
    EXPECT_EQ(total_files_open, 10);
    // Slots are numbered from 0, so 10 is one past the last. No keys are queued for this call: it
    // has to refuse before it asks for any.
    current_file = 10;
    EXPECT_EQ(FileOpen(), 0);
}

TEST_F(FileChooserTest, AltDChangesToAnotherDrive) {
    MakeDir("mnt/disk");
    MakeFile("mnt/disk/on-d.bin");
    const std::string mount = here + "/mnt/disk";
    // One line in the form of the system's mount table stands in for real disks, and the function
    // accepts whatever it is asked about. The mount is then reached as drive D.
    dos::SetMountTableForTests("/dev/sda1 " + mount + " ext4 rw 0 0\n",
                               [](const std::string&, const std::string&) { return true; });
    PushKeys({kAltD});
    PushText("d");
    // Each letter and each Enter is a wait of its own: the list is back at wait 3 after D, at wait
    // 6 after Q and at wait 8 after the empty answer.
    PushKeys({kEnter, kAltD});
    PushText("q");
    PushKeys({kEnter, kAltD, kEnter, kEsc});
    FileOpen();
    const std::string now = fs::current_path().string();
    dos::SetMountTableForTests("", nullptr);
    EXPECT_EQ(now, mount);
    EXPECT_NE(RowTextAtWait(1, 11).find("Enter Drive Letter: "), std::string::npos);
    EXPECT_NE(RowTextAtWait(3, 1).find("DIR: " + mount), std::string::npos);
    EXPECT_EQ(NameAt(3, 3), Padded("on-d.bin"));
    // No drive Q, and an empty letter: the same drive, listed again.
    EXPECT_NE(RowTextAtWait(6, 1).find("DIR: " + mount), std::string::npos);
    EXPECT_NE(RowTextAtWait(8, 1).find("DIR: " + mount), std::string::npos);
}

TEST_F(FileChooserTest, OddNamesKeepTheirRowsReadable) {
    MakeFile("a name with blanks", 9);
    MakeFile(std::string(200, 'L'), 8);
    MakeFile("caf\xC3\xA9", 7);
    // Split because the c of "char" is a hex digit and would be drawn into the escape.
    MakeFile("ctl\x08"
             "char",
             6);
    MakeDir("d" + std::string(100, 'D'));
    // A link to nothing is still listed, with size 0.
    fs::create_symlink(here + "/gone", here + "/broken");
    PushKeys({kEsc});
    FileOpen();
    // Rows: fixed, parent, the long directory, then the files by bytes.
    const std::string dirrow = NameAt(0, 3, 62);
    // Directories have no size, so their names may run on over that column: mark, d, 58 times D
    // and the cut sign make 61 cells, up to column 64, the end of the bar.
    EXPECT_EQ(dirrow, "\x19"
                      "d" +
                          std::string(58, 'D') + "\xAF" + " ");
    // A file's name stops earlier: 19 characters and the cut sign, with one blank left before the
    // size. Capital L sorts before the small letters, hence row 4.
    EXPECT_EQ(NameAt(0, 4, 21), Padded(std::string(19, 'L') + "\xAF", 21));
    EXPECT_EQ(SizeAt(0, 4), Padded("8", 10));
    EXPECT_EQ(NameAt(0, 5, 21), Padded("a name with blanks", 21));
    EXPECT_EQ(NameAt(0, 6), Padded("broken"));
    EXPECT_EQ(SizeAt(0, 6), Padded("0", 10));
    EXPECT_EQ(NameAt(0, 7), Padded("caf\x82"));
    // The backspace in the name is shown as a question mark, so the columns after it stay in
    // place.
    EXPECT_EQ(NameAt(0, 8), Padded("ctl?char"));
}

TEST_F(FileChooserTest, UnlistableDirectoryIsRefused) {
    MakeDir("locked");
    // Root may read a directory whatever its permissions, so the refusal can only be seen as an
    // ordinary user.
    testsupport::AsUnprivilegedUser({here}, [&] {
        // Execute permission alone lets a process enter the directory but not read its names.
        // Changing to it succeeds and only the listing fails, so the chooser has to find its way
        // back to where it was.
        fs::permissions(here + "/locked", fs::perms::owner_exec);
        PushKeys({kDown, kDown, kEnter, kEsc, kEsc});
        FileOpen();
        // Given back because an ordinary user could not clear a directory tree without reading it.
        fs::permissions(here + "/locked", fs::perms::owner_all);
        EXPECT_EQ(fs::current_path().string(), here);
    });
}

TEST_F(FileChooserTest, DirectoryRemovedUnderTheProgramListsWhatTheTitleSays) {
    MakeDir("doomed");
    ASSERT_EQ(dos::chdir((here + "/doomed").c_str()), 0);
    fs::remove(here + "/doomed");
    PushKeys({kEsc});
    FileOpen();
    // The system knows no path for it: the chooser stands in the root, which
    // it names, and lists that.
    EXPECT_NE(RowTextAtWait(0, 1).find("DIR: /\xCD"), std::string::npos);
    // The form with an error code does not throw if the current directory has no path.
    std::error_code ec;
    EXPECT_EQ(fs::current_path(ec).string(), "/");
    // No parent entry: the second row is one of the root's directories.
    std::string second = NameAt(0, 2, 61);
    // For a row of blanks the search gives npos, and npos + 1 is 0: the whole text goes, and the
    // assertion below stops the test before second[0] is read.
    second.erase(second.find_last_not_of(' ') + 1);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second[0], '\x19');
    EXPECT_TRUE(fs::is_directory("/" + second.substr(1))) << second;
}

TEST_F(FileChooserTest, ManyEntries) {
    // Five digits in each name make the order by bytes the order by number, so f19999 is last.
    // Each stream is a temporary, closed at once, so the loop does not use up file descriptors.
    for (int i = 0; i < 10000; ++i)
        std::ofstream(here + "/f" + std::to_string(10000 + i));
    PushKeys({kEnd, kEsc});
    FileOpen();
    EXPECT_EQ(NameAt(1, kRows), Padded("f19999"));
}

// ---- the start-up's wildcard ----

class StartFilesTest : public FileChooserTest {};

// Eight files match, made out of order; the five first by name are taken. AAA.BIN matches too and
// would come before them all, but it is a directory.
TEST_F(StartFilesTest, PatternOpensTheFirstFiveFilesInOrder) {
    for (const char* n : {"H.BIN", "C.BIN", "A.BIN", "G.BIN", "E.BIN", "B.BIN", "F.BIN", "D.BIN"})
        MakeFile(n);
    MakeDir("AAA.BIN");
    MakeFile("other.txt");
    ASSERT_EQ(FindAllFiles("*.BIN"), 1);
    const char* expected[] = {"A.BIN", "B.BIN", "C.BIN", "D.BIN", "E.BIN"};
    for (int s = 0; s < 5; ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(vorafile[s].GetFileName(), (here + "/" + expected[s]).c_str());
    }
    // The sixth slot stays empty, and the first file, not the last one opened, is the current one.
    EXPECT_FALSE(vorafile[5].FileOk());
    EXPECT_EQ(current_file, 0);
    EXPECT_EQ(total_files_open, 5);
    EXPECT_TRUE(files.empty());
}

// The matches are names without a directory, so the pattern's own has to be put before them; the
// current one holds no such files.
TEST_F(StartFilesTest, PatternNamesAreOpenedInItsOwnDirectory) {
    MakeDir("elsewhere/sub");
    MakeFile("elsewhere/one.dat", 11);
    MakeFile("elsewhere/two.dat", 22);
    MakeDir("cwd");
    ASSERT_EQ(dos::chdir((here + "/cwd").c_str()), 0);
    ASSERT_EQ(FindAllFiles("../elsewhere/*.*"), 1);
    EXPECT_EQ(total_files_open, 2);
    EXPECT_EQ(vorafile[0].GetFileSize(), 11u);
    EXPECT_EQ(vorafile[1].GetFileSize(), 22u);
    ASSERT_EQ(FindAllFiles((here + "/elsewhere/t?o.dat").c_str()), 1);
    // A second pattern goes on after the slots in use: two are filled, so its file is found in
    // slot 2.
    EXPECT_STREQ(vorafile[2].GetFileName(), (here + "/elsewhere/two.dat").c_str());
}

TEST_F(StartFilesTest, NamesOfAnyLengthOpen) {
    const std::string deep = std::string(200, 'd') + "/" + std::string(200, 'e');
    MakeDir(deep);
    for (const std::string& where : {here, here + "/" + deep}) {
        ASSERT_EQ(dos::chdir(where.c_str()), 0);
        for (const std::size_t length : {250, 255}) {
            SCOPED_TRACE(where.size() + length);
            const std::string name = LongName(length);
            const std::string path = where + "/" + name;
            // Write takes a name relative to the scratch directory, so the directory and the slash
            // after it are cut off.
            dir.Write(path.substr(here.size() + 1), LongNameBytes(length));
            // Once by the bare name and once by the whole path. Without a wildcard each call fills
            // slot 0 again, unlike a further pattern.
            for (const std::string& given : {name, path}) {
                ASSERT_EQ(FindAllFiles(given.c_str()), 1);
                EXPECT_EQ(std::string(vorafile[0].GetFileName()), path);
                EXPECT_EQ(vorafile[0].GetFileSize(), LongNameBytes(length).size());
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(vorafile[0].buffer.get()),
                                      LongNameBytes(length).size()),
                          LongNameBytes(length));
            }
        }
    }
}

TEST_F(StartFilesTest, PatternMatchingNothingOpensNothing) {
    // The result is 1 although nothing was opened, so for a pattern only the count of open files
    // tells whether there was a match.
    EXPECT_EQ(FindAllFiles("*.none"), 1);
    EXPECT_EQ(total_files_open, 0);
    EXPECT_FALSE(vorafile[0].FileOk());
}

TEST_F(StartFilesTest, PatternPassesOverWhatIsNoFile) {
    MakeFile("ok.bin");
    fs::create_symlink(here + "/gone", here + "/bad.bin");
    fs::create_symlink(here + "/ok.bin", here + "/link.bin");
    // The broken link is no regular file and is passed over.
    ASSERT_EQ(FindAllFiles("*.bin"), 1);
    // The link to ok.bin counts as a file beside ok.bin itself.
    EXPECT_EQ(total_files_open, 2);
    // A plain name that cannot be opened gives 0 and waits for a key at its message, unlike a
    // pattern without matches.
    PushKeys({kEsc}); // the open reports first
    EXPECT_EQ(FindAllFiles("nothere.bin"), 0);
}

} // namespace
