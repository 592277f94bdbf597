#include "LineScan.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "fileview/VoraFile.h"
#include "platform/WorkerPool.h"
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
    // Subtracting 1 from a zero byte borrows and sets its top bit; ~w rules out bytes whose top
    // bit was already set. A borrow can also flag the byte above a zero one, so the result tells
    // that there is a zero, not where.
    return (w - kOnes) & ~w & kHighs;
}

} // namespace

// A repeated byte is ignored, so count_ is the number of distinct members. It goes on counting
// past three though values_ holds just the first three; the searches then use the member_ table
// alone.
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
        // The multiplication repeats the value in all eight bytes, 0A becoming 0A0A0A0A0A0A0A0A,
        // and the XOR turns each matching byte into zero.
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
    // Whole blocks without a member are skipped, then single bytes give the exact place. With 70
    // bytes and a member at 40, the block 0 to 31 is skipped and the byte loop runs from 32 to 40.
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
    // Tries every raw value, since a table may show several of them as the same character. The set
    // holds for the translation on at this moment and must be built again after a change.
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        f.TableConvert(&c, 1);
        for (std::uint8_t s : shown)
            if (c == s)
                set.Add(static_cast<std::uint8_t>(b));
    }
    return set;
}

// Borrows the slot and its open handle: the slot must outlive the reader, which never closes the
// file.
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

// May return fewer bytes than limit though the file goes on, so callers must loop. With bytes 0 to
// 65535 at hand, asking for 1000 from 65000 gives 536.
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
    // The wanted bytes end just before offset, so an offset equal to the end of the piece still
    // fits and one equal to its start does not.
    if (!(chunk_ && offset > start_ && offset <= start_ + length_)) {
        const std::size_t want = limit < kChunk ? static_cast<std::size_t>(limit) : kChunk;
        // After a short read the bytes would not reach up to offset, which counts as having none.
        if (!Load(offset - want, want) || start_ + length_ < offset)
            return nullptr;
    }
    const std::uint64_t have = offset - start_;
    count = static_cast<std::size_t>(have < limit ? have : limit);
    return chunk_.get() + (offset - start_ - count);
}

bool FileReader::ByteAt(std::uint64_t offset, std::uint8_t& b) {
    std::size_t count = 0;
    // Asks for a large piece so that calls for the following bytes are served from memory.
    const std::uint8_t* p = From(offset, kFirstPiece, count);
    if (count == 0)
        return false;
    b = *p;
    return true;
}

std::uint64_t FileReader::FileSize() const {
    return file_.filesize;
}

std::size_t FileReader::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t count) const {
    if (offset >= file_.filesize)
        return 0;
    const std::uint64_t left = file_.filesize - offset;
    if (count > left)
        count = static_cast<std::size_t>(left);
    return file_.bytes.ReadAt(offset, {into, count}).bytes;
}

