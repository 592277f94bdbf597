// The byte readings against encodings taken from the formats' definitions,
// in both byte orders where the order counts.
#include "fileview/Decoders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of v, highest first, and the same in Intel order.
Bytes Motorola(std::uint64_t v, std::size_t n) {
    Bytes b(n);
    // The lowest byte goes to the end and the loop works towards the front. With n below 8 the
    // higher bytes of v are dropped; n must not exceed 8, since a shift by 64 or more is
    // undefined.
    for (std::size_t i = 0; i < n; ++i)
        b[n - 1 - i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
}
// Made by reversing the Motorola bytes, so both orders rest on one split: 0x42640000 in four bytes
// is 42 64 00 00 there and 00 00 64 42 here.
Bytes Intel(std::uint64_t v, std::size_t n) {
    Bytes b = Motorola(v, n);
    std::reverse(b.begin(), b.end());
    return b;
}

TEST(Decoders, IntegersInBothOrders) {
    // No two bytes are alike, so a swapped or skipped one changes the result. The last is 0x88 to
    // set the top bit in Intel order, which makes the signed reading below negative.
    const Bytes b = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x88};
    EXPECT_EQ(decode::Unsigned(b, 8, false), 0x8807060504030201ULL);
    EXPECT_EQ(decode::Unsigned(b, 8, true), 0x0102030405060788ULL);
    EXPECT_EQ(static_cast<std::int64_t>(decode::Unsigned(b, 8, false)), -8644934341102468607LL);
    EXPECT_EQ(decode::Unsigned(b, 4, false), 0x04030201u);
    // A count below the span's length takes the first bytes, not the last: 01 02, and the other
    // six have no effect.
    EXPECT_EQ(decode::Unsigned(b, 2, true), 0x0102u);
    // Bytes the span does not hold read as 0.
    EXPECT_EQ(decode::Unsigned(Bytes{0xFF}, 8, false), 0xFFu);
    // The missing bytes are the low ones in Motorola order, so the FF stays at the top; in Intel
    // order they are the high ones and the value remains 0xFF.
    EXPECT_EQ(decode::Unsigned(Bytes{0xFF}, 8, true), 0xFF00000000000000ULL);
}

TEST(Decoders, IeeeSingleAndDouble) {
    using decode::FloatClass;
    // The rows include both sides of the class borders: 0x00800000 is the smallest normal single,
    // and 0x007FFFFF, one less, is already subnormal. Zero and infinity come with both signs,
    // since the sign shows in the text but not in the class.
    const struct {
        std::uint32_t bits;
        const char* text;
        FloatClass cls;
    } singles[] = {
        {0x3F800000, "1", FloatClass::normal},
        {0xBF800000, "-1", FloatClass::normal},
        {0x3DCCCCCD, "0.1", FloatClass::normal},
        {0x42C80000, "100", FloatClass::normal},
        {0x7F7FFFFF, "3.4028235e+38", FloatClass::normal},
        {0x00800000, "1.1754944e-38", FloatClass::normal},
        {0x007FFFFF, "1.1754942e-38", FloatClass::subnormal},
        {0x00000001, "1e-45", FloatClass::subnormal},
        {0x00000000, "0", FloatClass::zero},
        {0x80000000, "-0", FloatClass::zero},
        {0x7F800000, "Infinity", FloatClass::infinite},
        {0xFF800000, "-Infinity", FloatClass::infinite},
        {0x7FC00000, "NaN", FloatClass::nan},
        {0xFFFFFFFF, "NaN", FloatClass::nan},
    };
    for (const auto& c : singles) {
        SCOPED_TRACE(c.text);
        // The value stays a float so that the text is the shortest for a single. Widened to
        // double, 0x3DCCCCCD would need 0.10000000149011612 instead of 0.1.
        const float v = decode::IeeeSingle(c.bits);
        EXPECT_EQ(decode::ShortestText(v), c.text);
        EXPECT_EQ(decode::ClassOf(v), c.cls);
        // Sends the same pattern through bytes and back, which ties the byte order readings to the
        // bit patterns of this table.
        EXPECT_EQ(decode::Unsigned(Intel(c.bits, 4), 4, false), c.bits);
        EXPECT_EQ(decode::Unsigned(Motorola(c.bits, 4), 4, true), c.bits);
    }
    // The same borders for doubles: 0x0010000000000000 is the smallest normal value and the
    // pattern one below it the largest subnormal. Their texts differ only in the last digits, so a
    // lost digit would show.
    const struct {
        std::uint64_t bits;
        const char* text;
        FloatClass cls;
    } doubles[] = {
        {0x3FF0000000000000, "1", FloatClass::normal},
        {0x3FB999999999999A, "0.1", FloatClass::normal},
        {0xC000000000000000, "-2", FloatClass::normal},
        {0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308", FloatClass::normal},
        {0x0010000000000000, "2.2250738585072014e-308", FloatClass::normal},
        {0x000FFFFFFFFFFFFF, "2.225073858507201e-308", FloatClass::subnormal},
        {0x0000000000000001, "5e-324", FloatClass::subnormal},
        {0x8000000000000000, "-0", FloatClass::zero},
        {0x7FF0000000000000, "Infinity", FloatClass::infinite},
        {0x7FF8000000000000, "NaN", FloatClass::nan},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.text);
        const double v = decode::IeeeDouble(c.bits);
        EXPECT_EQ(decode::ShortestText(v), c.text);
        EXPECT_EQ(decode::ClassOf(v), c.cls);
    }
}

