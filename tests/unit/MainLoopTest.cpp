/*
 * Runs the program's main loop on scripted keys and checks the global state it leaves, such as the
 * current slot and the view mode, along with the screens it showed. Run ends its script with a
 * confirmed quit and expects the loop to return, while RunOpen lets the keys run out and expects
 * the loop to be still waiting. Shown searches the screens recorded at the waits for a key, which
 * finds messages that are gone by the end; Row looks at the screen as it stands. State carries
 * over from one run to the next, so cases that need a fresh program call SetUp again.
 */
#include "MainLoop.h"

#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Keys.h"
#include "MenuLayout.h"
#include "TestSupport.h"
#include "platform/Dos.h"

using dos::headless::KeyScriptExhausted;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::OpenInSlot;
using testsupport::Row;
using testsupport::TempFile;

namespace {

using namespace testkeys;

// The program's screen after start-up, with the menu in place.
class MainLoopTest : public testsupport::ProgramTest {
protected:
    // Tests also call this themselves between cases, so it must be able to run several times in
    // one test.
    void SetUp() override {
        ProgramTest::SetUp();
        testsupport::ShowMainScreen();
        SetupMenu();
    }

    void Open(std::uint16_t slot, const std::string& name, size_t size = 100) {
        files_.push_back(std::make_unique<TempFile>(std::string(size, 'v'), name));
        // A failed open leaves only this helper, before the file is counted; the calling test goes
        // on. The current slot isn't touched, so tests that need another one set current_file
        // themselves.
        ASSERT_TRUE(OpenInSlot(vorafile[slot], files_.back()->path()));
        total_files_open = static_cast<std::uint16_t>(total_files_open + 1);
    }

    // The keys, then a confirmed quit: the loop must come back.
    void Run(std::vector<int> keys) {
        // The added Q must reach the loop itself. A script that brings up a message therefore has
        // to bring the key that dismisses it, or the message would take the Q.
        keys.push_back('Q');
        keys.push_back('Y');
        PushKeys(keys);
        MainLoop();
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }

    // The keys, and the loop still waiting for more when they run out.
    void RunOpen(const std::vector<int>& keys) {
        PushKeys(keys);
        // The exception comes from the read after the last key, so it also shows that the keys
        // before it did not end the loop.
        EXPECT_THROW(MainLoop(), KeyScriptExhausted);
    }

