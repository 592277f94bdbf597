/*
 * Drives the bookmark dialogs from typed keys down to the bytes on disk. A test queues its keys
 * first, then calls MarkBookMark or BookMarkOptions, which use them up, and afterwards looks at
 * the screens recorded at each wait for a key, the list in memory and the file. The file's name,
 * the list, its selection and the open file in slot 0 are globals shared by the dialogs, so the
 * fixture sets them anew for each test. An Esc queued after the normal keys is meant for an error
 * box: if none is left over, the box came up. The last tests make single file calls fail through
 * dos::seam.
 */
#include "tools/Bookmarks.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"
#include "platform/FileSeam.h"
#include "shell/Keys.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using dos::seam::Call;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// These texts are looked for letter for letter within one screen row, so they have to change
// together with the messages shown.
constexpr const char* kOpenError =
    "Could not open BookMark File.  Check enviroment variable VORA_BOOK_MARK";
constexpr const char* kWriteError =
    "Could not write BookMark File.  Bookmarks are kept until the next save.";
constexpr const char* kReadError = "Could not read BookMark File.  It is left as it is.";
// Belongs to a save refused before anything is written, because the name now leads to something
// other than what was read.
constexpr const char* kReplacedError =
    "BookMark File was replaced since it was read.  It is left as it is.";
// Unlike the other messages this one follows a save that is already in place; only its flush
// failed.
constexpr const char* kNotLastingError =
    "BookMark File saved, but not flushed to disk: a crash may undo it.";

// The list window, 75 x 20, stands at column 3, row 2 of the 80 x 25
// screen: inner row r is screen row r + 2, inner column c screen column c + 3.
std::string ListRow(std::size_t wait, int row) {
    // The text's index 4 is screen column 5, inner column 2, where the marker "==> " begins. The
    // wait counts from 0, so wait n shows the screen after n keys.
    return RowTextAtWait(wait, row + 2).substr(4, 40);
}

// Looks at one row at a time, so a text broken over two rows is not found.
bool ScreenHas(std::size_t wait, const std::string& text) {
    for (int y = 1; y <= 25; ++y)
        if (RowTextAtWait(wait, y).find(text) != std::string::npos)
            return true;
    return false;
}

std::string Lines(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* l : lines)
        text += std::string(l) + "\r\n";
    return text;
}

class BookmarksTest : public testsupport::ProgramTest {
protected:
    // The selection and the list are globals and would carry over from the test before. The path
    // has to be complete before its c_str() is taken, since vorabookmark keeps only the pointer.
    // The 20000 data bytes make 19999 the last offset, which later tests count on.
    void SetUp() override {
        ProgramTest::SetUp();
        bookmarks::selected = 0;
        path = dir.path() + "/marks.txt";
        vorabookmark = path.c_str();
        read_book_marks(); // none yet: an empty list
        data = dir.Write("data.bin", std::string(20000, 'd'));
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], data));
    }
    // The pointer leads into this fixture's path and would dangle once the fixture is gone.
    void TearDown() override { vorabookmark = nullptr; }

    // The temporary stream closes at the end of its statement, so the bytes are in the file before
    // it is read.
    void Load(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        read_book_marks();
    }
    // Marks the cursor's offset with a description typed into the box.
    void Mark(const std::string& description) {
        // No Esc is queued here, so this suits marks that are expected to save without an error
        // box.
        PushText(description);
        PushKeys({kEnter});
        MarkBookMark();
    }
    // Enter on the selected bookmark, from offset 7: where the cursor goes.
    std::uint64_t EnterOnSelected() {
        // Starting from 7 lets a bookmark at offset 0 be told from a jump that did not happen.
        vorafile[0].GotoOffset(7);
        PushKeys({kEnter});
        BookMarkOptions();
        return vorafile[0].GetCurrentOffset();
    }
    // A missing file reads as empty too; tests that need the difference ask fs::exists or
    // file_size.
    std::string File() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir;
    // vorabookmark points into this string, so it must not change after SetUp.
    std::string path;
    std::string data;
};