// The shortest text reads back to the very value, for any bits.
TEST(Decoders, ShortestTextReadsBack) {
    // A fixed start value gives the same 20000 patterns on every run, so a failure can be
    // repeated. The unsigned arithmetic of the step wraps modulo 2^64, as this generator needs.
    std::uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const double d = decode::IeeeDouble(seed);
        // The single is cut from the upper half, because the low bits of such a generator repeat
        // after short periods.
        const float f = decode::IeeeSingle(static_cast<std::uint32_t>(seed >> 32));
        // Infinities and NaNs are left out: the text "NaN" does not carry the sign or payload
        // bits, so the comparison by bits could not hold.
        if (std::isfinite(d)) {
            const std::string t = decode::ShortestText(d);
            double back = 0;
            std::from_chars(t.data(), t.data() + t.size(), back);
            // Compares the bits and not the values, since -0 == 0 would hide a lost sign.
            ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << t;
        }
        if (std::isfinite(f)) {
            const std::string t = decode::ShortestText(f);
            float back = 0;
            // Parsed straight into a float. Going through a double would round twice and could end
            // on a neighbouring value.
            std::from_chars(t.data(), t.data() + t.size(), back);
            ASSERT_EQ(std::memcmp(&back, &f, sizeof f), 0) << t;
        }
    }
}

