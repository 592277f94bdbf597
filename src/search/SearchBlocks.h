// The blocks of one search, from the file's own handle. The driver asks for
// each block by its place in the file and gets it one of two ways:
// - read: from chunks read whole at page-aligned file offsets into a
//   page-aligned buffer and translated once as they arrive, so that a byte
//   two blocks share is read only once and most blocks cost no system call;
// - mapped (untranslated files only): the page cache's own bytes, seen
//   through a window of the file mapped into memory at a multiple of its
//   size, so that nothing is copied. Read them inside dos::ReadMapped,
//   under a dos::MappedReadGuard.
// Which way is faster depends on the machine's state at the time (page
// faults against copies), so the first bytes of a search are served both
// ways in turn, mapping first, and the faster serves the rest. What a block holds is exactly
// what reading it on its own would give, whichever way it came.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "platform/FileMap.h"

class VoraFile;

// Small enough that a chunk is still in the processor's cache when it is
// scanned, large enough that the cost of a read call vanishes.
inline constexpr std::uint32_t kSearchChunkBytes = 128u * 1024;
// The size of the page cache's large pieces, so that a window maps whole
// ones with few page faults; small enough that the pages it holds keep the
// program's memory small.
inline constexpr std::uint32_t kSearchMapBytes = 2u * 1024 * 1024;
// What each way serves in one round of the trial, and the rounds: the
// fastest round of each way says which is faster, whatever else the program
// and the machine did during the others; all of it little beside a large
// search.
inline constexpr std::uint32_t kSearchTrialBytes = 2u * 1024 * 1024;
inline constexpr int kSearchTrialRounds = 4;
// The share of the mapped way's cost below which the read way wins the trial.
inline constexpr double kSearchReadWins = 0.8;

class SearchBlocks {
public:
    // Reads through file.bytes, never past `limit` bytes (the file's length
    // as the slot knows it), translating when the file's switches say so.
    // chunk_bytes and map_bytes are rounded to whole pages and raised to
    // what one block needs; map_bytes 0 never maps; trial_bytes 0 maps
    // without a trial when the file can be mapped.
    SearchBlocks(const VoraFile& file, std::uint64_t limit,
                 std::uint32_t chunk_bytes = kSearchChunkBytes,
                 std::uint32_t map_bytes = kSearchMapBytes,
                 std::uint32_t trial_bytes = kSearchTrialBytes);
    SearchBlocks(const SearchBlocks&) = delete;
    SearchBlocks& operator=(const SearchBlocks&) = delete;

    // False when the buffer cannot be allocated.
    bool Allocate();

    // The way the trial chose: -1 while it runs, else 0 to read, 1 to map.
    int Chosen() const { return trial_rounds_left_ > 0 ? -1 : way_; }
    // Serves every block the way an earlier trial over the same file chose
    // (as Chosen gave it), so that the same search costs the same each time.
    void UseChosen(int way);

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

    enum Way { Read = 0, Map = 1 };

    // The block from the mapped window, mapping another where it is not
    // held; nullptr (and the read way from now on) when the file cannot be
    // mapped.
    const std::uint8_t* MappedBlock(std::uint64_t start, std::uint64_t end, unsigned& got);
    const std::uint8_t* ReadBlock(std::uint64_t start, std::uint64_t end, bool backward,
                                  unsigned& got);
    // Times the trial's rounds, each way in turn, and at the end chooses.
    void Weigh();
    // Maps the window that covers [start, end) if the file has them; false
    // when the file cannot be mapped.
    bool MapWindow(std::uint64_t start, std::uint64_t end);
    // Makes the held bytes cover [start, end) if the file has them.
    void FillForward(std::uint64_t start);
    void FillBackward(std::uint64_t start, std::uint64_t end);
    // Reads [from, from + count) into dest and translates it; the count read.
    std::uint32_t ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count);

    const VoraFile& file_;
    std::uint64_t limit_;
    std::uint32_t chunk_;
    std::uint32_t map_bytes_;
    std::uint32_t trial_bytes_;
    Way way_ = Read;
    int trial_rounds_left_ = 0;      // of both ways together
    std::uint64_t trial_served_ = 0; // in this round
    std::chrono::steady_clock::time_point trial_start_;
    double best_cost_[2] = {1e30, 1e30}; // seconds per byte, by way
    dos::FileMap map_;
    // A margin of one block either side of the chunk: forward, the tail of
    // the last chunk moves below the next one; backward, its head above.
    std::unique_ptr<std::uint8_t[], PageFree> buffer_;
    const std::uint8_t* begin_ = nullptr; // the byte at file offset base_
    std::uint64_t base_ = 0;
    std::uint32_t length_ = 0;
};
