/*
 * Drives the menu with scripted keys and checks the number it returns against the screens recorded
 * at its waits for a key. Waits count from 0, so wait n shows the screen before key n of the
 * script is read; much of the arithmetic below finds the wait at which a certain option was lit.
 * Tables written out by hand fix the texts, places and numbers, and a small model of the menu's
 * rules judges random scripts. The last test ties the layout to the main loop: an entry and the
 * key named in its text must lead to the same command.
 */
#include "MenuLayout.h"

#include <string>
#include <vector>

#include "Keys.h"
#include "MainLoop.h"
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
        // Relies on the menu starting at its first bar item and a pull-down at its first option.
        // Choose(3, 2) gives Right, Right, Enter, Down, Enter: b + k keys in all.
        std::vector<int> keys(static_cast<size_t>(b - 1), kRight);
        keys.push_back(kEnter);
        keys.insert(keys.end(), static_cast<size_t>(k - 1), kDown);
        keys.push_back(kEnter);
        return keys;
    }
    // An option's row inside its frame: frame, blank, the name without its
    // "~", the blank cell before the frame when the "~" made room, frame.
    static std::string Framed(std::string name) {
        // The name must contain a "~"; without one, erase would get a position past the end and
        // throw.
        name.erase(name.find('~'), 1);
        return "\xB3 " + name + " \xB3";
    }
};

TEST_F(MenuLayoutTest, BarReadsTheSevenItems) {
    PushKeys({kEsc});
    // Esc with no pull-down opened before it returns 0; once one has been open, the result is -1.
    EXPECT_EQ(menu.Display(), 0);
    const std::string bar = "  File  Edit  Search  View  Translate  Util  Help  ";
    EXPECT_EQ(RowTextAtWait(0, 1), bar + std::string(80 - bar.size(), ' '));
    EXPECT_EQ(RowTextAtWait(0, 25).substr(0, 15), " File Functions");
}

TEST_F(MenuLayoutTest, PullDownsStandWhereTheirItemsBegin) {
    // Width is the longest name without its "~", plus two blanks and two frame cells: 19 + 4 = 23
    // for File. Height is the number of options plus two frame rows, so File's 5 options give 7.
    // The frame starts one column left of the item's first letter.
    struct Case {
        const char* item;
        int first_letter, frame_left, width, height;
    } cases[] = {
        {"File", 3, 2, 23, 7},   {"Edit", 9, 8, 37, 8},        {"Search", 15, 14, 34, 8},
        {"View", 23, 22, 33, 9}, {"Translate", 29, 28, 28, 6}, {"Util", 40, 39, 29, 4},
        {"Help", 46, 45, 22, 5},
    };
    int b = 0;
    for (const Case& c : cases) {
        ++b;
        SCOPED_TRACE(c.item);
        testsupport::ResetProgram();
        std::vector<int> keys(static_cast<size_t>(b - 1), kRight);
        // Enter opens the pull-down, the first Esc closes it and the second leaves the bar.
        keys.insert(keys.end(), {kEnter, kEsc, kEsc});
        PushKeys(keys);
        EXPECT_EQ(menu.Display(), -1);
        // The b - 1 Rights and the Enter are read at waits 0 to b - 1, so the pull-down is first
        // seen at wait b.
        const size_t open = static_cast<size_t>(b); // the wait with the pull-down up
        const std::string top = RowTextAtWait(open, 1);
        EXPECT_EQ(top.substr(static_cast<size_t>(c.first_letter - 1), std::string(c.item).size()),
                  c.item);
        const std::string frame_top = RowTextAtWait(open, 2);
        const auto left = static_cast<size_t>(c.frame_left - 1);
        const auto inner = static_cast<size_t>(c.width - 2);
        EXPECT_EQ(frame_top.substr(left, inner + 2), "\xDA" + std::string(inner, '\xC4') + "\xBF");
        // The frame's top is on row 2, so its bottom is on row height + 1: row 8 for File.
        const std::string frame_bottom = RowTextAtWait(open, c.height + 1);
        EXPECT_EQ(frame_bottom.substr(left, inner + 2),
                  "\xC0" + std::string(inner, '\xC4') + "\xD9");
        for (int y = 3; y <= c.height; ++y)
            EXPECT_EQ(RowTextAtWait(open, y)[left + inner + 1], '\xB3') << "row " << y;
        EXPECT_EQ(RowTextAtWait(open, 3)[left + 1], ' ') << "one blank before the names";
    }
}

