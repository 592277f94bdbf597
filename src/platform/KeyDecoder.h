// Turns what the curses input reader delivers into the console's key
// events: 1-255 for a character, 0x100 | scan code for an extended key.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos::keys {

constexpr int kNoKey = -1;
constexpr int kExtended = 0x100;

// ch is what get_wch stored, is_key_code whether it returned KEY_CODE_YES,
// alt whether it came right after a lone Esc. kNoKey when it is no key of
// the console's (a resize, a character code page 437 lacks, an Alt
// combination without a scan code: the caller then gives Esc and the key).
int DecodeKey(std::uint32_t ch, bool is_key_code, bool alt);

// The character a keypad key sends in application mode as Esc, 'O' and
// final (Enter 13, the digits, the operators); kNoKey for any other final.
int DecodeKeypad(std::uint32_t final);

// The key of a whole control sequence that reached the program as Esc,
// intro ('[' or 'O'), params and final, as when a slow line splits a
// sequence past the escape delay: the cursor, editing and function keys
// without modifiers; kNoKey for any other sequence, which is then dropped.
int DecodeSequence(std::uint32_t intro, std::string_view params, std::uint32_t final);

// Whether c may stand inside a control sequence after Esc '[' (parameter
// and intermediate bytes), and whether it ends one.
constexpr bool IsSequenceMiddle(std::uint32_t c) {
    return c >= 0x20 && c <= 0x3F;
}
constexpr bool IsSequenceFinal(std::uint32_t c) {
    return c >= 0x40 && c <= 0x7E;
}

} // namespace dos::keys
