#include "SearchBlocks.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "fileview/VoraFile.h"
#include "platform/DosFile.h"

SearchBlocks::SearchBlocks(const VoraFile& file, std::uint32_t limit, std::uint32_t window_bytes)
    : file_(file), limit_(limit), capacity_(std::max<std::uint32_t>(window_bytes, SEARCHBUFFSIZE)) {
}

bool SearchBlocks::Allocate() {
    window_.reset(new (std::nothrow) std::uint8_t[capacity_]);
    return window_ != nullptr;
}

const std::uint8_t* SearchBlocks::Block(std::uint32_t start, unsigned want, bool backward,
                                        unsigned& got) {
    const std::uint64_t s = start;
    std::uint64_t e = std::min<std::uint64_t>(s + std::min(want, capacity_), limit_);
    if (e > s && (s < base_ || e > base_ + length_)) {
        Fill(s, e, backward);
        e = std::min(e, limit_);
    }
    got = e > s ? static_cast<unsigned>(e - s) : 0;
    return got ? window_.get() + (s - base_) : window_.get();
}

void SearchBlocks::Fill(std::uint64_t start, std::uint64_t end, bool backward) {
    std::uint8_t* w = window_.get();
    if (!backward) {
        // The window starts at the block; what it already holds of it moves down.
        std::uint32_t keep = 0;
        if (start >= base_ && start < base_ + length_) {
            keep = static_cast<std::uint32_t>(base_ + length_ - start);
            std::memmove(w, w + (start - base_), keep);
        }
        base_ = start;
        length_ = keep;
        const std::uint64_t want_end = std::min<std::uint64_t>(start + capacity_, limit_);
        if (want_end > base_ + length_) {
            const auto count = static_cast<std::uint32_t>(want_end - (base_ + length_));
            const std::uint32_t got = ReadAt(base_ + length_, w + length_, count);
            length_ += got;
            if (got < count)
                limit_ = base_ + length_;
        }
        return;
    }
    // Backward the window ends at the block's end and reaches down; what it
    // already holds of the top moves up.
    const std::uint64_t new_end = std::min(end, limit_);
    const std::uint64_t new_base = new_end > capacity_ ? new_end - capacity_ : 0;
    std::uint64_t read_end = new_end;
    std::uint32_t kept = 0;
    if (length_ > 0 && base_ >= new_base && base_ < new_end && base_ + length_ >= new_end) {
        kept = static_cast<std::uint32_t>(new_end - base_);
        std::memmove(w + (base_ - new_base), w, kept);
        read_end = base_;
    }
    const auto count = static_cast<std::uint32_t>(read_end - new_base);
    const std::uint32_t got = ReadAt(new_base, w, count);
    base_ = new_base;
    if (got < count) {
        // The file ends (or fails) here now: nothing above is valid.
        length_ = got;
        limit_ = new_base + got;
    } else {
        length_ = count + kept;
    }
}

std::uint32_t SearchBlocks::ReadAt(std::uint64_t from, std::uint8_t* dest, std::uint32_t count) {
    if (count == 0)
        return 0;
    if (dos::lseek(file_.fhandle, static_cast<std::int64_t>(from), dos::SEEK_FROM_START) < 0)
        return 0;
    const long n = dos::read(file_.fhandle, dest, count);
    const std::uint32_t got = n > 0 ? static_cast<std::uint32_t>(n) : 0;
    file_.TableConvert(dest, got);
    return got;
}