// Every option, chosen by the arrow keys, lit in its pull-down with its
// description below, and the number it gives, as the menu's table lists them.
TEST_F(MenuLayoutTest, EveryOptionGivesItsCommandNumber) {
    // Numbers are 1000 + 100 * bar + option, written out here so that the table checks the rule:
    // bar 4, option 6 is 1406. The names stand as shown on the screen, without the "~".
    const struct {
        int bar, option;
        const char* name;
        const char* description;
        int number;
    } options[] = {
        {1, 1, "New         ctrl-N ", "Open new file.", 1101},
        {1, 2, "Open...         F2 ", "Open new file.", 1102},
        {1, 3, "Print...     alt-P ", "Print current view.", 1103},
        {1, 4, "DOS Shell    alt-S ", "Shell to DOS (keeps VORA waiting in background)", 1104},
        {1, 5, "Quit    alt-X or Q ", "Exit program.", 1105},
        {2, 1, "Modify                        F3 ", "Change file contents.", 1201},
        {2, 2, "Write Block...             alt-C ", "Write specified area to disk.", 1202},
        {2, 3, "MArk Measure Start            F8 ", "Specify anchor location to measure.", 1203},
        {2, 4, "--------------------------------- ", "Specify anchor location to measure.", 1204},
        {2, 5, "Record Length              alt-R ", "Set record length for display.", 1205},
        {2, 6, "Undo Last Save             alt-U ", "Take back the last save of the file.", 1206},
        {3, 1, "Start...                   F5 ", "Enter data to search for.", 1301},
        {3, 2, "Again Forward              F6 ",
         "Perform search from current location with same data.", 1302},
        {3, 3, "Change Search Direction    F9 ",
         "Changes Search Direction...Use F6 after this command.", 1303},
        {3, 4, "Compare Two Slots       alt-D ", "Compare this file with another slot's file.", 1304},
        {3, 5, "Next Difference             ] ", "Go to the next difference of the comparison.",
         1305},
        {3, 6, "Previous Difference         [ ",
         "Go to the previous difference of the comparison.", 1306},
        {4, 1, "Next File                  + ", "View next file.", 1401},
        {4, 2, "Previous                   - ", "View previous file.", 1402},
        {4, 3, "Goto                      F4 ", "Goto specified offset in file. 4Gig max.", 1403},
        {4, 4, "Toggle Hex/Character      F7 ", "Toggle View of data", 1404},
        {4, 5, "Programmers Codes          / ", "Toggle Programmers Codes", 1405},
        {4, 6, "Set a Book Mark        alt-M ", "Stores current offset as bookmark", 1406},
        {4, 7, "List all Book Marks    alt-B ", "Lists all Stored bookmarks", 1407},
        {5, 1, "TABLE/ASCII       alt-T ", "Toggle translation table and ascii data format. ",
         1501},
        {5, 2, "EBCDIC/ASCII      alt-E ", "Toggle EBCDIC translation and ascii data format.  ",
         1502},
        {5, 3, "Hex/Dec           alt-H ",
         "Toggle all number from hex and decimal. (offsets, lengths etc.)", 1503},
        {5, 4, "Load              alt-L ", "Loads a new table for translation.", 1504},
        {6, 1, "Calc              tilde  ", "Programmers Calculator. (hex, dec, binary)", 1601},
        {6, 2, "Free Drive Space  ctrl-F ", "Shows free space on drives", 1602},
        {7, 1, "Search     alt-F1 ", "Search for help topic.", 1701},
        {7, 2, "Contents       F1 ", "Display start of help file.", 1702},
        {7, 3, "About       alt-A ", "Display info about program.", 1703},
    };
    // Each pull-down's left frame, in screen columns.
    const int frame_left[] = {2, 8, 14, 22, 28, 39, 45};
    // Counts the table's rows for each bar item, so that an option added to the menu but not to
    // the table is noticed at the end.
    int count[7] = {};
    for (const auto& o : options) {
        SCOPED_TRACE(o.name);
        ++count[o.bar - 1];
        testsupport::ResetProgram();
        SetupMenu();
        PushKeys(Choose(o.bar, o.option));
        EXPECT_EQ(menu.Display(), o.number);
        // The wait for the last Enter: the option lit, its description below.
        const auto wait = static_cast<std::size_t>(o.bar + o.option - 1);
        const std::string name = o.name;
        // The name starts behind the frame cell and one blank; the first option is on row 3, under
        // the frame's top.
        const int x = frame_left[o.bar - 1] + 2, y = 2 + o.option;
        EXPECT_EQ(RowTextAtWait(wait, y).substr(static_cast<std::size_t>(x - 1), name.size()),
                  name);
        // Checks the name's last cell, a blank, because the hot letter has a colour of its own
        // even when lit. 0x4F is bright white on red.
        EXPECT_EQ(dos::headless::AttrAtWait(wait, x + static_cast<int>(name.size()) - 1, y), 0x4F);
        const std::string bottom = " " + std::string(o.description);
        EXPECT_EQ(RowTextAtWait(wait, 25).substr(0, bottom.size()), bottom);
    }
    for (int b = 1; b <= 7; ++b)
        EXPECT_EQ(menu.GetNumOptions(b - 1), count[b - 1]) << "bar " << b;
}