    // Holds the temporary files for the whole test, since the loop works on them after Open has
    // returned.
    std::vector<std::unique_ptr<TempFile>> files_;
};

// True when some screen the program waited on had text on a row.
bool Shown(const std::string& text) {
    // Looks within single rows, so a text that is broken over two rows is not found.
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

TEST_F(MainLoopTest, QuitAsksAndOnlyYesEnds) {
    RunOpen({'q', 'N'});
    EXPECT_TRUE(Shown("Are you sure you want to QUIT (Y/N) ?"));

    SetUp();
    // Code 27 is Esc, which declines the question just as N does.
    RunOpen({'Q', 27});
    SetUp();
    // Pushed directly, because Run would add a second quit behind the one under test.
    PushKeys({kAltX, 'y'});
    EXPECT_NO_THROW(MainLoop());
}

TEST_F(MainLoopTest, InterruptAndQuitKeysAskToQuit) {
    for (const int key : {kCtrlC, kCtrlBackslash}) {
        SCOPED_TRACE(key);
        SetUp();
        RunOpen({key, 'n'});
        EXPECT_TRUE(Shown("Are you sure you want to QUIT (Y/N) ?"));
        SetUp();
        PushKeys({key, 'y'});
        EXPECT_NO_THROW(MainLoop());
    }
}

// The switches as the screen shows them after the keys: the character
// column (EBCDIC or not), the offsets' base, the "Using table" box, the code
// box and its byte order, and the search direction's message.
TEST_F(MainLoopTest, TogglesShowOnTheScreen) {
    // In EBCDIC, C1 is the letter A, 40 a blank and F1 the digit 1; 25 is a control code and is
    // expected as a dot.
    const std::string raw = "\xC1@\xF1%", ebcdic = "A 1.";
    const std::string line(80, '\xC4'), table_box = " Using table ";
    // P flips the processor whether the box is up or not: "/ P p" ends on INTEL after two flips,
    // and P before "/" opens the box on MOTOROLA. Cases with a message carry a blank to dismiss
    // it.
    const struct {
        const char* what;
        std::vector<int> keys;
        std::string chars;   // row 2 from column 62
        // Row 2 starts at offset 0 and row 3 at 16, which reads as 10 once the base is
        // hexadecimal.
        std::string offset;  // row 3's offset
        bool table_box;      // on the separator row
        const char* box;     // the code box's processor, or null for no box
        const char* message; // a message on the way, or null
    } cases[] = {
        {"nothing", {}, raw, "0000000016", false, nullptr, nullptr},
        {"Alt-E", {kAltE}, ebcdic, "0000000016", true, nullptr, nullptr},
        {"Alt-E twice", {kAltE, kAltE}, raw, "0000000016", false, nullptr, nullptr},
        {"Alt-T", {kAltT}, raw, "0000000016", true, nullptr, nullptr},
        {"Alt-T under EBCDIC",
         {kAltE, kAltT, ' '},
         ebcdic,
         "0000000016",
         true,
         nullptr,
         "You are already applying the EBCDIC table!"},
        // EBCDIC goes before a table; the table stays on beneath it.
        {"Alt-T Alt-E", {kAltT, kAltE}, ebcdic, "0000000016", true, nullptr, nullptr},
        {"Alt-T Alt-E Alt-E", {kAltT, kAltE, kAltE}, raw, "0000000016", true, nullptr, nullptr},
        {"Alt-H", {kAltH}, raw, "0000000010", false, nullptr, nullptr},
        {"Alt-H twice", {kAltH, kAltH}, raw, "0000000016", false, nullptr, nullptr},
        {"/", {'/'}, raw, "0000000016", false, "INTEL", nullptr},
        {"/ twice", {'/', '/'}, raw, "0000000016", false, nullptr, nullptr},
        {"/ p", {'/', 'p'}, raw, "0000000016", false, "MOTOROLA", nullptr},
        {"/ P p", {'/', 'P', 'p'}, raw, "0000000016", false, "INTEL", nullptr},
        {"P while the box is off", {'P', '/'}, raw, "0000000016", false, "MOTOROLA", nullptr},
        {"F9", {kF9, ' '}, raw, "0000000016", false, nullptr, "Direction is now BACKWARDS."},
        {"F9 twice",
         {kF9, ' ', kF9, ' '},
         raw,
         "0000000016",
         false,
         nullptr,
         "Direction is now FORWARD."},
    };
    std::string bytes = raw;
    // Made longer than 16 bytes so that row 3 has an offset to show.
    bytes.resize(100, 'v');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        files_.push_back(std::make_unique<TempFile>(bytes, "toggles.bin"));
        ASSERT_TRUE(OpenInSlot(vorafile[0], files_.back()->path()));
        Run(c.keys);
        EXPECT_EQ(Row(2).substr(61, 4), c.chars);
        EXPECT_EQ(Row(3).substr(0, 10), c.offset);
        // The label is 13 characters wide with its blanks; without a table the same cells hold the
        // plain separator line.
        EXPECT_EQ(Row(23).substr(33, 13), c.table_box ? table_box : line.substr(0, 13));
        bool box = false;
        for (int y = 1; y <= 25; ++y)
            box = box || Row(y).find("Processor:") != std::string::npos;
        EXPECT_EQ(box, c.box != nullptr);
        if (c.box) {
            bool shown = false;
            for (int y = 1; y <= 25; ++y)
                shown =
                    shown || Row(y).find(std::string("Processor:  ") + c.box) != std::string::npos;
            EXPECT_TRUE(shown);
        }
        // The message has been dismissed by now, so it is looked up in the recorded screens.
        if (c.message) {
            EXPECT_TRUE(Shown(c.message));
        }
    }
}

TEST_F(MainLoopTest, PlusAndMinusStopAtTheEnds) {
    Open(0, "one.bin");
    Open(1, "two.bin");
    struct Case {
        std::uint16_t from;
        int key;
        std::uint16_t want;
    } cases[] = {{0, '+', 1}, {1, '+', 1}, {1, '-', 0}, {0, '-', 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << static_cast<char>(c.key));
        current_file = c.from;
        Run({c.key});
        EXPECT_EQ(current_file, c.want);
        EXPECT_FALSE(Shown("MESSAGE"));
    }
    // The status line follows the slot.
    current_file = 0;
    Run({'+'});
    EXPECT_NE(Row(24).find("TWO.BIN"), std::string::npos);
    // Slot 9 has no slot after it.
    Open(9, "ten.bin");
    // Index 9 is the tenth slot; a plus that went on would leave the array.
    current_file = 9;
    Run({'+'});
    EXPECT_EQ(current_file, 9);
}

TEST_F(MainLoopTest, FileCommandsNeedAFile) {
    RunOpen({kUp, ' '});
    EXPECT_TRUE(Shown("No file loaded in current window!"));
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 0u);

