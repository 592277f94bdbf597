// The copybook reader: the fields, offsets, lengths and readings that
// copybooks in either format give, and each refusal with its line.
#include "translate/Copybook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A field as the table writes it: name, offset, length, kind, digits, scale,
// signed, leading, separate, alternative.
struct Want {
    std::string name;
    // Both count bytes of the record, so length is the storage taken and not the number of digits.
    std::uint32_t offset, length;
    FieldKind kind;
    // The defaults let a row leave off its tail, so a text field needs only four values. digits
    // counts both sides of the V, and scale is the number of places after the decimal point:
    // S9(7)V99 has 9 and 2. Trailing P positions make scale negative, as in 9(3)PP with 3 and -2.
    int digits = 0, scale = 0;
    // alternative marks a field that lies over bytes already described, either by REDEFINES or by
    // a later 01 record.
    bool is_signed = false, leading = false, separate = false, alternative = false;
};

// Short names keep each row of the tables on one line.
constexpr FieldKind T = FieldKind::text, Z = FieldKind::zoned, B = FieldKind::binary,
                    K = FieldKind::packed, F1 = FieldKind::float_single,
                    F2 = FieldKind::float_double;

// Reads the copybook and compares every field in order, so want must list them as they are
// declared, with each OCCURS element as its own row. Groups give no row. record is the length of
// the whole record in bytes.
void ExpectFields(const std::string& copybook, const std::vector<Want>& want,
                  std::uint32_t record) {
    SCOPED_TRACE(copybook);
    const CopybookRead r = ReadCopybook(copybook);
    // A refusal ends the helper here and prints the reader's own message, which names the line.
    ASSERT_TRUE(r.ok) << r.Message();
    EXPECT_EQ(r.layout.record_length, record);
    // The counts must agree before the loop uses one index for both lists.
    ASSERT_EQ(r.layout.fields.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const RecordField& f = r.layout.fields[i];
        const Want& w = want[i];
        SCOPED_TRACE(w.name);
        EXPECT_EQ(f.name, w.name);
        EXPECT_EQ(f.offset, w.offset);
        EXPECT_EQ(f.length, w.length);
        EXPECT_EQ(f.kind, w.kind);
        EXPECT_EQ(f.digits, w.digits);
        EXPECT_EQ(f.scale, w.scale);
        EXPECT_EQ(f.is_signed, w.is_signed);
        EXPECT_EQ(f.sign_leading, w.leading);
        EXPECT_EQ(f.sign_separate, w.separate);
        EXPECT_EQ(f.alternative, w.alternative);
    }
}

// Packed fields take half a byte for each digit and half for the sign, rounded up: 9 digits fill 5
// bytes, and 4 digits take 3 even when unsigned. Binary fields take 2 bytes for 4 digits, 4 for 5
// or 9, and 8 for 18. An entry without a name is reported as FILLER.
TEST(CopybookTest, GroupsAndEveryUsageInFreeFormat) {
    ExpectFields("01 CUSTOMER.\n"
                 "   05 ACCOUNT-NO PIC 9(10).\n"
                 "   05 NAME.\n"
                 "      10 FIRST PIC X(5).\n"
                 "      10 LAST PIC A(5).\n"
                 "   05 BALANCE PIC S9(7)V99 COMP-3.\n"
                 "   05 COUNT-A PIC 9(4) COMP.\n"
                 "   05 COUNT-B PIC S9(9) BINARY.\n"
                 "   05 COUNT-C PIC S9(18) COMP-5.\n"
                 "   05 COUNT-D PIC 9(5) USAGE IS COMP-4.\n"
                 "   05 RATE COMP-1.\n"
                 "   05 BIG USAGE COMPUTATIONAL-2.\n"
                 "   05 PACKED PIC 9(4) PACKED-DECIMAL.\n"
                 "   05 FILLER PIC X(3).\n"
                 "   05 PIC XX.\n",
                 {{"ACCOUNT-NO", 0, 10, Z, 10},
                  {"FIRST", 10, 5, T},
                  {"LAST", 15, 5, T},
                  {"BALANCE", 20, 5, K, 9, 2, true},
                  {"COUNT-A", 25, 2, B, 4},
                  {"COUNT-B", 27, 4, B, 9, 0, true},
                  {"COUNT-C", 31, 8, B, 18, 0, true},
                  {"COUNT-D", 39, 4, B, 5},
                  {"RATE", 43, 4, F1},
                  {"BIG", 47, 8, F2},
                  {"PACKED", 55, 3, K, 4},
                  {"FILLER", 58, 3, T},
                  {"FILLER", 61, 2, T}},
                 63);
}

