#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "Keys.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "TestSupport.h"
#include "platform/Console.h"
#include "platform/DosFile.h"
#include "platform/FileSeam.h"
#include "shell/Screen.h"

using dos::headless::AttrAtWait;
using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushResize;
using dos::headless::PushTypeAhead;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::TempFile;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// Whether any screen the program waited on showed text.
bool Showed(const std::string& text) {
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

class ByteEditorTest : public ProgramTest {
protected:
    // Opens the file into slot 0 with the view at its start and the cursor
    // on offset at, as the moves leave it; further on, at is the top line.
    VoraFile& Load(const TempFile& file, std::uint32_t at = 0) {
        VoraFile& slot = vorafile[0];
        EXPECT_TRUE(OpenInSlot(slot, file.path()));
        if (at < WINDOWSIZE) {
            slot.row = static_cast<std::uint16_t>(at / 16);
            slot.column = static_cast<std::uint16_t>(at % 16);
        } else {
            slot.GotoOffset(at);
        }
        return slot;
    }
};

TEST_F(ByteEditorTest, HexDigitsAndCharactersLandInTheFile) {
    struct Case {
        const char* name;
        std::uint32_t start;
        bool ebcdic;
        std::vector<int> keys;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> changed;
    } cases[] = {
        {"two digits then the next byte", 0, false, {'4', '1', '4', '2'}, {{0, 0x41}, {1, 0x42}}},
        {"lower-case digits", 0, false, {'a', 'f'}, {{0, 0xAF}}},
        {"one digit then Left", 1, false, {'4', kLeft, '7'}, {{0, 0x70}, {1, 0x40}}},
        {"one digit then Down keeps the low digit",
         0,
         false,
         {'4', kDown, '5'},
         {{0, 0x40}, {16, 0x05}}},
        {"Up keeps the digit position too",
         0,
         false,
         {kDown, '4', kUp, '5'},
         {{0, 0x05}, {16, 0x40}}},
        {"characters as typed under EBCDIC", 0, true, {kTab, 'A', 'b'}, {{0, 0x41}, {1, 0x62}}},
        {"Tab back to hex digits", 0, false, {kTab, 'A', kTab, '7', '7'}, {{0, 0x41}, {1, 0x77}}},
        {"control codes and other letters change nothing",
         0,
         false,
         {'g', kTab, 1, 8, kTab, 'z'},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(64, 0));
        VoraFile& slot = Load(file, c.start);
        slot.using_EBCDIC = c.ebcdic ? 1 : 0;
        PushKeys(c.keys);
        PushKeys({kEsc});
        if (!c.changed.empty())
            PushKeys({'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);

        std::vector<std::uint8_t> want(64, 0);
        for (const auto& [offset, value] : c.changed)
            want[offset] = value;
        EXPECT_EQ(file.Contents(), want);
        EXPECT_EQ(std::vector<std::uint8_t>(slot.buffer.get(), slot.buffer.get() + 64), want);
        EXPECT_EQ(slot.GetCurrentOffset(), c.start) << "the view's cursor stays";
    }
}

TEST_F(ByteEditorTest, MovesStopAtTheLastByteAndTheFirst) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint32_t start;
        int move;
        std::uint32_t lands;
    } cases[] = {
        {"Right on the last byte", 20, 19, kRight, 19},
        {"Right on a last byte that ends a line", 32, 31, kRight, 31},
        {"Right at a line end wraps", 20, 15, kRight, 17},
        {"Down with no byte below", 20, 5, kDown, 5},
        {"Down onto the last byte", 20, 3, kDown, 19},
        {"Left on the first byte", 20, 0, kLeft, 0},
        {"Left at a line start goes up", 20, 16, kLeft, 14},
        {"Up on the top line", 20, 3, kUp, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0x11));
        VoraFile& slot = Load(file, c.start);
        PushKeys({c.move, c.move, '5', '2', kEsc, 'y'});
        slot.Edit();
        std::vector<std::uint8_t> want(c.size, 0x11);
        want[c.lands] = 0x52;
        EXPECT_EQ(file.Contents(), want);
    }
}

