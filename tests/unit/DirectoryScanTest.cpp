/*
 * Checks the list that FindFiles builds in the shared files vector: the fixed entry, the parent,
 * then directories and files, each group sorted by name. The tests fill a scratch directory, scan
 * it with a pattern and read names, attributes and sizes back by index.
 */
#include "DirectoryScan.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "TestSupport.h"
#include "platform/Dos.h"

namespace fs = std::filesystem;

namespace {

using DirectoryScanTest = testsupport::ScratchDirectoryTest;

TEST_F(DirectoryScanTest, FixedEntryParentDirectoriesThenFiles) {
    MakeFile("B.TXT", 2000);
    MakeFile("A.TXT", 15);
    MakeDir("ZED");
    MakeDir("DATA");
    MakeFile(".hidden");
    // Fixed entry, parent, two directories and three files; "*.*" also takes names without a dot.
    ASSERT_EQ(FindFiles("*.*"), 7u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"CHOOSE HERE TO ENTER FILENAME", "\x18..",
                                                 "\x19"
                                                 "DATA",
                                                 "\x19ZED", ".hidden", "A.TXT", "B.TXT"}));
    EXPECT_EQ(files[0]->attrib, 0);
    EXPECT_EQ(files[2]->attrib, dos::FA_DIREC);
    EXPECT_EQ(files[5]->size, 15u);
    EXPECT_EQ(files[6]->size, 2000u);
}

TEST_F(DirectoryScanTest, OnlyTheParentGetsTheUpArrow) {
    MakeDir(".config");
    MakeDir("bin");
    ASSERT_EQ(FindFiles("*.*"), 4u);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"CHOOSE HERE TO ENTER FILENAME", "\x18..", "\x19.config",
                                        "\x19"
                                        "bin"}));
}

TEST_F(DirectoryScanTest, RootHasNoParentEntry) {
    ASSERT_EQ(dos::chdir("/"), 0);
    FindFiles("*.*");
    for (const auto& name : Names())
        EXPECT_NE(name, "\x18..");
}

TEST_F(DirectoryScanTest, SizesOfFilesPastFourGiBAreWhole) {
    for (const std::uint64_t size : {4294967295ull, 4294967296ull, 6442450944ull, 1ull << 40}) {
        const std::string name = here + "/s" + std::to_string(size);
        ASSERT_TRUE(testsupport::MakeSparse(name, size));
    }
    // The four files and the fixed entry; the parent does not match "s*".
    ASSERT_EQ(FindFiles("s*"), 5u);
    // Names sort as text, so s1099511627776, the largest file, comes first.
    EXPECT_EQ(files[1]->size, 1ull << 40);
    EXPECT_EQ(files[2]->size, 4294967295ull);
    EXPECT_EQ(files[3]->size, 4294967296ull);
    EXPECT_EQ(files[4]->size, 6442450944ull);
}

TEST_F(DirectoryScanTest, EveryEntryOfAVeryLargeDirectoryIsListedAndSorted) {
    // Past what 16 bits count: nothing is cut before the sort.
    constexpr int kEntries = 70000;
    // Made in falling order, so creation order cannot pass for a sort; the base of 100000 keeps
    // the numbers at six digits, where text order is number order.
    for (int i = kEntries - 1; i >= 0; --i)
        std::ofstream(here + "/f" + std::to_string(100000 + i)).close();
    ASSERT_EQ(FindFiles("*.*"), static_cast<std::size_t>(kEntries) + 2); // fixed entry, parent
    EXPECT_EQ(files[2]->name, "f100000");
    EXPECT_EQ(files[65537]->name, "f165535");
    EXPECT_EQ(files.back()->name, "f169999");
}

} // namespace
