/*
 * Loads table files through the dialog of VoraFile::LoadTable and checks the slot's table and the
 * messages shown. The file name and the keys are queued first, then LoadTable runs and uses them
 * up. Line n of a good file, counted from 0, sets entry n, and entries without a line map to
 * themselves. A refused file or a cancelled dialog must leave the table untouched. The tests work
 * on the global vorafile slots, so those that loop over files reset the program before each one.
 */
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::ProgramTest;
using testsupport::TempDir;

namespace {

using namespace testkeys;

// Returns the path so that it can be called inside a case list. EXPECT is needed here, because a
// failing ASSERT returns without a value and does not compile in such a function.
std::string Fifo(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
}

} // namespace

namespace {

constexpr const char* kOnlyPlain = "Not a table file: only a plain file can be loaded!";

// Searches the screens recorded at every wait, since the dialog has already restored the live
// screen when the tests look. The text must stand within a single row to be found.
bool Showed(const std::string& text) {
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

std::array<std::uint8_t, 256> Identity() {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return t;
}

std::string Lines(int count, int value) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(value) + "\n";
    return text;
}

// Load expects the dialog to use exactly the name, Enter and one key for the message box; a key
// left over fails the test. A path that brings up no box must call LoadTable directly.
class TableLoaderTest : public ProgramTest {
protected:
    // Loads the named file into slot's table, closing the box with key.
    void Load(VoraFile& slot, const std::string& name, int key = ' ') {
        PushText(name);
        PushKeys({kEnter, key});
        slot.LoadTable();
        EXPECT_EQ(KeysLeft(), 0u);
    }
    TempDir dir;
};

TEST_F(TableLoaderTest, EachLineGivesOneEntry) {
    // Each case lists only the entries that its lines set. Values keep their low 8 bits: 321 is
    // 256 + 65 and gives 65, and -1 gives 255. Numbers are decimal, so "0x41" stops at the x and
    // gives 0. In the long-line case the 69 after 100000 spaces is still part of the line that
    // began with 68, so 70 becomes entry 4.
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int, int>> entries;
        int count;
    } cases[] = {
        {"three lines", "65\n66\n67\n", {{0, 65}, {1, 66}, {2, 67}}, 3},
        {"no last line end", "65\n66\n67", {{0, 65}, {1, 66}, {2, 67}}, 3},
        {"CR LF line ends", "65\r\n66\r\n67\r\n", {{0, 65}, {1, 66}, {2, 67}}, 3},
        {"an empty line maps to 0", "65\n\n67\n", {{0, 65}, {1, 0}, {2, 67}}, 3},
        {"low 8 bits", "321\n-1\n+7\n256\n", {{0, 65}, {1, 255}, {2, 7}, {3, 0}}, 4},
        {"white space and remarks", "  \t72 an H\n73x\n", {{0, 72}, {1, 73}}, 2},
        {"no leading number gives 0", "0x41\nA\n- 5\n", {{0, 0}, {1, 0}, {2, 0}}, 3},
        // However long, a line is one entry: around the old 79-character
        // pieces and far past them.
        {"long lines",
         "65" + std::string(76, ' ') + "\n66" + std::string(77, ' ') + "\n67" +
             std::string(78, 'x') + "\r\n68" + std::string(100000, ' ') + "69\n70\n",
         {{0, 65}, {1, 66}, {2, 67}, {3, 68}, {4, 70}},
         5},
        {"the null device", "", {}, 0},
        {"an empty file", "", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the recorded waits as well, so Showed cannot find the message of an earlier case.
        testsupport::ResetProgram();
        VoraFile& slot = vorafile[0];
        // /dev/null is accepted as an empty table, although it is a character device; /dev/zero is
        // refused in a later test.
        const bool null_device = std::string(c.name) == "the null device";
        Load(slot, null_device ? std::string("/dev/null") : dir.Write("table.txt", c.text));
        auto want = Identity();
        for (const auto& [index, value] : c.entries)
            want[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(value);
        EXPECT_EQ(slot.table, want);
        EXPECT_TRUE(
            Showed("Found " + std::to_string(c.count) + " entries. Table successfully loaded."));
    }
}

TEST_F(TableLoaderTest, AtMost256EntriesAreStored) {
    VoraFile& slot = vorafile[0];
    // The last 44 of the 300 lines are dropped without an error, and the message counts only the
    // 256 stored.
    Load(slot, dir.Write("big.txt", Lines(300, 9)));
    std::array<std::uint8_t, 256> nines{};
    nines.fill(9);
    EXPECT_EQ(slot.table, nines);
    EXPECT_TRUE(Showed("Found 256 entries. Table successfully loaded."));
}

TEST_F(TableLoaderTest, ASecondTableStartsFromTheIdentityAndSlotsKeepTheirOwn) {
    // Marks another slot, to show that loading into slot 0 does not reach it.
    vorafile[1].table[200] = 7;
    Load(vorafile[0], dir.Write("first.txt", Lines(100, 1)));
    Load(vorafile[0], dir.Write("second.txt", "65\n"));
    // Entries 1 to 99 held 1 after the first load and must be back to their own index; only entry
    // 0 comes from the second file.
    auto want = Identity();
    want[0] = 65;
    EXPECT_EQ(vorafile[0].table, want);
    auto other = Identity();
    other[200] = 7;
    EXPECT_EQ(vorafile[1].table, other);
    for (int s = 2; s < NUMSLOTS; ++s)
        EXPECT_EQ(vorafile[s].table, Identity());
}

TEST_F(TableLoaderTest, TheSwitchesStayAsTheyWere) {
    VoraFile& slot = vorafile[0];
    Load(slot, dir.Write("t.txt", "65\n"));
    EXPECT_EQ(slot.using_table, 0);
    EXPECT_EQ(slot.using_EBCDIC, 0);
    // The first load showed that 0 is kept; setting 1 by hand shows that loading does not switch
    // the table off either.
    slot.using_table = 1;
    Load(slot, dir.Write("t.txt", "66\n"));
    EXPECT_EQ(slot.using_table, 1);
}

TEST_F(TableLoaderTest, BadFilesLeaveTheTableAsItWas) {
    // The binary case begins with a good line, "65", so it also shows that nothing is stored
    // before the whole file has been accepted. Its length is given as 10 because of the zero byte
    // inside.
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    } cases[] = {
        {"missing", dir.path() + "/none.txt", "Could not open table filename!"},
        {"a directory", dir.path(), "Could not open table filename!"},
        {"binary", dir.Write("bin.dat", std::string("65\n\0\x01\x02\n66\n", 10)),
         "Not a table file: it holds binary data!"},
        // What could wait for ever is refused at once, saying why.
        {"a pipe", Fifo(dir.path() + "/pipe"), kOnlyPlain},
        {"a character device", "/dev/zero", kOnlyPlain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        VoraFile& slot = vorafile[0];
        // Makes the table differ from the identity; otherwise a loader that reset it before
        // refusing the file would go unnoticed.
        slot.table[3] = 99;
        auto want = slot.table;
        Load(slot, c.path, kEsc);
        EXPECT_EQ(slot.table, want);
        EXPECT_TRUE(Showed(c.message));
        EXPECT_FALSE(Showed("Table successfully loaded."));
    }
}

TEST_F(TableLoaderTest, ADiskIsRefusedUnread) {
    std::string disk;
    // With an error code, a /dev that cannot be opened gives an empty walk instead of an
    // exception, and the test is then skipped.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec))
        if (entry.is_block_file(ec)) {
            disk = entry.path().string();
            break;
        }
    // A machine or container may show no block device, which is no failure of the loader.
    if (disk.empty())
        GTEST_SKIP() << "no disk device here";
    VoraFile& slot = vorafile[0];
    const auto want = slot.table;
    Load(slot, disk, kEsc);
    EXPECT_EQ(slot.table, want);
    EXPECT_TRUE(Showed(kOnlyPlain));
}

TEST_F(TableLoaderTest, AnEmptyNameOrEscChangesNothing) {
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    VoraFile& slot = vorafile[0];
    slot.table[5] = 1;
    const auto want = slot.table;
    // No key is queued for a message box, as neither Esc nor Enter on the empty field may open
    // one.
    for (const std::vector<int>& keys : {std::vector<int>{kEsc}, std::vector<int>{kEnter}}) {
        PushKeys(keys);
        slot.LoadTable();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(slot.table, want);
        EXPECT_EQ(dos::headless::Snapshot(), before);
    }
}

TEST_F(TableLoaderTest, TheDialogPutsTheScreenBack) {
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    Load(vorafile[0], dir.Write("t.txt", "65\n"));
    // The prompt is looked for in the recorded waits, while the next check compares the live
    // screen after the dialog has closed.
    EXPECT_TRUE(Showed("Enter table filename to load:"));
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

} // namespace
