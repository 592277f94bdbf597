/*
 * Runs VoraFile::Cut, which copies a block of the open file to a target, against a keyboard script
 * prepared beforehand. A test loads a source into vorafile[0], queues the two dialog answers and
 * the keys for the questions and messages after them, and then calls Cut, which reads the whole
 * script. Afterwards it checks that no key is left, what the target holds and which texts stood on
 * the screens at each wait for a key. Failures come from faults planned through dos::seam or from
 * real limits of the system. Loops over cases call ResetProgram where a case must not see the
 * screens and state of the one before.
 */
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "platform/FileSeam.h"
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
using dos::seam::Call;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// Bytes 256 apart differ because of the i / 251 term, so a chunk that is lost, doubled or out of
// place shows. Byte 0 is 0, byte 32000 (the second chunk) is 127 and byte 1048576 (the second
// write) is 81.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// from + n must not pass the end of v, since nothing checks it here. An n of 0 gives an empty
// vector, which is what the cases that copy nothing compare with.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& v, std::size_t from,
                                std::size_t n) {
    return std::vector<std::uint8_t>(v.begin() + static_cast<long>(from),
                                     v.begin() + static_cast<long>(from + n));
}

// A file that can't be opened gives an empty vector, just as an empty file does. Where it matters
// that a target is gone, the tests ask the file system as well.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces what the file held. The temporary stream is closed at the end of the statement, so the
// text is on file before the next step looks at it.
void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The different rows holding text on the screens the program waited on,
// in the order they first showed.
std::vector<std::string> RowsShowing(const std::string& text) {
    // A row is kept once however many waits it stayed on screen, so the size of the result counts
    // different texts, not waits.
    std::vector<std::string> rows;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y) {
            const std::string row = RowTextAtWait(w, y);
            // Rows are compared by their text alone: the same text at another height is not added
            // again.
            if (row.find(text) != std::string::npos &&
                std::find(rows.begin(), rows.end(), row) == rows.end())
                rows.push_back(row);
        }
    return rows;
}

// Sees just the screens that stood when a key was waited for. A text drawn and replaced between
// two waits is missed, which is why the progress tests feed a key for each look at the keyboard.
bool Showed(const std::string& text) {
    return !RowsShowing(text).empty();
}

// The two fields of the dialog, each ended with Enter.
void Answer(const std::string& length, const std::string& target) {
    // This queues keys and runs nothing. Keys pushed afterwards go to whatever Cut asks once the
    // dialog is done, so the order of the calls is the order of the script.
    PushText(length);
    PushKeys({kEnter});
    PushText(target);
    PushKeys({kEnter});
}

