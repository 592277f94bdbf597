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

// The menu's rules in a few lines, over the bar items and options as the
// menu holds them: the result any keys must give, or 1 while it goes on.
class MenuModel {
public:
    explicit MenuModel(const MenuObj& m) {
        for (int i = 0; i < m.total_items; ++i) {
            const menuitems& e = m.item[i];
            const char hot = HotLetter(e.name);
            if (e.itemno == -1)
                bar_.push_back({hot, {}});
            else
                bar_[static_cast<size_t>(e.itemno)].options.push_back(hot);
        }
    }

    int Key(int key) {
        const int bars = static_cast<int>(bar_.size());
        if (open_) {
            result_ = -1;
            const auto& options = bar_[static_cast<size_t>(item_)].options;
            const int count = static_cast<int>(options.size());
            if (key < kExtended)
                for (int k = 0; k < count; ++k)
                    if (options[static_cast<size_t>(k)] == Upper(key)) {
                        option_ = k;
                        break;
                    }
            if (key == kUp)
                option_ = (option_ + count - 1) % count;
            else if (key == kDown)
                option_ = (option_ + 1) % count;
            else if (key == kLeft || key == kRight) {
                item_ = (item_ + (key == kLeft ? bars - 1 : 1)) % bars;
                option_ = 0;
            } else if (key == kEnter)
                return 1000 + 100 * (item_ + 1) + option_ + 1;
            else if (key == kEsc)
                open_ = false;
            return 1;
        }
        if (key < kExtended)
            for (int b = 0; b < bars; ++b)
                if (bar_[static_cast<size_t>(b)].hot == Upper(key)) {
                    item_ = b;
                    break;
                }
        if (key == kLeft)
            item_ = (item_ + bars - 1) % bars;
        else if (key == kRight || key == 'r')
            item_ = (item_ + 1) % bars;
        else if (key == kDown || key == kEnter) {
            open_ = true;
            option_ = 0;
        } else if (key == kEsc)
            return result_;
        return 1;
    }

private:
    struct Bar {
        char hot;
        std::vector<char> options;
    };
    static char Upper(int c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c); }
    static char HotLetter(const std::string& name) {
        const size_t at = name.find('~');
        return at == std::string::npos || at + 1 >= name.size() ? 0 : Upper(name[at + 1]);
    }

    std::vector<Bar> bar_;
    int item_ = 0, option_ = 0, result_ = 0;
    bool open_ = false;
};

TEST_F(MenuLayoutTest, AnyKeysGiveTheModelsChoiceAndLeaveTheScreenAsItWas) {
    const int pool[] = {kEnter, kEsc, kDown, kRight, kLeft, kUp, kHome, kEnd,
                        kF1,    'r',  'p',   'x',    'S',   '~', kBackspace, 'f'};
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 400; ++run) {
        SCOPED_TRACE(run);
        dos::headless::Reset();
        const auto before = dos::headless::Snapshot();
        MenuModel model(menu);
        std::vector<int> keys;
        int want = 1;
        for (std::uint32_t n = next() % 14; n > 0 && want == 1; --n) {
            keys.push_back(pool[next() % std::size(pool)]);
            want = model.Key(keys.back());
        }
        while (want == 1) {
            keys.push_back(kEsc);
            want = model.Key(kEsc);
        }
        PushKeys(keys);
        EXPECT_EQ(menu.Display(), want) << testing::PrintToString(keys);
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
