// The list view's long reads: a slot's file past its read buffer, read in
// large pieces and searched fast for the next or previous line end; Esc
// stops a search. A search with megabytes to go past its first piece runs
// on the scan workers, each worker searching a stretch of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "shell/Keys.h"

class VoraFile;

// A set of byte values, found fast when it has at most three members.
class ByteSet {
public:
    void Add(std::uint8_t b);
    bool Has(std::uint8_t b) const { return member_[b]; }
    // The index in p[0..n) of the first member, or n when there is none.
    std::size_t FindFirst(const std::uint8_t* p, std::size_t n) const;
    // The index in p[0..n) of the last member, or n when there is none.
    std::size_t FindLast(const std::uint8_t* p, std::size_t n) const;

private:
    std::array<bool, 256> member_{};
    std::array<std::uint8_t, 3> values_{};
    int count_ = 0;
};

// The raw bytes that the list view sees as one of shown after the
// translation that is on: so with EBCDIC on, 0x25 is a line feed.
ByteSet BytesShownAs(const VoraFile& f, std::initializer_list<std::uint8_t> shown);

// Reads a slot's file, bytes past its known length never included, in
// pieces of up to 256 KiB.
class FileReader {
public:
    explicit FileReader(const VoraFile& f);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The bytes from offset on that are at hand, at most limit of them;
    // none at the end of the file or when it cannot be read.
    const std::uint8_t* From(std::uint64_t offset, std::uint64_t limit, std::size_t& count);
    // The bytes just before offset, at most limit of them: count bytes ending
    // at offset.
    const std::uint8_t* Before(std::uint64_t offset, std::uint64_t limit, std::size_t& count);
    // The byte at offset, when the file has one.
    bool ByteAt(std::uint64_t offset, std::uint8_t& b);
    std::uint64_t FileSize() const;
    // Reads into into[0..count) the bytes from offset on, none past the known
    // length, and leaves the piece at hand alone: the scan workers read this
    // way while the calling thread waits. The bytes read; fewer at the end of
    // the file or on a failed read.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const;

private:
    bool Load(std::uint64_t start, std::size_t count);

    const VoraFile& file_;
    std::unique_ptr<std::uint8_t[]> chunk_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

enum class ScanEnd { found, none, stopped };

// Where a search hands over to the workers: with more than kWorkersFrom
// bytes to go after its first piece, and more than one worker. Each worker
// searches whole stretches of kWorkerStretch bytes (counted from offset 0 of
// the file) in blocks of kWorkerBlock.
inline constexpr std::uint64_t kWorkersFrom = std::uint64_t{4} << 20;
inline constexpr std::uint64_t kWorkerStretch = std::uint64_t{2} << 20;
inline constexpr std::size_t kWorkerBlock = std::size_t{1} << 17;

// Searches the file forward from offset from, over at most limit bytes and
// not past its end, for a member of set; at is where it was found. Asks
// stop between pieces (on the calling thread, also while the workers
// search): stopped when it says so. A short or failed read ends the file
// there.
ScanEnd FindForward(FileReader& reader, const ByteSet& set, std::uint64_t from, std::uint64_t limit,
                    std::uint64_t& at, StopCheck stop = EscTyped);
// The same backward over the at most limit bytes before offset before;
// at is the last member there.
ScanEnd FindBackward(FileReader& reader, const ByteSet& set, std::uint64_t before,
                     std::uint64_t limit, std::uint64_t& at, StopCheck stop = EscTyped);
