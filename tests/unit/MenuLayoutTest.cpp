#include "MenuLayout.h"

#include <string>
#include <vector>

#include "Keys.h"
#include "TestSupport.h"

namespace {

using namespace testkeys;

using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using testsupport::ProgramTest;

class MenuLayoutTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        SetupMenu();
    }
    // Keys that choose option k of bar item b (both from 1).
    static std::vector<int> Choose(int b, int k) {
        std::vector<int> keys(static_cast<size_t>(b - 1), kRight);
        keys.push_back(kEnter);
        keys.insert(keys.end(), static_cast<size_t>(k - 1), kDown);
        keys.push_back(kEnter);
        return keys;
    }
    // An option's row inside its frame: frame, blank, the name without its
    // "~", the blank cell before the frame when the "~" made room, frame.
    static std::string Framed(std::string name) {
        name.erase(name.find('~'), 1);
        return "\xB3 " + name + " \xB3";
    }
};

TEST_F(MenuLayoutTest, BarReadsTheSevenItems) {
    PushKeys({kEsc});
    EXPECT_EQ(menu.Display(), 0);
    const std::string bar = "  File  Edit  Search  View  Translate  Util  Help  ";
    EXPECT_EQ(RowTextAtWait(0, 1), bar + std::string(80 - bar.size(), ' '));
    EXPECT_EQ(RowTextAtWait(0, 25).substr(0, 15), " File Functions");
}

TEST_F(MenuLayoutTest, PullDownsStandWhereTheirItemsBegin) {
    struct Case {
        const char* item;
        int first_letter, frame_left, width, height;
    } cases[] = {
        {"File", 3, 2, 23, 7},   {"Edit", 9, 8, 37, 7},        {"Search", 15, 14, 34, 5},
        {"View", 23, 22, 33, 9}, {"Translate", 29, 28, 28, 6}, {"Util", 40, 39, 29, 4},
        {"Help", 46, 45, 22, 5},
    };
    int b = 0;
    for (const Case& c : cases) {
        ++b;
        SCOPED_TRACE(c.item);
        testsupport::ResetProgram();
        std::vector<int> keys(static_cast<size_t>(b - 1), kRight);
        keys.insert(keys.end(), {kEnter, kEsc, kEsc});
        PushKeys(keys);
        EXPECT_EQ(menu.Display(), -1);
        const size_t open = static_cast<size_t>(b); // the wait with the pull-down up
        const std::string top = RowTextAtWait(open, 1);
        EXPECT_EQ(top.substr(static_cast<size_t>(c.first_letter - 1), std::string(c.item).size()),
                  c.item);
        const std::string frame_top = RowTextAtWait(open, 2);
        const auto left = static_cast<size_t>(c.frame_left - 1);
        const auto inner = static_cast<size_t>(c.width - 2);
        EXPECT_EQ(frame_top.substr(left, inner + 2), "\xDA" + std::string(inner, '\xC4') + "\xBF");
        const std::string frame_bottom = RowTextAtWait(open, c.height + 1);
        EXPECT_EQ(frame_bottom.substr(left, inner + 2),
                  "\xC0" + std::string(inner, '\xC4') + "\xD9");
        for (int y = 3; y <= c.height; ++y)
            EXPECT_EQ(RowTextAtWait(open, y)[left + inner + 1], '\xB3') << "row " << y;
        EXPECT_EQ(RowTextAtWait(open, 3)[left + 1], ' ') << "one blank before the names";
    }
}

TEST_F(MenuLayoutTest, EveryOptionGivesItsCommandNumber) {
    const int options[] = {5, 5, 3, 7, 4, 2, 3};
    for (int b = 1; b <= 7; ++b) {
        EXPECT_EQ(menu.GetNumOptions(b - 1), options[b - 1]);
        for (int k = 1; k <= options[b - 1]; ++k) {
            SCOPED_TRACE(testing::Message() << "bar " << b << " option " << k);
            PushKeys(Choose(b, k));
            EXPECT_EQ(menu.Display(), 1000 + 100 * b + k);
        }
    }
}