TEST_F(BookmarksTest, MarkingAppendsTheOffsetAndDescription) {
    Load(Lines({"0000000001 one", "0000000002 two"}));
    // The mark takes its offset from the cursor, not from anything typed: 15766 here appears in
    // the window and, padded to ten digits, in the file.
    vorafile[0].GotoOffset(15766);
    Mark("header");
    EXPECT_EQ(KeysLeft(), 0u);
    // The window, 75 x 7, stands at column 3, row 9.
    EXPECT_EQ(RowTextAtWait(0, 11).substr(4, 29), "Your current offset is: 15766");
    EXPECT_EQ(RowTextAtWait(0, 12).substr(4, 32), "Enter current offset description");
    EXPECT_EQ(RowTextAtWait(0, 13).substr(4, 1), ">");
    EXPECT_EQ(bookmarks::Count(), 3);
    EXPECT_EQ(bookmarks::Line(2), "0000015766 header");
    EXPECT_EQ(File(), Lines({"0000000001 one", "0000000002 two", "0000015766 header"}));
}

// Enter on an empty field and Esc both give the mark up. Not even an empty file may appear, so no
// save is made at all.
TEST_F(BookmarksTest, EmptyDescriptionStoresNothing) {
    for (const std::vector<int>& keys : {std::vector<int>{kEnter}, std::vector<int>{kEsc}}) {
        PushKeys(keys);
        MarkBookMark();
        EXPECT_EQ(bookmarks::Count(), 0);
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(BookmarksTest, BlankLinesAreNotListedAndEverySaveKeepsThem) {
    // LF and CR LF are mixed, with blank lines, a line of two blanks, control bytes and a last
    // line without an end: five bookmarks in all, each a place where a rewrite could alter bytes.
    const std::string text = "first\r\n\r\n\nsecond\n  \r\n\x01\x08garbage\nlast";
    Load(text);
    ASSERT_EQ(bookmarks::Count(), 5);
    EXPECT_EQ(bookmarks::Line(0), "first");
    EXPECT_EQ(bookmarks::Line(1), "second");
    EXPECT_EQ(bookmarks::Line(2), "  ");
    EXPECT_EQ(bookmarks::Line(3), "\x01\x08garbage");
    EXPECT_EQ(bookmarks::Line(4), "last");

    // Opening and closing the list rewrites the file as it was, byte for
    // byte, line ends included.
    PushKeys({kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 4).substr(4, 9), "??garbage"); // shown, not acted on
    EXPECT_EQ(File(), text);

    // A removal takes its own line only; a mark goes after the last line,
    // which gets a line end first.
    PushKeys({kDown, 'R', kEsc});
    // Down selects "second" and R takes it. The cursor has not moved from the start of the data,
    // hence the offset 0 of the mark that follows.
    BookMarkOptions();
    Mark("new");
    EXPECT_EQ(File(), "first\r\n\r\n\n  \r\n\x01\x08garbage\nlast\r\n0000000000 new\r\n");
}

TEST_F(BookmarksTest, AFileOfMoreThanAHundredLinesKeepsThemAll) {
    // The list shows the first hundred bookmarks; the lines after them stay
    // in the file, and come into the list as earlier ones are removed.
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n\n");
    Load(text);
    EXPECT_EQ(bookmarks::Count(), 100);
    EXPECT_EQ(bookmarks::Line(99), "line 99");
    PushKeys({kEsc});
    BookMarkOptions();
    EXPECT_EQ(File(), text);

    // Full: a mark says so and changes nothing.
    PushKeys({kEsc});
    // The single Esc closes the message, and no description is asked for.
    MarkBookMark();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(
        ScreenHas(WaitCount() - 1, "The list already holds 100 bookmarks: remove one first."));
    EXPECT_FALSE(ScreenHas(WaitCount() - 1, "Enter Book Mark"));
    EXPECT_EQ(File(), text);

    // The blank line after the removed one stays.
    PushKeys({'R', kEsc});
    BookMarkOptions();
    EXPECT_EQ(bookmarks::Count(), 100);
    EXPECT_EQ(bookmarks::Line(0), "line 1");
    EXPECT_EQ(bookmarks::Line(99), "line 100");
    EXPECT_EQ(File(), text.substr(std::string("line 0\n").size()));

    // Read again, the file gives the same list.
    read_book_marks();
    EXPECT_EQ(bookmarks::Count(), 100);
    EXPECT_EQ(bookmarks::Line(99), "line 100");
}

// For a missing name, a directory and a device the load has to return, and with an empty list.
TEST_F(BookmarksTest, MissingOrOddFileLoadsNothing) {
    read_book_marks();
    EXPECT_EQ(bookmarks::Count(), 0);
    vorabookmark = dir.path().c_str(); // a directory
    read_book_marks();
    EXPECT_EQ(bookmarks::Count(), 0);
    vorabookmark = "/dev/zero"; // would never end
    read_book_marks();
    EXPECT_EQ(bookmarks::Count(), 0);
}

// The data ends at 19999, so larger offsets land there, even one of more than 32 bits. A minus or
// a line without digits leads to the start, and text directly after the digits is ignored.
TEST_F(BookmarksTest, EnterGoesToTheBookmarksOffset) {
    const struct {
        const char* line;
        std::uint32_t offset;
    } cases[] = {
        {"0000015766 header", 15766},
        {"4294967295 far past the end", 19999},
        {"99999999999999 larger still", 19999},
        {"  +42 signed", 42},
        {"-5 negative", 0},
        {"no number", 0},
        {"123abc", 123},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Load(std::string(c.line) + "\r\n");
        EXPECT_EQ(EnterOnSelected(), c.offset);
    }
}

TEST_F(BookmarksTest, OffsetsPastFourGiBAreWrittenAndReadWhole) {
    // A file of 2^40 bytes: offsets of ten digits and of more.
    constexpr std::uint64_t kSize = 1ULL << 40;
    // 2^40 is 1099511627776, so the last mark stands on the file's last byte, with thirteen
    // digits.
    const testsupport::SparseFile big(kSize);
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], big.path()));
    const struct {
        std::uint64_t offset;
        const char* line; // as the file keeps it
    } marks[] = {
        {4294967295ULL, "4294967295 last of 32 bits"}, {4294967296ULL, "4294967296 first past"},
        {9999999999ULL, "9999999999 ten digits"},      {10000000000ULL, "10000000000 eleven"},
        {kSize - 1, "1099511627775 last byte"},
    };
    std::string want;
    for (const auto& m : marks) {
        vorafile[0].GotoOffset(m.offset);
        const std::string line = m.line;
        // Only the part after the first blank is typed; the number before it has to come from the
        // cursor's offset.
        Mark(line.substr(line.find(' ') + 1));
        want += line + "\r\n";
    }
    EXPECT_EQ(File(), want);

    // Read back after a restart, each leads to its own byte.
    read_book_marks();
    ASSERT_EQ(bookmarks::Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(marks[i].line);
        // The list opens on the kept selection, so Enter alone is enough to go to bookmark i.
        bookmarks::selected = i;
        EXPECT_EQ(EnterOnSelected(), marks[i].offset);
    }
    // Each Enter above closed the list, yet the file is unchanged.
    EXPECT_EQ(File(), want);
}

