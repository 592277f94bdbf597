// Files by handle, as the DOS low-level calls: open, read, write, lseek,
// tell, filelength, close. Handles are small ints; failures return -1 and
// leave the reason in last_error().
#pragma once

#include <cstdint>

namespace dos {

enum OpenMode { O_READONLY = 0, O_READWRITE = 2 };
enum { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// Opens a regular file or a block device without newline translation; a
// directory, FIFO, socket or character device fails, and opening never
// blocks.
int open(const char* path, int mode);
int close(int handle);
// Reads up to count bytes; a short count only at the end of the file (or
// on an error, when some bytes were read). -1 on error.
long read(int handle, void* buf, unsigned count);
// Writes count bytes or fails: a short write comes back as -1 with
// last_error() set (ENOSPC on a full disk).
long write(int handle, const void* buf, unsigned count);
std::int64_t lseek(int handle, std::int64_t offset, int whence);
std::int64_t tell(int handle);
// Length of the open file; of a block device, the device's size.
std::int64_t filelength(int handle);
// The errno of the last failed call of this file.
int last_error();
// True when the two names are the same file on disk (same device and inode).
bool SameFile(int handle, const char* path);

} // namespace dos