// Gives each test a source of 300 bytes, a directory of its own for targets, and helpers that keep
// the key script in step with the target's state: a target that exists brings one more question.
class BlockWriterTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        source = Pattern(300);
    }
    // The slot reads from the file held in the member, so the file must stay until the copy is
    // over; a second Load replaces it. A failed open is recorded with EXPECT_TRUE, since the
    // ASSERT macros don't work in a function that returns a value.
    VoraFile& Load(const std::vector<std::uint8_t>& bytes, std::uint32_t cursor) {
        file = std::make_unique<TempFile>(bytes);
        VoraFile& slot = vorafile[0];
        EXPECT_TRUE(OpenInSlot(slot, file->path()));
        slot.GotoOffset(cursor);
        return slot;
    }
    // Builds the path and creates nothing, so a target exists when a test has made it or a copy
    // has.
    std::string Target(const std::string& name = "out.bin") const {
        return dir.path() + "/" + name;
    }
    // The whole rest of the file to the target: appended to its "old" when
    // it existed, else a file the copy makes.
    void AnswerEndToTarget(bool existed) { AnswerEndTo(existed ? Appended : Created); }

    // What the target was before the copy, and the answer it was given.
    enum Kind { Created, Overwritten, Appended };
    static const char* Name(Kind kind) {
        return kind == Created ? "created" : kind == Overwritten ? "overwritten" : "appended to";
    }
    // The old file has to be there before Cut runs, because its presence decides whether the O/A/Q
    // question comes. The answer to it is queued after the two fields for the same reason. END
    // takes the rest of the file from the cursor, so the block is the whole file when the cursor
    // is at 0.
    void AnswerEndTo(Kind kind) {
        if (kind != Created)
            WriteAll(Target(), "old");
        Answer("END", Target());
        if (kind != Created)
            PushKeys({kind == Appended ? 'A' : 'O', kEnter});
    }
    // After a failed copy of block: the first n bytes of it are what reached
    // the target, the message says so, and a target the copy made is gone.
    void ExpectKept(Kind kind, const std::vector<std::uint8_t>& block, std::size_t n) {
        // A failed copy must not show the success text, even when some bytes did arrive.
        EXPECT_FALSE(Showed("bytes written to file"));
        const std::string figure = std::to_string(n);
        if (kind == Created) {
            EXPECT_TRUE(Showed("The unfinished file was removed (" + figure +
                               " bytes had reached it)."));
            // symlink_status looks at the name itself, so a link left behind with nothing at its
            // end would be noticed too.
            EXPECT_FALSE(fs::exists(fs::symlink_status(Target())));
            return;
        }
        EXPECT_TRUE(Showed(figure + " bytes of the block reached the file."));
        // An overwritten target holds the block's bytes alone, while an appended one still has its
        // three old bytes in front. With n = 5 they are 5 and 8 bytes long.
        auto want = Slice(block, 0, n);
        if (kind == Appended)
            want.insert(want.begin(), {'o', 'l', 'd'});
        const auto got = ReadAll(Target());
        EXPECT_EQ(got.size(), want.size());
        // Compared as a plain bool, so that a mismatch doesn't print vectors of millions of bytes;
        // the sizes are checked apart to give a useful figure.
        EXPECT_TRUE(got == want) << "the target does not hold the block's first " << figure
                                 << " bytes";
    }

    std::vector<std::uint8_t> source;
    // Owns the source on disk. It is reached through a pointer so that a test can put a sparse
    // file in its place.
    std::unique_ptr<TempFile> file;
    TempDir dir;
};

// Pins down how the length answer is read. END runs from the cursor to the end, so 299 in 300
// bytes gives 1, and ENDING counts as END. MEA takes mark and cursor in either order with both
// ends: 100 to 199 is 100 bytes. A number that just fits is taken (100 from 200), but one byte
// more copies nothing rather than a shorter block. Text without a leading number and a negative
// number give 0, and "7 bytes" gives 7.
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
        // When the count is 0 this holds for an empty target as well as for none; the message
        // below must still say 0 bytes.
        EXPECT_EQ(ReadAll(Target()), Slice(source, c.from, c.count));
        EXPECT_TRUE(Showed(std::to_string(c.count) + " bytes written to file: " + Target()));
        EXPECT_EQ(slot.GetCurrentOffset(), c.cursor);
        EXPECT_EQ(slot.GetMarkedOffset(), c.mark);
        // A target left behind would bring the overwrite question in the next case, and its script
        // has no answer to that.
        fs::remove(Target());
    }
}

TEST_F(BlockWriterTest, LongBlocksGoInChunksWithTheProgressLine) {
    const auto big = Pattern(80000);
    VoraFile& slot = Load(big, 5000);
    displaying_main_screen = 1; // every key read then shows the screen it waits on
    // 70000 goes as chunks of 32000, 32000 and 6000. The figures are therefore 38000 and 6000
    // left, and no line is expected for the look before the first chunk.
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
}