TEST_F(BookmarksTest, AHandWrittenOffsetPastTheEndLandsOnTheLastByte) {
    // 6 GiB: an offset past 4 GiB inside it is taken whole, not wrapped.
    constexpr std::uint64_t kSize = 6ULL << 30;
    // Cut to 32 bits, 4294967296 would lead to 0 and 5368709120 to 1073741824. The size is
    // 6442450944, so that offset is already one too far and lands on the byte before it.
    const testsupport::SparseFile big(kSize);
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], big.path()));
    const struct {
        const char* line;
        std::uint64_t offset;
    } cases[] = {
        {"4294967296 just past 4 GiB", 4294967296ULL},
        {"5368709120 at 5 GiB", 5368709120ULL},
        {"6442450944 one past the end", kSize - 1},
        {"18446744073709551615 the largest", kSize - 1},
        {"99999999999999999999999 more digits than 64 bits", kSize - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Load(std::string(c.line) + "\r\n");
        EXPECT_EQ(EnterOnSelected(), c.offset);
        EXPECT_EQ(File(), std::string(c.line) + "\r\n");
    }
}

TEST_F(BookmarksTest, ListShowsTenRowsAndScrollsDownFromTheTenth) {
    std::string text;
    // The remainder keeps every offset at ten digits. Marks 10 and 11 therefore show the same
    // offsets as 0 and 1 and are told apart by their descriptions.
    for (int i = 0; i < 12; ++i)
        text += "000000000" + std::to_string(i % 10) + " mark " + std::to_string(i) + "\r\n";
    Load(text);
    for (int i = 0; i < 9; ++i)
        PushKeys({kDown});
    // With the nine Downs before, these make fourteen keys and the waits 0 to 13. Eleven Downs
    // reach the last bookmark, the twelfth has nowhere to go, and the Up is seen at wait 13.
    PushKeys({kDown, kDown, kDown, kUp, kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 1), "==> 0000000000 mark 0" + std::string(19, ' '));
    EXPECT_EQ(ListRow(0, 10).substr(0, 21), "    0000000009 mark 9");
    // Two more bookmarks exist, but the page ends at its tenth row.
    EXPECT_EQ(ListRow(0, 11), std::string(40, ' '));
    EXPECT_NE(RowTextAtWait(0, 16).find("Use up and down arrow to change the selected item."),
              std::string::npos);
    EXPECT_NE(RowTextAtWait(0, 18).find("Hit R to remove the selected bookmark."),
              std::string::npos);
    // Nine Downs: the tenth row.
    EXPECT_EQ(ListRow(9, 10).substr(0, 21), "==> 0000000009 mark 9");
    // The tenth Down scrolls by one row.
    EXPECT_EQ(ListRow(10, 1).substr(0, 21), "    0000000001 mark 1");
    EXPECT_EQ(ListRow(10, 10).substr(0, 22), "==> 0000000000 mark 10");
    EXPECT_EQ(ListRow(11, 10).substr(0, 22), "==> 0000000001 mark 11");
    // Down at the last bookmark does nothing.
    EXPECT_EQ(ListRow(12, 10).substr(0, 22), "==> 0000000001 mark 11");
    // Up moves the marker within the page.
    EXPECT_EQ(ListRow(13, 9).substr(0, 22), "==> 0000000000 mark 10");
    // The page still starts at mark 2: moving up within it does not scroll back.
    EXPECT_EQ(ListRow(13, 1).substr(0, 21), "    0000000002 mark 2");
}

