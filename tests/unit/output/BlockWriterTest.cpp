#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "shell/Keys.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::PushTypeAhead;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::TempDir;
using testsupport::TempFile;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from,
                                std::size_t n) {
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                     v.begin() + static_cast<long>(from + n));
}

std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The different rows holding text on the screens the program waited on,
// in the order they first showed.
std::vector<std::string> RowsShowing(const std::string& text) {
    std::vector<std::string> rows;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y) {
            const std::string row = RowTextAtWait(w, y);
            if (row.find(text) != std::string::npos &&
                std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
    return rows;
}

bool Showed(const std::string& text) {
    return !RowsShowing(text).empty();
}

// The two fields of the dialog, each ended with Enter.
void Answer(const std::string& length, const std::string& target) {
    PushText(length);
    PushKeys({kEnter});
    PushText(target);
    PushKeys({kEnter});
}

class BlockWriterTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        source = Pattern(300);
    }
    VoraFile& Load(const std::vector<std::uint8_t>& bytes, std::uint32_t cursor) {
        file = std::make_unique<TempFile>(bytes);
        VoraFile& slot = vorafile[0];
        EXPECT_TRUE(OpenInSlot(slot, file->path()));
        slot.GotoOffset(cursor);
        return slot;
    }
    std::string Target(const std::string& name = "out.bin") const {
        return dir.path() + "/" + name;
    }

    std::vector<std::uint8_t> source;
    std::unique_ptr<TempFile> file;
    TempDir dir;
};

TEST_F(BlockWriterTest, TheBlockAsTheLengthAnswerDecides) {
    struct Case {
        const char* answer;
        std::uint32_t mark, cursor;
        std::size_t from, count;
    } cases[] = {
        {"END", 0, 299, 299, 1},     {"end", 0, 250, 250, 50},    {"ENDING", 0, 0, 0, 300},
        {"MEA", 100, 199, 100, 100}, {"mea", 199, 100, 100, 100}, {"MEA", 0, 50, 0, 51},
        {"100", 0, 200, 200, 100},   {"101", 0, 200, 200, 0},     {"0", 0, 10, 10, 0},
        {"abc", 0, 10, 10, 0},       {"-5", 0, 10, 10, 0},        {"7 bytes", 0, 10, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " at " + std::to_string(c.cursor));
        testsupport::ResetProgram();
        VoraFile& slot = Load(source, c.cursor);
        slot.SetMarkedOffset(c.mark);
        Answer(c.answer, Target());
        PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(ReadAll(Target()), Slice(source, c.from, c.count));
        EXPECT_TRUE(Showed(std::to_string(c.count) + " bytes written to file: " + Target()));
        EXPECT_EQ(slot.GetCurrentOffset(), c.cursor);
        EXPECT_EQ(slot.GetMarkedOffset(), c.mark);
        fs::remove(Target());
    }
}

TEST_F(BlockWriterTest, LongBlocksGoInChunksWithTheProgressLine) {
    const auto big = Pattern(80000);
    VoraFile& slot = Load(big, 5000);
    // The handle is where the view left it; the copy must put it back.
    ASSERT_EQ(dos::lseek(slot.fhandle, 1234, dos::SEEK_FROM_START), 1234);
    displaying_main_screen = 1; // every key read then shows the screen it waits on
    Answer("70000", Target());
    PushTypeAhead({'x', 'x', 'x'}); // one key looked at between each two chunks
    PushKeys({' '});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(ReadAll(Target()), Slice(big, 5000, 70000));
    const auto rows = RowsShowing("left to write.");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0].find("   38000 of    70000 left to write."), std::string::npos);
    EXPECT_NE(rows[1].find("    6000 of    70000 left to write."), std::string::npos);
    EXPECT_TRUE(Showed("70000 bytes written to file: "));
    EXPECT_EQ(dos::tell(slot.fhandle), 1234);
}

TEST_F(BlockWriterTest, AProgressLineThatGetsShorterLeavesNothingBehind) {
    // 9 digits left after the first chunks, 8 after the fourth: the line
    // loses a column.
    file = std::make_unique<testsupport::SparseFile>(100096000);
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file->path()));
    displaying_main_screen = 1;
    Answer("END", Target());
    PushTypeAhead({'x', 'x', 'x', 'x', 'x', kEsc});
    PushKeys({' '});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    const auto rows = RowsShowing("left to write.");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(rows[3].find("99968000 of 100096000 left to write. "), std::string::npos) << rows[3];
}

