/*
 * Moves and closes an owned FILE pointer, where null means there is nothing to close.
 */
#include "Stream.h"

#include <utility>

namespace dos {

Stream::Stream(const char* path, const char* mode)
    : fp_(path && mode ? std::fopen(path, mode) : nullptr) {}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        Close();
        fp_ = std::exchange(other.fp_, nullptr);
        closer_ = other.closer_;
    }
    return *this;
}

bool Stream::Close() {
    if (!fp_)
        return false;
    // Cleared first, so the destructor cannot close the same stream again.
    std::FILE* fp = std::exchange(fp_, nullptr);
    return (closer_ ? closer_(fp) : std::fclose(fp)) == 0;
}

} // namespace dos
