/*
 * Opens a small or sparse file in slot 0, sets the slot's position and switches, redraws and then
 * reads the screen cells. Columns are 1-based; window row r is on screen row r + 2, and a row with
 * ten offset digits has its hex cells from column 13 and its characters from column 62. GotoOffset
 * brings the line of its target to the top of the window, so tests that want the cursor lower set
 * row after it. Wider offsets move the columns, so large-file tests ask RowLayout for them, and
 * the last test checks that arithmetic without a screen.
 */
#include "fileview/HexView.h"

#include <string>
#include <vector>

#include "TestSupport.h"

using dos::headless::AttrAt;
using dos::headless::CharAt;
using testsupport::Row;
using testsupport::TempFile;

namespace {

// Attributes: background x 16 + foreground.
constexpr int kPlain = 0x17;  // light grey on blue
constexpr int kCursor = 0x4F; // white on red
constexpr int kMark = 0x2F;   // white on green
constexpr int kOffset = 0x71; // blue on light grey

using HexViewTest = testsupport::MainScreenTest;
using testsupport::Cols;

std::string Blanks(int n) {
    return std::string(static_cast<size_t>(n), ' ');
}

// Hex column text of the given bytes, then blank cells to 16.
std::string HexCells(const std::vector<int>& bytes) {
    std::string s;
    char cell[8];
    for (int b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        s += cell;
    }
    // Three cells a byte, 48 in all: four bytes leave 36 blanks. More than 16 bytes would make the
    // count negative.
    return s + Blanks(3 * (16 - static_cast<int>(bytes.size())));
}

TEST_F(HexViewTest, TwentyByteFileFillsTwoLines) {
    TempFile file(std::string("ABCDEFGHIJKLMNOPQRST"));
    Open(file);
    Redraw();

    EXPECT_EQ(Cols(2, 1, 78), "0000000000  " +
                                  HexCells({0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
                                            0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50}) +
                                  " ABCDEFGHIJKLMNOP ");
    EXPECT_EQ(Cols(3, 1, 78),
              "0000000016  " + HexCells({0x51, 0x52, 0x53, 0x54}) + " QRST" + Blanks(13));
    // The lines past the end keep their offset, up to 320 on screen row 22, the last of the
    // window's 21.
    for (int line = 2; line <= 20; ++line) {
        SCOPED_TRACE(line);
        char offset[16];
        std::snprintf(offset, sizeof offset, "%010d", 16 * line);
        EXPECT_EQ(Cols(2 + line, 1, 78), offset + Blanks(68));
    }
    // Columns 79 and 80 are the display window's own blank cells.
    EXPECT_EQ(Cols(2, 79, 2), "  ");
    EXPECT_EQ(AttrAt(80, 22), 0x1F);

    EXPECT_EQ(AttrAt(1, 2), kOffset);
    EXPECT_EQ(AttrAt(11, 2), kPlain);
    EXPECT_EQ(AttrAt(13, 2), kCursor); // the cursor wins over the mark at 0
    EXPECT_EQ(AttrAt(62, 2), kCursor);
    EXPECT_EQ(AttrAt(15, 2), kPlain); // the blank after the digits
    EXPECT_EQ(AttrAt(16, 2), kPlain);
    EXPECT_EQ(AttrAt(63, 2), kPlain);
    // Column 25 is 13 + 3 * 4, the cell of byte 20, the first one past the end.
    EXPECT_EQ(AttrAt(25, 3), kPlain); // a past-end cell
}

TEST_F(HexViewTest, MarkIsGreen) {
    TempFile file(std::string(200, 'x'));
    Open(file);
    // Cursor on 9 (top line, column 9) with the mark on 0.
    Slot().GotoOffset(0);
    Slot().column = 9;
    Slot().SetMarkedOffset(0);
    Redraw();
    EXPECT_EQ(AttrAt(13, 2), kMark);
    EXPECT_EQ(AttrAt(62, 2), kMark);
    // Byte 9 is 9 * 3 = 27 cells along in the hex column but 9 along in the characters.
    EXPECT_EQ(AttrAt(13 + 27, 2), kCursor);
    EXPECT_EQ(AttrAt(62 + 9, 2), kCursor);
}

TEST_F(HexViewTest, SlotWithoutAFileShowsZeroCells) {
    Redraw();
    // Without a file the hex cells show 00, yet the character column stays blank rather than
    // showing dots; an empty file, by contrast, has blank hex cells as well.
    std::string zeros;
    for (int k = 0; k < 16; ++k)
        zeros += "00 ";
    EXPECT_EQ(Cols(2, 1, 78), "0000000000  " + zeros + Blanks(18));
    EXPECT_EQ(Cols(3, 1, 12), "0000000016  ");
    EXPECT_EQ(Cols(22, 1, 15), "0000000320  00 ");
    EXPECT_EQ(AttrAt(13, 2), kCursor);
    EXPECT_EQ(AttrAt(62, 2), kCursor);
    EXPECT_EQ(AttrAt(16, 2), kPlain);
    EXPECT_EQ(Row(24).substr(0, 32), "Filename: " + Blanks(22));
}

TEST_F(HexViewTest, EmptyFileShowsBlankCellsAndTheCursor) {
    TempFile file(std::vector<std::uint8_t>{});
    Open(file);
    Redraw();
    EXPECT_EQ(Cols(2, 1, 78), "0000000000" + Blanks(68));
    // Offset 0 lies past the end of an empty file, yet the cursor is drawn there.
    EXPECT_EQ(AttrAt(13, 2), kCursor);
    EXPECT_EQ(AttrAt(62, 2), kCursor);
    EXPECT_EQ(Row(24),
              "Filename: DATA.BIN              Total Length:          0    Offset:          0  ");
}

TEST_F(HexViewTest, ControlCodesShowAsDotsAndHighBytesAsThemselves) {
    TempFile file(std::vector<std::uint8_t>{0x00, 0x1F, 0x20, 0x7F, 0x80, 0xFF});
    Open(file);
    Redraw();
    EXPECT_EQ(Cols(2, 13, 18), "00 1F 20 7F 80 FF ");
    // Only the codes below 32 become dots; 0x20 is a plain blank, and 0x7F and above go out
    // unchanged.
    EXPECT_EQ(Cols(2, 62, 6), "..\x20\x7F\x80\xFF");
}

TEST_F(HexViewTest, HexOffsetsInTheColumnAndTheStatusLine) {
    TempFile file(std::string(5000, 'z'), "data.bin");
    Open(file);
    Slot().ToggleHexOffsets();
    Slot().GotoOffset(4096 - 32);
    Slot().row = 2;
    Redraw();
    EXPECT_EQ(Cols(4, 1, 10), "0000001000");
    // 5000 is 1388 in hex. The offset column pads with zeros, the status line with blanks.
    EXPECT_EQ(Row(24),
              "Filename: DATA.BIN              Total Length:       1388    Offset:       1000  ");
    Slot().ToggleHexOffsets();
    Redraw();
    EXPECT_EQ(Cols(4, 1, 10), "0000004096");
    EXPECT_EQ(Row(24),
              "Filename: DATA.BIN              Total Length:       5000    Offset:       4096  ");
    EXPECT_EQ(Row(23), std::string(80, '\xC4'));
    // With a file shown the rule is white on blue, not the 0x1E that CreateTitles draws.
    EXPECT_EQ(AttrAt(1, 23), 0x1F);
    EXPECT_EQ(AttrAt(1, 24), 0x3F);
    EXPECT_EQ(AttrAt(80, 25), 0x3F);
}

// The code box of the four bytes at the cursor, as screen text of its rows.
std::vector<std::string> CodeBoxLines(int x, int y) {
    std::vector<std::string> lines;
    // Seven text rows lie between the borders of the 40 x 9 box; x + 3 skips the border and the
    // margin.
    for (int r = 1; r <= 7; ++r)
        lines.push_back(Cols(y + r, x + 3, 30));
    return lines;
}

std::string Pad30(const std::string& s) {
    // The value labels take 20 cells, which leaves 10 for the number: enough for 4294967295. A
    // string longer than 30 would make the count negative.
    return s + Blanks(30 - static_cast<int>(s.size()));
}

// INTEL takes the first byte as the lowest, MOTOROLA as the highest: 41 42 is 0x4241 = 16961 or
// 0x4142 = 16706. A lone FF is followed by zeros, so it gives the word 0x00FF = 255 or 0xFF00 =
// 65280, which is -256 when signed.
TEST_F(HexViewTest, CodeBoxReadsTheCursorBytesInBothOrders) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        int cpu;
        const char* processor;
        const char *sbyte, *ubyte, *sword, *uword, *sdword, *udword;
    } cases[] = {
        {{0x41, 0x42, 0x43, 0x44},
         0,
         "INTEL",
         "65",
         "65",
         "16961",
         "16961",
         "1145258561",
         "1145258561"},
        {{0x41, 0x42, 0x43, 0x44},
         1,
         "MOTOROLA",
         "65",
         "65",
         "16706",
         "16706",
         "1094861636",
         "1094861636"},
        // Bytes past the end of the file read as 0.
        {{0xFF}, 0, "INTEL", "-1", "255", "255", "255", "255", "255"},
        {{0xFF}, 1, "MOTOROLA", "-1", "255", "-256", "65280", "-16777216", "4278190080"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 1, "MOTOROLA", "-1", "255", "-1", "65535", "-1", "4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.processor << " " << c.bytes.size() << " bytes");
        // The box and the processor are toggled below, so each case must start from fresh slots;
        // without this the second case would switch the box off.
        SetUp();
        TempFile file(c.bytes);
        Open(file);
        Slot().ToggleProgrammersCodeBox();
        if (c.cpu)
            Slot().SetProgrammersBoxCpu();
        Redraw();
        // Cursor at row 0, column 0: the box's corner at (10, 5).
        EXPECT_EQ(CharAt(10, 5), 0xC9);
        EXPECT_EQ(AttrAt(12, 7), 0x5F);
        const std::vector<std::string> want = {
            Pad30(std::string("Processor:  ") + c.processor),
            Pad30(std::string("SIGNED BYTE      :  ") + c.sbyte),
            Pad30(std::string("UNSIGNED BYTE    :  ") + c.ubyte),
            Pad30(std::string("SIGNED WORD      :  ") + c.sword),
            Pad30(std::string("UNSIGNED WORD    :  ") + c.uword),
            Pad30(std::string("SIGNED DWORD     :  ") + c.sdword),
            Pad30(std::string("UNSIGNED DWORD   :  ") + c.udword),
        };
        EXPECT_EQ(CodeBoxLines(10, 5), want);
        EXPECT_NE(Row(13).find("Hit P to Change Processor"), std::string::npos);
    }
}

