// The blocks of one search, read through the file's own handle. The driver
// asks for each block by its place in the file; the bytes come from a window
// filled by large reads and translated once as they arrive, so a byte that
// two blocks share is read only once and consecutive blocks cost no system
// call. What a block holds is exactly what reading it on its own would give.
#pragma once

#include <cstdint>
#include <memory>

class VoraFile;

// Large enough that the cost of a read call vanishes, small enough that the
// window stays in the processor's cache while it is scanned.
inline constexpr std::uint32_t kSearchWindowBytes = 1u << 20;

class SearchBlocks {
public:
    // Reads through file.fhandle, never past `limit` bytes (the file's length
    // as the slot knows it), translating when the file's switches say so.
    // The window holds window_bytes, at least one block.
    SearchBlocks(const VoraFile& file, std::uint32_t limit,
                 std::uint32_t window_bytes = kSearchWindowBytes);
    SearchBlocks(const SearchBlocks&) = delete;
    SearchBlocks& operator=(const SearchBlocks&) = delete;

    // False when the window cannot be allocated.
    bool Allocate();

    // The block of the file bytes from offset start on, asking for `want`
    // bytes; `got` tells how many there are (fewer at the end of the file or
    // after a failed read). backward says which way the blocks move, so that
    // the window is filled towards the blocks still to come.
    const std::uint8_t* Block(std::uint32_t start, unsigned want, bool backward, unsigned& got);

private:
    // Fills the window so that it holds [start, end) if the file has it.
    void Fill(std::uint64_t start, std::uint64_t end, bool backward);
    // Reads [from, from + count) into dest and translates it; the count read.
    std::uint32_t ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count);

    const VoraFile& file_;
    std::uint64_t limit_;
    std::uint32_t capacity_;
    std::unique_ptr<std::uint8_t[]> window_;
    std::uint64_t base_ = 0; // file offset of window_[0]
    std::uint32_t length_ = 0;
};