TEST(Decoders, IbmHexadecimalFloatingPoint) {
    // The first byte holds the sign and a power of 16 with 64 added, the rest is a fraction.
    // 0xC276A000 is negative, its power is 0x42 - 64 = 2, and the fraction 0.76A (hex) times 16^2
    // is 76.A, which is 118.625. The largest single has power 63, hence the factor 2^252.
    const struct {
        std::uint32_t bits;
        double value;
    } singles[] = {
        {0x42640000, 100.0},
        {0x41100000, 1.0},
        {0xC1100000, -1.0},
        {0x40800000, 0.5},
        {0xC276A000, -118.625}, // the worked example of the format's manual
        {0x00000000, 0.0},
        {0x7FFFFFFF, 0xFFFFFFp-24 * std::ldexp(1.0, 252)},
        {0x00100000, std::ldexp(1.0, -260)}, // the smallest normalized
        {0x40000001, std::ldexp(1.0, -24)},  // unnormalized fractions are values too
    };
    for (const auto& c : singles) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        // Exact equality is right here: a 24-bit fraction fits into a double's 53 bits, and a
        // power of 16 only moves the exponent.
        EXPECT_EQ(decode::IbmSingle(c.bits), c.value);
        EXPECT_EQ(decode::IbmSingle(static_cast<std::uint32_t>(
                      decode::Unsigned(Intel(c.bits, 4), 4, false))),
                  c.value);
    }
    // -0 compares equal to 0.0, so only the sign bit can tell whether the sign was kept.
    EXPECT_TRUE(std::signbit(decode::IbmSingle(0x80000000)));
    // The last row is 1 - 2^-56. Just below 1 doubles are 2^-53 apart, so the nearest one is 1.0
    // itself; cutting the spare bits off instead would give a value below 1.
    const struct {
        std::uint64_t bits;
        double value;
    } doubles[] = {
        {0x4264000000000000, 100.0},
        {0x4110000000000000, 1.0},
        {0xC276A00000000000, -118.625},
        {0x401999999999999A, 0.1}, // the nearest double to IBM's 0.1
        {0x0000000000000000, 0.0},
        // 56 fraction bits, three more than a double holds: rounded once.
        {0x40FFFFFFFFFFFFFF, 1.0},
    };
    for (const auto& c : doubles) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bits);
        EXPECT_EQ(decode::IbmDouble(c.bits), c.value);
        // The doubles take the way through Motorola bytes, as the singles above take the one
        // through Intel bytes.
        EXPECT_EQ(decode::IbmDouble(decode::Unsigned(Motorola(c.bits, 8), 8, true)), c.value);
    }
    EXPECT_EQ(decode::ShortestText(decode::IbmSingle(0x42640000)), "100");
}