TEST_F(BlockWriterTest, AProgressLineThatGetsShorterLeavesNothingBehind) {
    // 9 digits left after the first chunks, 8 after the fourth: the line
    // loses a column.
    file = std::make_unique<testsupport::SparseFile>(100096000);
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file->path()));
    displaying_main_screen = 1;
    Answer("END", Target());
    // The first look at the keyboard comes before any figure and the next five each see one, so
    // Esc at the sixth gives five rows and ends the copy long before 100 MB are written.
    PushTypeAhead({'x', 'x', 'x', 'x', 'x', kEsc});
    PushKeys({' '});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    const auto rows = RowsShowing("left to write.");
    ASSERT_EQ(rows.size(), 5u);
    // After four chunks 100096000 - 4 * 32000 = 99968000 is left. The blank after the full stop is
    // the column that the longer line before it had filled.
    EXPECT_NE(rows[3].find("99968000 of 100096000 left to write. "), std::string::npos) << rows[3];
}

// Answers count in either case. An x is not taken: the field stays open, 8 (backspace) removes the
// letter and o can follow. Q and Esc leave the old file as it was.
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
        // Quitting ends without a closing message, so a space is needed just when something was
        // copied. One too many would stay in the queue and fail the KeysLeft check.
        if (c.want != "old")
            PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(ReadAll(Target()), std::vector<std::uint8_t>(c.want.begin(), c.want.end()));
        EXPECT_TRUE(Showed("Overwrite, Append or Quit (O/A/Q) ?"));
    }
}

