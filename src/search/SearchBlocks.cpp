#include "SearchBlocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fileview/VoraFile.h"
#include "platform/DosFile.h"

namespace {

// The kernel copies whole pages fastest into a page-aligned buffer from a
// page-aligned file offset.
constexpr std::uint32_t kPage = 4096;
constexpr std::uint32_t kMargin = (SEARCHBUFFSIZE + kPage - 1) / kPage * kPage;

constexpr std::uint64_t PageDown(std::uint64_t x) {
    return x / kPage * kPage;
}
constexpr std::uint64_t PageUp(std::uint64_t x) {
    return PageDown(x + kPage - 1);
}

// A chunk in whole pages that holds a block whichever pages its ends lie in.
std::uint32_t ChunkSize(std::uint32_t asked) {
    const auto least = static_cast<std::uint32_t>(PageUp(SEARCHBUFFSIZE) + 2 * kPage);
    return static_cast<std::uint32_t>(PageUp(std::max(asked, least)));
}

} // namespace

void SearchBlocks::PageFree::operator()(std::uint8_t* p) const {
    ::operator delete[](p, std::align_val_t{kPage});
}

SearchBlocks::SearchBlocks(const VoraFile& file, std::uint64_t limit, std::uint32_t chunk_bytes,
                           std::uint32_t map_bytes, std::uint32_t trial_bytes)
    : file_(file), limit_(limit), chunk_(ChunkSize(chunk_bytes)),
      map_bytes_(map_bytes == 0 ? 0 : ChunkSize(map_bytes)), trial_bytes_(trial_bytes) {
    // Translated bytes need a copy of their own.
    const bool can_map = map_bytes != 0 && file.using_table == 0 && file.using_EBCDIC == 0 &&
                         dos::PageSize() == kPage;
    // The trial begins by mapping, so that a small search is served as a
    // large one mostly is.
    if (can_map)
        way_ = Map;
    if (can_map && trial_bytes != 0)
        trial_rounds_left_ = 2 * kSearchTrialRounds;
}

bool SearchBlocks::Allocate() {
    auto* p = static_cast<std::uint8_t*>(
        ::operator new[](kMargin + chunk_ + kMargin, std::align_val_t{kPage}, std::nothrow));
    buffer_.reset(p);
    begin_ = p;
    length_ = 0;
    return p != nullptr;
}

void SearchBlocks::UseChosen(int way) {
    if (way < 0 || (trial_rounds_left_ == 0 && way_ == Read))
        return; // no trial to skip, or a file that cannot be mapped
    trial_rounds_left_ = 0;
    way_ = way == Map ? Map : Read;
}

const std::uint8_t* SearchBlocks::Block(std::uint64_t start, unsigned want, bool backward,
                                        unsigned& got) {
    if (trial_rounds_left_ > 0)
        Weigh();
    const std::uint64_t end = std::min(start + std::min<unsigned>(want, SEARCHBUFFSIZE), limit_);
    const std::uint8_t* p = nullptr;
    if (way_ == Map)
        p = MappedBlock(start, end, got);
    if (way_ == Read)
        p = ReadBlock(start, end, backward, got);
    trial_served_ += got;
    return p;
}

void SearchBlocks::Weigh() {
    const auto now = std::chrono::steady_clock::now();
    if (trial_served_ == 0) {
        trial_start_ = now;
        return;
    }
    if (trial_served_ < trial_bytes_)
        return;
    const double cost = std::chrono::duration<double>(now - trial_start_).count() /
                        static_cast<double>(trial_served_);
    best_cost_[way_] = std::min(best_cost_[way_], cost);
    trial_served_ = 0;
    trial_start_ = now;
    if (--trial_rounds_left_ > 0) {
        way_ = way_ == Read ? Map : Read;
        return;
    }
    // Reading is chosen only when it is clearly faster: rounds this short
    // are easily disturbed, and the read way costs a third more where the
    // page cache maps in large pieces.
    way_ = best_cost_[Read] < kSearchReadWins * best_cost_[Map] ? Read : Map;
    if (way_ == Read)
        map_.Unmap();
}

const std::uint8_t* SearchBlocks::MappedBlock(std::uint64_t start, std::uint64_t end,
                                              unsigned& got) {
    got = 0;
    if (end > start &&
        (!map_.Mapped() || start < map_.offset() || end > map_.offset() + map_.length())) {
        if (!MapWindow(start, end)) {
            way_ = Read;
            trial_rounds_left_ = 0;
            return nullptr;
        }
    }
    end = std::min(end, limit_);
    got = end > start ? static_cast<unsigned>(end - start) : 0;
    return got ? map_.data() + (start - map_.offset()) : buffer_.get();
}

