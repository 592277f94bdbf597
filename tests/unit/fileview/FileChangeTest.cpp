// A file that shrinks or grows while it is open: the view shows the bytes
// as each refill read them, never crashes, every movement takes up the new
// length and keeps the window and cursor inside the buffer and the file.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Keys.h"
#include "TestSupport.h"

using testsupport::OpenInSlot;
using testsupport::Row;
using testsupport::TempFile;

namespace {

constexpr std::uint32_t kBufferBytes = 34000;
constexpr int kRows = 21; // window rows on a 25-row screen

enum Step { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kJump, kStepCount };

std::vector<std::uint8_t> Bytes(size_t n, unsigned seed) {
    std::vector<std::uint8_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>((i * 7 + i / 256 + seed) & 0xFF);
    return out;
}

class FileChangeTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        testsupport::ShowMainScreen();
    }

    VoraFile& Slot() { return vorafile[0]; }

    void OpenWith(const std::vector<std::uint8_t>& bytes) {
        disk_ = bytes;
        file_ = std::make_unique<TempFile>(bytes);
        ASSERT_TRUE(OpenInSlot(Slot(), file_->path()));
        length_seen_ = bytes.size();
        TakeSnapshot();
    }

    // The file changes on disk behind the slot's back; disk_ follows it.
    void Truncate(size_t n) {
        ASSERT_EQ(::truncate(file_->path().c_str(), static_cast<off_t>(n)), 0);
        disk_.resize(n);
    }
    void Append(const std::vector<std::uint8_t>& bytes) { Overwrite(disk_.size(), bytes); }
    void Overwrite(size_t at, const std::vector<std::uint8_t>& bytes) {
        const int fd = ::open(file_->path().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        if (disk_.size() < at + bytes.size())
            disk_.resize(at + bytes.size());
        std::copy(bytes.begin(), bytes.end(), disk_.begin() + static_cast<long>(at));
    }

    // What the buffer should hold: the file as it stood at the refill.
    void TakeSnapshot() {
        snapshot_ = disk_;
        snapshot_block_ = Slot().bufferreadoffset;
    }

    // The byte the refill put at file offset o: 0 past the file as it was
    // then, and past the buffer.
    std::uint8_t Seen(std::uint64_t o) const {
        if (o < snapshot_block_ || o - snapshot_block_ >= kBufferBytes || o >= snapshot_.size())
            return 0;
        return snapshot_[o];
    }

    std::string ExpectedRow(std::uint64_t line) const {
        std::string text;
        char cell[16];
        std::snprintf(cell, sizeof cell, "%010llu  ", static_cast<unsigned long long>(line));
        text += cell;
        std::string chars;
        for (unsigned k = 0; k < 16; ++k) {
            const std::uint64_t o = line + k;
            if (o >= length_seen_) {
                text += "   ";
                chars += ' ';
                continue;
            }
            std::snprintf(cell, sizeof cell, "%02X ", Seen(o));
            text += cell;
            chars += Seen(o) < 32 ? '.' : static_cast<char>(Seen(o));
        }
        return text + " " + chars + " ";
    }

    void Apply(Step step, std::uint32_t jump_to) {
        // The movements' key codes, in the order of Step.
        namespace k = testkeys;
        static constexpr int kKeys[] = {k::kUp,   k::kDown, k::kLeft, k::kRight,
                                        k::kHome, k::kEnd,  k::kPgUp, k::kPgDn};
        VoraFile& f = Slot();
        if (step == kJump) {
            f.GotoOffset(jump_to);
        } else {
            testsupport::MoveByKey(f, kKeys[step]);
            // A movement takes up a changed length and reads its block anew.
            if (length_seen_ != disk_.size()) {
                length_seen_ = disk_.size();
                TakeSnapshot();
            }
        }
        EXPECT_EQ(f.filesize, length_seen_);
        if (f.bufferreadoffset != snapshot_block_)
            TakeSnapshot();
    }

    // Draws the view and checks every row, then the code box's double word
    // at the cursor, which reads past the last byte into the buffer.
    void ExpectView() {
        VoraFile& f = Slot();
        ASSERT_EQ(f.bufferreadoffset % BUFFERSIZE, 0u);
        ASSERT_LE(f.windowoffset, BUFFERSIZE);
        ASSERT_LE(f.column, 15);
        ASSERT_LT(f.row, kRows);
        ASSERT_LT(f.GetCurrentOffset(), length_seen_ == 0 ? 1u : length_seen_);

        f.display_programmers_box = FALSE_;
        f.Display();
        const std::uint64_t top = std::uint64_t{f.bufferreadoffset} + f.windowoffset;
        for (int i = 0; i < kRows; ++i)
            ASSERT_EQ(Row(i + 2).substr(0, 78), ExpectedRow(top + 16u * static_cast<unsigned>(i)))
                << "window row " << i;

        f.display_programmers_box = TRUE_;
        f.Display();
        const std::uint64_t at = f.GetCurrentOffset();
        const unsigned long want = static_cast<unsigned long>(Seen(at)) |
                                   static_cast<unsigned long>(Seen(at + 1)) << 8 |
                                   static_cast<unsigned long>(Seen(at + 2)) << 16 |
                                   static_cast<unsigned long>(Seen(at + 3)) << 24;
        const std::string label = "UNSIGNED DWORD   :  ";
        bool found = false;
        for (int y = 1; y <= 25 && !found; ++y) {
            const std::string r = Row(y);
            const size_t p = r.find(label);
            if (p == std::string::npos)
                continue;
            found = true;
            EXPECT_EQ(std::strtoul(r.c_str() + p + label.size(), nullptr, 10), want)
                << "code box at offset " << at;
        }
        EXPECT_TRUE(found) << "no code box on the screen";
        f.display_programmers_box = FALSE_;
    }

    // A walk of every movement and of jumps anywhere (past the end too),
    // weighted to cross blocks often.
    void Walk(unsigned seed, int steps) {
        std::mt19937 rng(seed);
        std::discrete_distribution<int> pick({4, 4, 3, 3, 1, 1, 6, 6, 2});
        const std::uint32_t span = static_cast<std::uint32_t>(length_seen_) + 5000;
        std::uniform_int_distribution<std::uint32_t> where(0, span);
        for (int n = 0; n < steps; ++n) {
            const auto step = static_cast<Step>(pick(rng));
            const std::uint32_t to = where(rng);
            SCOPED_TRACE(testing::Message() << "step " << n << ": " << step << " (jump " << to
                                            << ") from " << Slot().GetCurrentOffset());
            Apply(step, to);
            ExpectView();
            if (HasFatalFailure())
                return;
        }
    }

    // The list view's steps over the changed file: they must stay inside
    // the buffer; the hex view comes back at the end.
    void ListWalk() {
        VoraFile& f = Slot();
        f.ToggleView();
        for (int n = 0; n < 120; ++n) {
            switch (n % 6) {
            case 0:
            case 1:
                f.PageDown();
                break;
            case 2:
                f.MoveCursorDown();
                break;
            case 3:
                f.PageUp();
                break;
            case 4:
                f.MoveCursorUp();
                break;
            default:
                f.End();
                break;
            }
            f.Display();
            ASSERT_LT(f.listviewoffset, kBufferBytes);
        }
        f.ToggleView();
        f.Home();
        TakeSnapshot();
    }

    std::vector<std::uint8_t> disk_;
    std::vector<std::uint8_t> snapshot_;
    std::uint32_t snapshot_block_ = 0;
    size_t length_seen_ = 0;
    std::unique_ptr<TempFile> file_;
};

