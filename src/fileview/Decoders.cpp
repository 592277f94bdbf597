/*
 * Turns raw bytes into numbers, dates and text, keeping no state between calls. Unsigned joins
 * bytes into an integer, the form in which the floating-point and time functions take their input,
 * while the decimal functions read the bytes themselves. PackedAt and ZonedAt find where a number
 * ends and hand that stretch to Packed or Zoned, whose Decimal goes on to DecimalText or
 * ScaledText. Decimal and time readings that can fail come back as an empty optional, so callers
 * test them before use.
 */
#include "fileview/Decoders.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace decode {

// Bytes 12 34 with n = 2 give 0x1234 for Motorola and 0x3412 for Intel. Bytes missing from the
// span count as 0 but keep their place: the same two with n = 4 give 0x12340000 for Motorola.
std::uint64_t Unsigned(std::span<const std::uint8_t> bytes, std::size_t n, bool motorola) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n && i < 8; ++i) {
        const std::uint64_t b = i < bytes.size() ? bytes[i] : 0;
        if (motorola)
            v = v << 8 | b;
        else
            v |= b << (8 * i);
    }
    return v;
}

// ---- floating point ----

const char* ClassName(FloatClass c) {
    switch (c) {
    case FloatClass::zero:
        return "zero";
    case FloatClass::normal:
        return "normal";
    case FloatClass::subnormal:
        return "subnormal";
    case FloatClass::infinite:
        return "infinite";
    case FloatClass::nan:
        return "NaN";
    }
    return "";
}

namespace {

// A template so that each value is classified in its own type: a subnormal float widened to double
// would count as normal.
template <typename F> FloatClass Classify(F v) {
    switch (std::fpclassify(v)) {
    case FP_ZERO:
        return FloatClass::zero;
    case FP_SUBNORMAL:
        return FloatClass::subnormal;
    case FP_INFINITE:
        return FloatClass::infinite;
    case FP_NAN:
        return FloatClass::nan;
    default:
        return FloatClass::normal;
    }
}

template <typename F> std::string Shortest(F v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-Infinity" : "Infinity";
    // to_chars writes no terminating zero, so the string ends at r.ptr. The shortest form of a
    // float or double fits well within 64 characters.
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

} // namespace

FloatClass ClassOf(float v) {
    return Classify(v);
}
FloatClass ClassOf(double v) {
    return Classify(v);
}
std::string ShortestText(float v) {
    return Shortest(v);
}
std::string ShortestText(double v) {
    return Shortest(v);
}

float IeeeSingle(std::uint32_t bits) {
    return std::bit_cast<float>(bits);
}
double IeeeDouble(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}

namespace {

// sign x fraction x 16^(exponent - 64), the fraction's point before its
// fraction_bits bits.
double Ibm(bool negative, int exponent, std::uint64_t fraction, int fraction_bits) {
    // One rounding at most: the fraction to a double; the scaling is exact.
    const double v = std::ldexp(static_cast<double>(fraction), 4 * (exponent - 64) - fraction_bits);
    // Negating, rather than subtracting from 0, keeps the sign of a zero fraction: it comes out as
    // -0.
    return negative ? -v : v;
}

} // namespace

// 0x41100000 has exponent 65 and fraction 0x100000, which is 2^20; the scaling is 4 * (65 - 64) -
// 24 = -20, so the value is 1.
double IbmSingle(std::uint32_t bits) {
    return Ibm(bits >> 31 != 0, static_cast<int>(bits >> 24 & 0x7F), bits & 0xFFFFFF, 24);
}

double IbmDouble(std::uint64_t bits) {
    return Ibm(bits >> 63 != 0, static_cast<int>(bits >> 56 & 0x7F), bits & 0xFFFFFFFFFFFFFFULL,
               56);
}

// ---- decimal ----

std::string DecimalText(const Decimal& d) {
    if (!d.has_sign)
        return d.digits;
    return (d.negative ? "-" : "+") + d.digits;
}

std::string ScaledText(const Decimal& d, int scale) {
    std::string digits = d.digits;
    if (scale < 0) {
        // A zero stays a single "0" instead of growing into a row of zeros.
        if (digits != "0")
            digits.append(static_cast<std::size_t>(-scale), '0');
    } else if (scale > 0) {
        const auto s = static_cast<std::size_t>(scale);
        // Pads so that one digit is left before the point: "5" with scale 2 becomes "005", then
        // "0.05".
        if (digits.size() <= s)
            digits.insert(0, s + 1 - digits.size(), '0');
        digits.insert(digits.size() - s, 1, '.');
    }
    if (!d.has_sign)
        return digits;
    return (d.negative ? "-" : "+") + digits;
}

namespace {

// Keeps one digit when all are zeros: "000" becomes "0". The callers have refused empty input, so
// there is a digit to keep.
void DropLeadingZeros(std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    digits.erase(0, first == std::string::npos ? digits.size() - 1 : first);
}

bool IsSignNibble(unsigned n) {
    return n == 0xC || n == 0xD || n == 0xF;
}

} // namespace

// Bytes 12 34 5D give the digits 12345 with a minus sign. Sixteen bytes hold at most 31 digits,
// which is why the digits stay text and not an integer.
std::optional<Decimal> Packed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > 16)
        return std::nullopt;
    Decimal d;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned high = bytes[i] >> 4, low = bytes[i] & 0xFu;
        const bool last = i + 1 == bytes.size();
        // The high nibble is a digit in every byte, the last one included; only the last low
        // nibble is tested as a sign.
        if (high > 9 || (!last && low > 9) || (last && !IsSignNibble(low)))
            return std::nullopt;
        d.digits += static_cast<char>('0' + high);
        if (!last)
            d.digits += static_cast<char>('0' + low);
        else {
            d.has_sign = low != 0xF;
            d.negative = low == 0xD;
        }
    }
    DropLeadingZeros(d.digits);
    d.length = bytes.size();
    return d;
}