TEST_F(BookmarksTest, ListOpensAtThePageOfTheKeptSelection) {
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "mark " + std::to_string(i) + "\r\n";
    Load(text);
    // Number 10 is the first of the second page, so the list opens with that bookmark alone in row
    // 1. Once it is removed, 9 is the last one left and belongs to the first page.
    bookmarks::selected = 10;
    PushKeys({'R', kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 1).substr(0, 11), "==> mark 10");
    EXPECT_EQ(ListRow(0, 2), std::string(40, ' '));
    // Removing the last moves the selection up, and the page with it.
    EXPECT_EQ(ListRow(1, 1).substr(0, 10), "    mark 0");
    EXPECT_EQ(ListRow(1, 10).substr(0, 10), "==> mark 9");
    EXPECT_EQ(bookmarks::Count(), 10);
    EXPECT_EQ(bookmarks::selected, 9);
    EXPECT_EQ(File(), Lines({"mark 0", "mark 1", "mark 2", "mark 3", "mark 4", "mark 5", "mark 6",
                             "mark 7", "mark 8", "mark 9"}));
}

TEST_F(BookmarksTest, RemovingInTheMiddleAndAtTheEnd) {
    Load(Lines({"a", "b", "c"}));
    // The first r takes "b" and the selection stays at the second place, now "c". The Down finds
    // nothing below, the second r takes "c", and the selection falls back to "a". The small letter
    // works like the capital.
    PushKeys({kDown, 'r', kDown, 'r', kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(2, 2).substr(0, 5), "==> c");
    EXPECT_EQ(ListRow(4, 1).substr(0, 5), "==> a");
    EXPECT_EQ(File(), Lines({"a"}));
}

TEST_F(BookmarksTest, RemovingTheOnlyBookmarkClosesTheListAndEmptiesTheFile) {
    Load(Lines({"0000000010 only"}));
    // No Esc is queued: with nothing left to show, the list has to close by itself. The empty list
    // is still saved, which leaves a file of no bytes rather than none.
    PushKeys({'R'});
    BookMarkOptions();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(bookmarks::Count(), 0);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(BookmarksTest, NoBookmarksShowsOnlyTheErrorBox) {
    PushKeys({kEsc});
    BookMarkOptions();
    // A single wait means that the box came alone and no list window was opened behind it.
    EXPECT_EQ(WaitCount(), 1u);
    EXPECT_TRUE(ScreenHas(0, "You haven't saved any bookmarks yet."));
    EXPECT_FALSE(ScreenHas(0, "Book Mark List"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(BookmarksTest, SaveFailuresAreReportedAndKeepTheList) {
    // Opening a pipe for writing waits until someone reads it, so a save that simply opened it
    // would hang the program.
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        const char* name;
        const char* error;
    } cases[] = {
        {"variable unset", nullptr, kOpenError},
        {"variable empty", "", kOpenError},
        {"no such directory", "/nonexistent-dir-of-vora/marks.txt", kOpenError},
        {"a directory", "/", kOpenError},
        {"a pipe nobody reads, which would never open", fifo.c_str(), kOpenError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorabookmark = c.name;
        // The list is not read again between the cases, so it grows by one each time although no
        // save succeeds.
        const int before = bookmarks::Count();
        PushText("note");
        // Enter ends the description and Esc closes the error box; that no key is left shows that
        // the box appeared.
        PushKeys({kEnter, kEsc});
        MarkBookMark();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(ScreenHas(WaitCount() - 1, c.error));
        EXPECT_EQ(bookmarks::Count(), before + 1);
    }
    // The pipe must not have been swapped for an ordinary file.
    EXPECT_TRUE(fs::is_fifo(fifo));

    // The null device takes the list without a word.
    vorabookmark = "/dev/null";
    Mark("gone");
    EXPECT_EQ(KeysLeft(), 0u);
    // A save that moved a new file over the name would, with enough rights, replace the device
    // itself.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(BookmarksTest, AFileNotWritableKeepsItsContents) {
    Load("kept\r\n");
    // Mode bits do not hold back the superuser, so the refusal can only be seen without those
    // rights. Renaming a new file over this one would need rights on the directory alone; the
    // file's own mode has to count nevertheless.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(path.c_str(), 0444);
        PushText("note");
        PushKeys({kEnter, kEsc});
        MarkBookMark();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(ScreenHas(WaitCount() - 1, kOpenError));
        EXPECT_EQ(bookmarks::Count(), 2);
    });
    EXPECT_EQ(File(), "kept\r\n");
}

TEST_F(BookmarksTest, SavingThroughALinkKeepsTheLinkAndFollowsNoOther) {
    const std::string real = dir.path() + "/real.txt";
    std::ofstream(real, std::ios::binary) << "old\r\n";
    fs::create_symlink(real, path);
    // A link where a save once put its new file leads elsewhere.
    const std::string victim = dir.path() + "/victim";
    std::ofstream(victim, std::ios::binary) << "precious";
    fs::create_symlink(victim, real + ".saving");
    // SetUp read the name while nothing was there. Without this second read the link would count
    // as put there since, and the save would be refused.
    read_book_marks();
    Mark("new");
    // The new bytes belong in real.txt, and marks.txt stays a link to it. The other link, at the
    // name with ".saving", must be neither written through nor removed.
    EXPECT_TRUE(fs::is_symlink(path));
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              Lines({"old", "0000000000 new"}));
    std::ifstream v(victim, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "precious");
    EXPECT_TRUE(fs::is_symlink(real + ".saving"));
}

TEST_F(BookmarksTest, ALockedDirectoryOrOtherHardLinksRewriteTheFileInPlace) {
    const std::string locked = dir.path() + "/locked";
    fs::create_directory(locked);
    const std::string in_locked = locked + "/marks.txt";
    std::ofstream(in_locked, std::ios::binary) << "0000000001 one\n\n";
    // The pointer now leads into a string local to this test; it is set back to path for the
    // second half.
    vorabookmark = in_locked.c_str();
    read_book_marks();
    // With mode 0555 no file can be made or renamed in the directory, so the existing one has to
    // be written directly. The mode is set back before the directory is looked at.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(locked.c_str(), 0555);
        Mark("two");
        EXPECT_EQ(KeysLeft(), 0u);
        ::chmod(locked.c_str(), 0755);
    });
    std::ifstream saved(in_locked, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}),
              "0000000001 one\n\n0000000000 two\r\n");
    // One entry means that the save left no helper file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(locked), fs::directory_iterator()), 1);

    vorabookmark = path.c_str();
    Load(Lines({"0000000001 one"}));
    const std::string other = dir.path() + "/other-name";
    // A rename would give marks.txt a new file and leave the old bytes under the other name. Equal
    // contents and a link count still at 2 show that both names lead to one file.
    fs::create_hard_link(path, other);
    Mark("two");
    EXPECT_EQ(File(), Lines({"0000000001 one", "0000000000 two"}));
    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), File());
    EXPECT_EQ(fs::hard_link_count(path), 2u);
}

