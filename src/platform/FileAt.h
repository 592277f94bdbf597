// Reads and writes at an offset, leaving the handle's position alone: a
// file's bytes can be read from anywhere without a position to put back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// What a read or write at an offset did: the bytes moved, and the errno
// that stopped it (0 when none did).
struct Moved {
    std::size_t bytes = 0;
    int error = 0;
};

// Reads up to count bytes at offset; fewer only at the end of the file or
// on an error.
Moved ReadAt(int handle, std::uint64_t offset, void* buf, std::size_t count);
// Writes count bytes at offset; fewer only with an error (ENOSPC for a
// write that moved nothing).
Moved WriteAt(int handle, std::uint64_t offset, const void* buf, std::size_t count);
// Flushes the file's bytes to the disk; 0, or the errno.
int SyncData(int handle);

} // namespace dos