// Opening the source for overwriting would empty it before it is read, so Cut must recognise it
// under other names: the upper-cased display name, relative paths, a symbolic link and a hard
// link, which shares no part of the name.
TEST_F(BlockWriterTest, TheFileItselfIsNeverTheTarget) {
    VoraFile& slot = Load(source, 0);
    const std::string own = slot.GetFileName();
    fs::create_symlink(own, Target("link.bin"));
    fs::create_hard_link(own, Target("hard.bin"));
    const std::string keep = dos::CurrentDirectory();
    // The relative names lead to the source only from its own directory.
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

// Esc or an empty answer in either field ends the dialog. The screen must then be as it was, which
// the snapshot shows, and no target may have been created.
TEST_F(BlockWriterTest, EmptyFieldsOrEscWriteNothing) {
    VoraFile& slot = Load(source, 0);
    // Draws a known screen first, so that a window left standing would differ from the snapshot.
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

// Covers targets that can't be opened and one that opens but takes no bytes. The first kind ends
// after the error box, while the second goes on to say how much arrived and so needs one more key.
TEST_F(BlockWriterTest, FailuresAreReportedAndNeverCalledSuccess) {
    struct Case {
        const char* name;
        std::string target;
        std::vector<int> answer;
        const char* message;
    } cases[] = {
        {"no such directory", "/nonexistent-dir/out.bin", {}, "Could not open file for writing!"},
        {"a directory", dir.path(), {}, "Could not open file for writing!"},
        {"a full disk", Target("full.bin"), {'O', kEnter}, "Could not write buffer in Cut Function!"},
    };
    const std::string reached = "0 bytes of the block reached the file.";
    for (const Case& c : cases) {
        // END copies 70000 bytes and 1 a single byte. A single byte could sit unwritten in a
        // buffer, so its failure must be reported just as the long block's is.
        for (const char* length : {"END", "1"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + length);
            testsupport::ResetProgram();
            const dos::seam::Scope seam;
            VoraFile& slot = Load(Pattern(70000), 0);
            const bool written = c.target == Target("full.bin");
            if (written) {
                WriteAll(c.target, "old");
                // The first write fails with "no space" and moves nothing, hence the figure of 0
                // bytes.
                dos::seam::Plan({Call::Write, 1, ENOSPC, -1});
            }
            Answer(length, c.target);
            PushKeys(c.answer);
            PushKeys({kEsc});
            if (written)
                PushKeys({' '});
            slot.Cut();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_TRUE(Showed(c.message));
            EXPECT_EQ(Showed(reached), written);
            EXPECT_FALSE(Showed("bytes written to file"));
            if (written) {
                // Answering O had already emptied the file when the write failed, so the old text
                // is gone and nothing has replaced it.
                EXPECT_TRUE(ReadAll(c.target).empty());
            }
        }
    }
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

// 3000000 bytes need three writes of a mebibyte. After the first has failed the other two must not
// be tried, since later bytes would then stand where the lost ones belong.
TEST_F(BlockWriterTest, AFullDiskStopsALongCopy) {
    const dos::seam::Scope seam;
    VoraFile& slot = Load(Pattern(3000000), 0);
    WriteAll(Target(), "old");
    dos::seam::Plan({Call::Write, 1, ENOSPC, -1});
    Answer("END", Target());
    PushKeys({'O', kEnter, kEsc, ' '});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not write buffer in Cut Function!"));
    EXPECT_TRUE(Showed("0 bytes of the block reached the file."));
    EXPECT_FALSE(Showed("bytes written to file"));
    EXPECT_EQ(dos::seam::Calls(Call::Write), 1) << "no write after the failed one";
    EXPECT_TRUE(ReadAll(Target()).empty());
}

TEST_F(BlockWriterTest, APipeOrSocketIsNoTarget) {
    // A pipe nobody reads takes a few kilobytes and then waits for ever.
    const std::string fifo = Target("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VoraFile& slot = Load(Pattern(100000), 0);
    // No O, A or Q is queued although the name exists: the pipe is refused before that question is
    // asked.
    Answer("END", fifo);
    PushKeys({kEsc});
    slot.Cut();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not open file for writing!"));
    EXPECT_FALSE(Showed("bytes written to file"));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(BlockWriterTest, ASourceCutShortEndsTheCopy) {
    // The bytes read stay in a target that was there; a target the copy
    // made is removed, since it would look like a whole block.
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "appended to" : "created");
        testsupport::ResetProgram();
        VoraFile& slot = Load(Pattern(100000), 0);
        // Cut short after the slot has opened it, so the slot still knows 100000 bytes and END
        // asks for them all. The reads run out at 40000.
        fs::resize_file(file->path(), 40000);
        AnswerEndToTarget(existed);
        PushKeys({kEsc, ' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("Could not read file in Cut Function!"));
        EXPECT_FALSE(Showed("bytes written to file"));
        if (existed) {
            auto want = Slice(Pattern(100000), 0, 40000);
            want.insert(want.begin(), {'o', 'l', 'd'});
            EXPECT_EQ(ReadAll(Target()), want);
            EXPECT_TRUE(Showed("40000 bytes of the block reached the file."));
        } else {
            EXPECT_FALSE(fs::exists(Target()));
            EXPECT_TRUE(Showed("The unfinished file was removed (40000 bytes had reached it)."));
        }
        fs::remove(Target());
    }
}

// Each fault is tried on a target the copy creates, one it overwrites and one it appends to. The
// bytes read before the fault must arrive in all three, even when they are no whole chunk or
// write, and ExpectKept checks what is then left.
TEST_F(BlockWriterTest, AFailedOrShortReadEndsTheCopyWithTheBytesRead) {
    // Reads of a mebibyte: the first, one after 1 MiB, after 2 MiB, and the
    // last (in the block's last chunk of 32000 bytes, from 3 488 000). A
    // failure that moves some bytes first reports them and fails the next
    // call; a short read without error is a file that ended there.
    constexpr std::size_t kMiB = 1 << 20;
    const auto block = Pattern(3500000);
    struct Case {
        const char* name;
        // The fields are the call, which one of its kind is hit, the error number (0 for none) and
        // the bytes it still moves, with -1 for none at all. {Call::Read, 2, 0, 5} lets the second
        // read return 5 bytes without an error, so 1048576 + 5 are kept.
        dos::seam::Fault fault;
        std::size_t kept;
    } cases[] = {
        {"the first read fails", {Call::Read, 1, EIO, -1}, 0},
        {"the first read is short", {Call::Read, 1, 0, 1000}, 1000},
        {"the first chunk, then a failure", {Call::Read, 1, EIO, 32000}, 32000},
        {"the read after 1 MiB fails", {Call::Read, 2, EIO, -1}, kMiB},
        {"the read after 1 MiB is short", {Call::Read, 2, 0, 5}, kMiB + 5},
        {"the read after 2 MiB fails", {Call::Read, 3, EIO, -1}, 2 * kMiB},
        {"a failure after 2 MiB and a bit", {Call::Read, 3, EIO, 31999}, 2 * kMiB + 31999},
        {"the last read fails", {Call::Read, 4, EIO, -1}, 3 * kMiB},
        {"the last read is short in the last chunk", {Call::Read, 4, 0, 3488100 - 3 * kMiB},
         3488100},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {Created, Overwritten, Appended}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(kind));
            testsupport::ResetProgram();
            // Removed in advance, so that Created really starts without a target and doesn't meet
            // the file of the kind before.
            fs::remove(Target());
            const dos::seam::Scope seam;
            VoraFile& slot = Load(block, 0);
            AnswerEndTo(kind);
            PushKeys({kEsc, ' '});
            // Planned last, with the source open and the old target written, so the fault can only
            // hit the copy itself.
            dos::seam::Plan(c.fault);
            slot.Cut();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_TRUE(Showed("Could not read file in Cut Function!"));
            ExpectKept(kind, block, c.kept);
        }
    }
}

// 3500000 bytes take four writes: three of 1048576 and one of 354272. A fault in the fourth leaves
// 3 * 1048576 bytes. When the flush or the close fails, the whole block has been handed over, yet
// the copy still counts as failed, and a target it created is removed.
TEST_F(BlockWriterTest, AFailedWriteFlushOrCloseIsReportedAndNeverCalledSuccess) {
    // A block of more than three writes; "written" is said only once the
    // target is flushed and closed.
    constexpr std::size_t kMiB = 1 << 20;
    const auto block = Pattern(3500000);
    struct Case {
        const char* name;
        std::vector<dos::seam::Fault> faults;
        std::size_t reached; // the whole block when nothing fails
    } cases[] = {
        {"nothing fails", {}, block.size()},
        {"the first write", {{Call::Write, 1, ENOSPC, -1}}, 0},
        {"the second write, part-way", {{Call::Write, 2, ENOSPC, 1000}}, kMiB + 1000},
        {"the last write", {{Call::Write, 4, EIO, -1}}, 3 * kMiB},
        {"the flush", {{Call::Sync, 1, EIO, -1}}, block.size()},
        {"the close", {{Call::Close, 1, EIO, -1}}, block.size()},
    };
    for (const Case& c : cases) {
        for (const Kind kind : {Created, Overwritten, Appended}) {
            SCOPED_TRACE(std::string(c.name) + ", " + Name(kind));
            testsupport::ResetProgram();
            fs::remove(Target());
            const dos::seam::Scope seam;
            VoraFile& slot = Load(block, 0);
            AnswerEndTo(kind);
            const bool fails = !c.faults.empty();
            // A failure puts an error box in front of the closing message, so its script has one
            // more key.
            if (fails)
                PushKeys({kEsc});
            PushKeys({' '});
            for (const auto& fault : c.faults)
                dos::seam::Plan(fault);
            slot.Cut();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_EQ(Showed("Could not write buffer in Cut Function!"), fails);
            if (fails) {
                ExpectKept(kind, block, c.reached);
                continue;
            }
            // Checked by counting the calls, because the target's contents would look the same to
            // this test without a flush.
            EXPECT_GE(dos::seam::Calls(Call::Sync), 1) << "written, but never flushed";
            EXPECT_EQ(dos::seam::Calls(Call::Close), 1);
            EXPECT_TRUE(Showed("3500000 bytes written to file: " + Target()));
            auto want = block;
            if (kind == Appended)
                want.insert(want.begin(), {'o', 'l', 'd'});
            EXPECT_TRUE(ReadAll(Target()) == want);
        }
    }
}

// Runs the same copy with and without a fault. With it, 100 bytes reach the real file and stay
// there, since that file existed before the copy; without it, all 300 do.
TEST_F(BlockWriterTest, ALinkIsWrittenThroughAndKeptOnFailure) {
    // As cp and dd do: the file the link leads to takes the block, and
    // neither is removed when the copy fails.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed write" : "written");
        testsupport::ResetProgram();
        const dos::seam::Scope seam;
        VoraFile& slot = Load(source, 0);
        WriteAll(Target("real.bin"), "old");
        // create_symlink fails on a name that exists, so the link of the first round goes first.
        fs::remove(Target("link.bin"));
        fs::create_symlink(Target("real.bin"), Target("link.bin"));
        if (fails)
            dos::seam::Plan({Call::Write, 1, ENOSPC, 100});
        Answer("END", Target("link.bin"));
        PushKeys({'O', kEnter});
        if (fails)
            PushKeys({kEsc});
        PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(fs::is_symlink(Target("link.bin")));
        EXPECT_EQ(ReadAll(Target("real.bin")), Slice(source, 0, fails ? 100 : source.size()));
        EXPECT_EQ(Showed("100 bytes of the block reached the file."), fails);
        // The message gives the name that was typed, not the file the link leads to.
        EXPECT_EQ(Showed("300 bytes written to file: " + Target("link.bin")), !fails);
    }
}

TEST_F(BlockWriterTest, ATargetTheUserMayNotWriteIsRefusedAndKept) {
    // As an ordinary user: a read-only file answered O, and a new name in a
    // directory without write permission.
    VoraFile& slot = Load(source, 0);
    const std::string locked = dir.path() + "/locked";
    fs::create_directory(locked);
    WriteAll(Target("ro.bin"), "old");
    fs::permissions(Target("ro.bin"), fs::perms::owner_read);
    // Permission bits don't hold root back, so both refusals can be seen only as an ordinary user.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        // Read and execute let the directory be entered and listed, but no name can be created in
        // it.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        Answer("END", Target("ro.bin"));
        PushKeys({'O', kEnter, kEsc});
        slot.Cut();
        Answer("END", locked + "/new.bin");
        PushKeys({kEsc});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        // Two copies fail, but RowsShowing keeps equal rows once, so the size is 1 and not 2.
        EXPECT_EQ(RowsShowing("Could not open file for writing!").size(), 1u);
        EXPECT_FALSE(Showed("bytes written to file"));
        EXPECT_EQ(ReadAll(Target("ro.bin")), std::vector<std::uint8_t>({'o', 'l', 'd'}));
        EXPECT_TRUE(fs::is_empty(locked));
        fs::permissions(locked, fs::perms::owner_all);
    });
}

