/*
 * Owns one file handle and passes each operation on to the dos:: functions, with the offset given
 * in the call. A handle of -1 means closed, and every operation tests for it first and answers
 * with a fixed result instead of making the call. Open, Adopt and the moves replace the handle,
 * and each keeps writable_ in step with it.
 */
#include "fileview/FileBytes.h"

#include <utility>

namespace {
// The errno of a call on a file that is not open (EBADF).
constexpr int kNotOpen = 9;
} // namespace

// The source is left with -1, so its destructor does not close the handle taken here.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), writable_(std::exchange(other.writable_, false)),
      error_(other.error_) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    // Without this test a self-move would close the very handle it is meant to keep.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, -1);
        writable_ = std::exchange(other.writable_, false);
        error_ = other.error_;
    }
    return *this;
}

FileBytes::Opened FileBytes::Open(const char* path) {
    Close();
    error_ = 0;
    handle_ = dos::open(path, dos::O_READWRITE);
    if (handle_ >= 0) {
        writable_ = true;
        return Opened::read_write;
    }
    // Close has already cleared writable_, so it stays false here. The first failure is not
    // recorded: error() is 0 after a read-only open.
    handle_ = dos::open(path, dos::O_READONLY);
    if (handle_ < 0) {
        error_ = dos::last_error();
        return Opened::failed;
    }
    return Opened::read_only;
}

// May be called repeatedly. error_ is left alone, so the reason for a failed open survives it.
void FileBytes::Close() {
    if (handle_ >= 0)
        dos::close(handle_);
    handle_ = -1;
    writable_ = false;
}

std::int64_t FileBytes::Length() const {
    return handle_ >= 0 ? dos::filelength(handle_) : -1;
}

dos::FileStamp FileBytes::Stamp() const {
    return handle_ >= 0 ? dos::Stamp(handle_) : dos::FileStamp{};
}

dos::FileState FileBytes::State() const {
    return handle_ >= 0 ? dos::StateOf(handle_) : dos::FileState{};
}

bool FileBytes::IsStill(const char* path) const {
    return handle_ >= 0 && dos::SameFile(handle_, path);
}

dos::Moved FileBytes::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const {
    if (handle_ < 0)
        return {0, kNotOpen};
    return dos::ReadAt(handle_, offset, into.data(), into.size());
}

dos::Moved FileBytes::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (handle_ < 0)
        return {0, kNotOpen};
    return dos::WriteAt(handle_, offset, bytes.data(), bytes.size());
}

int FileBytes::Flush() {
    return handle_ >= 0 ? dos::SyncData(handle_) : kNotOpen;
}

bool FileBytes::MapInto(dos::FileMap& map, std::uint64_t offset, std::size_t length) const {
    return handle_ >= 0 && map.Map(handle_, offset, length);
}

dos::RewriteBar FileBytes::CheckRewrite(const char* path) const {
    return handle_ >= 0 ? dos::CheckRewrite(handle_, path) : dos::RewriteBar::unknown;
}

dos::Rewritten FileBytes::Rewrite(const char* path, std::uint64_t at, std::uint64_t removed,
                                  std::span<const std::uint8_t> middle, const FileBytes& named,
                                  FileBytes& made) const {
    if (handle_ < 0 || named.handle_ < 0)
        return {dos::RewriteOutcome::failed, kNotOpen, -1};
    const dos::Rewritten done = dos::RewriteFile(handle_, named.handle_, path, at, removed, middle);
    // made owns the new handle from here on, and what it held before is closed. The handle is also
    // in the returned value, but the caller must not close that one.
    if (done.handle >= 0)
        made.Adopt(done.handle);
    return done;
}

bool FileBytes::SameAs(const FileBytes& other) const {
    // Two closed objects do not count as the same file.
    return handle_ >= 0 && other.handle_ >= 0 && dos::SameOpenFile(handle_, other.handle_);
}

void FileBytes::Adopt(int handle) {
    // Must come first: after the assignments it would close the new handle and clear writable_.
    Close();
    handle_ = handle;
    writable_ = true;
    error_ = 0;
}