TEST_F(HexViewTest, CodeBoxSitsBelowTheUpperHalfAndAboveTheLowerHalf) {
    TempFile file(std::string(1000, 'q'));
    Open(file);
    Slot().ToggleProgrammersCodeBox();
    // In these cases x is 10 + 2 * column. Up to window row 10, the middle of 21, the box starts
    // at screen row row + 5; from 11 on it starts at row - 9 and, being 9 high, ends at row - 1.
    // Row 11 thus gives 2 and row 20 gives 11, while the cursor's line is on screen row 13 or 22,
    // clear of the box.
    struct Case {
        std::uint16_t row, column;
        int x, y;
    } cases[] = {{10, 5, 20, 15}, {11, 5, 20, 2}, {0, 15, 40, 5}, {20, 0, 10, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column);
        Slot().GotoOffset(0);
        Slot().row = c.row;
        Slot().column = c.column;
        Redraw();
        EXPECT_EQ(CharAt(c.x, c.y), 0xC9);
        EXPECT_EQ(CharAt(c.x + 39, c.y + 8), 0xBC);
        // The cursor's line stays in view.
        EXPECT_EQ(AttrAt(13 + 3 * c.column, c.row + 2), kCursor);
    }
    // Switched off, the next redraw paints the box away.
    Slot().ToggleProgrammersCodeBox();
    Redraw();
    // Row 11 held the box's top border in the last case. It is window row 9, so its offset is 9 *
    // 16 = 144, and 71 is the code of q.
    EXPECT_EQ(Cols(11, 1, 15), "0000000144  71 ");
}

