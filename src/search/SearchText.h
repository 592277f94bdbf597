// The search field's text as the pattern it stands for: the characters as
// typed, or the bytes its hex digits spell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// A pattern as a file keeps it for the search and its repeat. Past length
// the bytes are 0; hex is empty for a text pattern.
struct SearchPattern {
    static constexpr std::size_t kMost = 255;
    std::array<std::uint8_t, kMost + 1> bytes{};
    // The hex digits typed, without blanks: the search shows them.
    std::array<char, kMost + 1> hex{};
    std::uint16_t length = 0;
};

// The pattern of a plain text: its first 255 characters.
SearchPattern TextPattern(std::string_view typed);

// The pattern of a hex text: pairs of digits from the start, the first the
// high half, an odd last digit alone one byte; blanks between them count
// for nothing. Of the digits the first 255 are taken. Nothing when a
// character is neither a hex digit nor a blank.
std::optional<SearchPattern> HexPattern(std::string_view typed);
