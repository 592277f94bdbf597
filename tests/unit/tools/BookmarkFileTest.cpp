// The bookmark file alone: the line a mark writes and the offset a line
// names, a file read and written back byte for byte, the line end a mark
// puts before itself, and the hundred bookmarks of the list.
#include "tools/BookmarkFile.h"

#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Stream.h"
#include "shell/LineReader.h"

namespace {

// The file holding bytes, read line by line as the bookmark dialog reads it.
BookmarkFile Read(const std::string& bytes) {
    // The directory and the stream end with this call, so the returned BookmarkFile has to hold
    // the bytes itself.
    testsupport::TempDir dir;
    dos::Stream in(dir.Write("marks.txt", bytes).c_str(), "rb");
    EXPECT_TRUE(in.IsOpen());
    BookmarkFile file;
    LineReader reader(in.get());
    // The line's end is handed over beside its text; that is how LF, CR LF or no end at all can
    // come back unchanged from Text().
    for (std::string text; reader.Next(text);)
        file.TakeLine(text, reader.End());
    // The loop stops at a read error as well as at the end of the file; this tells the two apart.
    EXPECT_FALSE(reader.Failed());
    return file;
}

// Goes by Count() and Line(), so it sees what the list shows: blank lines and bookmarks past the
// hundredth are in Text() but not here.
std::vector<std::string> Listed(const BookmarkFile& file) {
    std::vector<std::string> lines;
    for (int i = 0; i < file.Count(); ++i)
        lines.push_back(file.Line(i));
    return lines;
}

// Lines "line FROM" to "line TO-1", each ended by CR LF.
std::string Numbered(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// The offset is padded to ten digits but never cut: 15766 becomes 0000015766, while 10000000000
// keeps its eleven. One blank follows, and reading stops at it, so a description that itself
// starts with a blank and digits does not change the offset.
TEST(BookmarkFile, LineOfAMarkAndItsOffset) {
    const struct {
        std::uint64_t offset;
        const char* description;
        const char* line;
    } cases[] = {
        {0, "a", "0000000000 a"},
        {15766, "header", "0000015766 header"},
        {9999999999, "ten digits", "9999999999 ten digits"},
        {10000000000, "eleven", "10000000000 eleven"},
        {UINT64_MAX, "last", "18446744073709551615 last"},
        {7, " 12 blanks and digits ", "0000000007  12 blanks and digits "},
        {8, "\xB0\xFF high", "0000000008 \xB0\xFF high"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BookmarkLine(c.offset, c.description), c.line);
        EXPECT_EQ(BookmarkOffset(c.line), c.offset);
    }
}

// Leading blanks and a plus are skipped, reading stops at the first character that is no digit, a
// minus gives 0, and a number above 64 bits stays at the largest. A NUL is no digit either; the
// literals are split there so that "\0" and "5" do not merge into one octal escape.
TEST(BookmarkFile, OffsetOfALineAsWrittenByHand) {
    const struct {
        std::string line;
        std::uint64_t offset;
    } cases[] = {
        {"42", 42},
        {"  \t42x", 42},
        {"+7 plus", 7},
        {"-7 minus", 0},
        {"- 7", 0},
        {"no digits", 0},
        {"", 0},
        {"1 2", 1},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX},
        {"99999999999999999999999 far past", UINT64_MAX},
        {std::string("\0" "5", 2), 0},
        {std::string("5\0" "5", 3), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BookmarkOffset(c.line), c.offset);
    }
}

// One CR directly before the LF, or at the end of the file, belongs to the line end; any other CR
// is text, so "x\r\r\n" lists as "x\r". An empty line is kept but not listed, while a line of
// blanks is listed.
TEST(BookmarkFile, ReadAndWrittenBackByteForByte) {
    const struct {
        std::string bytes;
        std::vector<std::string> listed;
    } cases[] = {
        {"", {}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\r\n\r\n\n  \nb", {"a", "  ", "b"}},
        {"a\rb\r\n", {"a\rb"}},
        {"a\r", {"a"}},
        {"\r", {}},
        {"x\r\r\n", {"x\r"}},
        {"x\r\r", {"x\r"}},
        {"\n\n\n", {}},
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
        {Numbered(0, 3) + "\n" + Numbered(3, 5) + "no end", {"line 0", "line 1", "line 2", "line 3",
                                                             "line 4", "no end"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const BookmarkFile file = Read(c.bytes);
        EXPECT_EQ(Listed(file), c.listed);
        EXPECT_EQ(file.Text(), c.bytes);
    }
}

// Only what is lacking is added: after "a" a CR LF, after "a\r" just the LF that completes the
// pair, after an LF nothing. Without it the mark would run on in the last line's text.
TEST(BookmarkFile, AMarkEndsTheLastLineFirst) {
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {"", "0000000016 start\r\n"},
        {"a", "a\r\n0000000016 start\r\n"},
        {"a\r", "a\r\n0000000016 start\r\n"},
        {"a\n", "a\n0000000016 start\r\n"},
        {"a\r\n", "a\r\n0000000016 start\r\n"},
        {"\n\n", "\n\n0000000016 start\r\n"},
        {"a\r\r", "a\r\r\n0000000016 start\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        BookmarkFile file = Read(c.before);
        const int before = file.Count();
        ASSERT_TRUE(file.Mark(16, "start"));
        EXPECT_EQ(file.Text(), c.after);
        ASSERT_EQ(file.Count(), before + 1);
        EXPECT_EQ(file.Line(before), "0000000016 start");
        // Read again, the file lists the same.
        EXPECT_EQ(Listed(Read(file.Text())), Listed(file));
    }
}

// The number given to Remove counts bookmarks, not lines: in the first case 1 is "b", the third
// line. Its own end goes with it, and the blank line before it stays.
TEST(BookmarkFile, RemovingKeepsTheOtherLinesAndTheirEnds) {
    const struct {
        std::string before;
        int remove;
        std::string after;
    } cases[] = {
        {"a\n\nb\r\nc", 1, "a\n\nc"},
        {"a\n\nb\r\nc", 2, "a\n\nb\r\n"},
        {"a\n\nb\r\nc", 0, "\nb\r\nc"},
        {"only\r", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.before));
        BookmarkFile file = Read(c.before);
        file.Remove(c.remove);
        EXPECT_EQ(file.Text(), c.after);
        // Reading the expected text afresh shows that the list in memory is the one a restart
        // would give.
        EXPECT_EQ(Listed(Read(c.after)), Listed(file));
    }
}

TEST(BookmarkFile, TheListHoldsAHundred) {
    // 150 bookmarks and blank lines among them: the first hundred listed,
    // all kept.
    const std::string text = Numbered(0, 50) + "\r\n" + Numbered(50, 150);
    BookmarkFile file = Read(text);
    EXPECT_EQ(file.Count(), MAXBOOKMARKS);
    EXPECT_TRUE(file.Full());
    EXPECT_EQ(file.Line(99), "line 99");
    // A full list refuses the mark through its result and leaves the text untouched.
    EXPECT_FALSE(file.Mark(1, "refused"));
    EXPECT_EQ(file.Text(), text);
    // The 101st comes up when one goes.
    file.Remove(0);
    // 149 bookmarks remain, so the count stays at a hundred and each listed one moves up a place.
    EXPECT_EQ(file.Count(), MAXBOOKMARKS);
    EXPECT_EQ(file.Line(0), "line 1");
    EXPECT_EQ(file.Line(99), "line 100");
    EXPECT_EQ(file.Text(), Numbered(1, 50) + "\r\n" + Numbered(50, 150));

    // With exactly a hundred, a removal makes room for one mark, listed last.
    file = Read(Numbered(0, 100));
    EXPECT_TRUE(file.Full());
    file.Remove(50);
    EXPECT_FALSE(file.Full());
    ASSERT_TRUE(file.Mark(5, "new"));
    EXPECT_TRUE(file.Full());
    EXPECT_EQ(file.Line(99), "0000000005 new");
    EXPECT_EQ(file.Text(), Numbered(0, 50) + Numbered(51, 100) + "0000000005 new\r\n");
}

// The flag outlives a Mark and returns to true with Clear, which also empties the list and the
// text.
TEST(BookmarkFile, ReadWholeUntilToldOtherwise) {
    BookmarkFile file = Read("a\n");
    EXPECT_TRUE(file.ReadWhole());
    file.SetReadWhole(false);
    EXPECT_FALSE(file.ReadWhole());
    EXPECT_TRUE(file.Mark(1, "kept")) << "the list goes on; only a save is refused";
    EXPECT_FALSE(file.ReadWhole());
    file.Clear();
    EXPECT_TRUE(file.ReadWhole());
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(file.Text(), "");
}

} // namespace