TEST_F(MenuLayoutTest, HotLettersAndShownTexts) {
    // P under View lights "Previous", the first of its two P options.
    PushKeys({kRight, kRight, kRight, kEnter, 'p', kEnter});
    EXPECT_EQ(menu.Display(), 1402);
    EXPECT_EQ(RowTextAtWait(5, 4).substr(21, 33), Framed("~Previous                   - "));
    EXPECT_EQ(dos::headless::AttrAtWait(5, 24, 4), 0x4E);
    EXPECT_EQ(RowTextAtWait(5, 25).substr(0, 20), " View previous file.");

    // Edit: the A of M~Ark, the separator and its borrowed description.
    testsupport::ResetProgram();
    PushKeys({kRight, kEnter, 'a', kDown, kEnter});
    EXPECT_EQ(menu.Display(), 1204);
    EXPECT_EQ(RowTextAtWait(2, 5).substr(7, 37), Framed("M~Ark Measure Start            F8 "));
    EXPECT_EQ(dos::headless::AttrAtWait(2, 10, 5), 0x70);
    EXPECT_EQ(dos::headless::AttrAtWait(2, 11, 5), 0x7E);
    EXPECT_EQ(dos::headless::AttrAtWait(3, 11, 5), 0x4E);
    EXPECT_EQ(RowTextAtWait(4, 6).substr(7, 37), "\xB3 " + std::string(33, '-') + " \xB3");
    EXPECT_EQ(RowTextAtWait(4, 25), RowTextAtWait(3, 25));
    EXPECT_EQ(RowTextAtWait(4, 25).substr(0, 36), " Specify anchor location to measure.");

    // New and Open share their description.
    testsupport::ResetProgram();
    PushKeys({kEnter, kDown, kEsc, kEsc});
    menu.Display();
    EXPECT_EQ(RowTextAtWait(1, 25), RowTextAtWait(2, 25));
    EXPECT_EQ(RowTextAtWait(1, 25).substr(0, 15), " Open new file.");
}

TEST_F(MenuLayoutTest, AnyKeysLeaveTheScreenAsItWas) {
    const int pool[] = {kEnter, kEsc, kDown, kRight, 575, 572, 571,
                        579,    559,  'r',   'p',    'x', '~', 8};
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        dos::headless::Reset();
        const auto before = dos::headless::Snapshot();
        std::vector<int> keys;
        for (std::uint32_t n = next() % 12; n > 0; --n)
            keys.push_back(pool[next() % std::size(pool)]);
        keys.insert(keys.end(), {kEsc, kEsc, kEsc});
        PushKeys(keys);
        const int got = menu.Display();
        const bool command = got > 1100 && got < 1800 && got % 100 >= 1 &&
                             got % 100 <= menu.GetNumOptions(got / 100 % 10 - 1);
        EXPECT_TRUE(got == 0 || got == -1 || command) << got;
        EXPECT_EQ(dos::headless::Snapshot(), before);
    }
}

TEST_F(MenuLayoutTest, FillingTwiceKeepsOneMenu) {
    SetupMenu();
    EXPECT_EQ(menu.num_main_items, 7);
    EXPECT_EQ(menu.total_items, 7 + 29);
}

TEST_F(MenuLayoutTest, NoTildeShowsAnywhere) {
    PushKeys({kEnter, kRight, kRight, kRight, kRight, kRight, kRight, kEsc, kEsc});
    EXPECT_EQ(menu.Display(), -1);
    for (size_t wait = 0; wait < dos::headless::WaitCount(); ++wait)
        for (int y = 1; y <= 25; ++y)
            EXPECT_EQ(RowTextAtWait(wait, y).find('~'), std::string::npos)
                << "wait " << wait << " row " << y;
}

} // namespace