// A separate sign adds a byte, so C holds 3 digits in 4 bytes, while an overpunched one adds none.
// P positions move the scale without taking storage: VPP99 stores 2 digits with scale 4. A picture
// mixing X and 9 is text, and the period inside the quoted 'A. B' does not end the entry.
TEST(CopybookTest, PicturesSignsAndScales) {
    ExpectFields("01 R.\n"
                 "  05 A PIC S9(3)V9(2).\n"
                 "  05 B PIC S999 SIGN LEADING.\n"
                 "  05 C PIC S9(3) SIGN IS TRAILING SEPARATE CHARACTER.\n"
                 "  05 D PIC S9(3) LEADING SEPARATE.\n"
                 "  05 E PIC 9(3)PP.\n"
                 "  05 F PIC VPP99.\n"
                 "  05 G PIC x(2)9.\n"
                 "  05 H PIC 9(4) SIGN LEADING SEPARATE.\n"
                 "  05 I PIC S9(4) COMP-3 VALUE +12.\n"
                 "  05 J PIC X(4) VALUE 'A. B'.\n",
                 {{"A", 0, 5, Z, 5, 2, true},
                  {"B", 5, 3, Z, 3, 0, true, true},
                  {"C", 8, 4, Z, 3, 0, true, false, true},
                  {"D", 12, 4, Z, 3, 0, true, true, true},
                  {"E", 16, 3, Z, 3, -2},
                  {"F", 19, 2, Z, 2, 4},
                  {"G", 21, 3, T},
                  // an unsigned picture takes no sign however it is placed
                  {"H", 24, 4, Z, 4},
                  {"I", 28, 3, K, 4, 0, true},
                  {"J", 31, 4, T}},
                 35);
}

// One ROW is three CELLs and a TAG, 4 bytes, so CELL(2,1) lies at 4 + 4 = 8, and fields come out
// row by row. AMT takes COMP-3 from its group, which makes S9(3) 2 bytes. Levels 88 and 66 give no
// field. The second 01 starts again at offset 0, and the record length is the longer of the two,
// 20 against 16.
TEST(CopybookTest, OccursRedefinesAndLaterRecords) {
    ExpectFields("01 R.\n"
                 "  05 KEY-A PIC X(4).\n"
                 "  05 KEY-N REDEFINES KEY-A PIC 9(4).\n"
                 "  05 ROW OCCURS 2 TIMES.\n"
                 "     10 CELL PIC 9 OCCURS 3.\n"
                 "     10 TAG PIC X.\n"
                 "  05 AMOUNTS COMP-3.\n"
                 "     10 AMT PIC S9(3) OCCURS 2 INDEXED BY AMT-IX.\n"
                 "  88 NEVER VALUE 'X' 'Y'.\n"
                 "  66 ALIAS RENAMES KEY-A.\n"
                 "01 OTHER.\n"
                 "  05 WHOLE PIC X(20).\n",
                 {{"KEY-A", 0, 4, T},
                  {"KEY-N", 0, 4, Z, 4, 0, false, false, false, true},
                  {"CELL(1,1)", 4, 1, Z, 1},
                  {"CELL(1,2)", 5, 1, Z, 1},
                  {"CELL(1,3)", 6, 1, Z, 1},
                  {"TAG(1)", 7, 1, T},
                  {"CELL(2,1)", 8, 1, Z, 1},
                  {"CELL(2,2)", 9, 1, Z, 1},
                  {"CELL(2,3)", 10, 1, Z, 1},
                  {"TAG(2)", 11, 1, T},
                  {"AMT(1)", 12, 2, K, 3, 0, true},
                  {"AMT(2)", 14, 2, K, 3, 0, true},
                  {"WHOLE", 0, 20, T, 0, 0, false, false, false, true}},
                 20);
}

// C starts with B at 1 but runs for 5 bytes, so the next free byte is 6, not 3. SYNC then moves
// the 4-byte D up to 8, the next multiple of 4. E has no SYNC and simply follows at 12, which ends
// the record at 16.
TEST(CopybookTest, ALongerRedefinitionAndSyncPadding) {
    ExpectFields("01 R.\n"
                 "  05 A PIC X.\n"
                 "  05 B PIC X(2).\n"
                 "  05 C REDEFINES B.\n"
                 "     10 C1 PIC X(5).\n"
                 "  05 D PIC S9(8) COMP SYNC.\n"
                 "  05 E PIC S9(8) COMP.\n",
                 {{"A", 0, 1, T},
                  {"B", 1, 2, T},
                  {"C1", 1, 5, T, 0, 0, false, false, false, true},
                  {"D", 8, 4, B, 8, 0, true},
                  {"E", 12, 4, B, 8, 0, true}},
                 16);
}