TEST_F(HexViewTest, FiftyRowScreen) {
    testsupport::ResetProgram(50);
    testsupport::ShowMainScreen();
    TempFile file(std::string(2000, 'f'));
    Open(file);
    Slot().ToggleProgrammersCodeBox();
    Slot().ToggleUsingEBCDIC();
    // 46 window rows here, so the box changes sides after row 23: 23 + 5 = 28, but 24 - 9 = 15.
    for (auto [row, y] : {std::pair{23, 28}, std::pair{24, 15}}) {
        SCOPED_TRACE(row);
        Slot().GotoOffset(0);
        Slot().row = static_cast<std::uint16_t>(row);
        Redraw();
        EXPECT_EQ(CharAt(10, y), 0xC9);
    }
    EXPECT_EQ(Cols(47, 1, 12), "0000000720  ");
    EXPECT_EQ(Cols(48, 34, 13), " Using table ");
    EXPECT_EQ(Cols(49, 1, 9), "Filename:");
    EXPECT_EQ(Cols(50, 52, 16), "Measured Length:");
}

TEST_F(HexViewTest, EbcdicColumnAndTheUsingTableBox) {
    TempFile file(std::vector<std::uint8_t>{0xC1, 0x40, 0xF1, 0x25});
    Open(file);
    Slot().ToggleUsingEBCDIC();
    Redraw();
    EXPECT_EQ(Cols(2, 13, 12), "C1 40 F1 25 ");
    // In EBCDIC C1 is A, 40 the blank and F1 the digit 1; 25 is a control code and shows as a dot.
    // The hex cells above keep the raw bytes.
    EXPECT_EQ(Cols(2, 62, 4), "A 1.");
    EXPECT_EQ(Cols(23, 34, 13), " Using table ");
    EXPECT_EQ(AttrAt(35, 23), 0x3F);
    EXPECT_EQ(CharAt(33, 23), 0xC4);
    EXPECT_EQ(CharAt(47, 23), 0xC4);
    Slot().ToggleUsingEBCDIC();
    Redraw();
    EXPECT_EQ(Row(23), std::string(80, '\xC4'));
    EXPECT_EQ(Cols(2, 62, 4), "\xC1@\xF1%");
}

