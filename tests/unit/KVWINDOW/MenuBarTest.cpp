/*
 * Runs MenuObj::Display over queued keys and checks the number it returns and the screen as it
 * stood at each wait for a key. Wait n, counted from 0, shows the effect of the first n keys, so a
 * test can read a pull-down that is gone again when Display returns. The fixture builds one menu
 * of three bar items; AddItem returns the index that AddOption then needs. Other tests ask the
 * menu directly for its counts and hot letters.
 */
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "Keys.h"
#include "TestSupport.h"

namespace {

using namespace testkeys;

using dos::headless::AttrAtWait;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using testsupport::ProgramTest;

// Three bar items: Alpha with 2 options, Beta with 5 (a separator fourth),
// Gamma with 1.
class MenuBarTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The tilde marks the hot letter and is not drawn. The second text goes on row 25 while
        // the entry is selected.
        int bar = m.AddItem("~Alpha", "First item");
        m.AddOption(bar, "~One    ", "Option one");
        m.AddOption(bar, "~Two    ", "Option two");
        bar = m.AddItem("~Beta", "Second item");
        m.AddOption(bar, "~Red      ", "Red it is");
        m.AddOption(bar, "~Green    ", "Green it is");
        m.AddOption(bar, "B~Lue     ", "Blue it is");
        // Ten characters like the others, but without a tilde, so it fills one more cell on the
        // screen than they do.
        m.AddOption(bar, "--------- ", "A line");
        m.AddOption(bar, "~Black    ", "Black it is");
        bar = m.AddItem("~Gamma", "Third item");
        m.AddOption(bar, "~Only ", "The only one");
    }
    // A screen in which no two neighbouring cells are alike.
    static void FillScreen() {
        std::vector<std::uint8_t> cells(80 * 25 * 2);
        for (size_t i = 0; i < cells.size() / 2; ++i) {
            // Characters run from 33 to 122 and the attributes step by 37; cells next to or above
            // one another differ in both, so a block put back one cell off shows up.
            cells[2 * i] = static_cast<std::uint8_t>(33 + i % 90);
            cells[2 * i + 1] = static_cast<std::uint8_t>(i * 37 % 256);
        }
        dos::puttext(1, 1, 80, 25, cells.data());
    }

    MenuObj m;
};

