// The field search's scan: both directions from a record, the blocks'
// edges, the last record of the file, a record cut short by the end, Esc,
// and a match far into a large file.
#include "search/FieldSearch.h"

#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "fileview/FieldValue.h"
#include "fileview/RecordLayout.h"
#include "fileview/VoraFile.h"

using testsupport::SparseFile;
using testsupport::TempFile;

namespace {

// Builds small files of fixed-length records holding one packed-decimal field, opens each in a
// VoraFile slot, and checks which record number ScanRecords returns for a typed value. Each test
// follows the same path: write the bytes, open them, turn the typed digits into a FieldMatch
// through an identity byte table, then scan forward or backward from a record. The stop callback
// and the stopped flag tell a scan that was interrupted from one that ran out of records.
ShownBytes Identity() {
    ShownBytes s;
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return s;
}

// Three bytes hold five digits and a sign nibble: 12 34 5C is +12345.
RecordField Packed5At(std::uint32_t offset) {
    RecordField f;
    f.name = "AMOUNT";
    f.kind = FieldKind::packed;
    f.offset = offset;
    f.length = 3;
    f.digits = 5;
    return f;
}

struct Opened {
    explicit Opened(const std::string& path) {
        slot.SetFileName(path.c_str());
        // EXPECT, not ASSERT, because gtest's fatal checks return from the function and cannot be
        // used in a constructor.
        EXPECT_NE(slot.Open(), OpenOutcome::failed);
    }
    VoraFile slot;
};

bool Never() {
    return false;
}
bool Always() {
    return true;
}

TEST(FieldSearch, FindsRecordsBothWaysAndStopsAtTheEnds) {
    constexpr std::uint32_t kLength = 120;
    // 70000 records: 8 400 000 bytes, past two blocks; the value in four.
    std::vector<std::uint8_t> bytes(70000u * kLength, 0x40);
    // The 0x40 fill has no sign in its low nibble, so every record first gets a well-formed packed
    // zero that must not match 12345.
    for (std::size_t r = 0; r < 70000; ++r) {
        bytes[r * kLength + 10] = 0x00;
        bytes[r * kLength + 11] = 0x00;
        bytes[r * kLength + 12] = 0x0F;
    }
    // Record 34952 starts at 34952 * 120 = 4194240, so the 4 MiB mark falls inside it and 34953 is
    // the first to start after it; 0 and 69999 are the file's ends.
    for (const std::size_t r : {0u, 34952u, 34953u, 69999u}) {
        bytes[r * kLength + 10] = 0x12;
        bytes[r * kLength + 11] = 0x34;
        bytes[r * kLength + 12] = 0x5C;
    }
    TempFile file(bytes);
    Opened o(file.path());
    const ShownBytes id = Identity();
    const RecordField field = Packed5At(10);
    const auto match = FieldMatch::For(field, "12345", id, decode::Zone::ebcdic);
    ASSERT_TRUE(match);
    const struct {
        // The starting record is itself left out: from 0 forward the answer is 34952 although
        // record 0 matches. A start past the end, 100000, scans back from the last record.
        std::uint64_t from;
        bool backward;
        std::optional<std::uint64_t> found;
    } cases[] = {
        {0, false, 34952},     {34952, false, 34953}, {34953, false, 69999}, {69999, false, {}},
        {69999, true, 34953},  {34953, true, 34952},  {34952, true, 0},      {0, true, {}},
        {100000, true, 69999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << (c.backward ? " backward" : " forward"));
        // Starts out true so that the scan has to clear it.
        bool stopped = true;
        EXPECT_EQ(ScanRecords(o.slot, field, *match, c.from, kLength, c.backward, Never, stopped),
                  c.found);
        EXPECT_FALSE(stopped);
    }
    bool stopped = false;
    // Without the stop this scan would return 69999, as the table above shows.
    EXPECT_EQ(ScanRecords(o.slot, field, *match, 34953, kLength, false, Always, stopped),
              std::nullopt);
    EXPECT_TRUE(stopped);
}

TEST(FieldSearch, ARecordCutShortByTheEndHoldsNoField) {
    // Two whole records of 8 and a third of 4 bytes, the field at 4 to 6.
    std::vector<std::uint8_t> bytes = {0, 0, 0, 0, 0x12, 0x34, 0x5C, 0,
                                       0, 0, 0, 0, 0x00, 0x00, 0x0C, 0,
                                       0, 0, 0, 0};
    TempFile file(bytes);
    Opened o(file.path());
    const ShownBytes id = Identity();
    const RecordField field = Packed5At(4);
    bool stopped = false;
    const auto zero = FieldMatch::For(field, "0", id, decode::Zone::ebcdic);
    EXPECT_EQ(ScanRecords(o.slot, field, *zero, 0, 8, false, Never, stopped), 1u);
    // Record 2 starts at 16, so its field would begin at 20, exactly where the file ends.
    EXPECT_EQ(ScanRecords(o.slot, field, *zero, 1, 8, false, Never, stopped), std::nullopt);
    const auto hit = FieldMatch::For(field, "12345", id, decode::Zone::ebcdic);
    EXPECT_EQ(ScanRecords(o.slot, field, *hit, 2, 8, true, Never, stopped), 0u);
}

TEST(FieldSearch, FindsARecordPastFourGibibytes) {
    constexpr std::uint32_t kLength = 100;
    // Rounds down to record 53687091, whose field at offset 20 then lies at exactly 5 GiB, beyond
    // what a 32-bit offset can hold.
    const std::uint64_t record = (std::uint64_t{5} << 30) / kLength; // past 4 GiB
    SparseFile file(std::uint64_t{6} << 30,
                    {{record * kLength + 20, std::string("\x98\x76\x5F", 3)}});
    Opened o(file.path());
    const ShownBytes id = Identity();
    const RecordField field = Packed5At(20);
    const auto match = FieldMatch::For(field, "98765", id, decode::Zone::ebcdic);
    bool stopped = false;
    EXPECT_EQ(ScanRecords(o.slot, field, *match, record - 3, kLength, false, Never, stopped),
              record);
    EXPECT_EQ(ScanRecords(o.slot, field, *match, record + 3, kLength, true, Never, stopped),
              record);
}

} // namespace
