// Text as the screen takes it: one byte a cell in code page 437, and the
// few characters code page 437 lacks (a file name's Cyrillic, Greek or CJK
// letters) carried in-band as kWideMark and four bytes, so that they pass
// through every routine that formats or writes a C string. The console and
// the windows store such a character beside the cell's byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dos::text {

// Starts an in-band character. No text the program writes holds it: names
// show their control characters as '?', data bytes below 32 as '.'.
inline constexpr char kWideMark = '\x1B';
inline constexpr std::size_t kWideBytes = 5;
// The right half of a character two cells wide, in a cell's wide slot.
inline constexpr char32_t kWideTail = 0x110000;
// What a cell holding an in-band character has for its byte, where only
// the byte is copied (the printed screen, a save without the wide slots).
inline constexpr char kWideStandIn = '?';

// The in-band form of ch, which takes cells (1 or 2) on the screen.
std::string EncodeWide(char32_t ch, int cells);
// Reads the in-band character at text[0] (a kWideMark): the bytes it takes,
// or 0 when it is cut short or malformed (the mark then stands alone).
std::size_t DecodeWide(std::string_view text, char32_t& ch, int& cells);

// A name as the file system has it (UTF-8 by convention), as screen text:
// each character as its code page 437 code where there is one; else, in a
// UTF-8 locale, in-band; control characters, bytes that are not UTF-8 and
// characters the terminal cannot show as '?'. Characters that take no cell
// (combining marks) are left out. upper: letters upper-cased, beyond ASCII
// only in a UTF-8 locale.
std::string FromName(std::string_view name, bool upper);
// Cells the screen text takes.
int Cells(std::string_view text);
// The screen text cut to at most cells cells, cut_mark (when not 0) in the
// last one when it is cut, and with pad filled up with blanks to cells.
std::string Fit(std::string_view text, int cells, char cut_mark, bool pad);

// Outside text (a file name, an option, a variable's value) as a message on
// an output stream may carry it, so that it cannot act on the terminal:
// control characters (C0, DEL, C1) as '?', and in a UTF-8 locale bytes that
// are not UTF-8 too; every other character as it is.
std::string ForStream(std::string_view text);

// True when the locale's characters are UTF-8 (the terminal then shows
// any character); the program's locale is the user's from the start of the
// session on.
bool Utf8Locale();

} // namespace dos::text