// A digit nibble is never C, D or F, so the first such low nibble must end the number. Bytes 12 3C
// 45 give +123 with length 2. Packed still checks the nibbles before the sign and may refuse them.
std::optional<Decimal> PackedAt(std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size() && i < 16; ++i)
        if (IsSignNibble(bytes[i] & 0xFu))
            return Packed(bytes.first(i + 1));
    return std::nullopt;
}

namespace {

bool IsZonedDigit(std::uint8_t b, Zone zone) {
    const unsigned digit_zone = zone == Zone::ebcdic ? 0xF : 0x3;
    return (b >> 4) == digit_zone && (b & 0xFu) <= 9;
}

// An EBCDIC digit that carries the sign: zone C or D.
bool IsSignedDigit(std::uint8_t b) {
    return ((b >> 4) == 0xC || (b >> 4) == 0xD) && (b & 0xFu) <= 9;
}

} // namespace

// EBCDIC F1 F2 D3 gives -123 and F1 F2 F3 an unsigned 123. A zone of C or D is accepted in the
// last byte only.
std::optional<Decimal> Zoned(std::span<const std::uint8_t> bytes, Zone zone) {
    if (bytes.empty() || bytes.size() > kZonedDigits)
        return std::nullopt;
    Decimal d;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        const bool last = i + 1 == bytes.size();
        if (last && zone == Zone::ebcdic && IsSignedDigit(b)) {
            d.has_sign = true;
            d.negative = (b >> 4) == 0xD;
        } else if (!IsZonedDigit(b, zone))
            return std::nullopt;
        d.digits += static_cast<char>('0' + (b & 0xF));
    }
    DropLeadingZeros(d.digits);
    d.length = bytes.size();
    return d;
}

std::optional<Decimal> ZonedAt(std::span<const std::uint8_t> bytes, Zone zone) {
    std::size_t n = 0;
    // The count may reach 19, one past the limit, so that a number that is too long is refused
    // below rather than cut to its first 18 digits.
    while (n < bytes.size() && n <= kZonedDigits) {
        if (IsZonedDigit(bytes[n], zone)) {
            ++n;
            continue;
        }
        if (zone == Zone::ebcdic && IsSignedDigit(bytes[n]))
            ++n;
        break;
    }
    if (n == 0 || n > kZonedDigits)
        return std::nullopt;
    return Zoned(bytes.first(n), zone);
}

// ---- times ----

namespace {

bool IsLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table. DosDateTimeText tests the month before it calls
// this, so the order of its conditions matters.
int DaysInMonth(std::int64_t y, unsigned m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::string DateTimeText(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi,
                         unsigned s) {
    char text[40];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(y),
                  mo, d, h, mi, s);
    return text;
}

} // namespace

std::optional<std::string> UnixTimeText(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds towards zero, so times before 1970 need a step back: -1 gives day 0 and rest
    // -1, which become day -1 and 86399, or 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // The civil date of a day count from 1970-01-01, in eras of 400 years
    // that start on March 1st.
    const std::int64_t z = days + 719468;
    // Rounds down for negative z too, so that doe always lies in 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The terms take out the leap days before dividing by 365. For 1970-01-01, z is 719468, era 4,
    // doe 135080, yoe 369 and doy 306.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, which puts the leap day at the year's end. A doy of 306 gives
    // mp 10 and day 1, so January; January and February belong to the next calendar year, and 369
    // + 1600 + 1 is 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999)
        return std::nullopt;
    const auto r = static_cast<unsigned>(rest);
    return DateTimeText(year, month, day, r / 3600, r / 60 % 60, r % 60);
}

// Date 0x585D with time 0x6000 reads as 2024-02-29 12:00:00. Seconds are stored halved, so 29 is
// the highest valid count and stands for 58.
std::optional<std::string> DosDateTimeText(std::uint16_t date, std::uint16_t time) {
    const std::int64_t year = 1980 + (date >> 9);
    const unsigned month = date >> 5 & 0xFu, day = date & 0x1Fu;
    const unsigned hour = time >> 11, minute = time >> 5 & 0x3Fu, half_seconds = time & 0x1Fu;
    if (month < 1 || month > 12 || day < 1 || static_cast<int>(day) > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || half_seconds > 29)
        return std::nullopt;
    return DateTimeText(year, month, day, hour, minute, 2 * half_seconds);
}

} // namespace decode
