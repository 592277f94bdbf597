// Readings of raw bytes as the numbers and times binary formats and
// mainframe records hold: integers in either byte order, IEEE and IBM
// hexadecimal floating point, packed and zoned decimal, Unix and MS-DOS
// times. Bytes in, a value or a refusal out: no screen, no slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace decode {

// The first n bytes (at most 8) as an unsigned integer, lowest byte first
// (Intel) or highest byte first (Motorola).
std::uint64_t Unsigned(std::span<const std::uint8_t> bytes, std::size_t n, bool motorola);

// ---- floating point ----

enum class FloatClass { zero, normal, subnormal, infinite, nan };
// The class's name as the code box shows it.
const char* ClassName(FloatClass c);

FloatClass ClassOf(float v);
FloatClass ClassOf(double v);
// The shortest text that reads back to the same value ("1", "0.1",
// "1e-45"); "Infinity", "-Infinity" and "NaN" for the values without digits.
std::string ShortestText(float v);
std::string ShortestText(double v);

float IeeeSingle(std::uint32_t bits);
double IeeeDouble(std::uint64_t bits);

// IBM System/360 hexadecimal floating point: sign bit, 7-bit excess-64
// exponent of 16, and a fraction of 24 (single) or 56 (double) bits.
// A single is exact in a double; a double is rounded to the nearest double
// (its fraction may hold three bits more than a double's).
double IbmSingle(std::uint32_t bits);
double IbmDouble(std::uint64_t bits);

// ---- decimal ----

// A decimal number read from its digits: its sign and digits, leading zeros
// dropped (at least one digit).
struct Decimal {
    bool negative = false;
    bool has_sign = false;     // the field carries a sign (C or D), not F or none
    std::string digits;        // "0" at least
    std::size_t length = 0;    // the bytes it takes
};
// "+12345", "-12345", and "12345" for an unsigned field.
std::string DecimalText(const Decimal& d);
// DecimalText with the implied decimal point scale digits from the right:
// "+123.45" for scale 2, "0.0012" for the digits 12 and scale 4; a scale
// below 0 (a picture's trailing Ps) appends that many zeros.
std::string ScaledText(const Decimal& d, int scale);

// A packed decimal field of exactly bytes.size() bytes (1 to 16): two digit
// nibbles a byte, the last byte's low nibble the sign: C plus, D minus,
// F unsigned. Nothing when a digit nibble is above 9 or the sign is none of
// those.
std::optional<Decimal> Packed(std::span<const std::uint8_t> bytes);
// The packed number that starts at bytes[0]: up to and including the first
// byte whose low nibble is C, D or F, at most 16 bytes.
std::optional<Decimal> PackedAt(std::span<const std::uint8_t> bytes);

enum class Zone { ebcdic, ascii };
inline constexpr std::size_t kZonedDigits = 18;
// A zoned decimal field of exactly bytes.size() digits (1 to 18). EBCDIC:
// digits F0 to F9, the last byte's zone C (plus), D (minus) or F
// (unsigned). ASCII: digits 30 to 39, unsigned.
std::optional<Decimal> Zoned(std::span<const std::uint8_t> bytes, Zone zone);
// The zoned number that starts at bytes[0]: its digits up to the first
// byte that is no digit, or (EBCDIC) up to and including a digit with the
// zone C or D. Nothing when it would hold more than 18 digits.
std::optional<Decimal> ZonedAt(std::span<const std::uint8_t> bytes, Zone zone);

// ---- times ----

// Seconds since 1970-01-01 00:00:00 UTC as "YYYY-MM-DD HH:MM:SS"; nothing
// for a time outside the years 0 to 9999.
std::optional<std::string> UnixTimeText(std::int64_t seconds);
// An MS-DOS date and time (the FAT layout: year - 1980 in bits 15-9, month
// 8-5, day 4-0; hours 15-11, minutes 10-5, seconds / 2 4-0) as
// "YYYY-MM-DD HH:MM:SS"; nothing for a day, month or time that is none.
std::optional<std::string> DosDateTimeText(std::uint16_t date, std::uint16_t time);

} // namespace decode