TEST_F(MenuBarTest, KeyScriptsGiveTheCommandNumber) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        // 0 when Esc leaves the bar and no pull-down was opened, -1 when one was. A choice gives
        // 1000 + 100 * bar item + option, both counted from 1: Right, Enter, Up, Enter wraps to
        // Beta's fifth option, 1000 + 200 + 5 = 1205.
        int want;
    } cases[] = {
        {"esc first", {kEsc}, 0},
        {"down esc esc", {kDown, kEsc, kEsc}, -1},
        {"enter enter", {kEnter, kEnter}, 1101},
        {"up from the first option wraps to the last", {kRight, kEnter, kUp, kEnter}, 1205},
        {"down from the last option wraps to the first", {kEnter, kDown, kDown, kEnter}, 1101},
        {"down opens, down moves", {kDown, kDown, kEnter}, 1102},
        {"left from the first bar item", {kLeft, kEnter, kEnter}, 1301},
        {"right from the last bar item", {kLeft, kRight, kEnter, kEnter}, 1101},
        {"right in a pull-down opens the next", {kEnter, kRight, kDown, kEnter}, 1202},
        {"right in the last pull-down opens the first", {kLeft, kEnter, kRight, kEnter}, 1101},
        {"left in the first pull-down opens the last", {kEnter, kLeft, kEnter}, 1301},
        {"a reopened pull-down starts at its first option",
         {kRight, kEnter, kDown, kDown, kLeft, kRight, kEnter},
         1201},
        {"esc in a pull-down goes back to the same bar item",
         {kRight, kEnter, kEsc, kEnter, kEnter},
         1201},
        {"bar hot letter selects", {'g', kEnter, kEnter}, 1301},
        {"bar hot letter in upper case", {'G', kEnter, kEnter}, 1301},
        {"bar hot letter does not open", {'b', kEsc}, 0},
        {"option hot letter highlights only", {kEnter, 't', kEnter}, 1102},
        {"option hot letter does not choose", {kEnter, 't', kEsc, kEsc}, -1},
        {"hot letter after the first character", {'b', kEnter, 'l', kEnter}, 1203},
        {"other letters change nothing", {'x', kEnter, 'z', kEnter}, 1101},
        {"lower-case r moves right", {'r', kEnter, kEnter}, 1201},
        {"upper-case R is only a letter", {'R', kEnter, kEnter}, 1101},
        {"the separator can be chosen", {kRight, kEnter, kDown, kDown, kDown, kEnter}, 1204},
        {"unused extended keys are ignored", {kF1, kUp, kEnter, kF1, kEnter}, 1101},
        {"down on the bar after leaving a pull-down", {kEnter, kEsc, kDown, kDown, kEnter}, 1102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PushKeys(c.keys);
        // Each call starts on the first bar item again, so one menu serves all the cases.
        EXPECT_EQ(m.Display(), c.want);
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
}

TEST_F(MenuBarTest, EveryCellComesBackAfterDisplay) {
    const std::vector<std::vector<int>> scripts = {
        {kEsc},
        {kEnter, kEnter},
        {kEnter, kRight, kRight, kLeft, kEsc, kEsc},
        {kRight, kEnter, kDown, kDown, kDown, kEnter},
    };
    for (const auto& keys : scripts) {
        SCOPED_TRACE(testing::Message() << keys.size() << " keys");
        FillScreen();
        const auto before = dos::headless::Snapshot();
        dos::text_info ti_before{};
        dos::gettextinfo(&ti_before);
        PushKeys(keys);
        m.Display();
        EXPECT_EQ(dos::headless::Snapshot(), before);
        dos::text_info ti_after{};
        dos::gettextinfo(&ti_after);
        // Showing a window also moves the text window, so its bounds must come back along with the
        // cells.
        EXPECT_EQ(ti_after.winleft, ti_before.winleft);
        EXPECT_EQ(ti_after.wintop, ti_before.wintop);
        EXPECT_EQ(ti_after.winright, ti_before.winright);
        EXPECT_EQ(ti_after.winbottom, ti_before.winbottom);
    }
}

TEST_F(MenuBarTest, BarShowsNamesWithoutTildesAndColoursTheSelection) {
    PushKeys({kRight, kEsc});
    m.Display();
    // Wait 0: Alpha selected; wait 1: Beta selected.
    const std::string bar = "  Alpha  Beta  Gamma  ";
    EXPECT_EQ(RowTextAtWait(0, 1), bar + std::string(80 - bar.size(), ' '));
    // The high half is the background, the low half the foreground: 0x70 is black on grey.
    EXPECT_EQ(AttrAtWait(1, 1, 1), 0x70);
    EXPECT_EQ(AttrAtWait(1, 3, 1), 0x7E) << "hot letter yellow on grey";
    EXPECT_EQ(AttrAtWait(1, 4, 1), 0x70);
    EXPECT_EQ(AttrAtWait(1, 10, 1), 0x4E) << "hot letter yellow on red";
    EXPECT_EQ(AttrAtWait(1, 11, 1), 0x4F) << "selected item white on red";
    EXPECT_EQ(AttrAtWait(1, 13, 1), 0x4F);
    EXPECT_EQ(AttrAtWait(1, 14, 1), 0x70) << "blanks after an item stay grey";
    EXPECT_EQ(AttrAtWait(1, 80, 1), 0x70);
    EXPECT_EQ(RowTextAtWait(0, 25), " First item" + std::string(69, ' '));
    EXPECT_EQ(RowTextAtWait(1, 25), " Second item" + std::string(68, ' '));
    EXPECT_EQ(AttrAtWait(1, 2, 25), 0x70);
}

TEST_F(MenuBarTest, PullDownStandsUnderItsBarItem) {
    FillScreen();
    // Wait 0 is the bare bar and each key adds one: Right gives wait 1, Enter wait 2, the two
    // Downs waits 3 and 4.
    PushKeys({kRight, kEnter, kDown, kDown, kEsc, kEsc});
    m.Display();
    // Wait 2: Beta's pull-down open, first option lit; wait 4: third option lit.
    // Beta begins at screen column 10, so the frame is at column 9; width
    // 10 + 3 = 13, height 5 + 2 = 7, rows 2 to 8.
    EXPECT_EQ(RowTextAtWait(2, 2).substr(8, 13), "\xDA" + std::string(11, '\xC4') + "\xBF");
    // substr counts from 0, so 8 is column 9. Option n stands on row 2 + n, below the frame's top
    // line.
    EXPECT_EQ(RowTextAtWait(2, 3).substr(8, 13), "\xB3 Red       \xB3");
    EXPECT_EQ(RowTextAtWait(2, 6).substr(8, 13), "\xB3 --------- \xB3");
    EXPECT_EQ(RowTextAtWait(2, 8).substr(8, 13), "\xC0" + std::string(11, '\xC4') + "\xD9");
    EXPECT_EQ(RowTextAtWait(4, 5).substr(8, 13), "\xB3 BLue      \xB3");
    EXPECT_EQ(AttrAtWait(2, 10, 3), 0x70) << "the blank column inside the frame";
    EXPECT_EQ(AttrAtWait(2, 11, 3), 0x4E) << "hot letter of the lit option";
    EXPECT_EQ(AttrAtWait(2, 12, 3), 0x4F);
    EXPECT_EQ(AttrAtWait(2, 11, 4), 0x7E);
    EXPECT_EQ(AttrAtWait(4, 11, 5), 0x4F) << "B of B~Lue is not the hot letter";
    EXPECT_EQ(AttrAtWait(4, 12, 5), 0x4E);
    EXPECT_EQ(RowTextAtWait(2, 25), " Red it is" + std::string(70, ' '));
    EXPECT_EQ(RowTextAtWait(4, 25), " Blue it is" + std::string(69, ' '));
    // The shadow: one column right and one row below, attribute AND 7.
    auto filled_attr = [](int x, int y) { return ((y - 1) * 80 + (x - 1)) * 37 % 256; };
    EXPECT_EQ(AttrAtWait(2, 22, 3), filled_attr(22, 3) & 7);
    EXPECT_EQ(AttrAtWait(2, 15, 9), filled_attr(15, 9) & 7);
    EXPECT_EQ(AttrAtWait(2, 9, 9), filled_attr(9, 9)) << "the shadow starts one column in";
}

TEST_F(MenuBarTest, CountsLengthsAndHotLetters) {
    EXPECT_EQ(m.GetNumOptions(0), 2);
    EXPECT_EQ(m.GetNumOptions(1), 5);
    // -1 stands for the bar itself; an index with no bar item gives 0.
    EXPECT_EQ(m.GetNumOptions(-1), 3);
    EXPECT_EQ(m.GetNumOptions(7), 0);
    // Counts the tilde: ~Red and its six blanks make 10 characters but 9 cells.
    EXPECT_EQ(m.GetLongestOption(1), 10);
    EXPECT_EQ(m.GetLongestOption(7), 0);
    // Positions count from 1 and case does not matter. b finds Black, fifth, and not B~Lue, whose
    // hot letter is L; -1 means no match.
    EXPECT_EQ(m.GetHighlightLine(-1, 'g'), 3);
    EXPECT_EQ(m.GetHighlightLine(1, 'L'), 3);
    EXPECT_EQ(m.GetHighlightLine(1, 'b'), 5);
    EXPECT_EQ(m.GetHighlightLine(1, 'q'), -1);
}

TEST(MenuItems, HotLetterIsTheUpperCaseCharacterAfterTheFirstTilde) {
    struct Case {
        const char* name;
        char want;
    } cases[] = {{"~file", 'F'}, {"M~Ark", 'A'}, {"a~b~c", 'B'}, {"---", 0}, {"end~", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menuitems e;
        e.SetItem(c.name, "", 0);
        e.SetHighlightCharacter(c.name);
        EXPECT_EQ(e.highlight_character, c.want);
    }
    menuitems keep;
    keep.SetHighlightCharacter("~x");
    keep.SetHighlightCharacter("none");
    EXPECT_EQ(keep.highlight_character, 'X') << "a name without a tilde changes nothing";
}

TEST_F(MenuBarTest, DisplayMenuTextColoursEachMarkedLetter) {
    VirtWindow w("", "", 0, 7, 0, 7, 0, 7, 20, 1, 0, 0);
    w.GotoXY(1, 1);
    // Foreground 15 on background 4 is 0x4F; each letter after a tilde is drawn in 14, giving
    // 0x4E. Here both tildes count, while SetHighlightCharacter takes the first alone.
    DisplayMenuText(15, 4, &w, "a~bc~d");
    const std::string want = "abcd";
    const int attrs[] = {0x4F, 0x4E, 0x4F, 0x4E};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w.win_buffer[static_cast<size_t>(i)].character, want[static_cast<size_t>(i)]);
        EXPECT_EQ(w.win_buffer[static_cast<size_t>(i)].attribute, attrs[i]);
    }
    EXPECT_EQ(w.win_buffer[4].character, ' ');
    EXPECT_EQ(w.forecolor, 14) << "colours stay at the last ones set";
}