TEST_F(MenuLayoutTest, HotLettersAndShownTexts) {
    // P under View lights "Previous", the first of its two P options.
    PushKeys({kRight, kRight, kRight, kEnter, 'p', kEnter});
    // A letter only lights its option; the Enter after it makes the choice. Wait 5 is the one for
    // that Enter.
    EXPECT_EQ(menu.Display(), 1402);
    EXPECT_EQ(RowTextAtWait(5, 4).substr(21, 33), Framed("~Previous                   - "));
    // Column 24 is the P, two cells right of the frame at 22. 0x4E is the colour of a hot letter
    // in a lit option.
    EXPECT_EQ(dos::headless::AttrAtWait(5, 24, 4), 0x4E);
    EXPECT_EQ(RowTextAtWait(5, 25).substr(0, 20), " View previous file.");

    // Edit: the A of M~Ark, the separator and its borrowed description.
    testsupport::ResetProgram();
    PushKeys({kRight, kEnter, 'a', kDown, kEnter});
    // The separator can be lit and chosen like an option, and gives its own number.
    EXPECT_EQ(menu.Display(), 1204);
    EXPECT_EQ(RowTextAtWait(2, 5).substr(7, 37), Framed("M~Ark Measure Start            F8 "));
    // At wait 2 the first option is still lit, so this row shows the unlit colours: 0x70 for the
    // M, 0x7E for the hot A. At wait 3 the row is lit.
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
    // New is lit at wait 1 and Open at wait 2.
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
            // An itemno of -1 marks a bar item; an option holds the index of its bar item instead.
            // A bar item must therefore come before its options in the array, or the index would
            // point past bar_.
            if (e.itemno == -1)
                bar_.push_back({hot, {}});
            else
                bar_[static_cast<size_t>(e.itemno)].options.push_back(hot);
        }
    }

    int Key(int key) {
        const int bars = static_cast<int>(bar_.size());
        if (open_) {
            // One key read in an open pull-down is enough to turn the later result of Esc on the
            // bar from 0 into -1.
            result_ = -1;
            const auto& options = bar_[static_cast<size_t>(item_)].options;
            const int count = static_cast<int>(options.size());
            // Extended codes must stay out of the letter search, since Upper cuts the code down to
            // a char: the right arrow, 577, would become 65 and pass for an A.
            if (key < kExtended)
                for (int k = 0; k < count; ++k)
                    if (options[static_cast<size_t>(k)] == Upper(key)) {
                        // The first option with the letter wins, and a repeated letter stays on
                        // it.
                        option_ = k;
                        break;
                    }
            if (key == kUp)
                option_ = (option_ + count - 1) % count;
            else if (key == kDown)
                option_ = (option_ + 1) % count;
            else if (key == kLeft || key == kRight) {
                // Moves to the neighbouring pull-down, which stays open and starts at its first
                // option.
                item_ = (item_ + (key == kLeft ? bars - 1 : 1)) % bars;
                option_ = 0;
            } else if (key == kEnter)
                return 1000 + 100 * (item_ + 1) + option_ + 1;
            else if (key == kEsc)
                open_ = false;
            return 1;
        }
        // On the closed bar a letter only moves to its item and opens nothing.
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
        // The options' hot letters in menu order, so an index here is the option's number less
        // one.
        std::vector<char> options;
    };
    static char Upper(int c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : static_cast<char>(c);
    }
    static char HotLetter(const std::string& name) {
        const size_t at = name.find('~');
        // Takes the letter behind the "~" wherever it stands: "M~Ark" gives A. A name without one,
        // or with nothing behind it, gives 0.
        return at == std::string::npos || at + 1 >= name.size() ? 0 : Upper(name[at + 1]);
    }

    std::vector<Bar> bar_;
    int item_ = 0, option_ = 0, result_ = 0;
    bool open_ = false;
};

TEST_F(MenuLayoutTest, AnyKeysGiveTheModelsChoiceAndLeaveTheScreenAsItWas) {
    const int pool[] = {kEnter, kEsc, kDown, kRight, kLeft, kUp, kHome,      kEnd,
                        kF1,    'r',  'p',   'x',    'S',   '~', kBackspace, 'f'};
    std::uint32_t seed = 12345;
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 400; ++run) {
        SCOPED_TRACE(run);
        dos::headless::Reset();
        // The menu must put back what it covered, so the screen is compared with this after each
        // run.
        const auto before = dos::headless::Snapshot();
        MenuModel model(menu);
        std::vector<int> keys;
        int want = 1;
        // Stops once the model has a result, so that the script holds no key the menu would leave
        // unread.
        for (std::uint32_t n = next() % 14; n > 0 && want == 1; --n) {
            keys.push_back(pool[next() % std::size(pool)]);
            want = model.Key(keys.back());
        }
        // Ends the menu with at most two more keys: one Esc to close an open pull-down and one to
        // leave the bar.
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
    // The total counts the 7 bar items together with the options: 5 + 6 + 6 + 7 + 4 + 2 + 3 = 33.
    EXPECT_EQ(menu.total_items, 7 + 33);
}

