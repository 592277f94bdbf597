// A record field's bytes read by its picture, and the test the field search
// makes: every kind, sign place and scale, and bytes that fit no picture.
#include "fileview/FieldValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ShownBytes Identity() {
    ShownBytes s;
    // The counter is an int because a std::uint8_t wraps from 255 to 0 and would never end the
    // loop.
    for (int i = 0; i < 256; ++i)
        s[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return s;
}

// The defaults describe an unsigned whole number. length counts bytes and includes a separate
// sign: three digits with a sign of their own take four bytes. Without separate, the sign shares a
// byte with a digit, the last one unless leading is set.
RecordField Field(FieldKind kind, std::uint32_t length, int digits = 0, int scale = 0,
                  bool is_signed = false, bool leading = false, bool separate = false) {
    RecordField f;
    f.name = "F";
    f.kind = kind;
    f.length = length;
    f.digits = digits;
    f.scale = scale;
    f.is_signed = is_signed;
    f.sign_leading = leading;
    f.sign_separate = separate;
    return f;
}

using Z = decode::Zone;
constexpr auto kText = FieldKind::text, kZoned = FieldKind::zoned, kPacked = FieldKind::packed,
               kBinary = FieldKind::binary;

TEST(FieldValue, ReadsEachPictureOrSaysInvalid) {
    const ShownBytes id = Identity();
    // A field is invalid as a whole when one byte does not fit: 01 23 45 ends in 5, which is no
    // sign, and 01 2D has a minus in an unsigned field. Binary fields are read highest byte first,
    // so 00 00 30 39 is 12345 and scale 2 makes it +123.45; FF FE is -2 when signed and 65534 when
    // not.
    const struct {
        RecordField field;
        std::vector<std::uint8_t> bytes;
        Z zone;
        bool valid;
        std::string text;
    } cases[] = {
        {Field(kPacked, 3, 5), {0x01, 0x23, 0x45}, Z::ebcdic, false, "invalid"}, // sign 5
        {Field(kPacked, 3, 5), {0x12, 0x34, 0x5F}, Z::ebcdic, true, "12345"},
        {Field(kPacked, 3, 5, 2, true), {0x12, 0x34, 0x5D}, Z::ebcdic, true, "-123.45"},
        {Field(kPacked, 3, 5, 2, true), {0x00, 0x00, 0x5C}, Z::ebcdic, true, "+0.05"},
        {Field(kPacked, 2, 3, 0, true), {0x1A, 0x2C}, Z::ebcdic, false, "invalid"},
        {Field(kPacked, 2, 3, 0, false), {0x01, 0x2D}, Z::ebcdic, false, "invalid"},
        {Field(kZoned, 4, 4, 0, true), {0xF1, 0xF2, 0xF3, 0xD4}, Z::ebcdic, true, "-1234"},
        {Field(kZoned, 4, 4, 1, true, true), {0xC1, 0xF2, 0xF3, 0xF4}, Z::ebcdic, true, "+123.4"},
        {Field(kZoned, 4, 3, 0, true, false, true), {0xF0, 0xF1, 0xF2, 0x60}, Z::ebcdic, true,
         "-12"},
        {Field(kZoned, 4, 3, 0, true, true, true), {0x4E, 0xF0, 0xF1, 0xF2}, Z::ebcdic, true,
         "+12"},
        {Field(kZoned, 3, 3), {0xF1, 0xFA, 0xF3}, Z::ebcdic, false, "invalid"},
        {Field(kZoned, 3, 3), {0xF1, 0xC2, 0xF3}, Z::ebcdic, false, "invalid"},
        {Field(kZoned, 3, 3, -2), {0x31, 0x32, 0x33}, Z::ascii, true, "12300"},
        {Field(kZoned, 2, 2, 4), {0x31, 0x32}, Z::ascii, true, "0.0012"},
        {Field(kZoned, 2, 2, 0, true), {0x31, 0x72}, Z::ascii, true, "-12"},
        {Field(kBinary, 2, 4, 0, true), {0xFF, 0xFE}, Z::ebcdic, true, "-2"},
        {Field(kBinary, 2, 4), {0xFF, 0xFE}, Z::ebcdic, true, "65534"},
        {Field(kBinary, 4, 9, 2, true), {0x00, 0x00, 0x30, 0x39}, Z::ebcdic, true, "+123.45"},
        {Field(kBinary, 8, 18, 0, true),
         {0x80, 0, 0, 0, 0, 0, 0, 0},
         Z::ebcdic,
         true,
         "-9223372036854775808"},
        {Field(FieldKind::float_single, 4), {0x42, 0x64, 0x00, 0x00}, Z::ebcdic, true, "100"},
        {Field(FieldKind::float_double, 8), {0xC1, 0x10, 0, 0, 0, 0, 0, 0}, Z::ebcdic, true, "-1"},
        {Field(kText, 4), {'A', 0x01, 0x80, 0xFF}, Z::ebcdic, true, "A.\x80\xFF"},
        {Field(kPacked, 3, 5), {0x12, 0x34}, Z::ebcdic, false, "invalid"}, // short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The table passed here maps 0x01 to itself, so the "." expected for it in the text row
        // comes from ReadField and not from the translation.
        const FieldReading r = ReadField(c.field, c.bytes, id, c.zone);
        EXPECT_EQ(r.valid, c.valid);
        // Compared for invalid rows too, as the text must then be the word "invalid" and not part
        // of a number.
        EXPECT_EQ(r.text, c.text);
    }
    // Text goes through the slot's translation.
    ShownBytes upper = id;
    // Only 'a' is changed, so the 'b' that stays small shows that the table alone alters the
    // letters.
    upper['a'] = 'A';
    EXPECT_EQ(ReadField(Field(kText, 2), std::vector<std::uint8_t>{'a', 'b'}, upper, Z::ascii).text,
              "Ab");
}