// Sets a limit on the size of the files this process writes, so that a
// write past it fails (EFBIG) as on a full disk; taken off with the object.
class FileSizeLimit {
public:
    // SIGXFSZ would end the process at the first write past the limit. With the signal ignored,
    // write returns the error instead. Only the soft limit is lowered; the hard one stays, so the
    // old value can be set again without special rights.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back before the signal handler, so at no moment is the low limit in force
    // with the default, deadly action.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }
    // A copy would restore the limit a second time, perhaps while the first object still needs it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// Uses a real limit instead of a planned fault. It applies to the size of the file, so the 3 old
// bytes use part of it: appending leaves room for 1499997 bytes of the block, while a new file
// takes 1500000. Of the second write that is 451421 or 451424 bytes.
TEST_F(BlockWriterTest, AFailedWriteSaysWhatReachedTheTarget) {
    // The target can take 1 500 000 bytes: the first write of 1 048 576 goes
    // whole, the second only in part.
    const auto big = Pattern(3000000);
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "appended to" : "created");
        testsupport::ResetProgram();
        VoraFile& slot = Load(big, 0);
        AnswerEndToTarget(existed);
        PushKeys({kEsc, ' '});
        {
            // The limit holds for the whole process, so it covers Cut alone. Load has already
            // written a source of 3000000 bytes, which the limit would have cut off.
            const FileSizeLimit limit(1500000);
            slot.Cut();
        }
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("Could not write buffer in Cut Function!"));
        EXPECT_FALSE(Showed("bytes written to file"));
        if (existed) {
            EXPECT_TRUE(Showed("1499997 bytes of the block reached the file."));
            auto want = Slice(big, 0, 1499997);
            want.insert(want.begin(), {'o', 'l', 'd'});
            EXPECT_EQ(ReadAll(Target()), want);
        } else {
            EXPECT_TRUE(Showed("The unfinished file was removed (1500000 bytes had reached it)."));
            EXPECT_FALSE(fs::exists(Target()));
        }
        fs::remove(Target());
    }
}

