// The bookmark file: its lines as read, each with the end it had, and the
// bookmarks the list shows among them. A save writes back every line nobody
// changed as it was: blank lines, lines past the hundredth bookmark, their
// own line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The list shows and takes at most this many bookmarks; further lines of
// the file are kept in it, unlisted.
inline constexpr int MAXBOOKMARKS = 100;

// The line that marks offset: the offset in ten digits or as many as it
// needs, a blank, the description.
std::string BookmarkLine(std::uint64_t offset, std::string_view description);

// The offset a bookmark line names: blanks skipped, an optional sign,
// digits up to the first other character. No digits or a minus sign give
// 0; a number past the largest offset gives the largest, which lands on
// the last byte.
std::uint64_t BookmarkOffset(std::string_view line);

class BookmarkFile {
public:
    // Forgets every line, as a file read from scratch; read whole until
    // told otherwise.
    void Clear();
    // Takes the file's next line as read, its end dropped: end is "\r\n" or
    // "\n", or for a last line "" or a bare "\r".
    void TakeLine(std::string text, std::string_view end);
    // Whether every line of the file was taken, from the file still there:
    // a file not read whole is never written, its lines would be lost.
    void SetReadWhole(bool whole) { read_whole_ = whole; }
    bool ReadWhole() const { return read_whole_; }

    // Bookmarks in the list: the file's first non-empty lines, at most
    // MAXBOOKMARKS.
    int Count() const { return static_cast<int>(listed_.size()); }
    bool Full() const { return Count() >= MAXBOOKMARKS; }
    // The whole line of bookmark i of the list, 0 <= i < Count().
    const std::string& Line(int i) const;

    // Adds the line of offset and description at the end of the file, with
    // the format's line end; false, adding nothing, when the list is full.
    bool Mark(std::uint64_t offset, std::string_view description);
    // Takes bookmark i of the list out of the file, 0 <= i < Count().
    void Remove(int i);

    // The file's bytes as a save writes them: every line with its end.
    std::string Text() const;

private:
    struct FileLine {
        std::string text;
        std::string end;
    };
    void Relist();

    std::vector<FileLine> lines_;
    std::vector<std::size_t> listed_; // indices into lines_
    bool read_whole_ = true;
};