// The largest file the program takes: its last line is the last below 4 GiB.
TEST_F(HexViewTest, LastLineBelowFourGiBAndTheLineAfterIt) {
    // The last byte is at 0xFFFFFFFE, so the piece ends the file, and the last line holds 15 bytes
    // with the cursor on column 14.
    const testsupport::SparseFile file(0xFFFFFFFFull, {{0xFFFFFFFDull, "\xAB\xCD"}});
    Open(file);
    Slot().End();
    Redraw();
    EXPECT_EQ(Cols(2, 1, 60),
              "4294967280  " + HexCells({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xAB, 0xCD}));
    EXPECT_EQ(AttrAt(13 + 3 * 14, 2), kCursor);
    // This offset no longer fits in 32 bits; a 32-bit sum would wrap to 0.
    EXPECT_EQ(Cols(3, 1, 78), "4294967296" + Blanks(68));
    EXPECT_EQ(Row(24).substr(32), "Total Length: 4294967295    Offset: 4294967294  ");
}

// Files of 4 GiB and more: the last row, the row after it, the status line
// and the measured length, in both bases. Offsets widen only where the
// digits need it; every row stays within 80 columns.
TEST_F(HexViewTest, LargeFilesWidenOnlyWhatTheirOffsetsNeed) {
    // The sizes are multiples of 16, so the pair AB CD falls on the last two columns of the last
    // line. 1 TiB takes 13 decimal digits, so the gap drops from 2 to 1 and the hex cells start at
    // column 15; its 11 hex digits still leave a gap of 2.
    const std::uint64_t k4G = 1ULL << 32, k6G = 6ULL << 30, k1T = 1ULL << 40;
    struct Case {
        std::uint64_t size;
        int hex;
        const char* last_row; // the row of the last byte, 80 columns
        const char* next_row; // the row after it
        const char* status;   // from column 32
        const char* measured; // the bottom row from column 28
    } cases[] = {
        {k4G, 0,
         "4294967280  00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD  ..............\xAB\xCD   ",
         "4294967296                                                                      ",
         "Total Length: 4294967296    Offset: 4294967295  ",
         "                       Measured Length:  4294967296  "},
        {k4G, 1,
         "00FFFFFFF0  00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD  ..............\xAB\xCD   ",
         "0100000000                                                                      ",
         "Total Length:  100000000    Offset:   FFFFFFFF  ",
         "                       Measured Length:   100000000  "},
        {k6G, 0,
         "6442450928  00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD  ..............\xAB\xCD   ",
         "6442450944                                                                      ",
         "Total Length: 6442450944    Offset: 6442450943  ",
         "                       Measured Length:  6442450944  "},
        {k1T, 0,
         "1099511627760 00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD  ..............\xAB\xCD ",
         "1099511627776                                                                   ",
         "l Length: 1099511627776 Offset: 1099511627775",
         "                    Measured Length:  1099511627776  "},
        {k1T, 1,
         "0FFFFFFFFF0  00 00 00 00 00 00 00 00 00 00 00 00 00 00 AB CD  ..............\xAB\xCD  ",
         "10000000000                                                                     ",
         "  Total Length: 10000000000    Offset:  FFFFFFFFFF",
         "                      Measured Length:  10000000000  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " hex " << c.hex);
        testsupport::SparseFile file(c.size, {{c.size - 2, "\xAB\xCD"}});
        Open(file);
        // Set, not toggled: the slot goes on from case to case without a reset.
        Slot().hexoffsets = c.hex;
        Slot().End();
        Redraw();
        EXPECT_EQ(Row(2), c.last_row);
        EXPECT_EQ(Row(3), c.next_row);
        const std::string status = c.status;
        // Compared from the right edge, as longer numbers push the start of the text left: the 45
        // cells of the decimal 1 TiB case begin at column 36.
        EXPECT_EQ(Row(24).substr(80 - status.size()), status);
        EXPECT_EQ(Row(24).substr(0, 10), "Filename: ");
        EXPECT_EQ(Cols(25, 28, 53), c.measured);
        EXPECT_EQ(Cols(25, 1, 27), "F1 -- Help     F10 for MENU");
        // The cursor on the last byte in both columns.
        const HexRowLayout l = RowLayout(Slot());
        EXPECT_EQ(AttrAt(l.hex_column + 3 * 15, 2), kCursor);
        EXPECT_EQ(AttrAt(l.char_column + 15, 2), kCursor);
        EXPECT_EQ(AttrAt(l.offset_digits, 2), kOffset);
        EXPECT_EQ(AttrAt(l.offset_digits + 1, 2), kPlain);
    }
}

// The rows on both sides of 4 GiB and of 1 TiB in a file that goes on past
// them, and the code box reading across the edge.
TEST_F(HexViewTest, RowsOnBothSidesOfFourGiBAndOneTiB) {
    const struct {
        std::uint64_t edge;
        const char *before, *after;
    } cases[] = {
        {1ULL << 32, "4294967280  ", "4294967296  "},
        {1ULL << 40, "1099511627760 ", "1099511627776 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edge);
        // Two of the four bytes lie on each side of the edge; the 100000 bytes beyond it keep both
        // rows within the file.
        testsupport::SparseFile file(c.edge + 100000, {{c.edge - 2, "\x41\x42\x43\x44"}});
        Open(file);
        Slot().GotoOffset(c.edge - 2);
        Slot().display_programmers_box = TRUE_;
        Redraw();
        const HexRowLayout l = RowLayout(Slot());
        EXPECT_EQ(Row(2).substr(0, static_cast<size_t>(l.hex_column - 1) + 48),
                  c.before + HexCells({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x41, 0x42}));
        EXPECT_EQ(Row(3).substr(0, static_cast<size_t>(l.hex_column - 1) + 48),
                  c.after + HexCells({0x43, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(AttrAt(l.hex_column + 3 * 14, 2), kCursor);
        bool found = false;
        // The number is 0x44434241, the four bytes with the first one lowest. Any row will do, as
        // the box's place is not at issue here.
        for (int y = 1; y <= 25; ++y)
            found = found || Row(y).find("UNSIGNED DWORD   :  1145258561") != std::string::npos;
        EXPECT_TRUE(found) << "the code box reads the four bytes across the edge";
        Slot().display_programmers_box = FALSE_;
    }
}

// Every width an offset can take keeps the row in 80 columns, its parts in
// order, and all 16 characters as long as at most 15 digits are shown.
TEST(HexRowLayoutTest, EveryWidthFitsTheRow) {
    const HexRowLayout classic = RowLayout(10);
    EXPECT_EQ(classic.hex_column, 13);
    EXPECT_EQ(classic.char_column, 62);
    EXPECT_EQ(classic.gap, 2);
    EXPECT_TRUE(classic.end_blank);
    for (int digits = 10; digits <= 20; ++digits) {
        SCOPED_TRACE(digits);
        const HexRowLayout l = RowLayout(digits);
        EXPECT_GE(l.gap, 1);
        EXPECT_EQ(l.hex_column, digits + l.gap + 1);
        EXPECT_GE(l.char_column, l.hex_column + 48);
        EXPECT_EQ(l.char_column + l.chars_shown - 1 + (l.end_blank ? 1 : 0) <= 80, true);
        // 15 digits are the most that leave room for every character: 15 + 1 + 48 + 16 = 80. With
        // 16 digits at most 15 characters fit, and with 20 at most 11.
        if (digits <= 15) {
            EXPECT_EQ(l.chars_shown, 16);
        }
    }
    // Ten digits are the minimum, even for size 0. 9999990000 has ten digits of its own but gets
    // 11, which leaves room for the larger offsets of rows past the end; 9999900000 is far enough
    // below ten billion to stay at 10. UINT64_MAX needs 20 decimal or 16 hex digits.
    struct Case {
        std::uint64_t size;
        bool hex;
        int digits;
    } cases[] = {
        {0, false, 10},           {4294967295u, false, 10}, {6ULL << 30, false, 10},
        {9999900000ULL, false, 10}, {9999990000ULL, false, 11}, {1ULL << 40, false, 13},
        {1ULL << 40, true, 11},   {UINT64_MAX, false, 20},  {UINT64_MAX, true, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(OffsetDigits(c.size, c.hex), c.digits);
    }
}

} // namespace
