// Code page 437 as the terminal shows it: each code's Unicode character,
// and a plain ASCII stand-in for terminals whose locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dos::glyphs {

// The Unicode character of a code (0 shows as a blank, 127 as the house).
char32_t ToUnicode(std::uint8_t code);
// A printable ASCII character that looks like the code's glyph.
char AsciiStandIn(std::uint8_t code);
// The code whose glyph is ch, or -1 when code page 437 has none. A blank
// gives 32, never 0.
int FromUnicode(char32_t ch);
// A name typed as code page 437 codes, spelt as the file system spells
// names: UTF-8, ASCII as it is.
std::string NameFromCodes(std::string_view codes);

} // namespace dos::glyphs
