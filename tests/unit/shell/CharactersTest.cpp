// The shared number reader under the rules of its users: the Goto field
// below and above 4 GiB, the bookmark offsets and the table bytes; the
// letter case of answers and names.
#include "shell/Characters.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ReadNumber, RulesTable) {
    const NumberRules offset64{}; // decimal, 64 bits, saturating, minus negates
    const NumberRules offset32{.base = 10, .bits = 32, .saturate = true, .minus_negates = true};
    const NumberRules hex64{.base = 16, .bits = 64, .saturate = true, .minus_negates = true};
    const NumberRules bookmark{.base = 10, .bits = 64, .saturate = true, .minus_negates = false};
    const NumberRules byte{.base = 10, .bits = 8, .saturate = false, .minus_negates = true};
    const NumberRules percent16{.base = 10, .bits = 16, .saturate = false, .minus_negates = true};
    struct Case {
        const char* text;
        const NumberRules& rules;
        std::uint64_t value;
    } cases[] = {
        {"", offset64, 0},
        {"abc", offset64, 0},
        {" \t+42abc", offset64, 42},
        {"18446744073709551615", offset64, UINT64_MAX},
        {"18446744073709551616", offset64, UINT64_MAX},
        {"184467440737095516150", offset64, UINT64_MAX},
        {"-1", offset64, UINT64_MAX},
        {"-5", offset64, UINT64_MAX - 4},
        {"-99999999999999999999999", offset64, UINT64_MAX},
        {"4294967295", offset32, 4294967295u},
        {"4294967296", offset32, 4294967295u},
        {"-5", offset32, 4294967291u},
        {"-99999999999", offset32, 4294967295u},
        {"0xFF4d", hex64, 65357},
        {"0XfF", hex64, 255},
        {"-0x10", hex64, UINT64_MAX - 15},
        {"0x", hex64, 0},
        {"0xg", hex64, 0},
        {"FFFFFFFFFFFFFFFF", hex64, UINT64_MAX},
        {"0x10000000000000000", hex64, UINT64_MAX},
        {"12x", hex64, 0x12},
        {"-7", bookmark, 0},
        {"-99999999999999999999999", bookmark, 0},
        {"5368709120 far", bookmark, 5368709120u},
        {"300", byte, 44},
        {"-1", byte, 255},
        {"70000", percent16, 4464},
        {"-1", percent16, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadNumber(c.text, c.rules), c.value);
    }
}

} // namespace

// a-z and nothing else, whatever the locale: code page 437 letters such as
// 0x82 (e acute) and 0xA4 (n tilde) stay as they are.
TEST(LetterCase, OnlyAToZChange) {
    const struct {
        std::string text;
        std::string upper;
    } cases[] = {
        {"end", "END"},
        {"mEa", "MEA"},
        {"a1z~{`", "A1Z~{`"},
        {"\x82\xA4\xE0\xFF", "\x82\xA4\xE0\xFF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        UpperCase(text.data());
        EXPECT_EQ(text, c.upper);
        EXPECT_TRUE(EqualIgnoringCase(c.text, c.upper));
    }
    EXPECT_FALSE(EqualIgnoringCase("\x82", "\x90")); // e acute against E acute
    EXPECT_FALSE(EqualIgnoringCase("prn", "PRN "));
}
