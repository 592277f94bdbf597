/*
 * Writes known bytes to a temporary file, reads them back line by line and compares the lines,
 * their ends, the byte count and the NUL flag with what went in. ReadAll does the reading for the
 * tests and packs the outcome into a Result. The stream is opened as binary, so the reader meets
 * the bytes just as they were written.
 */
#include "shell/LineReader.h"

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Stream.h"

namespace {

struct Line {
    std::string text;
    std::string end;
    bool operator==(const Line&) const = default;
};

// Every line of the file with its end, and what the reader said at the end.
struct Result {
    std::vector<Line> lines;
    bool held_nul = false;
    std::uint64_t consumed = 0;
};

Result ReadAll(const std::string& bytes, std::size_t keep = std::string::npos) {
    testsupport::TempDir dir;
    dos::Stream in(dir.Write("lines.txt", bytes).c_str(), "rb");
    EXPECT_TRUE(in.IsOpen());
    LineReader reader(in.get());
    Result r;
    std::string text;
    // End() tells of the line just read, so it is copied before the next call; the flags and the
    // count are asked for after the last line.
    while (reader.Next(text, keep))
        r.lines.push_back({text, std::string(reader.End())});
    EXPECT_FALSE(reader.Failed());
    r.held_nul = reader.HeldNul();
    r.consumed = reader.Consumed();
    return r;
}

TEST(LineReaderTest, EachLineWithTheEndItHad) {
    const std::string long_line(100000, 'x');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<Line> lines;
    } cases[] = {
        {"empty", "", {}},
        {"LF", "a\nbc\n", {{"a", "\n"}, {"bc", "\n"}}},
        {"CR LF", "a\r\nbc\r\n", {{"a", "\r\n"}, {"bc", "\r\n"}}},
        {"mixed, empty lines",
         "\n\r\na\n\r\n",
         {{"", "\n"}, {"", "\r\n"}, {"a", "\n"}, {"", "\r\n"}}},
        {"last line without an end", "a\nlast", {{"a", "\n"}, {"last", ""}}},
        {"a lone CR stays in the line", "a\rb\n", {{"a\rb", "\n"}}},
        {"a CR at the very end", "a\r", {{"a", "\r"}}},
        {"bytes 0x7F 0x80 0xFF", "\x7f\x80\xff\n", {{"\x7f\x80\xff", "\n"}}},
        {"a line of any length", long_line + "\r\nnext\n", {{long_line, "\r\n"}, {"next", "\n"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = ReadAll(c.bytes);
        EXPECT_EQ(r.lines, c.lines);
        EXPECT_FALSE(r.held_nul);
        // Line ends count too: "a\r\nbc\r\n" gives two lines and 7 bytes.
        EXPECT_EQ(r.consumed, c.bytes.size());
    }
}

TEST(LineReaderTest, KeepCutsTheLineButReadsPastItsRest) {
    const Result r = ReadAll("abcdef\r\nxy\n", 3);
    EXPECT_EQ(r.lines, (std::vector<Line>{{"abc", "\r\n"}, {"xy", "\n"}}));
    // 6 + 2 + 2 + 1 bytes: the "def" cut off still counts.
    EXPECT_EQ(r.consumed, 11u);
}

TEST(LineReaderTest, ANulByteMarksTheFileAsNotText) {
    // The length 8 is given because a plain literal would end at the NUL. The line is still split
    // at its LF and keeps the NUL inside.
    const Result r = ReadAll(std::string("a\nb\0c\nd\n", 8));
    EXPECT_TRUE(r.held_nul);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[1].text, std::string("b\0c", 3));
}

} // namespace
