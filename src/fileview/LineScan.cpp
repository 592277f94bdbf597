#include "LineScan.h"

#include <cstring>
#include <new>

#include "fileview/VoraFile.h"
#include "shell/Keys.h"

namespace {

// Pieces that stay in the processor's cache: larger reads are slower.
constexpr std::size_t kChunk = std::size_t{1} << 18;
// The first piece of a search: most line ends are near.
constexpr std::uint64_t kFirstPiece = std::uint64_t{1} << 16;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Nonzero when one of the eight bytes of w is zero.
std::uint64_t HasZeroByte(std::uint64_t w) {
    return (w - kOnes) & ~w & kHighs;
}

} // namespace

void ByteSet::Add(std::uint8_t b) {
    if (member_[b])
        return;
    member_[b] = true;
    if (count_ < 3)
        values_[static_cast<std::size_t>(count_)] = b;
    ++count_;
}

namespace {

// Nonzero when one of the 32 bytes from p on is one of the values.
bool BlockHas(const std::uint8_t* p, const std::array<std::uint8_t, 3>& values, int count) {
    std::uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    std::uint64_t hit = 0;
    for (int v = 0; v < count; ++v) {
        const std::uint64_t pattern = kOnes * values[static_cast<std::size_t>(v)];
        hit |= HasZeroByte(w[0] ^ pattern) | HasZeroByte(w[1] ^ pattern) |
               HasZeroByte(w[2] ^ pattern) | HasZeroByte(w[3] ^ pattern);
    }
    return hit != 0;
}

} // namespace

std::size_t ByteSet::FindFirst(const std::uint8_t* p, std::size_t n) const {
    if (count_ == 0 || n == 0)
        return n;
    if (count_ == 1) {
        const void* at = std::memchr(p, values_[0], n);
        return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - p) : n;
    }
    std::size_t i = 0;
    if (count_ <= 3)
        while (i + 32 <= n && !BlockHas(p + i, values_, count_))
            i += 32;
    for (; i < n; ++i)
        if (member_[p[i]])
            return i;
    return n;
}

std::size_t ByteSet::FindLast(const std::uint8_t* p, std::size_t n) const {
    if (count_ == 0 || n == 0)
        return n;
    if (count_ == 1) {
        const void* at = memrchr(p, values_[0], n);
        return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - p) : n;
    }
    std::size_t end = n;
    if (count_ <= 3)
        while (end >= 32 && !BlockHas(p + end - 32, values_, count_))
            end -= 32;
    while (end > 0) {
        --end;
        if (member_[p[end]])
            return end;
    }
    return n;
}

ByteSet BytesShownAs(const VoraFile& f, std::initializer_list<std::uint8_t> shown) {
    ByteSet set;
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        f.TableConvert(&c, 1);
        for (std::uint8_t s : shown)
            if (c == s)
                set.Add(static_cast<std::uint8_t>(b));
    }
    return set;
}

FileReader::FileReader(const VoraFile& f) : file_(f) {}

FileReader::~FileReader() = default;

bool FileReader::Load(std::uint64_t start, std::size_t count) {
    if (!chunk_) {
        chunk_.reset(new (std::nothrow) std::uint8_t[kChunk]);
        if (!chunk_)
            return false;
    }
    length_ = 0;
    start_ = start;
    length_ = file_.bytes.ReadAt(start, {chunk_.get(), count}).bytes;
    return length_ > 0;
}

const std::uint8_t* FileReader::From(std::uint64_t offset, std::uint64_t limit,
                                     std::size_t& count) {
    count = 0;
    if (offset >= file_.filesize || limit == 0)
        return nullptr;
    const std::uint64_t left = file_.filesize - offset;
    if (limit > left)
        limit = left;
    if (!(chunk_ && offset >= start_ && offset < start_ + length_)) {
        const std::size_t want = limit < kChunk ? static_cast<std::size_t>(limit) : kChunk;
        if (!Load(offset, want))
            return nullptr;
    }
    const std::uint64_t have = start_ + length_ - offset;
    count = static_cast<std::size_t>(have < limit ? have : limit);
    return chunk_.get() + (offset - start_);
}

const std::uint8_t* FileReader::Before(std::uint64_t offset, std::uint64_t limit,
                                       std::size_t& count) {
    count = 0;
    if (offset > file_.filesize)
        offset = file_.filesize;
    if (limit > offset)
        limit = offset;
    if (limit == 0)
        return nullptr;
    if (!(chunk_ && offset > start_ && offset <= start_ + length_)) {
        const std::size_t want = limit < kChunk ? static_cast<std::size_t>(limit) : kChunk;
        if (!Load(offset - want, want) || start_ + length_ < offset)
            return nullptr;
    }
    const std::uint64_t have = offset - start_;
    count = static_cast<std::size_t>(have < limit ? have : limit);
    return chunk_.get() + (offset - start_ - count);
}

bool FileReader::ByteAt(std::uint64_t offset, std::uint8_t& b) {
    std::size_t count = 0;
    const std::uint8_t* p = From(offset, kFirstPiece, count);
    if (count == 0)
        return false;
    b = *p;
    return true;
}

std::uint64_t FileReader::FileSize() const {
    return file_.filesize;
}

ScanEnd FindForward(FileReader& reader, const ByteSet& set, std::uint64_t from, std::uint64_t limit,
                    std::uint64_t& at, StopCheck stop) {
    bool first = true;
    while (limit > 0) {
        if (!first && stop())
            return ScanEnd::stopped;
        std::size_t count = 0;
        const std::uint8_t* p =
            reader.From(from, first && limit > kFirstPiece ? kFirstPiece : limit, count);
        first = false;
        if (count == 0)
            return ScanEnd::none;
        const std::size_t i = set.FindFirst(p, count);
        if (i < count) {
            at = from + i;
            return ScanEnd::found;
        }
        from += count;
        limit -= count;
    }
    return ScanEnd::none;
}

ScanEnd FindBackward(FileReader& reader, const ByteSet& set, std::uint64_t before,
                     std::uint64_t limit, std::uint64_t& at, StopCheck stop) {
    // Past the end there are no bytes to look at.
    if (before > reader.FileSize()) {
        const std::uint64_t beyond = before - reader.FileSize();
        limit = limit > beyond ? limit - beyond : 0;
        before = reader.FileSize();
    }
    bool first = true;
    while (limit > 0) {
        if (!first && stop())
            return ScanEnd::stopped;
        std::size_t count = 0;
        const std::uint8_t* p =
            reader.Before(before, first && limit > kFirstPiece ? kFirstPiece : limit, count);
        first = false;
        if (count == 0)
            return ScanEnd::none;
        const std::size_t i = set.FindLast(p, count);
        if (i < count) {
            at = before - count + i;
            return ScanEnd::found;
        }
        before -= count;
        limit -= count;
    }
    return ScanEnd::none;
}
