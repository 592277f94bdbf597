#include "SlotField.h"

std::optional<int> ParseSlotNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Leading zeros may come before; no number past the last slot
        // becomes one again.
        if (value > kLastSlotNumber)
            return std::nullopt;
    }
    if (value < kFirstSlotNumber)
        return std::nullopt;
    return value - 1;
}
