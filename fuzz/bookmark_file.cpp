// The bookmark file: a file read and written back unchanged gives the same
// bytes and lists the first hundred of its non-empty lines, as a plain
// reference splits them; a mark of any offset with any description the
// dialog takes, written and read again, gives back its offset and text; a
// removal keeps the rest.
//
// Input: one byte choosing the bookmark to remove, eight of the offset, one
// of the description's length, the description, then the file's bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "shell/LineReader.h"
#include "tools/BookmarkFile.h"

namespace {

// The bytes read line by line as the dialog reads the file.
BookmarkFile Read(const std::string& bytes) {
    BookmarkFile file;
    if (bytes.empty())
        return file;
    std::string copy = bytes;
    std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
    if (!in)
        Broken("fmemopen");
    LineReader reader(in);
    for (std::string text; reader.Next(text);)
        file.TakeLine(text, reader.End());
    Expect(!reader.Failed(), "a read from memory does not fail");
    std::fclose(in);
    return file;
}

std::vector<std::string> Listed(const BookmarkFile& file) {
    std::vector<std::string> lines;
    for (int i = 0; i < file.Count(); ++i)
        lines.push_back(file.Line(i));
    return lines;
}

// The reference: lines end at LF, a CR before it going with it; a CR that
// ends the bytes ends the last line. The first hundred non-empty ones.
std::vector<std::string> ReferenceListed(std::string_view bytes) {
    std::vector<std::string> listed;
    while (!bytes.empty() && listed.size() < MAXBOOKMARKS) {
        const std::size_t lf = bytes.find('\n');
        std::string_view line = bytes.substr(0, lf);
        bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            listed.emplace_back(line);
    }
    return listed;
}

// The bytes with a line end after the last line, as a mark puts one: a
// bare CR made CR LF.
std::string EndedLines(const std::string& bytes) {
    std::string ended = bytes;
    if (!bytes.empty() && bytes.back() != '\n')
        ended.append(bytes.back() == '\r' ? "\n" : "\r\n");
    return ended;
}

// Reads bytes, checks what every read must give, and returns the file.
BookmarkFile ReadAndCheck(const std::string& bytes) {
    const BookmarkFile file = Read(bytes);
    Expect(file.Count() <= MAXBOOKMARKS, "the list holds at most a hundred");
    Expect(Listed(file) == ReferenceListed(bytes), "the list is the first hundred non-empty lines");
    Expect(file.Text() == bytes, "a file read and saved unchanged keeps its bytes");
    Expect(file.ReadWhole(), "a file just read is whole");
    return file;
}

std::uint64_t TakeOffset(const std::uint8_t*& data, std::size_t& size) {
    std::uint64_t offset = 0;
    for (int i = 0; i < 8 && size > 0; ++i, ++data, --size)
        offset |= std::uint64_t{data[0]} << (8 * i);
    return offset;
}

// What the description box can hand back: 1 to 65 characters 32 to 255.
std::string TakeDescription(const std::uint8_t*& data, std::size_t& size) {
    std::size_t length = 1;
    if (size > 0) {
        length += data[0] % 65;
        ++data;
        --size;
    }
    std::string description;
    for (; description.size() < length && size > 0; ++data, --size)
        description.push_back(static_cast<char>(data[0] < 32 ? data[0] + 32 : data[0]));
    if (description.empty())
        description.push_back('x');
    return description;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    unsigned choice = 0;
    if (size > 0) {
        choice = data[0];
        ++data;
        --size;
    }
    const std::uint64_t offset = TakeOffset(data, size);
    const std::string description = TakeDescription(data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    BookmarkFile file = ReadAndCheck(bytes);

    // A mark, written and read again.
    const int before = file.Count();
    const bool marked = file.Mark(offset, description);
    Expect(marked == (before < MAXBOOKMARKS), "a mark is taken while the list has room");
    if (!marked) {
        Expect(file.Text() == bytes, "a refused mark changes nothing");
    } else {
        const BookmarkFile again = ReadAndCheck(file.Text());
        Expect(again.Count() == before + 1, "the mark is listed when read again");
        Expect(Listed(again) == Listed(file), "read again, the file lists what it did");
        const std::string& line = again.Line(before);
        Expect(BookmarkOffset(line) == offset, "a mark read again gives its offset");
        const std::size_t blank = line.find(' ');
        Expect(blank != std::string::npos && blank >= 10, "ten digits at least, then a blank");
        Expect(line.substr(blank + 1) == description, "a mark read again gives its text");
        std::string written = EndedLines(bytes);
        written.append(line).append("\r\n");
        Expect(file.Text() == written, "a mark goes after the lines, the last one ended first");
    }

    // A removal: the rest of the list stays in order, the first unlisted
    // line coming up behind it.
    if (file.Count() == 0)
        return 0;
    const int remove = static_cast<int>(choice % static_cast<unsigned>(file.Count()));
    std::vector<std::string> kept = Listed(file);
    kept.erase(kept.begin() + remove);
    file.Remove(remove);
    const std::vector<std::string> now = Listed(file);
    Expect(now.size() == kept.size() || now.size() == kept.size() + 1,
           "a removal takes one bookmark off the list");
    Expect(std::equal(kept.begin(), kept.end(), now.begin()), "the others keep their order");
    const BookmarkFile after = ReadAndCheck(file.Text());
    Expect(Listed(after) == now, "read again after a removal, the same list");
    return 0;
}
