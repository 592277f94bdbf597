// The console's screen model: output inside the text window as the DOS
// console writes it, colours, cursor, rectangles copied out and back.
#include "platform/Console.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/HeadlessConsole.h"

namespace {

using dos::headless::AttrAt;
using dos::headless::RowText;

// Each test starts on a fresh 25-row screen. The scroll flag is a global that some tests set to 0,
// so TearDown puts it back to 1 for whatever runs next.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { dos::headless::Reset(25); }
    void TearDown() override { dos::_wscroll = 1; }
};

// The five columns of the test window (11-15) on screen row y.
std::string WindowRow(int y) {
    // Screen columns count from 1 and string indexes from 0, so column 11 is index 10.
    return RowText(y).substr(10, 5);
}

// The position is relative to the text window, not the screen: with the window's corner at (11,
// 3), a cursor on screen cell (13, 4) reads as {3, 2}.
std::pair<int, int> Cursor() {
    dos::text_info ti{};
    dos::gettextinfo(&ti);
    return {ti.curx, ti.cury};
}

TEST_F(ConsoleTest, OutputStaysInTheWindowAndActsOnControlCodes) {
    const struct {
        const char* what;
        int scroll;
        int x, y; // where the cursor starts, in the window
        std::string text;
        std::vector<std::string> rows; // the window's three rows after
        std::pair<int, int> cursor;
    } cases[] = {
        {"wraps at the right edge", 1, 4, 1, "abcd", {"   ab", "cd   ", "     "}, {3, 2}},
        // LF keeps the column, CR goes back to the left edge.
        {"line feed and return", 1, 1, 1, "ab\ncd\rX", {"ab   ", "X cd ", "     "}, {2, 2}},
        {"backspace stops at the edge, the bell writes nothing",
         1,
         1,
         1,
         "\b\bab\b\a\bZ",
         {"Zb   ", "     ", "     "},
         {2, 1}},
        {"scrolls at the bottom",
         1,
         1,
         1,
         "aaaaabbbbbcccccdd",
         {"bbbbb", "ccccc", "dd   "},
         {3, 3}},
        // Without scrolling the last row is written again from its start.
        {"never scrolls", 0, 1, 1, "aaaaabbbbbcccccdd", {"aaaaa", "bbbbb", "ddccc"}, {3, 3}},
        {"a line feed on the last row scrolls",
         1,
         2,
         3,
         "x\ny",
         {"     ", " x   ", "  y  "},
         {4, 3}},
    };
    // The backspace case shows that moving back does not erase: two backspaces at column 1 do
    // nothing, "ab" leaves the cursor on column 3, two more bring it to 1, and Z replaces only the
    // a. In the case without scrolling, "dd" lands on the row of c's and gives "ddccc".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dos::headless::Reset(25);
        dos::_wscroll = c.scroll;
        // The window has to be set before gotoxy, whose coordinates count from the window's
        // corner.
        dos::window(11, 3, 15, 5);
        dos::gotoxy(c.x, c.y);
        dos::cputs(c.text.c_str());
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(WindowRow(3 + r), c.rows[static_cast<std::size_t>(r)]) << "row " << r + 1;
        EXPECT_EQ(Cursor(), c.cursor);
        // Nothing beside or around the window changed.
        for (int y = 2; y <= 6; ++y) {
            // Indexes 9 and 15 are columns 10 and 16, the neighbours of the window on either side;
            // rows 2 and 6 are those above and below it.
            EXPECT_EQ(RowText(y)[9], ' ') << "left of row " << y;
            EXPECT_EQ(RowText(y)[15], ' ') << "right of row " << y;
        }
        EXPECT_EQ(RowText(2), std::string(80, ' '));
        EXPECT_EQ(RowText(6), std::string(80, ' '));
    }
}

// The attribute holds the background in bits 4 to 6 and the foreground in the low four: 14 on 4
// gives 0x4E. Background 9 loses its fourth bit and becomes 1, hence 0x1F.
TEST_F(ConsoleTest, ColoursMakeTheAttributeOfWhatIsWritten) {
    const struct {
        int fore, back, attr;
    } cases[] = {
        {7, 0, 0x07},  {15, 1, 0x1F},
        {14, 4, 0x4E}, {4 + 128, 7, 0xF4}, // blink is the attribute's top bit
        {15, 9, 0x1F},                     // a background has three bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attr);
        // Going back to the first cell makes each X replace the last one; otherwise the check
        // below would keep reading the first case's attribute.
        dos::gotoxy(1, 1);
        dos::textcolor(c.fore);
        dos::textbackground(c.back);
        dos::cputs("X");
        EXPECT_EQ(AttrAt(1, 1), c.attr);
    }
    // Sets both colours in one byte. The cursor stands on column 2 after the last X, so that is
    // where Y goes.
    dos::textattr(0x3A);
    dos::cputs("Y");
    EXPECT_EQ(AttrAt(2, 1), 0x3A);
}

