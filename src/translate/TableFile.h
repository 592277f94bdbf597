// A translation table as its text file gives it: one decimal value a line,
// the byte shown for the values 0, 1, 2, ... in turn; the values past the
// last line show as themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The value of one line: the low 8 bits of its leading decimal number
// (white space, a sign, digits), a minus taken modulo 256; 0 when the line
// does not start with one.
std::uint8_t TableLineValue(std::string_view line);

class TableFile {
public:
    static constexpr int kMostEntries = 256;
    // Of a line only this much need be looked at: far more than any number
    // needs.
    static constexpr std::size_t kMostKept = 64u << 10;

    TableFile();

    // Takes the next line as the next entry; false, taking nothing, once
    // the table is full.
    bool Take(std::string_view line);
    bool Full() const { return entries_ == kMostEntries; }
    int Entries() const { return entries_; }
    const std::array<std::uint8_t, kMostEntries>& Table() const { return table_; }

private:
    std::array<std::uint8_t, kMostEntries> table_{};
    int entries_ = 0;
};
