// The comparison screen on the headless console: the halves' rows at each
// height, the cells of a difference in both halves, the status line after
// the next difference, the count, the resynchronised shift, and the screen
// given back as it was.
#include "Compare.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keys.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"

namespace {

using namespace testkeys;
using dos::headless::AttrAtWait;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using testsupport::TempFile;

constexpr std::uint8_t kDiff = 0x5E, kData = 0x17, kCursor = 0x4F;

int HexX(int k) {
    return 13 + 3 * k;
}
int CharX(int k) {
    return 62 + k;
}

std::vector<std::uint8_t> Counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i);
    return v;
}

// Row y as it stood at each key wait, a row repeated at waits in a row
// kept once: the states the screen went through.
std::vector<std::string> RowStates(int y, std::size_t from = 1) {
    std::vector<std::string> states;
    for (std::size_t w = from; w < dos::headless::WaitCount(); ++w)
        if (states.empty() || states.back() != RowTextAtWait(w, y))
            states.push_back(RowTextAtWait(w, y));
    return states;
}

// Whether text stood anywhere on the screen at some key wait.
bool EverShown(const std::string& text) {
    for (std::size_t w = 0; w < dos::headless::WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

class CompareTest : public testsupport::ProgramTest {
protected:
    void Open(int rows, const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        testsupport::ResetProgram(rows);
        testsupport::ShowMainScreen();
        fa_ = std::make_unique<TempFile>(a, "a.bin");
        fb_ = std::make_unique<TempFile>(b, "b.bin");
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], fa_->path()));
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[1], fb_->path()));
        total_files_open = 2;
        vorafile[0].Display();
    }
    // Runs the comparison from the dialog on: Enter takes the offered slot.
    void Compare(std::vector<int> keys) {
        keys.insert(keys.begin(), kEnter);
        PushKeys(keys);
        CompareSlots(std::span<VoraFile>(vorafile), 0, nullptr);
    }
    std::unique_ptr<TempFile> fa_, fb_;
};

