// The standard boxes: their answers, the keys they wait for, their layout,
// and the screen put back after them.
#include "shell/Boxes.h"

#include <vector>

#include "Keys.h"
#include "TestSupport.h"

using dos::headless::PushKeys;
using dos::headless::PushTypeAhead;
using testsupport::ProgramTest;

namespace {

using BoxesTest = ProgramTest;

TEST_F(BoxesTest, YesNoBoxAnswers) {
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
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
}

TEST_F(BoxesTest, BoxesPutTheScreenBack) {
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    PushKeys({'n', ' ', 27});
    EXPECT_EQ(YesNoBox("Hello"), 0);
    MessageBox("Hello", 4);
    ErrorBox("Hello");
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

TEST_F(BoxesTest, MessageBoxWaitsForANewKey) {
    PushTypeAhead({'a', 'b'});
    PushKeys({'c'});
    MessageBox("No file loaded in current window!", 2);
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

TEST_F(BoxesTest, ErrorBoxClosesOnlyOnEsc) {
    PushKeys({'y', 13, 27, 'z'});
    ErrorBox("File could not be opened");
    EXPECT_EQ(dos::headless::KeysLeft(), 1u);
    PushTypeAhead({27});
    dos::headless::Reset();
    PushTypeAhead({27});
    ErrorBox("File could not be opened");
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

TEST_F(BoxesTest, ErrorBoxLayout) {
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

TEST_F(BoxesTest, AboutBoxShowsVersionAndBlinkingThanks) {
    using dos::headless::AttrAtWait;
    using dos::headless::RowTextAtWait;
    PushKeys({' '});
    ShowAboutBox();
    // 65 x 10 centred on 80 x 25: top-left (8, 7); inner (2, r) is (10, 7 + r).
    EXPECT_EQ(RowTextAtWait(0, 10).substr(9, 13), "Version: 1.10");
    EXPECT_EQ(RowTextAtWait(0, 13).substr(9, 17), "DOS Free memory: ");
    EXPECT_EQ(RowTextAtWait(0, 15).substr(9, 33), "Thank You for using this product!");
    EXPECT_EQ(AttrAtWait(0, 10, 15), 0xDE);
    EXPECT_EQ(AttrAtWait(0, 10, 10), 0x5F);
}

} // namespace
