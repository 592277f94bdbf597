// The blocks of one search, from the file's own handle. The driver asks for
// each block by its place in the file. Untranslated, the bytes are the page
// cache's own, seen through a window of the file mapped into memory, so that
// nothing is copied: read them inside dos::ReadMapped, under a
// dos::MappedReadGuard. Translated (or where the file cannot be mapped),
// they come from chunks read whole at page-aligned file offsets into a
// page-aligned buffer and translated once as they arrive, so a byte that two
// blocks share is read only once and most blocks cost no system call. What
// a block holds is exactly what reading it on its own would give.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/FileMap.h"

class VoraFile;

// Small enough that a chunk is still in the processor's cache when it is
// scanned, large enough that the cost of a read call vanishes.
inline constexpr std::uint32_t kSearchChunkBytes = 128u * 1024;
// Large enough that mapping costs nothing beside the page faults, small
// enough that the pages it holds keep the program's memory small.
inline constexpr std::uint32_t kSearchMapBytes = 2u * 1024 * 1024;

class SearchBlocks {
public:
    // Reads through file.fhandle, never past `limit` bytes (the file's length
    // as the slot knows it), translating when the file's switches say so.
    // chunk_bytes and map_bytes are rounded to whole pages and raised to
    // what one block needs; map_bytes 0 never maps.
    SearchBlocks(const VoraFile& file, std::uint64_t limit,
                 std::uint32_t chunk_bytes = kSearchChunkBytes,
                 std::uint32_t map_bytes = kSearchMapBytes);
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

    // Maps a window that covers [start, end) if the file has them; false
    // when the file cannot be mapped.
    bool MapWindow(std::uint64_t start, std::uint64_t end, bool backward);
    // Makes the held bytes cover [start, end) if the file has them.
    void FillForward(std::uint64_t start);
    void FillBackward(std::uint64_t start, std::uint64_t end);
    // Reads [from, from + count) into dest and translates it; the count read.
    std::uint32_t ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count);

    const VoraFile& file_;
    std::uint64_t limit_;
    std::uint32_t chunk_;
    std::uint32_t map_bytes_;
    bool mapping_;
    dos::FileMap map_;
    // A margin of one block either side of the chunk: forward, the tail of
    // the last chunk moves below the next one; backward, its head above.
    std::unique_ptr<std::uint8_t[], PageFree> buffer_;
    const std::uint8_t* begin_ = nullptr; // the byte at file offset base_
    std::uint64_t base_ = 0;
    std::uint32_t length_ = 0;
};
