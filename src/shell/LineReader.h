// The lines of a text file as the program reads its own formats (help,
// bookmarks, tables): each ended by LF or CR LF, of any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class LineReader {
public:
    // Reads from in, which stays the caller's.
    explicit LineReader(std::FILE* in_) : in(in_) {}

    // The next line, its end dropped, into line; of a longer line only the
    // first keep characters are kept and the rest is read past. False at
    // the end of the stream or on a read error.
    bool Next(std::string& line, std::size_t keep = std::string::npos);
    // The end of the last line read: "\r\n" or "\n", or, for a last line
    // without one, "" (or "\r").
    std::string_view End() const { return end; }
    // A read error ended the lines.
    bool Failed() const { return failed; }
    // A NUL byte was met: the file is not text.
    bool HeldNul() const { return held_nul; }
    // Bytes read so far.
    std::uint64_t Consumed() const { return consumed; }

private:
    std::FILE* in;
    std::string_view end;
    bool failed = false;
    bool held_nul = false;
    std::uint64_t consumed = 0;
};
