/*
 * Checks the EBCDIC table entry by entry against a written-out copy, then how TableConvert chooses
 * between that table, a slot's loaded table and no conversion. TableConvert changes the buffer in
 * place, so the tests give it a fresh copy or set the byte again before each call. The EBCDIC
 * switch takes precedence while it is on, and the loaded table must survive underneath it.
 */
#include <cstdio>
#include <vector>

#include "TestSupport.h"
#include "translate/Translate.h"

namespace {

// Adds nothing to the base; it gives these tests a suite name of their own. The EbcdicTable tests
// only read the table and do without the fixture.
class TableConvertTest : public testsupport::ProgramTest {};

// The table as the format document lays it out: row = high digit.
const char* const kTableRows[16] = {
    "00 01 02 03 84 09 86 7F 88 89 8A 0B 0C 0D 0E 0F",
    "10 11 12 13 94 95 08 97 18 19 9A 9B 1C 1D 1E 1F",
    "A0 A1 1C A3 A4 0A 17 1B A8 A9 AA AB AC 05 06 07",
    "B0 B1 16 B3 B4 B5 B6 04 B8 B9 BA BB 14 15 BE 1A",
    "20 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA 2E 3C 28 2B 7C",
    "26 D1 D2 D3 D4 D5 D6 D7 D8 D9 21 24 2A 29 3B DF",
    "2D 2F E2 E3 E4 E5 E6 E7 E8 E9 7C 2C 25 5F 3E 3F",
    "F0 F1 F2 F3 F4 F5 F6 F7 F8 60 3A 23 40 27 3D 22",
    "80 61 62 63 64 65 66 67 68 69 8A 7B 8C 28 2B 8F",
    "90 6A 6B 6C 6D 6E 6F 70 71 72 9A 7D 9C 29 9E 9F",
    "2D 7E 73 74 75 76 77 78 79 7A AA AB AC 5B AE AF",
    "30 31 32 33 34 35 36 37 38 39 BA BB BC 5D BE 2D",
    "7B 41 42 43 44 45 46 47 48 49 CA CB CC CD CE CF",
    "7D 4A 4B 4C 4D 4E 4F 50 51 52 DA DB DC DD DE DF",
    "5C E1 53 54 55 56 57 58 59 5A EA EB EC ED EE EF",
    "30 31 32 33 34 35 36 37 38 39 7C FB FC FD FE FF",
};

TEST(EbcdicTable, EveryEntryMatchesTheLaidOutTable) {
    for (int hi = 0; hi < 16; ++hi) {
        unsigned v[16];
        // Stops the test if a row does not give 16 numbers, since the rest of v would then be read
        // without a value.
        ASSERT_EQ(std::sscanf(kTableRows[hi], "%x %x %x %x %x %x %x %x %x %x %x %x %x %x %x %x",
                              &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                              &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]),
                  16);
        for (int lo = 0; lo < 16; ++lo) {
            SCOPED_TRACE(testing::Message() << "EBCDIC 0x" << std::hex << hi * 16 + lo);
            // Row 12, column 1 is EBCDIC 0xC1, for which the row text gives 41, the letter A.
            EXPECT_EQ(e2atrtable[hi * 16 + lo], v[lo]);
        }
    }
}

// Several codes share one result: three give the bar, and each digit comes from both 0xB0 and 0xF0
// upwards. The conversion therefore cannot be undone from its output.
TEST(EbcdicTable, LettersBlankLineFeedDigitsAndBars) {
    EXPECT_EQ(e2atrtable[0xC1], 0x41);
    EXPECT_EQ(e2atrtable[0x40], 0x20);
    EXPECT_EQ(e2atrtable[0x25], 0x0A);
    for (int b : {0x4F, 0x6A, 0xFA})
        EXPECT_EQ(e2atrtable[b], 0x7C) << b;
    for (int d = 0; d <= 9; ++d) {
        EXPECT_EQ(e2atrtable[0xB0 + d], '0' + d);
        EXPECT_EQ(e2atrtable[0xF0 + d], '0' + d);
    }
}

// A loaded table that is easy to tell apart: every byte maps to 0xEE.
void LoadMarkerTable(VoraFile& f) {
    // 0xEE is neither among the test's input bytes nor among their EBCDIC results, so seeing it
    // proves that the loaded table was used.
    for (auto& entry : f.table)
        entry = 0xEE;
}

TEST_F(TableConvertTest, EbcdicWinsOverTheLoadedTable) {
    // The last three bytes map to themselves in the EBCDIC table, so only the first three tell it
    // apart from no conversion.
    const std::vector<std::uint8_t> raw = {0xC1, 0x40, 0x25, 0x00, 0x80, 0xFF};
    struct Case {
        int using_table, using_ebcdic;
        std::vector<std::uint8_t> want;
    } cases[] = {
        {0, 0, raw},
        {1, 0, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
        {0, 1, {0x41, 0x20, 0x0A, 0x00, 0x80, 0xFF}},
        {1, 1, {0x41, 0x20, 0x0A, 0x00, 0x80, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "table " << c.using_table << " ebcdic " << c.using_ebcdic);
        // A new object for each case, so no switch carries over from the case before.
        VoraFile f;
        LoadMarkerTable(f);
        f.using_table = c.using_table;
        f.using_EBCDIC = c.using_ebcdic;
        std::vector<std::uint8_t> bytes = raw;
        f.TableConvert(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_EQ(bytes, c.want);
    }
}

TEST_F(TableConvertTest, LoadedTableComesBackWhenEbcdicGoesOff) {
    VoraFile f;
    LoadMarkerTable(f);
    // Both switches start off, so one toggle each turns them on, and EBCDIC takes over.
    f.ToggleUsingTable();
    f.ToggleUsingEBCDIC();
    std::uint8_t b = 0xC1;
    f.TableConvert(&b, 1);
    EXPECT_EQ(b, 0x41);
    f.ToggleUsingEBCDIC();
    b = 0xC1;
    f.TableConvert(&b, 1);
    EXPECT_EQ(b, 0xEE);
}

TEST_F(TableConvertTest, ZeroLengthConvertsNothing) {
    VoraFile f;
    // With the switch on, a conversion that ignored the length would turn the byte into 0x41.
    f.using_EBCDIC = 1;
    std::uint8_t b = 0xC1;
    f.TableConvert(&b, 0);
    EXPECT_EQ(b, 0xC1);
}

} // namespace
