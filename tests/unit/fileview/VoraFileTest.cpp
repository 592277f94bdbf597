/*
 * Checks how VoraFile stores a name, opens the file and keeps one block of it in memory. Tests
 * that need file contents write a temporary file with known bytes, open it through OpenInSlot into
 * the global vorafile array, move with GotoOffset and compare the slot's public fields and buffer
 * with the same bytes. Blocks start at multiples of 32000, and the expected buffer indexes rest on
 * that. Tests that change the process's current directory put it back, since names without a slash
 * depend on it.
 */
#include <cstdio>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "fileview/OpenReport.h"
#include "platform/Dos.h"

using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::TempFile;

namespace {

// The i / 256 term shifts the sequence by one every 256 bytes, so a block read from the wrong
// place differs: byte 0 is 0, byte 256 is 1 and byte 32000, where the second block starts, is 125.
std::vector<std::uint8_t> Pattern(size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// A name without a slash is joined to the directory. One with a slash, relative or absolute, is
// stored as given, and so is the empty name, which still returns 1.
TEST_F(ProgramTest, BareNamesJoinTheCurrentDirectory) {
    const std::string cwd = dos::CurrentDirectory();
    struct Case {
        const char* name;
        std::string want;
    } cases[] = {
        {"DATA.BIN", cwd + (cwd == "/" ? "" : "/") + "DATA.BIN"},
        {"sub/data.bin", "sub/data.bin"},
        {"/abs/Data.bin", "/abs/Data.bin"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoraFile f;
        EXPECT_EQ(f.SetFileName(c.name), 1);
        EXPECT_EQ(std::string(f.GetFileName()), c.want);
    }
}

TEST_F(ProgramTest, RootDirectoryGetsNoDoubledSlash) {
    const std::string keep = dos::CurrentDirectory();
    ASSERT_EQ(dos::chdir("/"), 0);
    VoraFile f;
    f.SetFileName("DATA.BIN");
    // The name is read after leaving the root, so the join has to use the directory in force when
    // SetFileName ran.
    dos::chdir(keep.c_str());
    EXPECT_STREQ(f.GetFileName(), "/DATA.BIN");
}

// Inside a directory whose path is longer than the system names, a bare
// name stays bare and opens the file there, never one under "/".
TEST_F(ProgramTest, ABareNameTooDeepToJoinStaysRelative) {
    testsupport::TempDir dir;
    const std::string keep = dos::CurrentDirectory();
    ASSERT_EQ(dos::chdir(dir.path().c_str()), 0);
    const std::string part(200, 'd');
    // Taken down level by level however the test ends: the whole path is
    // too long to name.
    struct Deep {
        const std::string& part;
        const std::string& keep;
        int depth = 0;
        // Works by short relative names from the deepest level up, removing each directory once it
        // is empty. deep is declared after dir, so it is destroyed first and TempDir gets its
        // directory back empty.
        ~Deep() {
            ::unlink("deep.bin");
            for (; depth > 0; --depth)
                if (::chdir("..") == 0)
                    ::rmdir(part.c_str());
            dos::chdir(keep.c_str());
        }
    } deep{part, keep};
    // 24 levels of 200 letters and a slash make 4824 characters, past the 4096 bytes a Linux path
    // may take.
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(::mkdir(part.c_str(), 0700), 0);
        ++deep.depth;
        ASSERT_EQ(::chdir(part.c_str()), 0);
    }
    std::FILE* out = std::fopen("deep.bin", "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("deep", out);
    std::fclose(out);
    ASSERT_EQ(dos::WorkingDirectory(), "");
    VoraFile f;
    ASSERT_EQ(f.SetFileName("deep.bin"), 1);
    EXPECT_STREQ(f.GetFileName(), "deep.bin");
    EXPECT_EQ(f.Open(), OpenOutcome::opened);
    EXPECT_EQ(f.GetFileSize(), 4u);
}

TEST_F(ProgramTest, NamesAreKeptWholeUpToTheLongestPathLinuxTakes) {
    // 4096 bytes with the NUL is the kernel's limit for a path.
    const struct {
        std::size_t length;
        int stored;
    } cases[] = {{256, 1}, {300, 1}, {4095, 1}, {4096, 0}, {10000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        VoraFile f;
        // A good name goes in first, so that a refused one has something to clear: afterwards the
        // name is empty, not /kept.bin.
        ASSERT_EQ(f.SetFileName("/kept.bin"), 1);
        // The leading slash keeps the current directory out of it, so the stored length is exactly
        // c.length.
        const std::string name = "/" + std::string(c.length - 1, 'n');
        EXPECT_EQ(f.SetFileName(name.c_str()), c.stored);
        EXPECT_EQ(f.FileOk(), c.stored);
        EXPECT_EQ(std::string(f.GetFileName()), c.stored ? name : "");
    }
}

TEST_F(ProgramTest, OpenKeepsTheNameAndShowsItUpperCased) {
    TempFile file(Pattern(10), "MixedCase.bin");
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    EXPECT_EQ(std::string(slot.GetFileName()), file.path());
    std::string upper = file.path();
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(slot.GetDisplayName(), upper);
}

TEST_F(ProgramTest, RefillReadsTheBlockAndZeroesTheTail) {
    const auto bytes = Pattern(40000);
    TempFile file(bytes);
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    EXPECT_EQ(slot.GetFileSize(), 40000u);
    EXPECT_EQ(slot.bufferreadoffset, 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 34000, slot.buffer.get()));

    // The second block has 40000 - 32000 = 8000 bytes of file. The buffer was full of the first
    // block until now, so zeros from 8000 to 34000 show that the old bytes are cleared.
    slot.GotoOffset(32000);
    EXPECT_EQ(slot.bufferreadoffset, 32000u);
    EXPECT_TRUE(std::equal(bytes.begin() + 32000, bytes.end(), slot.buffer.get()));
    EXPECT_TRUE(std::all_of(slot.buffer.get() + 8000, slot.buffer.get() + 34000,
                            [](std::uint8_t b) { return b == 0; }));
    EXPECT_EQ(slot.GetCurrentOffset(), 32000u);
}

TEST_F(ProgramTest, GotoOffsetClampsToTheLastByte) {
    TempFile file(Pattern(500));
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    // Past the end, so the cursor goes to 500 - 1 = 499. With 16 bytes to a row the window starts
    // at 496, and the cursor stands in column 3 of row 0.
    slot.GotoOffset(1000);
    EXPECT_EQ(slot.GetCurrentOffset(), 499u);
    EXPECT_EQ(slot.windowoffset, 496u);
    EXPECT_EQ(slot.column, 3u);
    EXPECT_EQ(slot.row, 0u);
}

TEST_F(ProgramTest, EmptyFileOpensAtOffsetZero) {
    TempFile file(std::vector<std::uint8_t>{});
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    EXPECT_EQ(slot.GetFileSize(), 0u);
    // There is no last byte to clamp to, and size - 1 on an unsigned zero would wrap to a huge
    // offset.
    slot.GotoOffset(12345);
    EXPECT_EQ(slot.GetCurrentOffset(), 0u);
}

TEST_F(ProgramTest, EachSlotRefillsFromItsOwnFile) {
    const auto a = Pattern(200000);
    std::vector<std::uint8_t> b(200000, 0xBB);
    TempFile fa(a, "a.bin"), fb(b, "b.bin");
    ASSERT_TRUE(OpenInSlot(vorafile[0], fa.path()));
    ASSERT_TRUE(OpenInSlot(vorafile[1], fb.path()));
    // Both slots go to 96005, index 5 of the block from 96000. There a holds 154 and b holds 187
    // (0xBB), so a byte from the wrong file shows.
    vorafile[1].GotoOffset(3 * 32000 + 5);
    vorafile[0].GotoOffset(3 * 32000 + 5);
    EXPECT_EQ(vorafile[0].buffer[5], a[3 * 32000 + 5]);
    EXPECT_EQ(vorafile[1].buffer[5], 0xBB);
}

TEST_F(ProgramTest, ListViewStartsAtTheCursorByte) {
    TempFile file(Pattern(1000));
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    slot.windowoffset = 32;
    slot.row = 2;
    slot.column = 5;
    // The list starts at the cursor's byte, not at the window's: 32 + 2 * 16 + 5 = 69.
    slot.ToggleView();
    EXPECT_EQ(slot.mode, LISTVIEW);
    EXPECT_EQ(slot.listviewoffset, 69u);
    slot.GotoOffset(100);
    EXPECT_EQ(slot.listviewoffset, 100u);
}

TEST_F(ProgramTest, OffsetsAboveTheOldBlockLimitWork) {
    const std::uint32_t far = 1048576000u + 12345u;
    const testsupport::SparseFile file(std::uint64_t{far} + 100, {{far, "FAR"}});
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    EXPECT_EQ(slot.GetFileSize(), far + 100);
    slot.GotoOffset(far);
    EXPECT_EQ(slot.GetCurrentOffset(), far);
    // Block 32768 starts at 1048576000, so the text is at index 12345 of the buffer.
    EXPECT_EQ(slot.bufferreadoffset, far / 32000 * 32000);
    const std::uint8_t* at = slot.buffer.get() + (far - slot.bufferreadoffset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), 3), "FAR");
}

// A file of any size opens: 6 GiB, its bytes past 4 GiB where they are.
TEST_F(ProgramTest, SixGibibyteFileOpens) {
    // far is 5368721465. Cut to 32 bits it would be 1073754169, which is inside the file too but
    // holds zeros, so the FAR check would fail.
    const std::uint64_t size = 6ULL << 30, far = (5ULL << 30) + 12345;
    const testsupport::SparseFile file(size, {{far, "FAR"}});
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    EXPECT_EQ(slot.FileOk(), 1);
    EXPECT_EQ(slot.GetFileSize(), size);
    EXPECT_EQ(slot.GetCurrentOffset(), 0u);
    slot.GotoOffset(far);
    EXPECT_EQ(slot.GetCurrentOffset(), far);
    EXPECT_EQ(slot.bufferreadoffset, far / 32000 * 32000);
    const std::uint8_t* at = slot.buffer.get() + (far - slot.bufferreadoffset);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(at), 3), "FAR");
    slot.GotoOffset(UINT64_MAX);
    EXPECT_EQ(slot.GetCurrentOffset(), size - 1);
}