namespace {

// Whether a search with to_go bytes left after its first piece goes to the
// workers.
bool OnWorkers(std::uint64_t to_go) {
    return to_go > kWorkersFrom && dos::work::Workers() > 1;
}

// What a worker found in its stretch.
struct StretchFind {
    bool found = false;
    // A short or failed read: the file ends in this stretch.
    bool ended = false;
    std::uint64_t at = 0;
};

// One block buffer for each worker, made at its first block: a search that
// ends in the first stretches makes only the ones it used.
class WorkerBlocks {
public:
    explicit WorkerBlocks(unsigned workers) : blocks_(workers) {}
    std::uint8_t* For(unsigned worker) {
        std::unique_ptr<std::uint8_t[]>& block = blocks_[worker];
        if (!block)
            block.reset(new (std::nothrow) std::uint8_t[kWorkerBlock]);
        return block.get();
    }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
};

// Searches [low, high) of the file on the workers for the first member of
// set (forward) or the last one (backward), the one a single thread finds:
// the stretches are taken back in the search's order, and a stretch whose
// read falls short ends the search there. Asks stop after each stretch
// taken, and the pool asks it while the calling thread waits.
ScanEnd FindOnWorkers(const FileReader& reader, const ByteSet& set, std::uint64_t low,
                      std::uint64_t high, bool forward, std::uint64_t& at, StopCheck stop) {
    const unsigned workers = dos::work::Workers();
    const unsigned ahead = 2 * workers;
    std::vector<StretchFind> finds(ahead);
    WorkerBlocks blocks(workers);
    const std::uint64_t lowest = low / kWorkerStretch, highest = (high - 1) / kWorkerStretch;

    dos::work::Job job;
    job.count = highest - lowest + 1;
    job.run = [&](std::uint64_t k, unsigned worker, const std::atomic<bool>& halt) {
        StretchFind& find = finds[k % ahead];
        find = {};
        const std::uint64_t stretch = forward ? lowest + k : highest - k;
        const std::uint64_t start = std::max(low, stretch * kWorkerStretch);
        const std::uint64_t end = std::min(high, (stretch + 1) * kWorkerStretch);
        std::uint8_t* block = blocks.For(worker);
        if (!block) {
            find.ended = true;
            return;
        }
        if (forward) {
            for (std::uint64_t p = start; p < end && !halt.load(std::memory_order_relaxed);) {
                const std::uint64_t block_end =
                    std::min(end, (p / kWorkerBlock + 1) * kWorkerBlock);
                const auto want = static_cast<std::size_t>(block_end - p);
                const std::size_t got = reader.ReadAt(p, block, want);
                const std::size_t i = set.FindFirst(block, got);
                if (i < got) {
                    find.found = true;
                    find.at = p + i;
                    return;
                }
                if (got < want) {
                    find.ended = true;
                    return;
                }
                p = block_end;
            }
        } else {
            for (std::uint64_t q = end; q > start && !halt.load(std::memory_order_relaxed);) {
                const std::uint64_t from = std::max(start, (q - 1) / kWorkerBlock * kWorkerBlock);
                const auto want = static_cast<std::size_t>(q - from);
                // As the single thread does: a piece that falls short is
                // past the file's end, none of it searched.
                if (reader.ReadAt(from, block, want) < want) {
                    find.ended = true;
                    return;
                }
                const std::size_t i = set.FindLast(block, want);
                if (i < want) {
                    find.found = true;
                    find.at = from + i;
                    return;
                }
                q = from;
            }
        }
    };
    ScanEnd result = ScanEnd::none;
    job.take = [&](std::uint64_t k) {
        const StretchFind& find = finds[k % ahead];
        if (find.found) {
            result = ScanEnd::found;
            at = find.at;
            return false;
        }
        if (find.ended)
            return false;
        // Asked between the stretches too, as between the pieces of a
        // single thread.
        if (k + 1 < job.count && stop()) {
            result = ScanEnd::stopped;
            return false;
        }
        return true;
    };
    job.stop = stop;
    if (dos::work::Run(job, ahead) == dos::work::End::stopped)
        return ScanEnd::stopped;
    return result;
}

} // namespace

ScanEnd FindForward(FileReader& reader, const ByteSet& set, std::uint64_t from, std::uint64_t limit,
                    std::uint64_t& at, StopCheck stop) {
    for (std::uint64_t piece = 0; limit > 0; ++piece) {
        if (piece > 0 && stop())
            return ScanEnd::stopped;
        // Most line ends are in the first piece; a long rest goes to the
        // workers.
        if (piece == 1 && from < reader.FileSize()) {
            const std::uint64_t to_go = std::min(limit, reader.FileSize() - from);
            if (OnWorkers(to_go))
                return FindOnWorkers(reader, set, from, from + to_go, true, at, stop);
        }
        std::size_t count = 0;
        const std::uint8_t* p =
            reader.From(from, piece == 0 && limit > kFirstPiece ? kFirstPiece : limit, count);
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
    for (std::uint64_t piece = 0; limit > 0; ++piece) {
        if (piece > 0 && stop())
            return ScanEnd::stopped;
        if (piece == 1) {
            const std::uint64_t to_go = std::min(limit, before);
            if (OnWorkers(to_go))
                return FindOnWorkers(reader, set, before - to_go, before, false, at, stop);
        }
        std::size_t count = 0;
        const std::uint8_t* p =
            reader.Before(before, piece == 0 && limit > kFirstPiece ? kFirstPiece : limit, count);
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
