// The search field's text as a pattern: plain text as typed, hex text as
// the bytes its digits spell, refused whole at a character of neither kind.
#include "search/SearchText.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string BytesOf(const SearchPattern& p) {
    return std::string(reinterpret_cast<const char*>(p.bytes.data()), p.length);
}

std::string HexOf(const SearchPattern& p) {
    return std::string(p.hex.data());
}

TEST(SearchText, PlainTextIsTheBytesAsTyped) {
    const std::string high = "\x80\xFF\x7F";
    const struct {
        std::string typed;
        std::string bytes;
    } cases[] = {
        {"", ""},
        {"a", "a"},
        {"Hello World", "Hello World"},
        {"  7F 45 ", "  7F 45 "},
        {high, high},
        {std::string(255, 'x'), std::string(255, 'x')},
        {std::string(256, 'y'), std::string(255, 'y')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const SearchPattern p = TextPattern(c.typed);
        EXPECT_EQ(BytesOf(p), c.bytes);
        EXPECT_EQ(p.bytes[p.length], 0) << "ends as a text";
        EXPECT_EQ(HexOf(p), "") << "no hex digits to show";
    }
}

TEST(SearchText, HexTextIsTheBytesItsDigitsSpell) {
    const struct {
        std::string typed;
        std::string bytes;
        std::string hex;
    } cases[] = {
        {"7F454C46", "\177ELF", "7F454C46"},
        {"7f 45 4c 46", "\177ELF", "7f454c46"},
        {"  de ad  BE ef ", "\xDE\xAD\xBE\xEF", "deadBEef"},
        // Pairs are taken from the start whatever the blanks: "A BC" is AB C.
        {"A BC", std::string("\xAB\x0C", 2), "ABC"},
        {"1", std::string("\x01", 1), "1"},
        {"00", std::string(1, '\0'), "00"},
        {"FF00ff", std::string("\xFF\x00\xFF", 3), "FF00ff"},
        {"", "", ""},
        {"    ", "", ""},
        // Of the digits the first 255 count: 127 whole bytes and a lone half.
        {std::string(300, 'a'), std::string(127, '\xAA') + '\x0A', std::string(255, 'a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto p = HexPattern(c.typed);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(BytesOf(*p), c.bytes);
        EXPECT_EQ(HexOf(*p), c.hex);
    }
}

TEST(SearchText, HexTextWithAnyOtherCharacterIsRefused) {
    const std::string cases[] = {"0x7F",  "7G",  "12 34 z", "\t12",
                                 "12-34", "1,2", "\xFF",    std::string("12\00034", 5)};
    for (const std::string& typed : cases) {
        SCOPED_TRACE(typed);
        EXPECT_FALSE(HexPattern(typed).has_value());
    }
}

} // namespace
