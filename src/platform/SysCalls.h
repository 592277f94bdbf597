// The system's file calls as the platform makes them: through the seam of
// FileSeam.h. Only the platform's own files include this.
#pragma once

#include <sys/types.h>

namespace dos::sys {

ssize_t read(int fd, void* buf, size_t count);
ssize_t pread(int fd, void* buf, size_t count, off_t offset);
ssize_t write(int fd, const void* buf, size_t count);
ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset);
// The kernel's copy between two files (shares blocks where it can).
ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len);
int fsync(int fd);
// Starts writing back a stretch of the file without waiting (a flush call).
int sync_file_range(int fd, off_t offset, off_t count);
int fdatasync(int fd);
int rename(const char* from, const char* to);
int ftruncate(int fd, off_t length);
int close(int fd);
// Forgets a short read's end: the descriptor number is free again.
void Forget(int fd);

} // namespace dos::sys