TEST_F(BlockWriterTest, TheFigureNeverRunsAheadOfTheTarget) {
    // The target takes 1 500 000 bytes, then a write fails: no figure shown
    // before may count more bytes than ever reached it.
    const auto big = Pattern(3000000);
    VoraFile& slot = Load(big, 0);
    WriteAll(Target(), "old");
    displaying_main_screen = 1; // each key looked at shows the screen
    Answer("END", Target());
    PushKeys({'A', kEnter});
    // The block has 94 chunks (3000000 / 32000, rounded up), so 100 keys are enough for a look at
    // each of them.
    for (int i = 0; i < 100; ++i)
        PushTypeAhead({'x'}); // one for each chunk's look at the keyboard
    PushKeys({kEsc, ' '});
    {
        const FileSizeLimit limit(1500000);
        slot.Cut();
    }
    EXPECT_EQ(KeysLeft(), 0u);
    ASSERT_TRUE(Showed("1499997 bytes of the block reached the file."));
    std::uint64_t most = 0;
    for (const std::string& row : RowsShowing("left to write.")) {
        // The row has blanks and the window's frame before the figures, so reading starts at its
        // first digit. The first number is what is left, the second the whole block.
        unsigned long long left = 0, all = 0;
        ASSERT_EQ(
            std::sscanf(row.c_str() + row.find_first_of("0123456789"), "%llu of %llu", &left, &all),
            2)
            << row;
        // What the line claims to have written. For "2968000 of 3000000" that is 32000.
        most = std::max<std::uint64_t>(most, all - left);
    }
    // Without a single figure the next check would hold for nothing. It fails from the 47th chunk
    // on: 46 chunks are 1472000 bytes, 47 are 1504000, more than the target took.
    EXPECT_GT(most, 0u);
    EXPECT_LE(most, 1499997u);
}