// n bookmarks of 22 bytes, "0000000000 line 0000" and CR LF, each followed
// by blank lines: a file as long as a test needs, with few bookmarks.
std::string Spread(int n, int blanks) {
    std::string text;
    char line[32];
    for (int i = 0; i < n; ++i) {
        // Ten digits, " line ", four digits and CR LF make the 22 bytes that offsets in the tests
        // below are reckoned with.
        std::snprintf(line, sizeof line, "%010d line %04d\r\n", i, i);
        text += line;
        for (int b = 0; b < blanks; ++b)
            text += "\r\n";
    }
    return text;
}

TEST_F(BookmarksTest, AFileNotReadWholeIsNeverWritten) {
    // Past the first block: 60 bookmarks, 622 bytes apart.
    const std::string text = Spread(60, 300);
    // A fault names the call, which one in turn fails, the error, and how many bytes go through
    // first, -1 for none. The first 100 bytes hold one bookmark and some blank lines, hence 1
    // listed. Later failures depend on the size of a read, so only "fewer than 60" is asked.
    const struct {
        const char* what;
        dos::seam::Fault fault;
        int listed; // -1: any number short of the whole
    } cases[] = {
        {"the first read fails", {Call::Read, 1, EIO, -1}, 0},
        {"a read fails after 100 bytes", {Call::Read, 1, EIO, 100}, 1},
        {"the second read fails", {Call::Read, 2, EIO, -1}, -1},
        {"a read fails far into the file", {Call::Read, 4, EIO, -1}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(path, std::ios::binary) << text;
        // The faults and counts last for one case; the file is written before it, outside the
        // plan.
        const dos::seam::Scope seam;
        dos::seam::Plan(c.fault);
        read_book_marks();
        if (c.listed >= 0) {
            EXPECT_EQ(bookmarks::Count(), c.listed);
        } else {
            EXPECT_LT(bookmarks::Count(), 60);
        }
        // The list, closed with Esc; then a mark.
        if (bookmarks::Count() == 0) {
            // With nothing listed the one box has to speak of the failed read, not say that no
            // bookmarks were ever saved.
            PushKeys({kEsc});
            BookMarkOptions();
            EXPECT_TRUE(ScreenHas(WaitCount() - 1, kReadError));
        } else {
            // The first Esc closes the list, the second the box about the save that was refused.
            PushKeys({kDown, kEsc, kEsc});
            BookMarkOptions();
            EXPECT_TRUE(ScreenHas(WaitCount() - 1, kReadError));
        }
        EXPECT_EQ(KeysLeft(), 0u);
        const int before = bookmarks::Count();
        PushText("note");
        PushKeys({kEnter, kEsc});
        MarkBookMark();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(ScreenHas(WaitCount() - 1, kReadError));
        EXPECT_EQ(bookmarks::Count(), before + 1) << "the new bookmark stays in the list";
        // Not one write or rename is tried: saving a part of the list would lose the bookmarks
        // that were not read.
        EXPECT_EQ(dos::seam::Calls(Call::Write), 0);
        EXPECT_EQ(dos::seam::Calls(Call::Rename), 0);
        EXPECT_EQ(File(), text);
    }

    // A file there that cannot be read is not written either.
    std::ofstream(path, std::ios::binary) << "0000000001 kept\r\n";
    // Mode 0200 allows writing but not reading, so a save would succeed and wipe out bytes the
    // program never saw. The mode is changed before the read so that the read fails.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(path.c_str(), 0200);
        read_book_marks();
        PushText("note");
        PushKeys({kEnter, kEsc});
        MarkBookMark();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(ScreenHas(WaitCount() - 1, kReadError));
        ::chmod(path.c_str(), 0644);
    });
    EXPECT_EQ(File(), "0000000001 kept\r\n");

    // Read whole at last, the list saves again.
    Load(text);
    // A complete read lifts the refusal, and the new mark follows all 60 bookmarks and their blank
    // lines.
    Mark("note");
    EXPECT_EQ(File(), text + "0000000000 note\r\n");
}

