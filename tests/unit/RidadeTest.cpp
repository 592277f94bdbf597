/*
 * Scripts the keys first and then calls a box, since the call returns only once a key has closed
 * it; the tests then check the result, the keys left over and the cells. A closed box has already
 * put the screen back, so the layout tests read the cells as they stood at the first wait for a
 * key. The last test draws the fixed lines at two screen heights.
 */
#include "Keys.h"
#include "TestSupport.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

using dos::headless::AttrAt;
using dos::headless::CharAt;
using dos::headless::PushKeys;
using dos::headless::PushTypeAhead;
using testsupport::ProgramTest;
using testsupport::Row;

namespace {

TEST_F(ProgramTest, YesNoBoxAnswers) {
    struct Case {
        std::vector<int> keys;
        int want;
    } cases[] = {
        {{'y'}, 1}, {{'Y'}, 1}, {{'n'}, 0}, {{27}, 0}, {{'x', testkeys::kUp, 'y'}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.front());
        PushKeys(c.keys);
        EXPECT_EQ(YesNoBox("Are you sure you want to QUIT (Y/N) ?"), c.want);
        // Nothing left over means that x and Up were read and ignored before y answered.
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
}

TEST_F(ProgramTest, BoxesPutTheScreenBack) {
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    // One closing key for each box, in the order of the calls: n, the space, Esc.
    PushKeys({'n', ' ', 27});
    EXPECT_EQ(YesNoBox("Hello"), 0);
    MessageBox("Hello", 4);
    ErrorBox("Hello");
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

TEST_F(ProgramTest, MessageBoxWaitsForANewKey) {
    PushTypeAhead({'a', 'b'});
    PushKeys({'c'});
    MessageBox("No file loaded in current window!", 2);
    // Had a or b closed the box, c would still be queued.
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

TEST_F(ProgramTest, ErrorBoxClosesOnlyOnEsc) {
    PushKeys({'y', 13, 27, 'z'});
    ErrorBox("File could not be opened");
    // y and Enter are read without effect, Esc closes the box, and z stays for the next reader.
    EXPECT_EQ(dos::headless::KeysLeft(), 1u);
    PushTypeAhead({27});
    // Drops the z, so that the Esc typed ahead below is the only key the second box can get.
    dos::headless::Reset();
    PushTypeAhead({27});
    ErrorBox("File could not be opened");
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

TEST_F(ProgramTest, ErrorBoxLayout) {
    using dos::headless::AttrAtWait;
    using dos::headless::RowTextAtWait;
    PushKeys({27});
    ErrorBox("Disk full");
    // "Disk full" is 9 long: a 14 x 5 box centred at (33, 10), shadow beyond.
    EXPECT_EQ(RowTextAtWait(0, 10).substr(32, 14), "\xC9\xCD\xCD\xCD"
                                                   "ERROR"
                                                   "\xCD\xCD\xCD\xCD\xBB");
    EXPECT_EQ(RowTextAtWait(0, 12).substr(32, 14), "\xBA Disk full  \xBA");
    EXPECT_EQ(AttrAtWait(0, 35, 12), 0x4E);
    // The subtitle is longer than the box: it is cut inside the corners.
    EXPECT_EQ(RowTextAtWait(0, 14).substr(32, 14), "\xC8"
                                                   "ESC to Conti"
                                                   "\xBC");
    EXPECT_EQ(AttrAtWait(0, 34, 14), 0x70);
    EXPECT_EQ(AttrAtWait(0, 47, 12), 0x07 & 7); // shadow on the blank screen
}

TEST_F(ProgramTest, AboutBoxShowsVersionAndBlinkingThanks) {
    using dos::headless::AttrAtWait;
    using dos::headless::RowTextAtWait;
    PushKeys({' '});
    ShowAboutBox();
    // 65 x 10 centred on 80 x 25: top-left (8, 7); inner (2, r) is (10, 7 + r).
    EXPECT_EQ(RowTextAtWait(0, 10).substr(9, 13), "Version: 1.10");
    EXPECT_EQ(RowTextAtWait(0, 13).substr(9, 17), "DOS Free memory: ");
    EXPECT_EQ(RowTextAtWait(0, 15).substr(9, 33), "Thank You for using this product!");
    // 0xDE is 0x5E with the top bit, the blink bit, set: yellow on magenta.
    EXPECT_EQ(AttrAtWait(0, 10, 15), 0xDE);
    EXPECT_EQ(AttrAtWait(0, 10, 10), 0x5F);
}

TEST_F(ProgramTest, CreateTitlesDrawsTheFixedLines) {
    for (int rows : {25, 50}) {
        SCOPED_TRACE(rows);
        // The fixture has set up 25 rows; each height needs windows made anew for it.
        testsupport::ResetProgram(rows);
        testsupport::ShowMainScreen();
        // 50 rows give 736 bytes: 46 lines of 16, the other four rows being the title, the rule,
        // the status line and the key line.
        EXPECT_EQ(WINDOWSIZE, static_cast<std::uint32_t>(16 * rows - 64));
        EXPECT_NE(Row(1).find(", Ver: 1.10"), std::string::npos);
        EXPECT_EQ(AttrAt(1, 1), 0x3F);
        EXPECT_EQ(Row(rows - 2), std::string(80, '\xC4'));
        EXPECT_EQ(AttrAt(1, rows - 2), 0x1E);
        EXPECT_EQ(
            Row(rows - 1),
            "Filename:                       Total Length: 0000000000    Offset: 0000000000  ");
        EXPECT_EQ(Row(rows).substr(0, 78), "F1 -- Help     F10 for MENU" + std::string(51, ' '));
        // The key line's text stops at column 78, so the desktop's shade character shows at 79.
        EXPECT_EQ(CharAt(79, rows), 177);
        EXPECT_EQ(AttrAt(2, 2), 0x1F); // the display window, white on blue
        EXPECT_EQ(AttrAt(80, rows - 3), 0x1F);
        EXPECT_EQ(displaying_main_screen, 1);
    }
}

} // namespace