TEST(CopybookTest, FixedFormatTakesColumnsEightToSeventyTwo) {
    // Sequence numbers, a comment in column 7, text past column 72 and a
    // free-format line indented into the sequence area.
    std::string third = "000300     05 CODE-A PIC X(3).";
    // Padding to exactly 72 characters puts IGNORED1 at column 73, the first one past the program
    // text.
    third.resize(72, ' ');
    const std::string fixed = "000100 01  REC.\r\n"
                              "000200*    05 GONE PIC X(99).\r\n" +
                              third + "IGNORED1\r\n" + "           05 CODE-B PIC 9(2).\r\n";
    // GONE and IGNORED1 leave no trace, the carriage returns do no harm, and the record is 3 + 2 =
    // 5 bytes.
    ExpectFields(fixed, {{"CODE-A", 0, 3, T}, {"CODE-B", 3, 2, Z, 2}}, 5);
    // Here the level numbers stand in columns 5 and 6, so dropping the first six columns would
    // lose them. A "*>" starts a comment at the head of a line or after an entry, and fields need
    // no 01 above them.
    ExpectFields("    05 ONE PIC X.\n*> a comment\n    05 TWO PIC X(2). *> after\n",
                 {{"ONE", 0, 1, T}, {"TWO", 1, 2, T}}, 3);
}

// Blank lines count in the line numbers, as the second case shows. The limits are reached by
// multiplying: 9999999 bytes 9 times is 89999991, above 16777216, and 300 times 300 is 90000
// fields, above 65536.
TEST(CopybookTest, RefusalsNameTheirLine) {
    const struct {
        std::string copybook;
        std::string message;
    } cases[] = {
        {"01 R.\n  05 A PIC X.\n  05 B PIC Z(5).\n", "line 3: PIC clause not understood: Z(5)"},
        {"01 R.\n\n  05 A PIC S9(7)X.\n", "line 3: PIC clause not understood: S9(7)X"},
        {"01 R.\n  05 A PIC 9(3).99.\n", "line 2: PIC clause not understood: 9(3).99"},
        {"01 R.\n  05 A PIC 9(19) COMP.\n",
         "line 2: PIC clause not understood: 9(19) has more than 18 digits"},
        {"01 R.\n  05 N PIC 9.\n  05 A PIC X OCCURS 1 TO 9 DEPENDING ON N.\n",
         "line 3: OCCURS DEPENDING ON not understood: only fixed counts"},
        {"01 R.\n  05 A PIC X OCCURS 0.\n", "line 2: OCCURS count not understood: 0"},
        {"01 R.\n  05 A PIC X USAGE INDEX.\n", "line 2: USAGE not understood: INDEX"},
        {"01 R.\n  05 A PIC X(2) COMP-3.\n", "line 2: PIC clause not understood: X(2)"},
        {"01 R.\n  05 A.\n", "line 2: no PIC clause for A"},
        {"01 R.\n  05 A PIC X.\n  05 B REDEFINES Q PIC X.\n",
         "line 3: REDEFINES names no earlier field: Q"},
        {"01 R.\n  05 A PIC X.\n     10 B PIC X.\n", "line 3: field under an elementary item: B"},
        {"01 R.\n  77 A PIC X.\n", "line 2: level number not understood: 77"},
        {"COPY OTHER.\n", "line 1: level number not understood: COPY"},
        {"01 R.\n  05 A PIC X JUNK.\n", "line 2: clause not understood: JUNK"},
        {"01 R.\n  05 A PIC X\n", "line 2: entry not ended by a period"},
        {"01 R.\n  05 A PIC X VALUE 'OPEN.\n", "line 2: literal not ended on its line"},
        {"* nothing\n\n", "line 1: no fields found"},
        {"01 R.\n  05 A PIC X(9999999) OCCURS 9.\n", "line 2: record longer than 16777216 bytes"},
        {"01 R.\n  05 A PIC X OCCURS 300.\n    10 B PIC X OCCURS 300.\n",
         "line 3: field under an elementary item: B"},
        {"01 R.\n  05 G OCCURS 300.\n    10 B PIC X OCCURS 300.\n",
         "line 3: more than 65536 fields"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copybook);
        const CopybookRead r = ReadCopybook(c.copybook);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.Message(), c.message);
        EXPECT_TRUE(r.layout.fields.empty());
    }
}

} // namespace