TEST_F(BookmarksTest, ANewBookmarkAfterAnyLastLineEndIsListedAfterARestart) {
    const struct {
        const char* end;    // of the file's last line
        const char* joined; // that line as a mark leaves it
    } cases[] = {
        {"", "\r\n"},
        {"\n", "\n"},
        {"\r\n", "\r\n"},
        {"\r", "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.end)));
        // The turn before leaves the selection at 1, while this one starts with the first
        // bookmark.
        bookmarks::selected = 0;
        Load(std::string("0000000016 start") + c.end);
        vorafile[0].GotoOffset(0);
        Mark("second");
        const std::string want =
            std::string("0000000016 start") + c.joined + "0000000000 second\r\n";
        // Had the mark been joined to the old last line, a restart would list one bookmark and
        // lose the second.
        EXPECT_EQ(File(), want);
        read_book_marks(); // as a restart does
        ASSERT_EQ(bookmarks::Count(), 2);
        EXPECT_EQ(bookmarks::Line(0), "0000000016 start");
        EXPECT_EQ(bookmarks::Line(1), "0000000000 second");
        EXPECT_EQ(EnterOnSelected(), 16u);
        bookmarks::selected = 1;
        // The second bookmark points to 0, so the cursor is first moved away to make the jump
        // visible.
        vorafile[0].GotoOffset(300);
        PushKeys({kEnter});
        BookMarkOptions();
        EXPECT_EQ(vorafile[0].GetCurrentOffset(), 0u);
        EXPECT_EQ(File(), want);
    }
}

TEST_F(BookmarksTest, AFileReplacedSinceItWasReadIsLeftAsItIs) {
    const std::string victim = dir.path() + "/victim";
    const std::string other = dir.path() + "/other";
    // The replacing files hold the same bytes as the one that was read, or a valid line where
    // there was none, so equal or plausible contents are not enough to let a save through.
    const struct {
        const char* what;
        bool existed;
        std::function<void()> change;
    } cases[] = {
        {"by a link", true,
         [&] {
             fs::remove(path);
             fs::create_symlink(victim, path);
         }},
        {"by another file", true,
         [&] {
             std::ofstream(other, std::ios::binary) << "0000000001 one\r\n";
             fs::rename(other, path);
         }},
        {"a link where there was none", false, [&] { fs::create_symlink(victim, path); }},
        {"a file where there was none", false,
         [&] { std::ofstream(path, std::ios::binary) << "0000000001 one\r\n"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes a link left by the case before, not the file it leads to.
        fs::remove(path);
        std::ofstream(victim, std::ios::binary) << "precious";
        if (c.existed) {
            Load(Lines({"0000000001 one"}));
        } else {
            read_book_marks();
        }
        c.change();
        // For a link nothing is kept here; the check on victim below covers what it leads to.
        const std::string there = fs::is_symlink(path) ? "" : File();
        // Both ways of saving are tried: a mark first, then opening and closing the list, where
        // one Esc is for the list and one for the box.
        for (int step = 0; step < 2; ++step) {
            if (step == 0) {
                PushText("note");
                PushKeys({kEnter, kEsc});
                MarkBookMark();
            } else {
                PushKeys({kEsc, kEsc});
                BookMarkOptions();
            }
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_TRUE(ScreenHas(WaitCount() - 1, kReplacedError));
        }
        // The refused mark stays in memory, beside the bookmark that was read if there was one.
        EXPECT_EQ(bookmarks::Count(), c.existed ? 2 : 1);
        std::ifstream v(victim, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(v), {}), "precious");
        if (!there.empty()) {
            EXPECT_EQ(File(), there);
        }
    }

    // A file removed since it was read is made anew: nothing is written over.
    Load(Lines({"0000000001 one"}));
    fs::remove(path);
    Mark("two");
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(File(), Lines({"0000000001 one", "0000000000 two"}));
    // The second mark shows that a file made by the program's own save is not taken for a replaced
    // one.
    Mark("three");
    EXPECT_EQ(File(), Lines({"0000000001 one", "0000000000 two", "0000000000 three"}));
}

// Every call of a save is failed in turn through the file seam: a failure
// is told and the file keeps its bytes, or the save is whole and flushed.
TEST_F(BookmarksTest, EverySaveFlushesAndAFailedCallIsToldWithTheFileKept) {
    // 40 times 22 + 28000 bytes is 1120880, above the 1048576 of 1 MiB, so failures can be tried
    // in the midst of a long save.
    const std::string text = Spread(40, 14000); // past 1 MiB
    const std::string saved = text + "0000000000 new\r\n";
    // Each way of saving flushes what it wrote.
    {
        Load(text);
        const dos::seam::Scope seam;
        Mark("new");
        EXPECT_GE(dos::seam::Calls(Call::Sync), 1);
        EXPECT_EQ(File(), saved);
        // Sets the counts back, so that the next sync counted belongs to the next save.
        dos::seam::Clear();
        PushKeys({kEsc});
        BookMarkOptions();
        EXPECT_GE(dos::seam::Calls(Call::Sync), 1);
        EXPECT_EQ(File(), saved);
        dos::seam::Clear();
        PushKeys({'R', kEsc});
        BookMarkOptions();
        EXPECT_GE(dos::seam::Calls(Call::Sync), 1);
        // Only the first bookmark's 22 bytes are gone; the blank lines after it now open the file.
        EXPECT_EQ(File(), saved.substr(22));
    }
    // A save without faults tells how often each kind of call is made, and the loops below then
    // fail each of them in turn. It starts from the same text as they do, so the counts fit.
    int counts[4];
    constexpr Call kCalls[] = {Call::Write, Call::Sync, Call::Rename, Call::Close};
    {
        Load(text);
        const dos::seam::Scope seam;
        Mark("new");
        for (std::size_t k = 0; k < std::size(kCalls); ++k)
            counts[k] = dos::seam::Calls(kCalls[k]);
    }
    for (std::size_t k = 0; k < std::size(kCalls); ++k) {
        const Call call = kCalls[k];
        bool told = false;
        for (int nth = 1; nth <= counts[k]; ++nth) {
            for (const long partial : {-1L, 100L}) {
                // Only a write can go through in part, here with 100 bytes taken before the
                // failure.
                if (partial >= 0 && call != Call::Write)
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "call " << static_cast<int>(call) << " #" << nth << " " << partial);
                // Undoes the turn before, which may have changed the file and left 41 bookmarks in
                // memory. It comes before the scope, so its own calls are neither counted nor
                // failed.
                Load(text);
                const dos::seam::Scope seam;
                dos::seam::Plan({call, nth, ENOSPC, partial});
                PushText("new");
                PushKeys({kEnter, kEsc});
                MarkBookMark();
                const bool boxed = KeysLeft() == 0;
                // Left in the queue, this Esc would be the first key of the next turn's dialog.
                if (!boxed)
                    Vora_getch(); // the Esc no box took
                const std::size_t last = WaitCount() - 1;
                if (!boxed) {
                    // Only a close of a descriptor that wrote nothing.
                    EXPECT_EQ(call, Call::Close);
                    EXPECT_EQ(File(), saved);
                } else if (ScreenHas(last, kWriteError)) {
                    // A failed write must leave the old file whole, with no half-written list in
                    // its place.
                    EXPECT_EQ(File(), text);
                    EXPECT_EQ(bookmarks::Count(), 41) << "the new bookmark stays in the list";
                    // The two entries are marks.txt and data.bin.
                    EXPECT_EQ(
                        std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                        2)
                        << "nothing left beside the file";
                } else {
                    // The remaining case is a sync that fails once the new list already has its
                    // name: the bytes are right, but a crash might still undo them.
                    EXPECT_TRUE(ScreenHas(last, kNotLastingError));
                    EXPECT_EQ(call, Call::Sync);
                    EXPECT_EQ(File(), saved) << "the list is in place";
                }
                told |= boxed;
            }
        }
        // The branch without a box would accept silence, so at least one failure of each kind has
        // to be told. This also fails if a save stops making that call.
        EXPECT_TRUE(told) << "no failure of this call was told";
    }

    // After a failed save the list is whole in memory: the next save
    // writes it all.
    Load(text);
    {
        const dos::seam::Scope seam;
        // The fault ends with the scope, so the save that follows runs without it.
        dos::seam::Plan({Call::Write, 1, ENOSPC, -1});
        PushText("new");
        PushKeys({kEnter, kEsc});
        MarkBookMark();
    }
    EXPECT_EQ(File(), text);
    // No new mark is made: closing the list is enough to write the bookmark that the failed save
    // kept in memory.
    PushKeys({kEsc});
    BookMarkOptions();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(File(), saved);
}

} // namespace