TEST_F(MenuLayoutTest, NoTildeShowsAnywhere) {
    // Opens File and walks right through the other six pull-downs, so each of them is seen at some
    // wait.
    PushKeys({kEnter, kRight, kRight, kRight, kRight, kRight, kRight, kEsc, kEsc});
    EXPECT_EQ(menu.Display(), -1);
    for (size_t wait = 0; wait < dos::headless::WaitCount(); ++wait)
        for (int y = 1; y <= 25; ++y)
            EXPECT_EQ(RowTextAtWait(wait, y).find('~'), std::string::npos)
                << "wait " << wait << " row " << y;
}

// Gives 0 for a letter that isn't listed, so a menu text naming another Alt key needs its row
// here.
int AltOf(char letter) {
    using namespace dos::keycode;
    const struct {
        char letter;
        int key;
    } alts[] = {{'A', kAltA}, {'B', kAltB}, {'C', kAltC}, {'D', kAltD}, {'E', kAltE}, {'H', kAltH}, {'L', kAltL},
                {'M', kAltM}, {'P', kAltP}, {'R', kAltR}, {'S', kAltS}, {'T', kAltT}, {'U', kAltU}, {'X', kAltX}};
    for (const auto& a : alts)
        if (a.letter == letter)
            return a.key;
    return 0;
}

// The keys an option's text names at its end ("alt-X or Q", "F2",
// "ctrl-N", "tilde", "/").
std::vector<int> NamedKeys(std::string name) {
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    std::vector<std::string> words;
    // Takes the last word as the key. The name must have a blank before it, as the arithmetic on
    // this position below depends on one.
    const std::size_t last = name.rfind(' ');
    words.push_back(name.substr(last + 1));
    // Catches a second key in front of "or": in "Quit    alt-X or Q" the three characters before
    // the last blank are " or", so the word before them, alt-X, is added after Q.
    if (last >= 3 && name.compare(last - 3, 3, " or") == 0) {
        const std::string before = name.substr(0, last - 3);
        words.push_back(before.substr(before.rfind(' ') + 1));
    }
    std::vector<int> keys;
    // The order of the tests matters: a single character is taken as itself before a leading F is
    // read as a function key, and alt-F1 is met before the general Alt case, which would look up
    // the letter F. F6 becomes kF1 + 5, and ctrl-N becomes 78 - 64 = 14.
    for (const std::string& w : words) {
        if (w == "tilde")
            keys.push_back('~');
        else if (w.size() == 1)
            keys.push_back(w[0]);
        else if (w[0] == 'F')
            keys.push_back(dos::keycode::kF1 + std::stoi(w.substr(1)) - 1);
        else if (w.rfind("ctrl-", 0) == 0)
            keys.push_back(w[5] - '@');
        else if (w == "alt-F1")
            keys.push_back(dos::keycode::kAltF1);
        else if (w.rfind("alt-", 0) == 0)
            keys.push_back(AltOf(w[4]));
    }
    return keys;
}

// Every entry of the one layout reaches a command of the main loop, and the
// key its text names gives that same command. The separator has none, and
// alt-F1 is named by Help Search but is no key of the program.
TEST_F(MenuLayoutTest, EveryEntryReachesTheCommandOfTheKeyItNames) {
    int b = 0;
    for (const MenuBarItem& item : MenuLayout()) {
        ++b;
        int k = 0;
        for (const MenuOption& option : item.options) {
            ++k;
            SCOPED_TRACE(option.name);
            testsupport::ResetProgram();
            SetupMenu();
            PushKeys(Choose(b, k));
            EXPECT_EQ(menu.Display(), option.number);
            // The menu returns the separator's number like any other, but the main loop has no
            // command for it, and its text names no key to test.
            if (option.number == menucmd::kSeparator) {
                EXPECT_FALSE(HasMenuCommand(option.number));
                continue;
            }
            EXPECT_TRUE(HasMenuCommand(option.number));
            const std::vector<int> keys = NamedKeys(option.name);
            // An empty list would let the loop below pass without having checked a single key.
            ASSERT_FALSE(keys.empty());
            // An option that names two keys, such as Quit, must give its command for both.
            for (int key : keys)
                EXPECT_EQ(KeyCommandNumber(key), key == dos::keycode::kAltF1 ? 0 : option.number)
                    << "key " << key;
        }
    }
}

} // namespace
