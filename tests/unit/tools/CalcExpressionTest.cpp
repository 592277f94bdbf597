// The calculator's grammar: a table of expressions with their values and
// their errors, and the bases read back.
#include "tools/CalcExpression.h"

#include <gtest/gtest.h>

namespace {

using calc::Error;

// One row of the table. An error row fills bits and negative with 0 and false, but the loop
// compares those two only where error is none, so the fillers promise nothing about a failed
// result.
struct Case {
    const char* text;
    Error error;
    // The low 64 bits of the value, two's complement when it is below zero: -7 / 2 is expected as
    // the bits of -3.
    std::uint64_t bits;
    // Tells apart values whose bits are equal: ~0 and 0xFFFFFFFFFFFFFFFF both give kAll, but only
    // ~0 is negative.
    bool negative;
};

constexpr std::uint64_t kAll = ~0ULL;

// Results may run from -2^63 to 2^64 - 1, wider than either 64-bit type alone. So
// -0x8000000000000000 / -1 is a plain 2^63, while ~0xFFFFFFFFFFFFFFFF would be -2^64 and
// overflows. Division truncates toward zero but a right shift rounds down: -7 / 2 is -3, -7 >> 1
// is -4. Shifts bind looser than +, so 1 << 2 + 1 is 1 << 3, or 8.
TEST(CalcExpression, Table) {
    // The first value answers to the dot, the second to @. With these, @ >> 16 & 0xFF shifts
    // first, to 0xDEAD, and then keeps 0xAD.
    const calc::Names names{0x1234, 0xDEADBEEF};
    const Case cases[] = {
        // Numbers in the four bases.
        {"42", Error::none, 42, false},
        {"0x2A", Error::none, 42, false},
        {"0X2a", Error::none, 42, false},
        {"0b101010", Error::none, 42, false},
        {"0o52", Error::none, 42, false},
        {"052", Error::none, 52, false}, // a leading zero is no octal
        {"0", Error::none, 0, false},
        {"18446744073709551615", Error::none, kAll, false},
        {"0xFFFFFFFFFFFFFFFF", Error::none, kAll, false},
        {"  7  ", Error::none, 7, false},
        // Precedence and association, as C has them.
        {"1 + 2 * 3", Error::none, 7, false},
        {"(1 + 2) * 3", Error::none, 9, false},
        {"10 - 4 - 3", Error::none, 3, false},
        {"100 / 10 / 5", Error::none, 2, false},
        {"1 << 2 + 1", Error::none, 8, false},
        {"1 | 2 ^ 3 & 6", Error::none, 1 | (2 ^ (3 & 6)), false},
        {"6 & 3 << 1", Error::none, 6, false},
        {"7 % 4 * 2", Error::none, 6, false},
        {"-2 * -3", Error::none, 6, false},
        {"- - 5", Error::none, 5, false},
        {"~0", Error::none, kAll, true},
        {"~0 & 0xFF", Error::none, 255, false},
        {"-1", Error::none, kAll, true},
        {"+5", Error::none, 5, false},
        {"-7 / 2", Error::none, static_cast<std::uint64_t>(-3), true},
        {"-7 % 2", Error::none, static_cast<std::uint64_t>(-1), true},
        {"-7 >> 1", Error::none, static_cast<std::uint64_t>(-4), true},
        {"0xF0 >> 4", Error::none, 15, false},
        {"1 << 63", Error::none, 1ULL << 63, false},
        {"0x8000000000000000 >> 63", Error::none, 1, false},
        {"-0x8000000000000000", Error::none, 1ULL << 63, true},
        {"-0x8000000000000000 / -1", Error::none, 1ULL << 63, false},
        {"((((1))))", Error::none, 1, false},
        // The cursor's offset and the code box's double word.
        {".", Error::none, 0x1234, false},
        {". + 16", Error::none, 0x1244, false},
        {"@", Error::none, 0xDEADBEEF, false},
        {"@ >> 16 & 0xFF", Error::none, 0xAD, false},
        // Past 64 bits, on the way or at the end.
        {"18446744073709551616", Error::overflow, 0, false},
        {"0x10000000000000000", Error::overflow, 0, false},
        {"0xFFFFFFFFFFFFFFFF + 1", Error::overflow, 0, false},
        {"-0x8000000000000000 - 1", Error::overflow, 0, false},
        {"-0x8000000000000001", Error::overflow, 0, false},
        {"0x100000000 * 0x100000000", Error::overflow, 0, false},
        {"0xFFFFFFFFFFFFFFFF * 0xFFFFFFFFFFFFFFFF", Error::overflow, 0, false},
        {"1 << 64", Error::shift, 0, false},
        {"2 << 63", Error::overflow, 0, false},
        {"1 >> -1", Error::shift, 0, false},
        {"-1 ^ 0xFFFFFFFFFFFFFFFF", Error::overflow, 0, false},
        {"~0xFFFFFFFFFFFFFFFF", Error::overflow, 0, false},
        {"(0xFFFFFFFFFFFFFFFF + 1) - 1", Error::overflow, 0, false},
        // Division by zero.
        {"1 / 0", Error::division_by_zero, 0, false},
        {"1 % (2 - 2)", Error::division_by_zero, 0, false},
        // Syntax.
        {"", Error::syntax, 0, false},
        {"1 +", Error::syntax, 0, false},
        {"(1", Error::syntax, 0, false},
        {"1)", Error::syntax, 0, false},
        {"0x", Error::syntax, 0, false},
        {"0b102", Error::syntax, 0, false},
        {"0o8", Error::syntax, 0, false},
        {"12abc", Error::syntax, 0, false},
        {"1 2", Error::syntax, 0, false},
        {"1 < 2", Error::syntax, 0, false},
        {"1 ** 2", Error::syntax, 0, false},
        {".5", Error::syntax, 0, false},
        {"x", Error::syntax, 0, false},
        {"1 / 0 +", Error::division_by_zero, 0, false}, // the first fault is told
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure needs the expression's text to show which
        // row it came from.
        SCOPED_TRACE(c.text);
        const calc::Result r = calc::Evaluate(c.text, names);
        EXPECT_EQ(r.error, c.error);
        if (c.error == Error::none) {
            EXPECT_EQ(r.bits, c.bits);
            EXPECT_EQ(r.negative, c.negative);
        }
    }
}

// Empty names stand for a window with no file. They must fail only the expressions that use a
// name; plain arithmetic still works.
TEST(CalcExpression, NamesNeedAFileAndDepthIsBounded) {
    EXPECT_EQ(calc::Evaluate(". + 1", {}).error, Error::no_file);
    EXPECT_EQ(calc::Evaluate("@", {}).error, Error::no_file);
    EXPECT_EQ(calc::Evaluate("1 + 1", {}).bits, 2u);
    // Deep nesting is refused, never taken down the stack.
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    // The parentheses balance, so depth alone is the reason for the refusal, and it is told as a
    // syntax error.
    EXPECT_EQ(calc::Evaluate(deep, {}).error, Error::syntax);
    // Chained signs count toward the bound too, not just parentheses. An even number of minuses
    // before 1 would otherwise give 1.
    EXPECT_EQ(calc::Evaluate(std::string(100000, '-') + "1", {}).error, Error::syntax);
    const std::string fine = std::string(100, '(') + "1" + std::string(100, ')');
    // A hundred levels must still pass, so a changed limit has to stay above that.
    EXPECT_EQ(calc::Evaluate(fine, {}).bits, 1u);
}

TEST(CalcExpression, BinaryInGroupsOfFour) {
    // Zero keeps all 64 digits: sixteen groups with single blanks between them and none at either
    // end.
    EXPECT_EQ(calc::BinaryGroups(0),
              "0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000");
    // The highest bit comes first. The value reads differently backwards, so a reversed order of
    // bits or groups would show.
    EXPECT_EQ(calc::BinaryGroups(0x8000000000000005ULL),
              "1000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0101");
}

} // namespace
