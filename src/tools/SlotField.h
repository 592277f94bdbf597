// The slot field of the comparison dialog: which slot its text names.
#pragma once

#include <optional>
#include <string_view>

// The slots the field names, numbered from 1 as the screens show them.
inline constexpr int kFirstSlotNumber = 1;
inline constexpr int kLastSlotNumber = 10;

// The slot index (0 for slot 1) that text names: a number from 1 to 10 in
// decimal digits, blanks around it allowed; none for anything else.
std::optional<int> ParseSlotNumber(std::string_view text);
