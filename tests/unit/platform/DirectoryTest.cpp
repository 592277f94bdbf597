/*
 * Checks the DOS-style directory search and two path queries against real files in a temporary
 * directory. Most tests run a whole search through List or Names, which collect the results by
 * name so that the order of the directory does not matter. The others drive findfirst, findnext
 * and findclose by hand to see how a search fails, ends or is replaced; its state lives in the
 * ffblk, which must stay with the one search. Names keep their case and bytes, while wildcards and
 * attributes follow DOS.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dos.h"

namespace fs = std::filesystem;

namespace {

struct Entry {
    int attrib;
    std::uint64_t size;
};

// Runs a search to its end and keeps the last entry seen under each name; a search that fails at
// once gives an empty map. The default mask lets hidden entries and directories through, while a
// mask of 0 leaves both out.
std::map<std::string, Entry> List(const std::string& pattern, int mask = 0x32) {
    std::map<std::string, Entry> found;
    dos::ffblk block;
    for (int r = dos::findfirst(pattern.c_str(), &block, mask); r == 0; r = dos::findnext(&block))
        found[block.ff_name] = Entry{block.ff_attrib, block.ff_fsize};
    return found;
}

std::set<std::string> Names(const std::string& pattern, int mask = 0x32) {
    std::set<std::string> names;
    for (const auto& [name, entry] : List(pattern, mask))
        names.insert(name);
    return names;
}

class DirectoryTest : public ::testing::Test {
protected:
    // The sizes tell b.txt, a.txt and .hidden apart, and A1.BIN beside a.txt shows whether case
    // counts. The leading dot is what makes .hidden a hidden file.
    void SetUp() override {
        dir.Write("b.txt", "bbbb");
        dir.Write("a.txt", "aa");
        dir.Write("noext", "n");
        dir.Write(".hidden", "hhh");
        dir.Write("A1.BIN", "1");
        fs::create_directory(dir.path() + "/sub");
    }
    testsupport::TempDir dir;
};

TEST_F(DirectoryTest, AllNamesCarryTheirAttributesAndSizes) {
    const auto found = List(dir.path() + "/*.*");
    EXPECT_EQ(found.count("."), 0u);
    ASSERT_EQ(found.count(".."), 1u);
    EXPECT_EQ(found.at("..").attrib, dos::FA_DIREC | dos::FA_HIDDEN);
    ASSERT_EQ(found.count("sub"), 1u);
    EXPECT_EQ(found.at("sub").attrib, dos::FA_DIREC);
    EXPECT_EQ(found.at("sub").size, 0u);
    EXPECT_EQ(found.at("b.txt").attrib, 0);
    EXPECT_EQ(found.at("b.txt").size, 4u);
    EXPECT_EQ(found.at("a.txt").size, 2u);
    EXPECT_EQ(found.at(".hidden").attrib, dos::FA_HIDDEN);
    EXPECT_EQ(found.count("noext"), 1u);
    // Five files, "sub" and ".." make seven; "." is never listed.
    EXPECT_EQ(found.size(), 7u);
}

TEST_F(DirectoryTest, MaskLeavesOutHiddenEntriesAndDirectories) {
    EXPECT_EQ(Names(dir.path() + "/*.*", 0),
              (std::set<std::string>{"A1.BIN", "a.txt", "b.txt", "noext"}));
    // Asking for directories still leaves out "..", because it is hidden as well and the mask
    // lacks that bit.
    EXPECT_EQ(Names(dir.path() + "/*.*", dos::FA_DIREC),
              (std::set<std::string>{"A1.BIN", "a.txt", "b.txt", "noext", "sub"}));
}

TEST_F(DirectoryTest, PatternsMatchAsOnDos) {
    const struct {
        const char* pattern;
        std::set<std::string> names;
    } cases[] = {
        {"*.txt", {"a.txt", "b.txt"}},
        {"?.txt", {"a.txt", "b.txt"}},
        {"a*", {"a.txt"}},
        {"A*.*", {"A1.BIN"}},
        {"no*.*", {"noext"}},
        {"*ext", {"noext"}},
        {"*.TXT", {}},
        {"??.txt", {}},
        {"b.txt", {"b.txt"}},
        {"*.*x*", {"a.txt", "b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Names(dir.path() + "/" + c.pattern, 0), c.names);
    }
}

TEST_F(DirectoryTest, PatternWithoutDirectorySearchesTheCurrentOne) {
    const fs::path keep = fs::current_path();
    ASSERT_EQ(dos::chdir(dir.path().c_str()), 0);
    const auto names = Names("*.txt");
    // The current directory belongs to the whole process, so it is put back before the check, once
    // the names have been gathered.
    fs::current_path(keep);
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "b.txt"}));
}

TEST_F(DirectoryTest, RootHasNoParentEntry) {
    const auto names = Names("/*.*");
    EXPECT_EQ(names.count(".."), 0u);
    EXPECT_EQ(names.count("."), 0u);
    EXPECT_FALSE(names.empty());
}

TEST_F(DirectoryTest, NoMatchEmptyPatternAndMissingDirectoryFail) {
    dos::ffblk block;
    EXPECT_EQ(dos::findfirst((dir.path() + "/*.zip").c_str(), &block, 0x32), -1);
    // A path ending in a slash has no name part to match, so it fails rather than listing the
    // directory.
    EXPECT_EQ(dos::findfirst((dir.path() + "/").c_str(), &block, 0x32), -1);
    EXPECT_EQ(dos::findfirst((dir.path() + "/nothere/*.*").c_str(), &block, 0x32), -1);
    // A failed findfirst leaves no search open, so going on with the block fails too.
    EXPECT_EQ(dos::findnext(&block), -1);
}

TEST_F(DirectoryTest, SearchEndedEarlyIsFreed) {
    dos::ffblk block;
    ASSERT_EQ(dos::findfirst((dir.path() + "/*.*").c_str(), &block, 0x32), 0);
    dos::findclose(&block);
    // Closing clears the state pointer, which is how a later findnext can tell that nothing is
    // open.
    EXPECT_EQ(block.ff_state, nullptr);
    EXPECT_EQ(dos::findnext(&block), -1);
    // A new search on a block still holding one replaces it.
    ASSERT_EQ(dos::findfirst((dir.path() + "/*.*").c_str(), &block, 0x32), 0);
    ASSERT_EQ(dos::findfirst((dir.path() + "/*.txt").c_str(), &block, 0x32), 0);
    dos::findclose(&block);
    // A block left with its search open ends it (the sanitizer run sees a leak
    // otherwise); a block is never copied, so no two end the same search.
    {
        dos::ffblk left;
        ASSERT_EQ(dos::findfirst((dir.path() + "/*.*").c_str(), &left, 0x32), 0);
    }
    static_assert(!std::is_copy_constructible_v<dos::ffblk> &&
                  !std::is_copy_assignable_v<dos::ffblk>);
}

TEST_F(DirectoryTest, OddEntriesAreListed) {
    // A link is followed for its type and size. This one leads nowhere, yet it must still be
    // listed, as a plain entry of size 0, while linkdir counts as a directory.
    fs::create_symlink(dir.path() + "/gone", dir.path() + "/broken");
    fs::create_symlink(dir.path() + "/sub", dir.path() + "/linkdir");
    dir.Write("with blank", "12345");
    dir.Write("caf\xC3\xA9", "x");
    // 255 bytes is the longest file name Linux allows.
    dir.Write(std::string(255, 'L'), "x");
    const auto found = List(dir.path() + "/*.*");
    ASSERT_EQ(found.count("broken"), 1u);
    EXPECT_EQ(found.at("broken").attrib & dos::FA_DIREC, 0);
    EXPECT_EQ(found.at("broken").size, 0u);
    ASSERT_EQ(found.count("linkdir"), 1u);
    EXPECT_EQ(found.at("linkdir").attrib, dos::FA_DIREC);
    EXPECT_EQ(found.at("with blank").size, 5u);
    EXPECT_EQ(found.count("caf\xC3\xA9"), 1u);
    EXPECT_EQ(found.count(std::string(255, 'L')), 1u);
}

TEST_F(DirectoryTest, ReadOnlyAndUnreadable) {
    // Root passes over permission bits, so these checks mean something only when run as an
    // ordinary user.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        fs::permissions(dir.path() + "/a.txt", fs::perms::owner_read);
        EXPECT_EQ(List(dir.path() + "/a.txt").at("a.txt").attrib, dos::FA_RDONLY);
        const std::string locked = dir.path() + "/sub";
        // With execute permission alone a directory can be entered but its names cannot be read,
        // so the search fails at its start.
        fs::permissions(locked, fs::perms::owner_exec);
        dos::ffblk block;
        EXPECT_EQ(dos::findfirst((locked + "/*.*").c_str(), &block, 0x32), -1);
        EXPECT_FALSE(dos::CanListDirectory(locked.c_str()));
        // Without its permissions back, the directory could not be listed or emptied by an
        // ordinary user.
        fs::permissions(locked, fs::perms::owner_all);
    });
}

// Links are followed here too, and existing is not enough: /dev/null exists but is a device, so it
// is not a regular file.
TEST_F(DirectoryTest, RegularFilesAndListableDirectories) {
    fs::create_symlink(dir.path() + "/a.txt", dir.path() + "/link");
    EXPECT_TRUE(dos::IsRegularFile((dir.path() + "/a.txt").c_str()));
    EXPECT_TRUE(dos::IsRegularFile((dir.path() + "/link").c_str()));
    EXPECT_FALSE(dos::IsRegularFile((dir.path() + "/sub").c_str()));
    EXPECT_FALSE(dos::IsRegularFile((dir.path() + "/missing").c_str()));
    EXPECT_FALSE(dos::IsRegularFile("/dev/null"));
    EXPECT_TRUE(dos::CanListDirectory(dir.path().c_str()));
    EXPECT_FALSE(dos::CanListDirectory((dir.path() + "/a.txt").c_str()));
}

} // namespace