TEST(FieldValue, MatchFindsTheValueTypedOnly) {
    const ShownBytes id = Identity();
    // Numbers are compared by value, not by how they are typed: 012345 finds 12345, and 123.450
    // finds 12 34 5C at scale 2. Typing 12345 there means 12345.00 and does not find 123.45. -0
    // finds +0, and an unsigned field accepts the sign C as well as F. Text must fill the field
    // apart from trailing blanks, so SMIT does not find SMITH.
    const struct {
        RecordField field;
        std::string typed;
        std::vector<std::uint8_t> bytes;
        bool matches;
    } cases[] = {
        {Field(kPacked, 3, 5), "12345", {0x12, 0x34, 0x5C}, true},
        {Field(kPacked, 3, 5), "12345", {0x12, 0x34, 0x5F}, true},
        {Field(kPacked, 3, 5), "012345", {0x12, 0x34, 0x5C}, true},
        {Field(kPacked, 3, 5), "12344", {0x12, 0x34, 0x5C}, false},
        {Field(kPacked, 3, 5), "12345", {0x12, 0x34, 0x5A}, false}, // no sign nibble
        {Field(kPacked, 3, 5, 0, true), "-12345", {0x12, 0x34, 0x5D}, true},
        {Field(kPacked, 3, 5, 0, true), "12345", {0x12, 0x34, 0x5D}, false},
        {Field(kPacked, 3, 5, 0, true), "-0", {0x00, 0x00, 0x0C}, true},
        {Field(kPacked, 3, 5, 2, true), "123.45", {0x12, 0x34, 0x5C}, true},
        {Field(kPacked, 3, 5, 2, true), "123.450", {0x12, 0x34, 0x5C}, true},
        {Field(kPacked, 3, 5, 2, true), "12345", {0x12, 0x34, 0x5C}, false},
        {Field(kZoned, 4, 4, 0, true), "-1234", {0xF1, 0xF2, 0xF3, 0xD4}, true},
        {Field(kZoned, 4, 4, 0, true), "1234", {0xF1, 0xF2, 0xF3, 0xC4}, true},
        {Field(kZoned, 3, 3, -2), "12300", {0xF1, 0xF2, 0xF3}, true},
        {Field(kZoned, 3, 3, -2), "12400", {0xF1, 0xF2, 0xF3}, false},
        {Field(kBinary, 2, 4, 0, true), "-2", {0xFF, 0xFE}, true},
        {Field(kBinary, 2, 4, 0, true), "65534", {0xFF, 0xFE}, false},
        {Field(kText, 6), "SMITH", {'S', 'M', 'I', 'T', 'H', ' '}, true},
        {Field(kText, 6), "SMIT", {'S', 'M', 'I', 'T', 'H', ' '}, false},
        {Field(FieldKind::float_single, 4), "100", {0x42, 0x64, 0x00, 0x00}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed + " " + testing::PrintToString(c.bytes));
        // The typed text is turned into a match once for the field, and that match is then asked
        // about bytes, so a search need not parse the text again for each record.
        const auto m = FieldMatch::For(c.field, c.typed, id, Z::ebcdic);
        // An empty result must end the test here, because the next line reads through it.
        ASSERT_TRUE(m.has_value());
        // Matches gets a bare pointer and no count, so the caller must supply as many bytes as the
        // field is long; the rows above do.
        EXPECT_EQ(m->Matches(c.bytes.data()), c.matches);
    }
    // Text that can be no value of the field is refused before any search.
    for (const char* typed : {"12a", "1.234", "", "-", "-5"})
        EXPECT_FALSE(FieldMatch::For(Field(kPacked, 3, 5, 2), typed, id, Z::ebcdic)) << typed;
    // Scale -2 stores hundreds only: 123 stands for 12300, and no stored digits could mean 12345.
    EXPECT_FALSE(FieldMatch::For(Field(kZoned, 3, 3, -2), "12345", id, Z::ascii));
    // Three characters cannot stand in a field of two bytes, so the text is refused rather than
    // cut to "AB".
    EXPECT_FALSE(FieldMatch::For(Field(kText, 2), "ABC", id, Z::ascii));
}

} // namespace