TEST_F(ByteEditorTest, TheLastLineShownIsAsFarAsTheCursorGoes) {
    TempFile file(std::vector<std::uint8_t>(1000, 0));
    VoraFile& slot = Load(file, 0);
    std::vector<int> keys(30, kDown);
    keys.insert(keys.end(), {'9', '9', kEsc, 'y'});
    PushKeys(keys);
    slot.Edit();
    // 25 rows show 21 lines: the lowest is line 20.
    EXPECT_EQ(file.Contents()[20 * 16], 0x99);
}

TEST_F(ByteEditorTest, SaveQuestionGivesTheBytesOfTheCopy) {
    struct Case {
        std::size_t size;
        std::uint32_t start;
        const char* text;
    } cases[] = {
        {5000, 0, "2000 Byte Buffer has been modified. SAVE (Y/N)?"},
        {2000, 0, "2000 Byte Buffer has been modified. SAVE (Y/N)?"},
        {20, 0, "20 Byte Buffer has been modified. SAVE (Y/N)?"},
        {1000, 500, "504 Byte Buffer has been modified. SAVE (Y/N)?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0));
        VoraFile& slot = Load(file, c.start);
        PushKeys({'1', kEsc, 'n', ' '});
        slot.Edit();
        EXPECT_TRUE(Showed(c.text));
    }
}

TEST_F(ByteEditorTest, NoKeepsTheFileAndTheView) {
    TempFile file(std::vector<std::uint8_t>(64, 0x33));
    VoraFile& slot = Load(file);
    PushKeys({'4', '1', kEsc, 'n', ' '});
    slot.Edit();
    EXPECT_TRUE(Showed("File unchanged."));
    EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(64, 0x33));
    EXPECT_EQ(slot.buffer[0], 0x33);
}