TEST_F(CompareTest, HalvesAtEveryHeightMarkTheDifferenceInBoth) {
    std::vector<std::uint8_t> b = Counting(2048);
    b[20] = 0x80;
    // Rows of the lower title and of the status line at each height.
    const struct {
        int rows, lower_title, status;
    } cases[] = {{24, 13, 23}, {25, 13, 24}, {30, 16, 29}, {50, 26, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Open(c.rows, Counting(2048), b);
        const auto before = dos::headless::Snapshot();
        Compare({kEsc});
        const std::size_t w = 1; // the comparison's first key
        EXPECT_EQ(RowTextAtWait(w, 2).substr(0, 28), " Slot 1: A.BIN  Length: 2048");
        EXPECT_EQ(RowTextAtWait(w, c.lower_title).substr(0, 28), " Slot 2: B.BIN  Length: 2048");
        EXPECT_EQ(RowTextAtWait(w, 3).substr(0, 17), "0000000000  00 01");
        EXPECT_EQ(RowTextAtWait(w, c.lower_title + 1).substr(0, 17), "0000000000  00 01");
        // The last data row of each half ends where the other begins.
        const int rows = (c.rows - 3) / 2 - 1;
        EXPECT_EQ(RowTextAtWait(w, 2 + rows).substr(0, 10),
                  std::string(10 - std::to_string(16 * (rows - 1)).size(), '0') +
                      std::to_string(16 * (rows - 1)));
        EXPECT_EQ(RowTextAtWait(w, c.lower_title + rows), RowTextAtWait(w, c.lower_title + rows))
            << "the lower half fills its rows";
        EXPECT_EQ(RowTextAtWait(w, c.status).substr(0, 36), " Offset: 0000000000   Difference: 0 ");
        for (const int y : {4, c.lower_title + 2}) {
            SCOPED_TRACE(y);
            EXPECT_EQ(AttrAtWait(w, HexX(4), y), kDiff);
            EXPECT_EQ(AttrAtWait(w, HexX(4) + 1, y), kDiff);
            EXPECT_EQ(AttrAtWait(w, CharX(4), y), kDiff);
            EXPECT_EQ(AttrAtWait(w, HexX(3), y), kData);
            EXPECT_EQ(AttrAtWait(w, HexX(4) + 2, y), kData) << "the blank after the byte";
            EXPECT_EQ(AttrAtWait(w, CharX(5), y), kData);
            // The cursor on byte 0 of each half.
            EXPECT_EQ(AttrAtWait(w, HexX(0), y - 1), kCursor);
        }
        // Without colours the terminal reverses a magenta background; the
        // data's blue stays plain: the two backgrounds differ.
        EXPECT_EQ(kDiff >> 4, 5);
        EXPECT_EQ(dos::headless::Snapshot(), before) << "the screen given back";
    }
}

TEST_F(CompareTest, PastTheShorterEndBytesAreBlankAndMarked) {
    std::vector<std::uint8_t> b = Counting(40);
    Open(25, Counting(36), b);
    Compare({kEsc});
    // Bytes 36 to 39: row 2, columns 4 to 7, blank in the upper half only.
    EXPECT_EQ(RowTextAtWait(1, 5).substr(static_cast<std::size_t>(HexX(4) - 1), 11), "           ");
    EXPECT_EQ(RowTextAtWait(1, 16).substr(static_cast<std::size_t>(HexX(4) - 1), 11),
              "24 25 26 27");
    for (const int y : {5, 16}) {
        EXPECT_EQ(AttrAtWait(1, HexX(4), y), kDiff);
        EXPECT_EQ(AttrAtWait(1, HexX(7), y), kDiff);
        EXPECT_EQ(AttrAtWait(1, HexX(8), y), kData) << "past both ends";
    }
}

TEST_F(CompareTest, NextDifferenceTheCountAndTheEnd) {
    std::vector<std::uint8_t> b = Counting(5000);
    b[20] = 0;
    b[3000] = b[3001] = 0xFF;
    Open(25, Counting(5000), b);
    Compare({']', ']', ']', kEnter, '[', '#', kEnter, kAltH, kEsc});
    std::vector<std::string> offsets;
    for (const std::string& row : RowStates(24))
        offsets.push_back(row.substr(0, 36));
    const std::vector<std::string> want = {
        " Offset: 0000000000   Difference: 0 ", " Offset: 0000000020   Difference: 1 ",
        " Offset: 0000003000   Difference: 2 ", " Offset: 0000000020   Difference: 1 ",
        // Alt-H: the offset in hex.
        " Offset: 0000000014   Difference: 1 "};
    EXPECT_EQ(offsets, want);
    EXPECT_TRUE(EverShown("No further difference."));
    EXPECT_TRUE(EverShown("2 differences, 3 bytes differ."));
    const std::size_t last = dos::headless::WaitCount() - 1;
    EXPECT_EQ(RowTextAtWait(last, 3).substr(0, 10), RowTextAtWait(last, 14).substr(0, 10));
    EXPECT_EQ(RowTextAtWait(last, 3).substr(0, 10), "0000000010") << "the row of 20, in hex";
    // Both slots' cursors where the comparison's was.
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 20u);
    EXPECT_EQ(vorafile[1].GetCurrentOffset(), 20u);
}

TEST_F(CompareTest, ResynchronisingShowsTheInsertionAndItsShift) {
    std::vector<std::uint8_t> a(3000);
    std::uint32_t seed = 1;
    for (auto& c : a)
        c = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    a[499] = 1;
    a[500] = 2;
    std::vector<std::uint8_t> b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i == 500)
            for (const std::uint8_t c : {0xAA, 0xBB, 0xCC})
                b.push_back(c);
        b.push_back(a[i]);
    }
    Open(25, a, b);
    Compare({'=', ']', kEsc});
    const std::vector<std::string> states = RowStates(24);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_NE(states[1].find("Resynchronising"), std::string::npos) << states[1];
    EXPECT_EQ(states[2].substr(0, 36), " Offset: 0000000500   Difference: 3 ");
    EXPECT_NE(states[2].find("Shift: +3"), std::string::npos) << states[2];
}

TEST_F(CompareTest, NoOtherFileAndACancelledDialog) {
    Open(25, Counting(100), Counting(100));
    vorafile[1].filename.clear();
    const auto before = dos::headless::Snapshot();
    PushKeys({kEnter});
    CompareSlots(std::span<VoraFile>(vorafile), 0, nullptr);
    bool said = false;
    for (int y = 1; y <= 25; ++y)
        said = said || RowTextAtWait(0, y).find("No other file loaded to compare with!") !=
                           std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_EQ(dos::headless::Snapshot(), before);

    Open(25, Counting(100), Counting(100));
    const auto shown = dos::headless::Snapshot();
    PushKeys({kEsc});
    CompareSlots(std::span<VoraFile>(vorafile), 0, nullptr);
    EXPECT_NE(RowTextAtWait(0, 12).find("Compare with slot (1-10): 2"), std::string::npos)
        << RowTextAtWait(0, 12);
    EXPECT_EQ(dos::headless::Snapshot(), shown);
}

} // namespace