TEST_F(ConsoleTest, PositionsAndWindowsOutsideTheirBoundsAreIgnored) {
    dos::window(11, 3, 15, 5);
    dos::gotoxy(2, 3);
    // The window is five columns by three rows, and each pair breaks one bound. A refused move
    // leaves the cursor where it was instead of clamping it.
    for (const auto& [x, y] : {std::pair{0, 1}, {6, 1}, {1, 4}, {1, 0}})
        dos::gotoxy(x, y);
    EXPECT_EQ(Cursor(), (std::pair{2, 3}));
    // In turn: left below 1, right past 80, bottom past 25, left after right, top after bottom.
    for (const auto& [l, t, r, b] :
         {std::tuple{0, 1, 10, 10}, {1, 1, 81, 10}, {1, 1, 10, 26}, {12, 1, 11, 10}, {1, 5, 10, 4}})
        dos::window(l, t, r, b);
    dos::text_info ti{};
    dos::gettextinfo(&ti);
    EXPECT_EQ((std::vector{ti.winleft, ti.wintop, ti.winright, ti.winbottom}),
              (std::vector{11, 3, 15, 5}));
    EXPECT_EQ(ti.screenwidth, 80);
    EXPECT_EQ(ti.screenheight, 25);
}

TEST_F(ConsoleTest, ClearingTakesTheWindowOnlyInTheCurrentColours) {
    // 480 characters fill rows 1 to 6 exactly, so anything cleared outside the window would show
    // as a gap.
    dos::cputs(std::string(80 * 6, '#').c_str());
    dos::window(11, 3, 15, 5);
    dos::textcolor(14);
    dos::textbackground(1);
    dos::gotoxy(3, 2);
    // The blanks take the attribute current at this moment, 14 on 1 or 0x1E, so the colours must
    // be set first.
    dos::clrscr();
    EXPECT_EQ(Cursor(), (std::pair{1, 1}));
    for (int y = 1; y <= 6; ++y) {
        SCOPED_TRACE(y);
        const bool inside = y >= 3 && y <= 5;
        EXPECT_EQ(RowText(y),
                  std::string(10, '#') + std::string(5, inside ? ' ' : '#') + std::string(65, '#'));
        EXPECT_EQ(AttrAt(11, y), inside ? 0x1E : 0x07);
        EXPECT_EQ(AttrAt(15, y), inside ? 0x1E : 0x07);
        EXPECT_EQ(AttrAt(16, y), 0x07);
    }
}

TEST_F(ConsoleTest, RectanglesCopyOutAndBackAtTheScreensEdges) {
    dos::textattr(0x1F);
    dos::gotoxy(79, 25);
    // Writing the screen's last cell moves the cursor past the end; with scrolling on, "ab" would
    // move up to row 24.
    dos::_wscroll = 0;
    dos::cputs("ab");
    dos::gotoxy(1, 1);
    dos::cputs("cd");
    // A cell takes two bytes, character then attribute, stored row by row: 2 x 2 cells need 8
    // bytes, 2 x 1 need 4.
    std::vector<std::uint8_t> corner(2 * 2 * 2), top(2 * 2);
    ASSERT_EQ(dos::gettext(79, 24, 80, 25, corner.data()), 1);
    EXPECT_EQ(corner, (std::vector<std::uint8_t>{' ', 0x07, ' ', 0x07, 'a', 0x1F, 'b', 0x1F}));
    ASSERT_EQ(dos::gettext(1, 1, 2, 1, top.data()), 1);
    // Put back elsewhere, and over the first place once it changed.
    ASSERT_EQ(dos::puttext(40, 10, 41, 11, corner.data()), 1);
    EXPECT_EQ(RowText(11).substr(39, 2), "ab");
    EXPECT_EQ(AttrAt(41, 11), 0x1F);
    dos::clrscr();
    ASSERT_EQ(dos::puttext(79, 24, 80, 25, corner.data()), 1);
    EXPECT_EQ(RowText(25).substr(78), "ab");
    // Each rectangle breaks one rule: left below 1, right past 80, bottom past 25, left after
    // right.
    for (const auto& [l, t, r, b] :
         {std::tuple{0, 1, 2, 1}, {80, 25, 81, 25}, {1, 25, 1, 26}, {2, 1, 1, 1}}) {
        EXPECT_EQ(dos::gettext(l, t, r, b, top.data()), 0);
        EXPECT_EQ(dos::puttext(l, t, r, b, top.data()), 0);
    }
    // The buffer was filled with "cd" and row 1 has been cleared since, so a copy let through
    // would show here.
    EXPECT_EQ(RowText(1).substr(0, 2), "  ") << "a refused copy changes nothing";
}

} // namespace
