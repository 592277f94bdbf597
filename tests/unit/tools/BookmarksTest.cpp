#include "tools/Bookmarks.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "Keys.h"
#include "TestSupport.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

constexpr const char* kOpenError =
    "Could not open BookMark File.  Check enviroment variable VORA_BOOK_MARK";

// The list window, 75 x 20, stands at column 3, row 2 of the 80 x 25
// screen: inner row r is screen row r + 2, inner column c screen column c + 3.
std::string ListRow(std::size_t wait, int row) {
    return RowTextAtWait(wait, row + 2).substr(4, 40);
}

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
    void SetUp() override {
        ProgramTest::SetUp();
        for (auto& b : bookmark)
            b.clear();
        num_bookmarks = 0;
        bookmarks::selected = 0;
        path = dir.path() + "/marks.txt";
        vorabookmark = path.c_str();
        data = dir.Write("data.bin", std::string(20000, 'd'));
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], data));
    }
    void TearDown() override { vorabookmark = nullptr; }

    void Load(const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        read_book_marks();
    }
    std::string File() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir;
    std::string path;
    std::string data;
};

TEST_F(BookmarksTest, MarkingAppendsTheOffsetAndDescription) {
    Load(Lines({"0000000001 one", "0000000002 two"}));
    vorafile[0].GotoOffset(15766);
    PushText("header");
    PushKeys({kEnter});
    MarkBookMark();
    EXPECT_EQ(KeysLeft(), 0u);
    // The window, 75 x 7, stands at column 3, row 9.
    EXPECT_EQ(RowTextAtWait(0, 11).substr(4, 29), "Your current offset is: 15766");
    EXPECT_EQ(RowTextAtWait(0, 12).substr(4, 32), "Enter current offset description");
    EXPECT_EQ(RowTextAtWait(0, 13).substr(4, 1), ">");
    EXPECT_EQ(num_bookmarks, 3);
    EXPECT_EQ(bookmark[2], "0000015766 header");
    EXPECT_EQ(File(), Lines({"0000000001 one", "0000000002 two", "0000015766 header"}));
}

TEST_F(BookmarksTest, EmptyDescriptionStoresNothing) {
    for (const std::vector<int>& keys : {std::vector<int>{kEnter}, std::vector<int>{kEsc}}) {
        PushKeys(keys);
        MarkBookMark();
        EXPECT_EQ(num_bookmarks, 0);
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST_F(BookmarksTest, LoadingDropsBlankLinesAndSavingWritesCrLf) {
    Load("first\r\n\r\n\nsecond\n  \r\n\x01\x08garbage\nlast");
    ASSERT_EQ(num_bookmarks, 5);
    EXPECT_EQ(bookmark[0], "first");
    EXPECT_EQ(bookmark[1], "second");
    EXPECT_EQ(bookmark[2], "  ");
    EXPECT_EQ(bookmark[3], "\x01\x08garbage");
    EXPECT_EQ(bookmark[4], "last");
    SaveBookMarks();
    EXPECT_EQ(File(), Lines({"first", "second", "  ", "\x01\x08garbage", "last"}));

    PushKeys({kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 4).substr(4, 9), "??garbage"); // shown, not acted on
}

TEST_F(BookmarksTest, LoadingKeepsTheFirstHundredLines) {
    std::string text;
    for (int i = 0; i < 150; ++i)
        text += "line " + std::to_string(i) + "\n";
    Load(text);
    EXPECT_EQ(num_bookmarks, 100);
    EXPECT_EQ(bookmark[99], "line 99");
}

TEST_F(BookmarksTest, MissingOrOddFileLoadsNothing) {
    read_book_marks();
    EXPECT_EQ(num_bookmarks, 0);
    vorabookmark = dir.path().c_str(); // a directory
    read_book_marks();
    EXPECT_EQ(num_bookmarks, 0);
    vorabookmark = "/dev/zero"; // would never end
    read_book_marks();
    EXPECT_EQ(num_bookmarks, 0);
}

TEST_F(BookmarksTest, FullListRefusesAnotherMark) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "0000000000 mark " + std::to_string(i) + "\r\n";
    Load(text);
    PushKeys({kEsc});
    MarkBookMark();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(ScreenHas(0, "The list already holds 100 bookmarks: remove one first."));
    EXPECT_FALSE(ScreenHas(0, "Enter Book Mark"));
    EXPECT_EQ(num_bookmarks, 100);
    EXPECT_EQ(File(), text);
}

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
        vorafile[0].GotoOffset(7);
        PushKeys({kEnter});
        BookMarkOptions();
        EXPECT_EQ(vorafile[0].GetCurrentOffset(), c.offset);
    }
}

