/*
 * Turns typed text into a zero-filled SearchPattern and cuts what exceeds its capacity without
 * reporting it; empty text gives length 0, not a refusal.
 */
#include "SearchText.h"

#include <algorithm>

#include "shell/Characters.h"

SearchPattern TextPattern(std::string_view typed) {
    SearchPattern p;
    const std::size_t n = std::min(typed.size(), SearchPattern::kMost);
    for (std::size_t i = 0; i < n; ++i)
        p.bytes[i] = static_cast<std::uint8_t>(typed[i]);
    p.length = static_cast<std::uint16_t>(n);
    return p;
}

std::optional<SearchPattern> HexPattern(std::string_view typed) {
    // Checked whole before any byte is made: one wrong character refuses
    // the text.
    SearchPattern p;
    std::size_t digits = 0;
    for (const char c : typed) {
        if (c == ' ')
            continue;
        if (HexDigitValue(c) < 0)
            return std::nullopt;
        // Digits past the limit are dropped, yet still checked above.
        if (digits < SearchPattern::kMost)
            p.hex[digits++] = c;
    }
    std::size_t n = 0;
    // "4 1B" leaves "41B" in hex: the first pass makes 0x41, the second finds no partner digit and
    // makes 0x0B, so length becomes 2.
    for (std::size_t i = 0; i < digits; i += 2, ++n) {
        const int high = HexDigitValue(p.hex[i]);
        p.bytes[n] = static_cast<std::uint8_t>(
            i + 1 < digits ? high * 16 + HexDigitValue(p.hex[i + 1]) : high);
    }
    p.length = static_cast<std::uint16_t>(n);
    return p;
}