TEST_F(ByteEditorTest, AByteTypedBackToItsValueAsksNothing) {
    TempFile file(std::vector<std::uint8_t>{0x12, 0x34, 0x56});
    VoraFile& slot = Load(file);
    // No answer is scripted: a question would run out of keys.
    PushKeys({'9', '9', kLeft, '1', '2', kTab, 'x', kLeft, '4', kEsc});
    EXPECT_NO_THROW(slot.Edit());
    EXPECT_EQ(file.Contents(), (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
}

// Writes bytes into the file behind the program's back and puts its
// modification time back, as a change the editor cannot see would look.
void ChangeUnseen(const std::string& path, std::uint64_t at, const std::string& bytes) {
    const auto stamp = fs::last_write_time(path);
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::last_write_time(path, stamp);
}

TEST_F(ByteEditorTest, OnlyChangedBytesAreWritten) {
    // Bytes 2, 3, 5 and 200 differ on disk from the view's copy. The user
    // changes 0, 1 and 4, types 2's old value over it and leaves 3, 5 and
    // 200 alone: only 0, 1 and 4 may be written.
    TempFile file(std::vector<std::uint8_t>(300, 0));
    VoraFile& slot = Load(file);
    ChangeUnseen(file.path(), 2, "cd");
    ChangeUnseen(file.path(), 5, "f");
    ChangeUnseen(file.path(), 200, "~");
    PushKeys({'4', '1', '4', '2', '0', '0', kRight, '4', '4', kEsc, 'y'});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    std::vector<std::uint8_t> want(300, 0);
    const std::string kept = "\x41\x42"
                             "cd"
                             "\x44"
                             "f";
    std::copy(kept.begin(), kept.end(), want.begin());
    want[200] = '~';
    EXPECT_EQ(file.Contents(), want);
}

constexpr std::uint64_t k4GiB = 1ull << 32;
constexpr const char* kChanged = "The file changed on disk since it was read: nothing saved.";
constexpr const char* kOtherFile =
    "Another file now has this name: nothing saved; it is shown now.";
constexpr const char* kNoFile =
    "The name no longer leads to the file that was read: nothing saved.";

// Gives the file at path the times of the file at like, to the nanosecond.
void TakeTimes(const std::string& path, const std::string& like) {
    struct stat st {};
    ASSERT_EQ(::stat(like.c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What another program does to the open file while the user edits the
// byte at, and what the editor must make of it.
struct Meddling {
    const char* name;
    void (*change)(const std::string& path, std::uint64_t size, std::uint64_t at);
    const char* refusal; // nullptr: the save goes ahead
    // The file's length by its name afterwards; 0 when the name leads nowhere.
    std::uint64_t (*length)(std::uint64_t size, std::uint64_t at);
};

void Touch(const std::string& p, std::uint64_t, std::uint64_t) {
    fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(1));
}

// A file of the same length and times, bytes 0x22 around at, renamed over
// the one the slot read.
void RenameOver(const std::string& p, std::uint64_t size, std::uint64_t at) {
    const std::string other = fs::path(p).parent_path() / "other.bin";
    ASSERT_TRUE(testsupport::MakeSparse(other, size, {{at - 16, std::string(32, '\x22')}}));
    TakeTimes(other, p);
    fs::rename(other, p);
}

std::uint64_t Kept(std::uint64_t size, std::uint64_t) {
    return size;
}

const Meddling kMeddlings[] = {
    {"touched", Touch, nullptr, Kept},
    {"grown",
     [](const std::string& p, std::uint64_t size, std::uint64_t) {
         fs::resize_file(p, size + 100000);
     },
     nullptr, [](std::uint64_t size, std::uint64_t) { return size + 100000; }},
    {"written beside the edit, time put back",
     [](const std::string& p, std::uint64_t, std::uint64_t at) { ChangeUnseen(p, at + 1, "x"); },
     nullptr, Kept},
    {"written at its start, time moved",
     [](const std::string& p, std::uint64_t size, std::uint64_t at) {
         ChangeUnseen(p, 7, "x");
         Touch(p, size, at);
     },
     nullptr, Kept},
    {"cut just past the edit",
     [](const std::string& p, std::uint64_t, std::uint64_t at) { fs::resize_file(p, at + 1); },
     nullptr, [](std::uint64_t, std::uint64_t at) { return at + 1; }},
    {"written under the edit, time put back",
     [](const std::string& p, std::uint64_t, std::uint64_t at) { ChangeUnseen(p, at, "z"); },
     kChanged, Kept},
    {"cut to the edit",
     [](const std::string& p, std::uint64_t, std::uint64_t at) { fs::resize_file(p, at); },
     kChanged, [](std::uint64_t, std::uint64_t at) { return at; }},
    {"cut to 100 bytes",
     [](const std::string& p, std::uint64_t, std::uint64_t) { fs::resize_file(p, 100); }, kChanged,
     [](std::uint64_t, std::uint64_t) { return std::uint64_t{100}; }},
    {"renamed over by a file of the same length and time", RenameOver, kOtherFile, Kept},
    {"removed", [](const std::string& p, std::uint64_t, std::uint64_t) { fs::remove(p); }, kNoFile,
     [](std::uint64_t, std::uint64_t) { return std::uint64_t{0}; }},
};

TEST_F(ByteEditorTest, TheGuardRefusesOnlyASaveOverBytesTheUserDidNotSee) {
    // Near the start, past 1 MiB and past 4 GiB: 0x11 around the edit, holes
    // elsewhere. The user types 41 over byte at and answers Y; after a
    // refusal the slot shows the file as it is now, and the next edit, 42
    // at the cursor, saves.
    struct Place {
        std::uint64_t size, at;
    } places[] = {{8000, 5000}, {3000000, (1u << 20) + 600}, {k4GiB + 70000, k4GiB + 5000}};
    for (const Place& place : places) {
        for (const Meddling& m : kMeddlings) {
            SCOPED_TRACE(std::string(m.name) + " at " + std::to_string(place.at));
            testsupport::ResetProgram();
            testsupport::SparseFile file(place.size, {{place.at - 16, std::string(32, '\x11')}});
            const std::string kept = fs::path(file.path()).parent_path() / "kept.bin";
            fs::create_hard_link(file.path(), kept);
            VoraFile& slot = vorafile[0];
            ASSERT_TRUE(OpenInSlot(slot, file.path()));
            slot.GotoOffset(place.at);
            m.change(file.path(), place.size, place.at);
            const std::string before = testsupport::BytesAt(file.path(), place.at - 1, 3);

            PushKeys({'4', '1', kEsc});
            PushKeys({m.refusal ? kEsc : 'y'});
            slot.Edit();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_EQ(Showed("Byte Buffer has been modified"), !m.refusal) << "asked only to save";
            for (const char* refusal : {kChanged, kOtherFile, kNoFile})
                EXPECT_EQ(Showed(refusal), refusal == m.refusal) << refusal;

            const std::uint64_t length = m.length(place.size, place.at);
            std::string want = before;
            if (!m.refusal)
                want[1] = '\x41';
            EXPECT_EQ(testsupport::BytesAt(file.path(), place.at - 1, 3), want);
            if (m.refusal == kOtherFile || m.refusal == kNoFile) {
                EXPECT_EQ(testsupport::BytesAt(kept, place.at - 1, 3), std::string(3, '\x11'))
                    << "nor the file that was read";
            }
            if (length == 0) {
                EXPECT_FALSE(fs::exists(file.path()));
                continue;
            }
            EXPECT_EQ(fs::file_size(file.path()), length);
            const std::uint64_t cursor = std::min(place.at, length - 1);
            EXPECT_EQ(slot.GetCurrentOffset(), cursor);
            if (m.refusal) {
                EXPECT_EQ(slot.GetFileSize(), length) << "the slot takes up the file";
            }

            PushKeys({'4', '2', kEsc, 'y'});
            slot.Edit();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_EQ(testsupport::BytesAt(file.path(), cursor, 1), "\x42");
            EXPECT_EQ(fs::file_size(file.path()), length);
            if (m.refusal == kOtherFile) {
                EXPECT_EQ(testsupport::BytesAt(kept, place.at - 1, 3), std::string(3, '\x11'));
            }
            if (HasFailure())
                return;
        }
    }
}

// Runs a step of another program while the save question waits for its
// answer: the key script's new terminal size calls the console's resize
// handler from inside that wait, before the answer is read.
class WhileTheQuestionWaits {
public:
    explicit WhileTheQuestionWaits(std::function<void()> step) {
        Step() = std::move(step);
        dos::SetResizeHandler([](int rows) {
            dos::ResizeScreen(rows);
            if (Step())
                std::exchange(Step(), nullptr)();
        });
    }
    ~WhileTheQuestionWaits() {
        dos::SetResizeHandler(nullptr);
        Step() = nullptr;
    }
    WhileTheQuestionWaits(const WhileTheQuestionWaits&) = delete;
    WhileTheQuestionWaits& operator=(const WhileTheQuestionWaits&) = delete;

private:
    static std::function<void()>& Step() {
        static std::function<void()> step;
        return step;
    }
};

TEST_F(ByteEditorTest, TheFileIsCheckedAgainAfterTheQuestion) {
    for (const Meddling& m : kMeddlings) {
        SCOPED_TRACE(m.name);
        testsupport::ResetProgram();
        testsupport::SparseFile file(8000, {{4984, std::string(32, '\x11')}});
        const std::string kept = fs::path(file.path()).parent_path() / "kept.bin";
        fs::create_hard_link(file.path(), kept);
        VoraFile& slot = Load(file, 5000);
        const WhileTheQuestionWaits meanwhile([&] { m.change(file.path(), 8000, 5000); });
        PushKeys({'4', '1', kEsc});
        PushResize(80, 26);
        PushKeys({'y'});
        if (m.refusal)
            PushKeys({kEsc});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("Byte Buffer has been modified"));
        for (const char* refusal : {kChanged, kOtherFile, kNoFile})
            EXPECT_EQ(Showed(refusal), refusal == m.refusal) << refusal;
        // Nothing saved after a refusal: the edit is neither in the file the
        // name leads to nor in the file that was read.
        const bool saved = testsupport::BytesAt(file.path(), 5000, 1) == "\x41";
        EXPECT_EQ(saved, !m.refusal);
        EXPECT_EQ(testsupport::BytesAt(kept, 5000, 1) == "\x41", saved);
    }
}

TEST_F(ByteEditorTest, TwoSlotsOfOneFileSaveInTurns) {
    // Slots 0 and 1 show the same file. Each save changes the file's time;
    // only an edit over a byte the other slot wrote, unseen, is refused.
    TempFile file(std::vector<std::uint8_t>(300, 0));
    VoraFile& first = Load(file);
    VoraFile& second = vorafile[1];
    ASSERT_TRUE(OpenInSlot(second, file.path()));
    total_files_open = 2;
    auto edit = [](VoraFile& slot, std::uint16_t at, std::initializer_list<int> keys) {
        current_file = static_cast<std::uint16_t>(&slot - vorafile);
        slot.row = static_cast<std::uint16_t>(at / 16);
        slot.column = static_cast<std::uint16_t>(at % 16);
        PushKeys(keys);
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
    };
    std::vector<std::uint8_t> want(300, 0);
    edit(first, 5, {'a', '1', kEsc, 'y'});
    want[5] = 0xA1;
    edit(first, 6, {'a', '2', kEsc, 'y'}); // a second save in the same view
    want[6] = 0xA2;
    edit(second, 100, {'b', '1', kEsc, 'y'});
    want[100] = 0xB1;
    edit(first, 7, {'a', '3', kEsc, 'y'}); // after a save from another slot
    want[7] = 0xA3;
    EXPECT_EQ(file.Contents(), want);
    EXPECT_FALSE(Showed(kChanged));

    edit(first, 100, {'c', '1', kEsc, kEsc}); // over slot 1's byte, unseen
    EXPECT_TRUE(Showed(kChanged));
    EXPECT_EQ(file.Contents(), want);
    EXPECT_EQ(first.buffer[100], 0xB1) << "slot 0 shows the file as it is now";
    edit(first, 100, {'c', '2', kEsc, 'y'});
    want[100] = 0xC2;
    edit(second, 5, {'b', '2', kEsc, kEsc}); // over slot 0's byte, unseen
    edit(second, 5, {'b', '3', kEsc, 'y'});
    want[5] = 0xB3;
    EXPECT_EQ(file.Contents(), want);
}

TEST_F(ByteEditorTest, FailedWritesAndFlushesAreReportedAndTheViewShowsTheFile) {
    // Two runs of changed bytes, 0-1 and 8-9, over 0x20; the system's calls
    // fail as planned. The view keeps what the file holds.
    using dos::seam::Call;
    struct Case {
        const char* name;
        dos::seam::Fault fault;
        const char* message;
        std::vector<std::uint8_t> first8;
    };
    const std::vector<std::uint8_t> none(10, 0x20);
    auto with = [&](std::initializer_list<std::pair<int, std::uint8_t>> bytes) {
        std::vector<std::uint8_t> v = none;
        for (const auto& [at, value] : bytes)
            v[static_cast<std::size_t>(at)] = value;
        return v;
    };
    const Case cases[] = {
        {"first write fails",
         {Call::Write, 1, EIO, -1},
         "Could not save the changes: Input/output error",
         none},
        {"first write stops after a byte",
         {Call::Write, 1, ENOSPC, 1},
         "Part of the change may have reached the file: No space left on device",
         with({{0, 0x41}})},
        {"the one write stops inside the second run",
         {Call::Write, 1, ENOSPC, 9},
         "Part of the change may have reached the file: No space left on device",
         with({{0, 0x41}, {1, 0x42}, {8, 0x43}})},
        {"flush fails",
         {Call::Sync, 1, EIO, -1},
         "Could not flush the changes to the disk: Input/output error",
         with({{0, 0x41}, {1, 0x42}, {8, 0x43}, {9, 0x44}})},
        {"reading back before the question fails",
         {Call::Read, 1, EIO, -1},
         "Could not read the file to check it, nothing saved: Input/output error",
         none},
        {"reading back after the question fails",
         {Call::Read, 2, EIO, -1},
         "Could not read the file to check it, nothing saved: Input/output error",
         none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(none);
        VoraFile& slot = Load(file);
        const dos::seam::Scope seam;
        dos::seam::Plan(c.fault);
        PushKeys({'4', '1', '4', '2', kRight, kRight, kRight, kRight, kRight, kRight, '4', '3', '4',
                  '4', kEsc});
        if (c.fault.call != Call::Read || c.fault.nth != 1)
            PushKeys({'y'});
        PushKeys({kEsc});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed(c.message)) << c.message;
        EXPECT_EQ(file.Contents(), c.first8);
        EXPECT_EQ(std::vector<std::uint8_t>(slot.buffer.get(), slot.buffer.get() + 10), c.first8);
    }
}

TEST_F(ByteEditorTest, TheCharacterColumnShowsControlCodesAsTheViewDoes) {
    // The first line typed over in hex digits, bytes 0x00 to 0x1F among
    // them; the editor's character column against the view's after the save.
    const std::vector<int> typed = {'0', '0', '0', '7', '0', 'a', '0', 'd', '1', 'b', '1',
                                    'f', '2', '0', '4', '1', '7', 'f', '8', '0', 'f', 'f',
                                    '2', '5', 'c', '1', '0', '8', '0', '9', '1', '0'};
    struct Case {
        bool ebcdic;
        const char* chars; // nullptr: as the view draws them
    } cases[] = {{false, "...... A\x7f\x80\xff%\xc1..."}, {true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ebcdic ? "EBCDIC" : "plain");
        testsupport::ResetProgram();
        testsupport::ShowMainScreen();
        TempFile file(std::vector<std::uint8_t>(32, 0x55));
        VoraFile& slot = Load(file);
        slot.using_EBCDIC = c.ebcdic ? 1 : 0;
        slot.Display();
        PushKeys(typed);
        PushKeys({kTab, kUp, kEsc, 'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        // The row as the editor left it, while the question waits below it.
        const std::string edited = RowTextAtWait(WaitCount() - 1, 2).substr(61, 16);
        slot.Display();
        const std::string view = testsupport::Row(2).substr(61, 16);
        EXPECT_EQ(edited, view);
        if (c.chars) {
            EXPECT_EQ(edited, c.chars);
        }
        for (char ch : edited)
            EXPECT_GE(static_cast<unsigned char>(ch), 32) << "no control code reaches the screen";
    }
}

TEST_F(ByteEditorTest, AnEditLandsWhereTheScreenShowsIt) {
    // Past the first read block, past 1 MiB and past 4 GiB; the file keeps
    // its length, also when the view's cursor was left below the last byte.
    constexpr std::uint64_t k4G = 1ull << 32;
    struct Case {
        std::uint64_t size, at;
        int row; // the view's cursor row when set, else the cursor is on at
        std::uint64_t lands;
    } cases[] = {
        {40000, 35000, -1, 35000},
        {40000, 39990, 5, 39999},
        {3000000, 1048600, -1, 1048600},
        {k4G + 70000, k4G + 5000, -1, k4G + 5000},
        {k4G + 70000, k4G + 69990, 3, k4G + 69999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " of " + std::to_string(c.size));
        testsupport::ResetProgram();
        testsupport::SparseFile file(c.size);
        VoraFile& slot = vorafile[0];
        ASSERT_TRUE(OpenInSlot(slot, file.path()));
        slot.GotoOffset(c.at);
        if (c.row >= 0)
            slot.row = static_cast<std::uint16_t>(c.row);
        PushKeys({'4', '1', kEsc, 'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(fs::file_size(file.path()), c.size);
        EXPECT_EQ(testsupport::BytesAt(file.path(), c.lands - 1, 2), std::string("\0A", 2));
        EXPECT_EQ(slot.buffer[c.lands - slot.bufferreadoffset], 0x41) << "the view shows it";
    }
}

TEST_F(ByteEditorTest, AFailedWriteIsReportedAndTheViewKeepsTheFileBytes) {
    TempFile file(std::vector<std::uint8_t>(64, 0x20));
    VoraFile& slot = Load(file);
    // The file can no longer be written, as on a failing disk.
    const dos::seam::Scope seam;
    dos::seam::Plan({dos::seam::Call::Write, 1, EBADF, -1});
    PushKeys({'4', '1', kEsc, 'y', kEsc});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not save the changes"));
    EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(64, 0x20));
    EXPECT_EQ(slot.buffer[0], 0x20);
}

TEST_F(ByteEditorTest, RefusalsAndNothingToEdit) {
    struct Case {
        const char* name;
        std::size_t size;
        void (*setup)(VoraFile&);
        const char* message;
    } cases[] = {
        {"read only", 10, [](VoraFile& f) { f.writemode = 0; }, "File was opened for READ only"},
        {"list view", 10, [](VoraFile& f) { f.ToggleView(); }, "Edit only works in HEX view"},
        {"empty file", 0, [](VoraFile&) {}, "No bytes to edit in this view."},
        {"view past the end", 10, [](VoraFile& f) { f.windowoffset = 16; },
         "No bytes to edit in this view."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0x5A));
        VoraFile& slot = Load(file);
        c.setup(slot);
        PushKeys({' '});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed(c.message));
        EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(c.size, 0x5A));
    }
}

TEST_F(ByteEditorTest, ACursorLeftPastTheEndEditsTheLastByte) {
    TempFile file(std::vector<std::uint8_t>(20, 0));
    VoraFile& slot = Load(file);
    slot.row = 3; // as the list view can leave it
    PushKeys({'6', '6', kEsc, 'y'});
    slot.Edit();
    EXPECT_EQ(file.Contents()[19], 0x66);
}

TEST_F(ByteEditorTest, EditCursorColours) {
    // Screen row of the first line shown is 2; byte k's pair at column 13 + 3k.
    TempFile file(std::vector<std::uint8_t>{0x80, 0x01, 0x02});
    VoraFile& slot = Load(file);
    PushKeys({'4', '1', kLeft, kEsc, 'n', ' '});
    slot.Edit();
    // First wait: the cursor on the unedited 0x80, yellow on blue.
    EXPECT_EQ(AttrAtWait(0, 13, 2), 0x1E);
    EXPECT_EQ(RowTextAtWait(0, 2).substr(12, 2), "80");
    // After 4: the high digit typed, the low digit under a yellow cursor on black.
    bool edited_on_black = false;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        if (RowTextAtWait(w, 2).substr(12, 2) == "41" && AttrAtWait(w, 16, 2) == 0x1E &&
            AttrAtWait(w, 13, 2) == 0x0F && AttrAtWait(w, 14, 2) == 0x0F &&
            AttrAtWait(w, 62, 2) == 0x0F)
            edited_on_black = true;
    EXPECT_TRUE(edited_on_black) << "41 white on black while the cursor is on the next byte";
}

// A file whose offsets need 13 digits: the edits show in the cells the view
// draws further right, not in the old columns.
TEST_F(ByteEditorTest, EditsShowWhereAWideRowHasItsCells) {
    testsupport::SparseFile file((1ull << 40) + 1000);
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    slot.GotoOffset(1ull << 40);
    testsupport::ShowMainScreen();
    slot.Display();
    ASSERT_EQ(testsupport::Row(2).substr(0, 20), "1099511627776 00 00 ");
    PushKeys({'4', '1', kTab, 'B', kEsc, 'n', ' '});
    slot.Edit();
    bool shown = false;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        if (RowTextAtWait(w, 2).substr(0, 21) == "1099511627776 41 42 " + std::string(1, '0') &&
            RowTextAtWait(w, 2).substr(63, 2) == "AB")
            shown = true;
    EXPECT_TRUE(shown) << "41 42 in the hex cells at column 15, AB in the characters at 64";
}

TEST_F(ByteEditorTest, TheCursorNeverReachesTheCellPastTheLastByte) {
    // 20 bytes: the last is byte 3 of line 1; the cell after it (column 25,
    // screen row 3) never gets the edit cursor, by Right or by Down.
    struct Case {
        std::uint32_t start;
        std::vector<int> keys;
        int x, y; // the cell the cursor ends on
    } cases[] = {
        {19, {kRight, kRight, kDown}, 22, 3},
        {4, {kDown, kDown}, 25, 2},
        {18, {kTab, kRight, kRight, kRight}, 65, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(20, 0x11));
        VoraFile& slot = Load(file, c.start);
        PushKeys(c.keys);
        PushKeys({kEsc});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        ASSERT_GT(WaitCount(), c.keys.size());
        for (std::size_t w = 0; w < WaitCount(); ++w) {
            SCOPED_TRACE(w);
            EXPECT_NE(AttrAtWait(w, 25, 3) & 0x0F, 14) << "hex cell past the end";
            EXPECT_NE(AttrAtWait(w, 66, 3) & 0x0F, 14) << "character cell past the end";
        }
        // The cursor stays on the last byte it could reach, drawn there while
        // the program waits for the Esc.
        const std::size_t last = WaitCount() - 1;
        EXPECT_TRUE(AttrAtWait(last, c.x, c.y) == 0x1E || AttrAtWait(last - 1, c.x, c.y) == 0x1E);
    }
}

TEST_F(ByteEditorTest, AByteEditedEarlierShowsEditedWhenTheCursorComesBack) {
    TempFile file(std::vector<std::uint8_t>{0x10, 0x20, 0x30});
    VoraFile& slot = Load(file);
    // 41 into byte 0, on to byte 1, back to byte 0, then to the characters.
    PushKeys({'4', '1', kLeft, kTab, kEsc, 'n', ' '});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    // Back on byte 0: yellow on black, as over any edited byte, in the hex
    // pair and then in the character column; byte 1, left untouched, light
    // grey on blue again.
    bool pair = false, character = false;
    for (std::size_t w = 0; w < WaitCount(); ++w) {
        const std::string row = RowTextAtWait(w, 2);
        if (row.substr(12, 2) == "41" && AttrAtWait(w, 13, 2) == 0x0E &&
            AttrAtWait(w, 14, 2) == 0x0E && AttrAtWait(w, 16, 2) == 0x17)
            pair = true;
        if (row[61] == 'A' && AttrAtWait(w, 62, 2) == 0x0E)
            character = true;
    }
    EXPECT_TRUE(pair);
    EXPECT_TRUE(character);
}

TEST_F(ByteEditorTest, KeysTypedWhileTheViewIsRedrawnAreDropped) {
    // After the save the main loop draws the view anew; keys typed during
    // that move nothing and open no second editor.
    testsupport::ShowMainScreen();
    SetupMenu();
    TempFile file(std::vector<std::uint8_t>(64, 0));
    VoraFile& slot = Load(file);
    total_files_open = 1;
    PushKeys({kF3, '4', '1', kEsc, 'y'});
    PushTypeAhead({kDown, kRight, kF3, '4', '2'});
    PushKeys({'Q', 'Y'});
    MainLoop();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(file.Contents()[0], 0x41);
    EXPECT_EQ(file.Contents()[1], 0x00);
    EXPECT_EQ(slot.GetCurrentOffset(), 0u);
}

} // namespace