TEST_F(MenuBarTest, MenuRefusesEntriesPastItsRoom) {
    MenuObj full;
    const int bar = full.AddItem("~Only", "");
    // More calls than there is room for. The bar item and its options share the limit of kMaxItems
    // entries, which leaves kMaxItems - 1 for options.
    for (int i = 0; i < MenuObj::kMaxItems + 20; ++i)
        full.AddOption(bar, "~x", "");
    EXPECT_EQ(full.total_items, MenuObj::kMaxItems);
    EXPECT_EQ(full.GetNumOptions(0), MenuObj::kMaxItems - 1);
    EXPECT_EQ(full.AddItem("~Late", ""), -1);
    EXPECT_EQ(full.num_main_items, 1);
    // -1 is what a refused AddItem returns, so passing it on must add nothing.
    full.AddOption(-1, "~y", "");
    EXPECT_EQ(full.total_items, MenuObj::kMaxItems);
    // A pull-down taller than the screen is cut at its bottom, never drawn
    // outside its cells.
    const auto before = dos::headless::Snapshot();
    PushKeys({kEnter, kUp, kEnter});
    // Up wraps from the first option to the last, number kMaxItems - 1, even when its row is below
    // the screen.
    EXPECT_EQ(full.Display(), 1000 + 100 + MenuObj::kMaxItems - 1);
    EXPECT_EQ(dos::headless::Snapshot(), before);

    MenuObj small;
    small.AddOption(0, "~z", "");
    small.AddOption(-1, "~z", "");
    EXPECT_EQ(small.total_items, 0) << "an option needs a bar item above it";
}

TEST_F(MenuBarTest, EmptyMenusAreSafe) {
    MenuObj none;
    const auto before = dos::headless::Snapshot();
    EXPECT_EQ(none.Display(), 0) << "no bar items: nothing shown, no key read";
    EXPECT_EQ(dos::headless::Snapshot(), before);

    MenuObj bare;
    bare.AddItem("~Empty", "No options");
    const int bar = bare.AddItem("~Full", "");
    bare.AddOption(bar, "~Go ", "");
    // Enter and Down open nothing on Empty, so Esc leaves a bar that never had a pull-down: 0 and
    // not -1.
    PushKeys({kEnter, kDown, kEsc});
    EXPECT_EQ(bare.Display(), 0) << "an item without options opens nothing";
    PushKeys({kEnter, kRight, kEnter, kEnter});
    EXPECT_EQ(bare.Display(), 1201);
    // Full's pull-down opens first; Left moves to Empty, which has none to show, so the next Esc
    // acts on the bar. The earlier pull-down makes the result -1.
    PushKeys({kRight, kEnter, kLeft, kEsc});
    EXPECT_EQ(bare.Display(), -1) << "reopening onto an empty item leaves the bar";
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

} // namespace
