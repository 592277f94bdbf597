// The Goto field's three readings: decimal, "0x" hexadecimal and a
// percentage, each as wide as the file's size asks.
#include "GotoField.h"

#include <cmath>
#include <cstring>

#include "shell/Characters.h"

namespace {

bool IsLarge(std::uint64_t filesize) {
    return filesize > UINT32_MAX;
}

// filesize x f, truncated toward zero, low 32 bits; formed exactly from the
// float's mantissa and exponent.
std::uint32_t ExactProduct(std::uint32_t filesize, float f) {
    int exponent = 0;
    const float mantissa = std::frexp(f, &exponent); // f = mantissa x 2^exponent
    const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 24)); // 24-bit integer
    const int shift = exponent - 24;
    const std::uint64_t product = std::uint64_t{filesize} * m; // below 2^56
    if (shift >= 0)
        return static_cast<std::uint32_t>(product << shift); // shift is at most 2
    if (shift <= -64)
        return 0;
    return static_cast<std::uint32_t>(product >> -shift);
}

// A percentage of a file below 4 GiB: the percent as a signed 16-bit value
// widened to 32 bits, divided by 100 in single precision, so 12% of 1000
// bytes is 119.
std::uint32_t SmallPercentage(const char* text, std::uint32_t filesize) {
    const auto percent16 = static_cast<std::int16_t>(
        ReadNumber(text, {.base = 10, .bits = 16, .saturate = false, .minus_negates = true}));
    // Widened as a signed value: -1% is 4294967295 percent.
    const auto percentnum = static_cast<std::uint32_t>(std::int32_t{percent16});
    // The quotient rounded once to single precision: the double holds it
    // closely enough that its rounding to float is the exact quotient's.
    const auto f = static_cast<float>(static_cast<double>(percentnum) / 100.0);
    return ExactProduct(filesize, f);
}

// A percentage of a file of 4 GiB or more: the exact fraction, rounded
// down; a product beyond 64 bits gives the largest offset.
std::uint64_t LargePercentage(const char* text, std::uint64_t filesize) {
    const std::uint64_t percent = ReadNumber(text);
    const std::uint64_t hundredths = filesize / 100, rest = filesize % 100;
    if (percent != 0 && hundredths > UINT64_MAX / percent)
        return UINT64_MAX;
    // percent is below 2^64 / hundredths, so rest x percent does not wrap.
    const std::uint64_t whole = hundredths * percent, part = rest * percent / 100;
    return whole > UINT64_MAX - part ? UINT64_MAX : whole + part;
}

} // namespace

std::size_t GotoFieldLength(std::uint64_t filesize) {
    return IsLarge(filesize) ? kGotoWideFieldLength : kGotoFieldLength;
}

std::uint64_t ParseOffset(const char* offsetstr, std::uint64_t filesize) {
    const bool large = IsLarge(filesize);
    if (std::strchr(offsetstr, '%'))
        return large ? LargePercentage(offsetstr, filesize)
                     : SmallPercentage(offsetstr, static_cast<std::uint32_t>(filesize));
    // Below 4 GiB a minus negates modulo 2^32 and a longer number gives
    // 4294967295; beyond, the same in 64 bits.
    NumberRules rules{
        .base = 10, .bits = large ? 64u : 32u, .saturate = true, .minus_negates = true};
    if (std::strstr(offsetstr, "0x") || std::strstr(offsetstr, "0X"))
        rules.base = 16;
    return ReadNumber(offsetstr, rules);
}

std::uint64_t GotoTarget(const char* offsetstr, std::uint64_t filesize) {
    const std::uint64_t offset = ParseOffset(offsetstr, filesize);
    if (offset < filesize)
        return offset;
    return filesize == 0 ? 0 : filesize - 1;
}
