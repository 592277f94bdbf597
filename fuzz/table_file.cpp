// The table file: at most 256 entries, each the low 8 bits of its line's
// leading number, and the values past the last entry shown as themselves.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "translate/TableFile.h"

namespace {

// The lines of the text, each ended by LF; a last one without it too.
std::vector<std::string_view> LinesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// The reference: 10^8 is a multiple of 256, so the last eight digits of
// the leading number decide its low 8 bits.
std::uint8_t LowBits(std::string_view line) {
    std::size_t i = line.find_first_not_of(" \t\n\v\f\r");
    if (i == std::string_view::npos)
        return 0;
    const bool minus = line[i] == '-';
    if (line[i] == '-' || line[i] == '+')
        ++i;
    std::size_t end = i;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
        ++end;
    const std::size_t from = end - i > 8 ? end - 8 : i;
    const std::string last(line.substr(from, end - from));
    const unsigned long v = last.empty() ? 0 : std::strtoul(last.c_str(), nullptr, 10);
    return static_cast<std::uint8_t>((minus ? 0 - v : v) & 0xFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> lines =
        LinesOf(std::string_view(reinterpret_cast<const char*>(data), size));
    TableFile table;
    std::size_t taken = 0;
    for (const std::string_view line : lines) {
        const bool was_full = table.Full();
        const bool took = table.Take(line);
        Expect(took == !was_full, "a line is taken while the table is not full");
        Expect(took == (taken < 256), "the table takes 256 lines and no more");
        taken += took ? 1 : 0;
    }
    Expect(table.Entries() == static_cast<int>(taken), "one entry a line taken");
    Expect(table.Entries() <= 256, "at most 256 entries");
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t want = i < taken ? LowBits(lines[i]) : static_cast<std::uint8_t>(i);
        Expect(table.Table()[i] == want, "each entry its line's low 8 bits, the rest themselves");
    }
    return 0;
}
