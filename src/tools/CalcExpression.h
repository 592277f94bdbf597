// The calculator's expressions: 64-bit integers with C's operators and
// precedence, read into a value or a refusal. No screen, no slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace calc {

enum class Error { none, syntax, division_by_zero, overflow, shift, no_file };
// The short message the dialog shows for an error.
const char* ErrorText(Error e);

// What "." and "@" stand for: the cursor's offset and the code box's
// unsigned double word; none while the slot holds no file.
struct Names {
    std::optional<std::uint64_t> dot;
    std::optional<std::uint32_t> at;
};

struct Result {
    Error error = Error::none;
    // The value's 64 bits, two's complement when it is negative.
    std::uint64_t bits = 0;
    bool negative = false;
};

// Operators and parentheses nested deeper than this are refused as a
// syntax error rather than taken down the stack.
inline constexpr int kMaxNesting = 256;

// Reads text: | ^ & << >> + - * / % from the loosest to the tightest
// binding, left to right; unary - + ~; parentheses; numbers in decimal,
// 0x hexadecimal, 0b binary and 0o octal; "." and "@"; blanks between.
// Every value, the ones on the way included, is an exact integer from
// -2^63 to 2^64 - 1, or the answer is an overflow: the bitwise operators
// work on the two's complement, ~x is -x - 1, >> rounds down, / and %
// truncate towards zero. A shift count is 0 to 63.
Result Evaluate(std::string_view text, const Names& names);

// The bits in binary, in groups of four from the lowest, all 64 of them.
std::string BinaryGroups(std::uint64_t bits);

} // namespace calc
