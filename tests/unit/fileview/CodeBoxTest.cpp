// The code box's later pages: what they read in each byte order, their
// frame and place, and the turn from page to page.
#include "fileview/CodeBox.h"

#include <string>
#include <vector>

#include "TestSupport.h"
#include "fileview/VoraFile.h"

using dos::headless::AttrAt;
using dos::headless::CharAt;
using testsupport::Cols;
using testsupport::Row;
using testsupport::TempFile;

namespace {

using CodeBoxTest = testsupport::MainScreenTest;

// The seven inner rows of a box whose corner is at (x, y), from its third
// column on.
std::vector<std::string> Inner(int x, int y) {
    // The box is 40 columns wide, so with its corner at x = 10 the 36 cells read here are columns
    // 13 to 48, ending just before the right border at 49.
    std::vector<std::string> lines;
    for (int r = 1; r <= 7; ++r) {
        std::string line = Cols(y + r, x + 3, 36);
        // An all-blank row becomes "": find_last_not_of then returns npos, and npos + 1 wraps to
        // 0, so the erase starts at the front.
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    return lines;
}

// The page is given as its title shows it, from 1, while the slot counts from 0. Only the slot's
// fields are set here, so nothing appears until the caller redraws.
void ShowPage(VoraFile& f, int page, bool motorola) {
    f.display_programmers_box = TRUE_;
    f.programmers_box_page = page - 1;
    f.programmers_box_cpu = motorola ? 1 : 0;
}

TEST_F(CodeBoxTest, PagesReadTheCursorBytesInBothOrders) {
    // Most inputs are shorter than the eight bytes the widest readings take, and the missing ones
    // count as 0. 42 64 is therefore 0x6442 = 25666 in Intel order, but 0x4264000000000000 in
    // Motorola order, whose first four bytes are 57 as an IEEE single and 100 as an IBM one.
    const struct {
        std::vector<std::uint8_t> bytes;
        int page;
        bool motorola;
        // The expected inner rows from top to bottom, without trailing blanks. A lone "-" stands
        // for a reading that gives no value, such as the 64-bit time of 4F 6B 21 5A in Motorola
        // order, which lies far past the year 9999.
        std::vector<std::string> rows;
    } cases[] = {
        {{0x42, 0x64},
         2,
         false,
         {"INT64    :  25666", "UINT64   :  25666", "FLOAT    :  3.5966e-41",
          "DOUBLE   :  1.26807e-319", "CLASS    :  subnormal / subnormal",
          "IBM32    :  1.3211721309128643e-80", "IBM64    :  3.076093576179967e-90"}},
        {{0x42, 0x64},
         2,
         true,
         {"INT64    :  4783948704174309376", "UINT64   :  4783948704174309376",
          "FLOAT    :  57", "DOUBLE   :  687194767360", "CLASS    :  normal / normal",
          "IBM32    :  100", "IBM64    :  100"}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         2,
         true,
         {"INT64    :  -1", "UINT64   :  18446744073709551615", "FLOAT    :  NaN",
          "DOUBLE   :  NaN", "CLASS    :  NaN / NaN", "IBM32    :  -7.2370051459731155e+75",
          "IBM64    :  -7.237005577332262e+75"}},
        {{0x4F, 0x6B, 0x21, 0x5A},
         3,
         false,
         {"PACKED DECIMAL, 1 BYTE:", "  4", "ZONED EBCDIC:  -", "ZONED ASCII :  -",
          "UNIX TIME32 :  2017-12-01 14:46:39", "UNIX TIME64 :  2017-12-01 14:46:39",
          "DOS DATETIME:  2025-01-01 13:26:30"}},
        {{0x4F, 0x6B, 0x21, 0x5A},
         3,
         true,
         {"PACKED DECIMAL, 1 BYTE:", "  4", "ZONED EBCDIC:  -", "ZONED ASCII :  -",
          "UNIX TIME32 :  2012-03-22 12:55:54", "UNIX TIME64 :  -",
          "DOS DATETIME:  1996-10-26 09:59:22"}},
        {{0x12, 0x34, 0x5D, 0x00},
         3,
         false,
         {"PACKED DECIMAL, 3 BYTES:", "  -12345", "ZONED EBCDIC:  -", "ZONED ASCII :  -",
          "UNIX TIME32 :  1970-03-12 16:42:58", "UNIX TIME64 :  1970-03-12 16:42:58",
          "DOS DATETIME:  1980-02-29 06:32:36"}},
        {{0xF1, 0xF2, 0xD3, 0x40},
         3,
         false,
         {"PACKED DECIMAL:", "  not packed", "ZONED EBCDIC:  -123", "ZONED ASCII :  -",
          "UNIX TIME32 :  2004-06-19 08:01:53", "UNIX TIME64 :  2004-06-19 08:01:53",
          "DOS DATETIME:  -"}},
        {{0x31, 0x32, 0x33},
         3,
         true,
         {"PACKED DECIMAL:", "  not packed", "ZONED EBCDIC:  -", "ZONED ASCII :  123",
          "UNIX TIME32 :  1996-02-26 22:24:00", "UNIX TIME64 :  -", "DOS DATETIME:  -"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << (c.motorola ? " motorola " : " intel ")
                                        << testing::PrintToString(c.bytes));
        // The fixture's own set-up ran only once, before the loop. Running it again gives the next
        // case a fresh screen and an empty slot 0.
        SetUp();
        TempFile file(c.bytes);
        Open(file);
        ShowPage(Slot(), c.page, c.motorola);
        Redraw();
        // Cursor at row 0, column 0: the corner at (10, 5), as on page 1.
        EXPECT_EQ(CharAt(10, 5), 0xC9);
        // The lower right corner lies 39 columns and 8 rows from the upper left one: 10 + 39 = 49
        // and 5 + 8 = 13.
        EXPECT_EQ(CharAt(49, 13), 0xBC);
        EXPECT_EQ(Inner(10, 5), c.rows);
        // Adding the page to '0' gives a single character, so this holds for page numbers up to 9.
        const std::string title = std::string("Page ") + static_cast<char>('0' + c.page) + ": " +
                                  (c.motorola ? "MOTOROLA" : "INTEL");
        EXPECT_NE(Row(5).find(title), std::string::npos) << Row(5);
        EXPECT_EQ(Cols(13, 14, 35), "Alt-I Next Page, P Change Processor");
        // The frame's colours: white on magenta, the subtitle black on grey.
        EXPECT_EQ(AttrAt(12, 7), 0x5F);
        EXPECT_EQ(AttrAt(10, 9), 0x5F);
        EXPECT_EQ(AttrAt(20, 13), 0x70);
    }
}

TEST_F(CodeBoxTest, EveryPageSitsWherePageOneSits) {
    TempFile file(std::string(1000, 'q'));
    Open(file);
    // The cursor stands on screen row row + 2, and the box opens three rows below it if it fits.
    // Row 10 is the last to do so here: 12 + 3 = 15. From row 11 on the box goes above, eleven
    // rows higher than the cursor: 13 - 11 = 2, and for row 20, 22 - 11 = 11.
    const struct {
        std::uint16_t row, column;
        int x, y;
    } cases[] = {{10, 5, 20, 15}, {11, 5, 20, 2}, {0, 15, 40, 5}, {20, 0, 10, 11}};
    for (int page = 1; page <= kProgrammersBoxPages; ++page)
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "page " << page << " row " << c.row);
            ShowPage(Slot(), page, false);
            // The jump places the cursor itself, so row and column are written after it; in the
            // other order the jump could overwrite them.
            Slot().GotoOffset(0);
            Slot().row = c.row;
            Slot().column = c.column;
            Redraw();
            EXPECT_EQ(CharAt(c.x, c.y), 0xC9);
            EXPECT_EQ(CharAt(c.x + 39, c.y + 8), 0xBC);
            // A byte takes three screen columns, the first byte starting at 13: column 5 is at 13
            // + 15 = 28.
            EXPECT_EQ(AttrAt(13 + 3 * c.column, c.row + 2), 0x4F) << "the cursor stays in view";
        }
}

TEST_F(CodeBoxTest, AltIShowsTheNextPageAndSlashKeepsIt) {
    TempFile file(std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x44});
    Open(file);
    VoraFile& f = Slot();
    // From hidden: shown, on page 2.
    f.NextProgrammersBoxPage();
    EXPECT_EQ(f.display_programmers_box, TRUE_);
    // The index counts from 0, so 1 is page 2. The first call both shows the box and moves on,
    // which skips page 1.
    EXPECT_EQ(f.programmers_box_page, 1);
    f.NextProgrammersBoxPage();
    EXPECT_EQ(f.programmers_box_page, 2);
    // "/" hides and shows the page last chosen.
    f.ToggleProgrammersCodeBox();
    EXPECT_EQ(f.display_programmers_box, FALSE_);
    f.ToggleProgrammersCodeBox();
    // Hiding and showing changes only the display flag; the index keeps its value.
    EXPECT_EQ(f.programmers_box_page, 2);
    // After the last page the first, the box as it always was.
    f.NextProgrammersBoxPage();
    // Index 2 was the last page, so the step wraps to 0.
    EXPECT_EQ(f.programmers_box_page, 0);
    Redraw();
    EXPECT_EQ(Cols(6, 13, 17), "Processor:  INTEL");
    EXPECT_EQ(Cols(13, 24, 25), "Hit P to Change Processor");
    // Columns 11 to 48 are the whole top border between the two corners, so a title anywhere in it
    // would fail here.
    EXPECT_EQ(Cols(5, 11, 38), std::string(38, '\xCD')) << "page 1 has no title";
}

// The calculator's "@": the box's unsigned 32-bit reading, in its order.
TEST_F(CodeBoxTest, DwordAtTheCursor) {
    // The leading 00 shows that the reading starts at the cursor and not at the start of the file.
    TempFile file(std::vector<std::uint8_t>{0x00, 0x41, 0x42, 0x43, 0x44});
    Open(file);
    Slot().GotoOffset(1);
    // Intel order takes 41 42 43 44 as 0x44434241.
    EXPECT_EQ(CodeBoxDword(Slot()), 1145258561u);
    // The slot starts on Intel, so one call switches it to Motorola, and the same bytes become
    // 0x41424344.
    Slot().SetProgrammersBoxCpu();
    EXPECT_EQ(CodeBoxDword(Slot()), 1094861636u);
    Slot().GotoOffset(4); // bytes past the end read as 0
    // Only 44 is left at offset 4. In Motorola order it is the highest byte, and the three missing
    // ones fill in below it.
    EXPECT_EQ(CodeBoxDword(Slot()), 0x44000000u);
}

} // namespace
