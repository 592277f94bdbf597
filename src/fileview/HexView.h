#pragma once

#include <cstdint>

class VoraFile;

// The digits of the offsets shown for a file of filesize bytes in the base
// chosen: 10, as below 4 GiB, unless the largest offset a view of the file
// can show (rows past the end included) needs more.
int OffsetDigits(std::uint64_t filesize, bool hex);

// Where the hex view puts the parts of a row, in screen columns. Ten-digit
// offsets give the classic row; a wider offset takes, in turn, the two
// columns the row leaves unused, one of the two blanks after the offset,
// the blank at the row's end and the blank before the characters; beyond
// that the character column gives up its last cells.
struct HexRowLayout {
    int offset_digits;
    int gap;         // blanks between the offset and the first hex cell
    int hex_column;  // byte k's hex cell starts at hex_column + 3k
    int char_column; // byte k's character is at char_column + k
    int chars_shown; // characters shown, from byte 0 on
    bool end_blank;  // a blank after the last character
};
HexRowLayout RowLayout(int offset_digits);
HexRowLayout RowLayout(const VoraFile& f);

// A byte as the character columns show it, after translation: a code below
// 32 as ".", so that no control code acts on the console.
inline char ShownCharacter(std::uint8_t code) {
    return code < 32 ? '.' : static_cast<char>(code);
}

// The "Using table" box on the separator row, left on the screen until the
// next redraw paints over it.
void DrawUsingTableBox();