TEST(Decoders, PackedDecimal) {
    // Two digits to a byte, with the sign in the low half of the last one: C is plus, D minus, F
    // unsigned. 12 34 5D gives the digits 1 2 3 4 5 and then D, so -12345. Leading zeros are
    // dropped from the text, but one digit remains for zero.
    const struct {
        Bytes bytes;
        const char* text; // nullptr: not packed
        // The number of bytes used, the sign byte included: 00 00 1C 99 gives 3, as the 99 no
        // longer belongs to the number. It is not compared in rows that expect no value.
        std::size_t length;
    } cases[] = {
        {{0x12, 0x34, 0x5C}, "+12345", 3},
        {{0x12, 0x34, 0x5D}, "-12345", 3},
        {{0x12, 0x34, 0x5F}, "12345", 3},
        {{0x0C}, "+0", 1},
        {{0x0D}, "-0", 1},
        {{0x00, 0x00, 0x1C, 0x99}, "+1", 3}, // ends at the first sign
        {{0x9C}, "+9", 1},
        {{0x12, 0x3A}, nullptr, 0},       // A is no sign here
        {{0x1A, 0x2C}, nullptr, 0},       // a digit nibble above 9
        {{0xA1, 0x2C}, nullptr, 0},
        {{0x12, 0x34, 0x56}, nullptr, 0}, // no sign comes
        {{}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const auto d = decode::PackedAt(c.bytes);
        // Must stop the test on a mismatch: a null text in c must not reach the comparison below.
        ASSERT_EQ(d.has_value(), c.text != nullptr);
        if (d) {
            EXPECT_EQ(decode::DecimalText(*d), c.text);
            EXPECT_EQ(d->length, c.length);
        }
    }
    // Sixteen bytes at most: 31 digits.
    Bytes longest(15, 0x99);
    // Fifteen bytes of two digits and one more digit beside the sign: 30 + 1 = 31.
    longest.push_back(0x9D);
    EXPECT_EQ(decode::DecimalText(*decode::PackedAt(longest)), "-" + std::string(31, '9'));
    Bytes too_long(16, 0x11);
    too_long.push_back(0x1C);
    // The sign stands in the seventeenth byte, one past the limit, so there is no value at all
    // rather than a shortened one.
    EXPECT_FALSE(decode::PackedAt(too_long));
    // A field of fixed length: the sign must be in its last byte.
    EXPECT_FALSE(decode::Packed(Bytes{0x1C, 0x2C}));
    // Packed takes the whole span as the field. PackedAt would have ended the refused 1C 2C above
    // at its first byte, with +1.
    EXPECT_EQ(decode::DecimalText(*decode::Packed(Bytes{0x00, 0x2C})), "+2");
}

TEST(Decoders, ScaledTextPlacesTheImpliedPoint) {
    // The scale counts the digits after the point. "12" at scale 4 is filled up with zeros to
    // 0.0012; a negative scale appends zeros instead, so "123" at -2 is 12300, while zero stays a
    // single 0.
    const struct {
        bool has_sign, negative;
        const char* digits;
        int scale;
        const char* text;
    } cases[] = {
        {true, false, "12345", 2, "+123.45"}, {true, true, "12345", 2, "-123.45"},
        {false, false, "12345", 0, "12345"},  {false, false, "12", 4, "0.0012"},
        {false, false, "12", 2, "0.12"},      {false, false, "0", 2, "0.00"},
        {true, true, "7", 1, "-0.7"},         {false, false, "123", -2, "12300"},
        {false, false, "0", -2, "0"},         {true, false, "5", 0, "+5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        decode::Decimal d;
        // has_sign decides whether a sign is written, negative which one: without has_sign a
        // positive number gets no "+".
        d.has_sign = c.has_sign;
        d.negative = c.negative;
        d.digits = c.digits;
        EXPECT_EQ(decode::ScaledText(d, c.scale), c.text);
    }
}

TEST(Decoders, ZonedDecimal) {
    using decode::Zone;
    // The low half of a byte is the digit, the high half its zone. In EBCDIC, F is a plain digit,
    // C a plus and D a minus, so F1 F2 D3 is -123. A byte that is no digit ends the number, as the
    // blank 40 does, but at the very start it means there is none.
    const struct {
        Bytes bytes;
        Zone zone;
        const char* text;
    } cases[] = {
        {{0xF1, 0xF2, 0xC3}, Zone::ebcdic, "+123"},
        {{0xF1, 0xF2, 0xD3}, Zone::ebcdic, "-123"},
        {{0xF1, 0xF2, 0xF3, 0x40}, Zone::ebcdic, "123"},
        {{0xF0, 0xF0, 0xF7}, Zone::ebcdic, "7"},
        {{0xD5}, Zone::ebcdic, "-5"},
        {{0xF1, 0xC2, 0xF3}, Zone::ebcdic, "+12"}, // the signed digit ends it
        {{0xFA}, Zone::ebcdic, nullptr},
        {{0x40, 0xF1}, Zone::ebcdic, nullptr},
        {{0xC1}, Zone::ebcdic, "+1"},
        {{0x31, 0x32, 0x33, 0x0A}, Zone::ascii, "123"},
        {{0x30, 0x30}, Zone::ascii, "0"},
        {{0xF1}, Zone::ascii, nullptr},
        {{0x3A}, Zone::ascii, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const auto d = decode::ZonedAt(c.bytes, c.zone);
        ASSERT_EQ(d.has_value(), c.text != nullptr);
        if (d) {
            EXPECT_EQ(decode::DecimalText(*d), c.text);
        }
    }
    // Eighteen digits at most.
    Bytes eighteen(17, 0xF9);
    // The signed byte carries a digit too: 17 + 1 = 18, just within the limit.
    eighteen.push_back(0xD9);
    EXPECT_EQ(decode::DecimalText(*decode::ZonedAt(eighteen, Zone::ebcdic)),
              "-" + std::string(18, '9'));
    EXPECT_TRUE(decode::ZonedAt(Bytes(18, 0x35), Zone::ascii));
    // One digit more refuses the whole run; it is not cut to its first eighteen.
    EXPECT_FALSE(decode::ZonedAt(Bytes(19, 0x35), Zone::ascii));
    Bytes nineteen(18, 0xF1);
    nineteen.push_back(0xC1);
    // The limit holds as well when the nineteenth digit is the signed one that would end the
    // number.
    EXPECT_FALSE(decode::ZonedAt(nineteen, Zone::ebcdic));
    // A field of fixed length: a signed digit only at its end.
    EXPECT_FALSE(decode::Zoned(Bytes{0xC1, 0xF2}, Zone::ebcdic));
}

TEST(Decoders, UnixTime) {
    // Covers the ends of the signed 32-bit range, a leap day in 2000 and its absence in 2100, and
    // the first and last second of the years 0000 to 9999 with their neighbours outside, which
    // give no text. The 64-bit extremes would overflow careless date arithmetic.
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01 00:00:00"},
        {0x7FFFFFFF, "2038-01-19 03:14:07"},
        {-0x7FFFFFFF - 1, "1901-12-13 20:45:52"},
        {-1, "1969-12-31 23:59:59"},
        {951782400, "2000-02-29 00:00:00"},
        {4107542399, "2100-02-28 23:59:59"},
        {4107542400, "2100-03-01 00:00:00"},
        {253402300799, "9999-12-31 23:59:59"},
        {253402300800, nullptr},
        {-62167219200, "0000-01-01 00:00:00"},
        {-62167219201, nullptr},
        {INT64_MIN, nullptr},
        {INT64_MAX, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto t = decode::UnixTimeText(c.seconds);
        ASSERT_EQ(t.has_value(), c.text != nullptr);
        if (t) {
            EXPECT_EQ(*t, c.text);
        }
    }
}

TEST(Decoders, DosDateAndTime) {
    // The date packs the years since 1980 in 7 bits, the month in 4 and the day in 5; the time has
    // the hour in 5, the minute in 6 and half the seconds in 5. 0x5A21 is 45, 1, 1, so 2025-01-01,
    // and 0x6B4F is 13, 26, 15, so 13:26:30. Parts out of range give no text: 0x001E would be
    // second 60.
    const struct {
        std::uint16_t date, time;
        const char* text;
    } cases[] = {
        {0x5A21, 0x6B4F, "2025-01-01 13:26:30"},
        {0x0021, 0x0000, "1980-01-01 00:00:00"},
        {0xFF9F, 0xBF7D, "2107-12-31 23:59:58"},
        {0x5A5D, 0x0000, nullptr},               // February 29th, 2025 is none
        {0x585D, 0x0000, "2024-02-29 00:00:00"},
        {0x5A20, 0x0000, nullptr},               // day 0
        {0x5A01, 0x0000, nullptr},               // month 0
        {0x5BA1, 0x0000, nullptr},               // month 13
        {0x5A21, 0xC000, nullptr},               // hour 24
        {0x5A21, 0x0780, nullptr},               // minute 60
        {0x5A21, 0x001E, nullptr},               // second 60
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.date << " " << c.time);
        const auto t = decode::DosDateTimeText(c.date, c.time);
        ASSERT_EQ(t.has_value(), c.text != nullptr);
        if (t) {
            EXPECT_EQ(*t, c.text);
        }
    }
    // Both orders of the FAT layout's pair, time first.
    const Bytes intel = {0x4F, 0x6B, 0x21, 0x5A}, motorola = {0x6B, 0x4F, 0x5A, 0x21};
    // The Motorola bytes are swapped within each 16-bit half, not reversed over all four, so the
    // time comes first in both layouts.
    for (const auto& [bytes, m] : {std::pair{intel, false}, std::pair{motorola, true}}) {
        const auto time = static_cast<std::uint16_t>(decode::Unsigned(bytes, 2, m));
        const auto date = static_cast<std::uint16_t>(
            decode::Unsigned(std::span(bytes).subspan(2), 2, m));
        EXPECT_EQ(decode::DosDateTimeText(date, time), "2025-01-01 13:26:30");
    }
}

} // namespace
