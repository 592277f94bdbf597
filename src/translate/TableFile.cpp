/*
 * Turns each line into one byte and stores it at the next free index, over a table that the
 * constructor fills with each index's own value.
 */
#include "TableFile.h"

#include "shell/Characters.h"

std::uint8_t TableLineValue(std::string_view line) {
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(line, i);
    unsigned value = 0;
    // Masking after every digit keeps a number of any length from overflowing: 300 gives 44.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        value = (value * 10 + static_cast<unsigned>(line[i] - '0')) & 0xFF;
    return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

TableFile::TableFile() {
    for (int i = 0; i < kMostEntries; ++i)
        table_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
}

bool TableFile::Take(std::string_view line) {
    if (Full())
        return false;
    table_[static_cast<std::size_t>(entries_++)] = TableLineValue(line);
    return true;
}