TEST_F(BlockWriterTest, AnExistingTargetIsOverwrittenAppendedOrKept) {
    struct Case {
        std::vector<int> answer;
        std::string want;
    } cases[] = {
        {{'O', kEnter}, "ABC"},
        {{'a', kEnter}, "oldABC"},
        {{'q', kEnter}, "old"},
        {{kEsc}, "old"},
        {{'x', kEnter, 8, 'o', kEnter}, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        testsupport::ResetProgram();
        VoraFile& slot = Load({'A', 'B', 'C'}, 0);
        WriteAll(Target(), "old");
        Answer("END", Target());
        PushKeys(c.answer);
        if (c.want != "old")
            PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(ReadAll(Target()), std::vector<std::uint8_t>(c.want.begin(), c.want.end()));
        EXPECT_TRUE(Showed("Overwrite, Append or Quit (O/A/Q) ?"));
    }
}

TEST_F(BlockWriterTest, TheFileItselfIsNeverTheTarget) {
    VoraFile& slot = Load(source, 0);
    const std::string own = slot.GetFileName();
    fs::create_symlink(own, Target("link.bin"));
    fs::create_hard_link(own, Target("hard.bin"));
    const std::string keep = dos::CurrentDirectory();
    ASSERT_EQ(dos::chdir(file->dir().c_str()), 0);
    const std::string names[] = {own,          slot.GetDisplayName(), "data.bin",
                                 "./data.bin", Target("link.bin"),    Target("hard.bin")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // No question and no message: the script holds only the two fields.
        Answer("END", name);
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(file->Contents(), source);
    }
    dos::chdir(keep.c_str());
}

TEST_F(BlockWriterTest, EmptyFieldsOrEscWriteNothing) {
    VoraFile& slot = Load(source, 0);
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    const std::vector<int> scripts[] = {
        {kEsc}, {kEnter}, {'E', 'N', 'D', kEnter, kEsc}, {'E', 'N', 'D', kEnter, kEnter}};
    for (const auto& keys : scripts) {
        PushKeys(keys);
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(dos::headless::Snapshot(), before);
    }
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(BlockWriterTest, FailuresAreReportedAndNeverCalledSuccess) {
    struct Case {
        const char* name;
        std::string target;
        std::vector<int> answer;
        const char* message;
    } cases[] = {
        {"no such directory", "/nonexistent-dir/out.bin", {}, "Could not open file for writing!"},
        {"a directory", "/tmp", {}, "Could not open file for writing!"},
        {"a full disk", "/dev/full", {'O', kEnter}, "Could not write buffer in Cut Function!"},
    };
    for (const Case& c : cases) {
        for (const char* length : {"END", "1"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + length);
            testsupport::ResetProgram();
            VoraFile& slot = Load(Pattern(70000), 0);
            Answer(length, c.target);
            PushKeys(c.answer);
            PushKeys({kEsc});
            slot.Cut();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_TRUE(Showed(c.message));
            EXPECT_FALSE(Showed("bytes written to file"));
        }
    }
}

TEST_F(BlockWriterTest, AFullDiskStopsALongCopy) {
    VoraFile& slot = Load(Pattern(3000000), 0);
    Answer("END", "/dev/full");
    PushKeys({'O', kEnter, kEsc});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not write buffer in Cut Function!"));
    EXPECT_FALSE(Showed("bytes written to file"));
}

TEST_F(BlockWriterTest, APipeOrSocketIsNoTarget) {
    // A pipe nobody reads takes a few kilobytes and then waits for ever.
    const std::string fifo = Target("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VoraFile& slot = Load(Pattern(100000), 0);
    Answer("END", fifo);
    PushKeys({kEsc});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not open file for writing!"));
    EXPECT_FALSE(Showed("bytes written to file"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(BlockWriterTest, ASourceCutShortEndsTheCopy) {
    VoraFile& slot = Load(Pattern(100000), 0);
    fs::resize_file(file->path(), 40000);
    Answer("END", Target());
    PushKeys({kEsc});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not read file in Cut Function!"));
    EXPECT_FALSE(Showed("bytes written to file"));
    EXPECT_EQ(ReadAll(Target()), Slice(Pattern(100000), 0, 32000)) << "whole chunks stay";
}

TEST_F(BlockWriterTest, EscBetweenChunksAborts) {
    VoraFile& slot = Load(Pattern(100000), 0);
    ASSERT_EQ(dos::lseek(slot.fhandle, 77, dos::SEEK_FROM_START), 77);
    Answer("END", Target());
    PushTypeAhead({'x', kEsc});
    PushKeys({' '});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Aborted by user."));
    EXPECT_EQ(ReadAll(Target()), Slice(Pattern(100000), 0, 32000));
    EXPECT_EQ(dos::tell(slot.fhandle), 77);
}

} // namespace
