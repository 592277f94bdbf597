// Part of an open file seen in memory: the page cache's own bytes, read
// without a copy. A file that another program cuts short leaves mapped pages
// that cannot be read any more: read mapped bytes inside ReadMapped, while a
// MappedReadGuard lives, and such a read stops instead of ending the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The unit of a mapping's offset.
std::size_t PageSize();

class FileMap {
public:
    FileMap() = default;
    ~FileMap() { Unmap(); }
    FileMap(const FileMap&) = delete;
    FileMap& operator=(const FileMap&) = delete;

    // Maps length bytes of the handle's file from offset, a multiple of
    // PageSize(), in place of what was mapped; false when the file cannot
    // be mapped (nothing is mapped then).
    bool Map(int handle, std::uint64_t offset, std::size_t length);
    void Unmap();
    bool Mapped() const { return base_ != nullptr; }
    // The byte at offset().
    const std::uint8_t* data() const { return static_cast<const std::uint8_t*>(base_); }
    std::uint64_t offset() const { return offset_; }
    std::size_t length() const { return length_; }

private:
    void* base_ = nullptr;
    std::uint64_t offset_ = 0;
    std::size_t length_ = 0;
};

// While one lives, a read of a mapped page that the file no longer holds
// stops the ReadMapped it happens in. One at a time.
class MappedReadGuard {
public:
    MappedReadGuard();
    ~MappedReadGuard();
    MappedReadGuard(const MappedReadGuard&) = delete;
    MappedReadGuard& operator=(const MappedReadGuard&) = delete;
};

// Runs body(context); false when it read a mapped page that the file no
// longer holds and was stopped there. body must own nothing that needs
// destroying when it is stopped.
bool ReadMapped(void (*body)(void*), void* context);

template <class F> bool ReadMapped(F& body) {
    return ReadMapped([](void* c) { (*static_cast<F*>(c))(); }, &body);
}

} // namespace dos