TEST_F(FileChangeTest, ShrunkFileShowsZerosWhereTheRefillFoundNoBytes) {
    OpenWith(Bytes(100000, 0));
    Truncate(40000);
    // The block in the buffer still shows what it read before.
    ExpectView();
    EXPECT_EQ(Row(2).substr(0, 18), "0000000000  00 07 ");

    // Block 1 now ends at 40000: the rest of it reads as zeros.
    Apply(kJump, 39990);
    ExpectView();
    std::string zeros;
    for (int k = 0; k < 16; ++k)
        zeros += "00 ";
    EXPECT_EQ(Row(3).substr(0, 60), "0000040000  " + zeros);
    // Past the file on disk altogether: every block is zeros.
    Apply(kEnd, 0);
    ExpectView();
    ASSERT_FALSE(HasFatalFailure());
    Walk(1, 250);
    ASSERT_FALSE(HasFatalFailure());
    ListWalk();

    // Emptied: nothing is left to read anywhere.
    Truncate(0);
    Walk(2, 150);
    ASSERT_FALSE(HasFatalFailure());
    ListWalk();
}

TEST_F(FileChangeTest, GrownFileIsTakenUpAtTheNextMovement) {
    OpenWith(Bytes(40000, 0));
    // Changed in a block the buffer does not hold, and grown past its end.
    Overwrite(32992, std::vector<std::uint8_t>(16, 0xEE));
    Append(Bytes(60000, 99));

    Apply(kJump, 33000);
    ExpectView();
    EXPECT_EQ(Row(2).substr(12, 6), "EE EE ");

    // A jump keeps the length it knows; the next movement takes up the
    // new one, and End reaches the last byte the file grew by.
    EXPECT_EQ(Slot().filesize, 40000u);
    Apply(kEnd, 0);
    EXPECT_EQ(Slot().GetCurrentOffset(), 99999u);
    ExpectView();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Row(24).substr(32), "Total Length:     100000    Offset:      99999  ");
    Apply(kPgDn, 0);
    EXPECT_EQ(Slot().GetCurrentOffset(), 99999u);

    Walk(3, 250);
    ASSERT_FALSE(HasFatalFailure());
    ListWalk();

    // Shrunk again below the window while it shows the last block: the
    // next movement puts the cursor on the new last byte.
    Apply(kEnd, 0);
    Truncate(20000);
    Apply(kRight, 0);
    EXPECT_EQ(Slot().GetCurrentOffset(), 19999u);
    ExpectView();
    EXPECT_EQ(Row(24).substr(32), "Total Length:      20000    Offset:      19999  ");
    Walk(4, 150);
}

TEST_F(FileChangeTest, TakingUpTheFileReadsItAnewWhereTheViewStands) {
    OpenWith(Bytes(100000, 0));
    Apply(kJump, 40000);
    Apply(kDown, 0);
    Apply(kRight, 0);
    VoraFile& f = Slot();
    const auto window = f.windowoffset;
    const auto row = f.row, column = f.column;

    // Written in place, the length kept: only taking up shows the new bytes.
    Overwrite(39990, Bytes(64, 50));
    f.TakeUpFile();
    TakeSnapshot();
    ExpectView();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(f.windowoffset, window);
    EXPECT_EQ(f.row, row);
    EXPECT_EQ(f.column, column);

    // Cut before the cursor: the cursor on the new last byte.
    Truncate(40010);
    f.TakeUpFile();
    length_seen_ = disk_.size();
    TakeSnapshot();
    EXPECT_EQ(f.filesize, 40010u);
    EXPECT_EQ(f.GetCurrentOffset(), 40009u);
    ExpectView();
}

} // namespace