TEST_F(BookmarksTest, ListShowsTenRowsAndScrollsDownFromTheTenth) {
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "000000000" + std::to_string(i % 10) + " mark " + std::to_string(i) + "\r\n";
    Load(text);
    for (int i = 0; i < 9; ++i)
        PushKeys({kDown});
    PushKeys({kDown, kDown, kDown, kUp, kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 1), "==> 0000000000 mark 0" + std::string(19, ' '));
    EXPECT_EQ(ListRow(0, 10).substr(0, 21), "    0000000009 mark 9");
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
    EXPECT_EQ(ListRow(13, 1).substr(0, 21), "    0000000002 mark 2");
}

TEST_F(BookmarksTest, ListOpensAtThePageOfTheKeptSelection) {
    std::string text;
    for (int i = 0; i < 11; ++i)
        text += "mark " + std::to_string(i) + "\r\n";
    Load(text);
    bookmarks::selected = 10;
    PushKeys({'R', kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(0, 1).substr(0, 11), "==> mark 10");
    EXPECT_EQ(ListRow(0, 2), std::string(40, ' '));
    // Removing the last moves the selection up, and the page with it.
    EXPECT_EQ(ListRow(1, 1).substr(0, 10), "    mark 0");
    EXPECT_EQ(ListRow(1, 10).substr(0, 10), "==> mark 9");
    EXPECT_EQ(num_bookmarks, 10);
    EXPECT_EQ(bookmarks::selected, 9);
    EXPECT_EQ(File(), Lines({"mark 0", "mark 1", "mark 2", "mark 3", "mark 4", "mark 5", "mark 6",
                             "mark 7", "mark 8", "mark 9"}));
}

TEST_F(BookmarksTest, RemovingInTheMiddleAndAtTheEnd) {
    Load(Lines({"a", "b", "c"}));
    PushKeys({kDown, 'r', kDown, 'r', kEsc});
    BookMarkOptions();
    EXPECT_EQ(ListRow(2, 2).substr(0, 5), "==> c");
    EXPECT_EQ(ListRow(4, 1).substr(0, 5), "==> a");
    EXPECT_EQ(File(), Lines({"a"}));
}

TEST_F(BookmarksTest, RemovingTheOnlyBookmarkClosesTheListAndEmptiesTheFile) {
    Load(Lines({"0000000010 only"}));
    PushKeys({'R'});
    BookMarkOptions();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(num_bookmarks, 0);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(BookmarksTest, NoBookmarksShowsOnlyTheErrorBox) {
    PushKeys({kEsc});
    BookMarkOptions();
    EXPECT_EQ(WaitCount(), 1u);
    EXPECT_TRUE(ScreenHas(0, "You haven't saved any bookmarks yet."));
    EXPECT_FALSE(ScreenHas(0, "Book Mark List"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(BookmarksTest, SaveFailuresAreReportedAndKeepTheList) {
    const std::string blocked = dir.path() + "/blocked";
    fs::create_directory(blocked);
    std::ofstream(blocked + "/marks.txt", std::ios::binary) << "kept\r\n";
    fs::create_directory(blocked + "/marks.txt.saving"); // the new file cannot be made
    const std::string unblocked_path = blocked + "/marks.txt";
    const struct {
        const char* what;
        const char* name;
    } cases[] = {
        {"variable unset", nullptr},
        {"variable empty", ""},
        {"no such directory", "/nonexistent-dir-of-vora/marks.txt"},
        {"a directory", "/"},
        {"new file cannot be made", unblocked_path.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorabookmark = c.name;
        const std::uint16_t before = num_bookmarks;
        PushText("note");
        PushKeys({kEnter, kEsc});
        MarkBookMark();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(ScreenHas(WaitCount() - 1, kOpenError));
        EXPECT_EQ(num_bookmarks, before + 1);
    }
    std::ifstream in(unblocked_path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept\r\n");
}

TEST_F(BookmarksTest, SavingToSomethingOtherThanAFile) {
    // A pipe nobody reads would never open: refused, nothing waits.
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    vorabookmark = fifo.c_str();
    PushText("note");
    PushKeys({kEnter, kEsc});
    MarkBookMark();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(ScreenHas(WaitCount() - 1, kOpenError));
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_FALSE(fs::exists(fifo + ".saving"));

    // A device such as the null device is written, never replaced by a file.
    const std::string null = dir.path() + "/null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "no device nodes for this user";
    vorabookmark = null.c_str();
    PushText("gone");
    PushKeys({kEnter});
    EXPECT_NO_THROW(MarkBookMark()); // no error box waiting for Esc
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_FALSE(fs::exists(null + ".saving"));
}

TEST_F(BookmarksTest, SavingThroughALinkKeepsTheLink) {
    const std::string real = dir.path() + "/real.txt";
    std::ofstream(real, std::ios::binary) << "old\r\n";
    fs::create_symlink(real, path);
    read_book_marks();
    PushText("new");
    PushKeys({kEnter});
    MarkBookMark();
    EXPECT_TRUE(fs::is_symlink(path));
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              Lines({"old", "0000000000 new"}));
    EXPECT_FALSE(fs::exists(real + ".saving"));
}

} // namespace