const std::uint8_t* SearchBlocks::ReadBlock(std::uint64_t start, std::uint64_t end, bool backward,
                                            unsigned& got) {
    if (end > start && (start < base_ || end > base_ + length_)) {
        if (backward)
            FillBackward(start, end);
        else
            FillForward(start);
        end = std::min(end, limit_);
    }
    got = end > start ? static_cast<unsigned>(end - start) : 0;
    return got ? begin_ + (start - base_) : buffer_.get();
}

bool SearchBlocks::MapWindow(std::uint64_t start, std::uint64_t end) {
    // The file may have been cut short since it was opened: no page past
    // its end is mapped.
    const std::int64_t now = file_.bytes.Length();
    if (now >= 0 && static_cast<std::uint64_t>(now) < limit_)
        limit_ = static_cast<std::uint64_t>(now);
    end = std::min(end, limit_);
    if (end <= start) {
        map_.Unmap();
        return true; // nothing left to map
    }
    // Windows lie at multiples of their size, whichever way the blocks
    // move: the page cache keeps a large file in large pieces, and a window
    // that starts where one starts costs half the page faults of one that
    // does not. A block starts in one window and ends in its margin.
    const std::uint64_t from = start / map_bytes_ * map_bytes_;
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(map_bytes_ + kMargin, limit_ - from));
    return file_.bytes.MapInto(map_, from, length);
}

void SearchBlocks::FillForward(std::uint64_t start) {
    std::uint8_t* const chunk = buffer_.get() + kMargin;
    const std::uint64_t held_end = base_ + length_;
    if (length_ > 0 && start >= base_ && start < held_end) {
        // The block's head is the held tail: it moves below the chunk, and
        // the chunk goes on where the held bytes end.
        const auto keep = static_cast<std::uint32_t>(held_end - start);
        std::memmove(chunk - keep, begin_ + (start - base_), keep);
        const std::uint32_t count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_, limit_ - held_end));
        const std::uint32_t got = ReadAt(held_end, chunk, count);
        begin_ = chunk - keep;
        base_ = start;
        length_ = keep + got;
    } else {
        const std::uint64_t from = PageDown(start);
        const std::uint32_t count =
            from < limit_
                ? static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_, limit_ - from))
                : 0;
        const std::uint32_t got = ReadAt(from, chunk, count);
        begin_ = chunk;
        base_ = from;
        length_ = got;
    }
}

void SearchBlocks::FillBackward(std::uint64_t start, std::uint64_t end) {
    std::uint8_t* const chunk_end = buffer_.get() + kMargin + chunk_;
    if (length_ > 0 && start < base_ && end > base_ && end <= base_ + length_) {
        // The block's top is the held head: it moves above the chunk, and
        // the chunk is read from below, ending where the held bytes begin.
        const auto keep = static_cast<std::uint32_t>(end - base_);
        std::memmove(chunk_end, begin_, keep);
        const std::uint64_t from = base_ > chunk_ ? base_ - chunk_ : 0;
        const auto count = static_cast<std::uint32_t>(base_ - from);
        std::uint8_t* dest = chunk_end - count;
        const std::uint32_t got = ReadAt(from, dest, count);
        begin_ = dest;
        base_ = from;
        // A short read: the file ends (or fails) inside this chunk now, and
        // nothing held above it is valid.
        length_ = got < count ? got : count + keep;
    } else {
        const std::uint64_t top = std::min(PageUp(end), limit_);
        const std::uint64_t from = top > chunk_ ? PageUp(top - chunk_) : 0;
        std::uint8_t* dest = buffer_.get() + kMargin;
        const std::uint32_t got = ReadAt(from, dest, static_cast<std::uint32_t>(top - from));
        begin_ = dest;
        base_ = from;
        length_ = got;
    }
}

std::uint32_t SearchBlocks::ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count) {
    if (count == 0)
        return 0;
    const auto got = static_cast<std::uint32_t>(file_.bytes.ReadAt(from, {dest, count}).bytes);
    // The file ends (or fails) here now.
    if (got < count)
        limit_ = std::min(limit_, from + got);
    file_.TableConvert(dest, got);
    return got;
}