TEST_F(ProgramTest, ThingsThatAreNotFilesDoNotOpen) {
    testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/fifo";
    // A plain blocking open of a pipe for reading waits for a writer. None comes here, so such an
    // open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path :
         {dir.path(), fifo, std::string("/dev/zero"), dir.path() + "/missing"}) {
        SCOPED_TRACE(path);
        VoraFile& slot = vorafile[0];
        ASSERT_EQ(slot.SetFileName(path.c_str()), 1);
        dos::headless::PushKeys({'x', 27});
        EXPECT_EQ(OpenAndReport(slot), 0);
        EXPECT_EQ(slot.FileOk(), 0);
        EXPECT_EQ(dos::headless::KeysLeft(), 0u); // the error box waited for Esc
    }
}

TEST_F(ProgramTest, ReadOnlyThenWritableInOneSlot) {
    TempFile ro(Pattern(10), "ro.bin"), rw(Pattern(10), "rw.bin");
    ASSERT_EQ(::chmod(ro.path().c_str(), 0444), 0);
    // Root may write a 0444 file whatever its mode, so the opens run as an ordinary user.
    testsupport::AsUnprivilegedUser({ro.dir(), rw.dir()}, [&] {
        VoraFile& slot = vorafile[0];
        dos::headless::PushKeys({' '});
        ASSERT_TRUE(OpenInSlot(slot, ro.path()));
        EXPECT_EQ(slot.writemode, 0);
        // The slot isn't reset in between: writemode has to be worked out anew for the second
        // file.
        ASSERT_TRUE(OpenInSlot(slot, rw.path()));
        EXPECT_EQ(slot.writemode, 1);
    });
}

} // namespace