    // F7 works on an empty slot, without a message.
    SetUp();
    // F7 is the only key before the quit, so a message here would have swallowed the Q.
    Run({kF7});
    EXPECT_FALSE(Shown("No file loaded"));
    EXPECT_EQ(vorafile[0].mode, LISTVIEW);
    EXPECT_EQ(Row(2), std::string(80, ' '));
}

TEST_F(MainLoopTest, EveryFileCommandChecksForAFileFirst) {
    // The menu scripts open the menu with F10, light a bar item by its letter, open it with Enter
    // (13), then light and choose an option in the same way.
    const struct {
        const char* what;
        std::vector<int> keys;
    } cases[] = {
        {"Alt-E", {kAltE}},
        {"Alt-R", {kAltR}},
        {"Alt-T", {kAltT}},
        {"Alt-P", {kAltP}},
        {"Alt-L", {kAltL}},
        {"Alt-C", {kAltC}},
        {"Alt-B", {kAltB}},
        {"Alt-M", {kAltM}},
        {"F3", {kF3}},
        {"F4", {kF4}},
        {"F5", {kF5}},
        {"F6", {kF6}},
        {"F9", {kF9}},
        {"Home", {kHome}},
        {"Up", {kUp}},
        {"PgUp", {kPgUp}},
        {"Left", {kLeft}},
        {"Right", {kRight}},
        {"End", {kEnd}},
        {"Down", {kDown}},
        {"PgDn", {kPgDn}},
        {"/", {'/'}},
        {"p", {'p'}},
        {"menu Print", {kF10, 'F', 13, 'P', 13}},
        {"menu Modify", {kF10, 'E', 13, 'M', 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<int> keys = c.keys;
        keys.push_back(' '); // the message's key
        RunOpen(keys);
        EXPECT_TRUE(Shown("No file loaded in current window!"));
        EXPECT_EQ(vorafile[0].FileOk(), 0);
    }
}

TEST_F(MainLoopTest, EscLeavesTheListViewOnly) {
    Open(0, "one.bin");
    // The three runs share one program state: Esc leaves the hex view as it is, F7 switches to the
    // list, and the next Esc brings the hex view back.
    Run({27});
    EXPECT_EQ(vorafile[0].mode, HEXVIEW);
    Run({kF7});
    EXPECT_EQ(vorafile[0].mode, LISTVIEW);
    Run({27});
    EXPECT_EQ(vorafile[0].mode, HEXVIEW);
    EXPECT_EQ(Row(2).substr(0, 12), "0000000000  ");
}

// "~" opens the calculator, also in a slot without a file.
TEST_F(MainLoopTest, TildeOpensTheCalculator) {
    // Typing 2+3 and Enter must give 5. RunOpen is used so that no quit keys follow the sum.
    RunOpen({'~', '2', '+', '3', 13});
    EXPECT_TRUE(Shown("Programmers Calculator"));
    EXPECT_TRUE(Shown("Signed   : 5"));
    EXPECT_FALSE(Shown("Function not completed...sorry."));
}

// Alt-I shows the code box on its next page; it needs a file, as "/" does.
TEST_F(MainLoopTest, AltITurnsTheCodeBoxPages) {
    RunOpen({kAltI, ' '});
    EXPECT_TRUE(Shown("No file loaded in current window!"));
    SetUp();
    Open(0, "one.bin");
    Run({kAltI});
    EXPECT_EQ(vorafile[0].display_programmers_box, TRUE_);
    // The stored page counts from 0, the title from 1.
    EXPECT_EQ(vorafile[0].programmers_box_page, 1);
    EXPECT_TRUE(Shown("Page 2: INTEL"));
    // Goes on from page index 1: Alt-I turns to "Page 3", P switches it to MOTOROLA, and after
    // another Alt-I and "/" the box is off and the index is 0 again.
    Run({kAltI, 'P', kAltI, '/'});
    EXPECT_EQ(vorafile[0].display_programmers_box, FALSE_);
    EXPECT_EQ(vorafile[0].programmers_box_page, 0);
    EXPECT_TRUE(Shown("Page 3: MOTOROLA"));
}

TEST_F(MainLoopTest, MenuEntriesRunTheirCommands) {
    RunOpen({kF10, 'U', 13, 'C', 13, '7', 13});
    EXPECT_TRUE(Shown("Signed   : 7"));
    // Change Search Direction needs a file, as F9 does.
    SetUp();
    RunOpen({kF10, 'S', 13, 'C', 13, ' '});
    EXPECT_TRUE(Shown("No file loaded in current window!"));
    SetUp();
    Open(0, "one.bin");
    RunOpen({kF10, 'S', 13, 'C', 13, ' '});
    EXPECT_TRUE(Shown("Direction is now BACKWARDS."));
    SetUp();
    // The quit comes from the menu itself, so only its confirmation follows.
    PushKeys({kF10, 'F', 13, 'Q', 13, 'Y'});
    EXPECT_NO_THROW(MainLoop());
}

TEST_F(MainLoopTest, StartWithoutAFileOpensTheChooserAtOnce) {
    ShowFileMenu = 1;
    RunOpen({});
    // The loop clears the request when it acts on it. With no keys pushed, the chooser's first
    // wait already ends the script.
    EXPECT_EQ(ShowFileMenu, 0);
    EXPECT_GE(WaitCount(), 1u);
    EXPECT_TRUE(Shown("CHOOSE HERE TO ENTER FILENAME"));
}

TEST_F(MainLoopTest, KeyCodeDisplayShowsTheCodeBeforeTheMove) {
    Open(0, "one.bin");
    RunOpen({'|', kRight});
    // 577 is the code of the right arrow, and the offset of 1 on the status line shows that the
    // key was still carried out.
    EXPECT_EQ(Row(1).substr(0, 14), "VAL: 577      ");
    EXPECT_NE(Row(24).find("Offset:          1"), std::string::npos);
    // The bar turns it off again.
    SetUp();
    RunOpen({'|', 'a', '|', 'b'});
    // The second bar shows its own code, 124, and then turns the display off, so the b that
    // follows doesn't replace it.
    EXPECT_EQ(Row(1).substr(0, 14), "VAL: 124      ");
}

TEST_F(MainLoopTest, NewSlotStaysInsideTheTenSlots) {
    // Only the counter is set; the refusal needs no ten real files. Key 14 is Ctrl-N.
    total_files_open = 10;
    current_file = 3;
    RunOpen({14, ' '});
    EXPECT_TRUE(Shown("All 10 file windows are in use!"));
    EXPECT_EQ(current_file, 3);

    SetUp();
    total_files_open = 2;
    try {
        Run({14, 27, 27});
    } catch (const KeyScriptExhausted&) {
        // the file chooser may want more keys; the slot is chosen before it
    }
    // The new slot's index is the old count: with two files counted, slots 0 and 1 are taken and 2
    // is next.
    EXPECT_EQ(current_file, 2);
}

TEST_F(MainLoopTest, ShellThatCannotStartIsReportedAndTheScreenComesBack) {
    testsupport::TempDir dir;
    const std::string garbage = dir.Write("garbage", "\x01\x02 not a program\n");
    const std::string plain = dir.Write("plain", "echo hi\n");
    // With execute permission the start gets as far as the contents, which are no program; without
    // it, as for the plain file below, the start is refused for lack of permission.
    ASSERT_EQ(::chmod(garbage.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(plain.c_str(), 0600), 0);
    struct Case {
        std::string comspec;
        const char* message;
    } cases[] = {
        {"/nonexistent/vora-shell", "COMSPEC not found"},
        {garbage, "Exec format error!"},
        {plain, "Unknown error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comspec);
        SetUp();
        Open(0, "one.bin");
        dos::putenv(("COMSPEC=" + c.comspec).c_str());
        // Y confirms the shell and Esc dismisses the error message, which leaves the loop waiting
        // for its next key.
        RunOpen({kAltS, 'Y', 27});
        EXPECT_TRUE(Shown(c.message));
        EXPECT_STREQ(dos::getenv("PROMPT"), "[VORA SHELL]$p$g");
        // The last wait (for the next key) sees the screen as before the shell.
        const auto before = dos::headless::SnapshotAtWait(0);
        EXPECT_EQ(dos::headless::SnapshotAtWait(WaitCount() - 1), before);
    }

    // Declined, nothing happens.
    SetUp();
    Open(0, "one.bin");
    RunOpen({kAltS, 'N'});
    EXPECT_TRUE(Shown("Shell to DOS (Y/N) ?"));
    EXPECT_FALSE(Shown("ERROR"));
    // Wait 0 is the screen before Alt-S, and the last wait is the one after the N.
    EXPECT_EQ(dos::headless::SnapshotAtWait(WaitCount() - 1), dos::headless::SnapshotAtWait(0));
}

} // namespace