// An abort differs from a failure: the target the copy created is kept, with the bytes written so
// far. In the second case the line counts one chunk, 3000000 - 32000 = 2968000 left, although
// 1048576 bytes are already in the file.
TEST_F(BlockWriterTest, EscBetweenWritesKeepsWhatWasWritten) {
    // Esc before the first write leaves the target empty; Esc before the
    // second chunk, which the first write (a mebibyte) already holds, keeps
    // that write whole.
    struct Case {
        std::initializer_list<int> typed;
        std::size_t kept;
        const char* line;
    } cases[] = {
        {{kEsc}, 0, nullptr},
        {{'x', kEsc}, 1048576, " 2968000 of  3000000 left to write."},
    };
    const auto big = Pattern(3000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        testsupport::ResetProgram();
        VoraFile& slot = Load(big, 0);
        displaying_main_screen = 1;
        Answer("END", Target());
        PushTypeAhead(c.typed);
        PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("Aborted by user."));
        EXPECT_EQ(ReadAll(Target()), Slice(big, 0, c.kept));
        if (c.line) {
            EXPECT_TRUE(Showed(c.line));
        }
        fs::remove(Target());
    }
}

TEST_F(BlockWriterTest, TheWindowShowsBeforeTheFirstWrite) {
    // A slow target holds the first write up: the window is already there.
    VoraFile& slot = Load(Pattern(100), 0);
    displaying_main_screen = 1;
    Answer("END", Target());
    // Esc waits for the first look at the keyboard, so the screen seen there is the one before any
    // write.
    PushTypeAhead({kEsc});
    PushKeys({' '});
    slot.Cut();
    const auto rows = RowsShowing("WRITING");
    EXPECT_FALSE(rows.empty());
    EXPECT_FALSE(Showed("left to write.")) << "no figure before a write";
    EXPECT_TRUE(Showed("Aborted by user."));
}

