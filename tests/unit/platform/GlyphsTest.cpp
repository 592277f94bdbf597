#include "platform/Glyphs.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using dos::glyphs::AsciiStandIn;
using dos::glyphs::FromUnicode;
using dos::glyphs::ToUnicode;

struct GlyphCase {
    int code;
    char32_t unicode;
    char ascii;
};

TEST(GlyphsTest, KnownGlyphs) {
    const GlyphCase cases[] = {
        {0, U' ', ' '},         {1, U'\u263A', 'o'},    {0x18, U'\u2191', '^'},
        {0x19, U'\u2193', 'v'}, {0x1A, U'\u2192', '>'}, {0x1B, U'\u2190', '<'},
        {'A', U'A', 'A'},       {127, U'\u2302', '^'},  {130, U'\u00E9', 'e'},
        {0xB0, U'\u2591', '#'}, {0xB1, U'\u2592', '#'}, {0xB2, U'\u2593', '#'},
        {0xB3, U'\u2502', '|'}, {0xBA, U'\u2551', '|'}, {0xC4, U'\u2500', '-'},
        {0xCD, U'\u2550', '-'}, {0xDA, U'\u250C', '+'}, {0xBF, U'\u2510', '+'},
        {0xC0, U'\u2514', '+'}, {0xD9, U'\u2518', '+'}, {0xC9, U'\u2554', '+'},
        {0xBB, U'\u2557', '+'}, {0xC8, U'\u255A', '+'}, {0xBC, U'\u255D', '+'},
        {0xC5, U'\u253C', '+'}, {0xDB, U'\u2588', '#'}, {0xE1, U'\u00DF', 'B'},
        {249, U'\u2219', '.'},  {250, U'\u00B7', '.'},  {254, U'\u25A0', '#'},
        {255, U'\u00A0', ' '},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ToUnicode(static_cast<std::uint8_t>(c.code)), c.unicode);
        EXPECT_EQ(AsciiStandIn(static_cast<std::uint8_t>(c.code)), c.ascii);
    }
}

TEST(GlyphsTest, EveryCodeRoundTrips) {
    // Starts at 1 because codes 0 and 32 both show as a blank; the way back can give only one of
    // them, and it gives 32.
    for (int code = 1; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FromUnicode(ToUnicode(static_cast<std::uint8_t>(code))), code);
    }
    EXPECT_EQ(FromUnicode(U' '), 32);
    // Characters without a code, such as the euro sign, give -1.
    EXPECT_EQ(FromUnicode(U'\u20AC'), -1);
    EXPECT_EQ(FromUnicode(U'\U0001F600'), -1);
}

TEST(GlyphsTest, AsciiPrintableAndAsciiItself) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const char c = AsciiStandIn(static_cast<std::uint8_t>(code));
        EXPECT_GE(c, ' ');
        EXPECT_LE(c, '~');
        if (code >= 32 && code < 127) {
            EXPECT_EQ(c, code);
            EXPECT_EQ(ToUnicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code));
        }
    }
}

} // namespace

// Codes from 0x80 up go through their glyph: 0x82 is U+00E9, which UTF-8 writes as C3 A9. Below
// that a byte stays as it is, even 0x7F, although ToUnicode gives it a glyph outside ASCII.
TEST(GlyphsTest, TypedNamesAreSpeltInUtf8) {
    const struct {
        std::string codes;
        std::string name;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\x82t\x82.txt", "\xC3\xA9t\xC3\xA9.txt"},       // two bytes: e acute
        {"\xC4\xC4.bin", "\xE2\x94\x80\xE2\x94\x80.bin"}, // three: a box line
        {"\x7F", "\x7F"},                                 // ASCII as it is
        {"\xFF", "\xC2\xA0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        EXPECT_EQ(dos::glyphs::NameFromCodes(c.codes), c.name);
    }
}
