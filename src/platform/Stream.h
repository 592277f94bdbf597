// A FILE stream that closes itself: every stream of the program is held in
// one of these, so no way out leaves a stream open.
#pragma once

#include <cstdio>

namespace dos {

class Stream {
public:
    // How a stream is closed: 0 when every byte reached its place.
    using Closer = int (*)(std::FILE*);

    Stream() = default;
    // Opens path with fopen's mode; IsOpen() says whether it worked.
    Stream(const char* path, const char* mode);
    // Takes a stream opened elsewhere, closed by closer (fclose when null),
    // for example the printer's with ClosePrinter.
    explicit Stream(std::FILE* fp, Closer closer = nullptr) : fp_(fp), closer_(closer) {}
    ~Stream() { Close(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    Stream(Stream&& other) noexcept : fp_(other.fp_), closer_(other.closer_) { other.fp_ = nullptr; }
    Stream& operator=(Stream&& other) noexcept;

    bool IsOpen() const { return fp_ != nullptr; }
    explicit operator bool() const { return IsOpen(); }
    std::FILE* get() const { return fp_; }
    // Closes now: true when the stream was open and every byte written
    // through it reached the file (a full disk can show only here).
    bool Close();

private:
    std::FILE* fp_ = nullptr;
    Closer closer_ = nullptr;
};

} // namespace dos