TEST_F(BlockWriterTest, BlocksFarIntoTheFile) {
    // Past the first read block, past 1 MiB and across 4 GiB, each block
    // larger than one write; the target must hold the source's bytes.
    constexpr std::uint64_t k4G = 1ull << 32;
    // from and count are worked out by hand from the other fields. MEA from 1100000 to 3200000
    // gives 2100001 with both ends, and END at 4 GiB - 1500000 gives 2700000, because the file
    // ends 1200000 past 4 GiB.
    struct Case {
        bool far;
        const char* answer;
        std::uint64_t mark, cursor;
        std::uint64_t from, count;
    } cases[] = {
        {false, "END", 0, 35000, 35000, 3565000},
        {false, "MEA", 3200000, 1100000, 1100000, 2100001},
        {false, "1500000", 0, 1048577, 1048577, 1500000},
        {true, "2000000", 0, k4G - 1000000, k4G - 1000000, 2000000},
        {true, "END", 0, k4G - 1500000, k4G - 1500000, 2700000},
        {true, "END", 0, k4G + 1000, k4G + 1000, 1199000},
        {true, "MEA", k4G + 1100000, k4G + 16, k4G + 16, 1099985},
    };
    const TempFile near(Pattern(3600000));
    const std::uint64_t size = k4G + 1200000;
    // Marked bytes where a wrong start, a lost write or a 32-bit offset shows.
    std::vector<testsupport::Piece> pieces;
    // The rest of the sparse file reads as zeros, where a wrong offset would go unnoticed. Each
    // piece holds its own offset as text, so bytes from elsewhere can't match. The one at k4G - 2
    // is 12 bytes long and lies across the 4 GiB line.
    for (std::uint64_t at :
         {std::uint64_t{35000}, std::uint64_t{1100000}, std::uint64_t{1100000 + 1024000},
          std::uint64_t{3200000}, k4G - 1500000, k4G - 1000000, k4G - 2, k4G + 16, k4G + 1024000,
          size - 20})
        pieces.push_back({at, "<" + std::to_string(at) + ">"});
    const testsupport::SparseFile far(size, pieces);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " from " + std::to_string(c.from));
        testsupport::ResetProgram();
        const std::string& path = c.far ? far.path() : near.path();
        VoraFile& slot = vorafile[0];
        ASSERT_TRUE(OpenInSlot(slot, path));
        slot.GotoOffset(c.cursor);
        slot.SetMarkedOffset(c.mark);
        Answer(c.answer, Target());
        PushKeys({' '});
        slot.Cut();
        EXPECT_EQ(KeysLeft(), 0u);
        const auto want = testsupport::BytesAt(path, c.from, c.count);
        // Guards the comparison: if the expected bytes came back short, a target cut short in the
        // same way could pass.
        ASSERT_EQ(want.size(), c.count);
        const auto got = ReadAll(Target());
        EXPECT_TRUE(std::string(got.begin(), got.end()) == want)
            << "the target holds " << got.size() << " bytes";
        EXPECT_TRUE(Showed(std::to_string(c.count) + " bytes written to file: " + Target()));
        EXPECT_EQ(slot.GetCurrentOffset(), c.cursor);
        fs::remove(Target());
    }
}

} // namespace
