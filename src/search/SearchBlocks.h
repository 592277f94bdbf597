// The blocks of one search, read through the file's own handle. The driver
// asks for each block by its place in the file; the bytes come from chunks
// read whole at page-aligned file offsets into a page-aligned buffer and
// translated once as they arrive, so a byte that two blocks share is read
// only once and most blocks cost no system call. What a block holds is
// exactly what reading it on its own would give.
#pragma once

#include <cstdint>
#include <memory>

class VoraFile;

// Small enough that a chunk is still in the processor's cache when it is
// scanned, large enough that the cost of a read call vanishes.
inline constexpr std::uint32_t kSearchChunkBytes = 128u * 1024;

class SearchBlocks {
public:
    // Reads through file.fhandle, never past `limit` bytes (the file's length
    // as the slot knows it), translating when the file's switches say so.
    // chunk_bytes is rounded to whole pages and raised to what one block
    // needs.
    SearchBlocks(const VoraFile& file, std::uint64_t limit,
                 std::uint32_t chunk_bytes = kSearchChunkBytes);
    SearchBlocks(const SearchBlocks&) = delete;
    SearchBlocks& operator=(const SearchBlocks&) = delete;

    // False when the buffer cannot be allocated.
    bool Allocate();

    // The block of the file bytes from offset start on, asking for `want`
    // bytes (at most one search block); `got` tells how many there are
    // (fewer at the end of the file or after a failed read). backward says
    // which way the blocks move, so that the chunks are read towards the
    // blocks still to come.
    const std::uint8_t* Block(std::uint64_t start, unsigned want, bool backward, unsigned& got);

private:
    struct PageFree {
        void operator()(std::uint8_t* p) const;
    };

    // Makes the held bytes cover [start, end) if the file has them.
    void FillForward(std::uint64_t start);
    void FillBackward(std::uint64_t start, std::uint64_t end);
    // Reads [from, from + count) into dest and translates it; the count read.
    std::uint32_t ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count);

    const VoraFile& file_;
    std::uint64_t limit_;
    std::uint32_t chunk_;
    // A margin of one block either side of the chunk: forward, the tail of
    // the last chunk moves below the next one; backward, its head above.
    std::unique_ptr<std::uint8_t[], PageFree> buffer_;
    const std::uint8_t* begin_ = nullptr; // the byte at file offset base_
    std::uint64_t base_ = 0;
    std::uint32_t length_ = 0;
};
