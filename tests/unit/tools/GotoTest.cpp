// The Goto dialog: the three readings of the field, the percentage in single
// precision with an exact product, and the run's history on Up and Down.
#include "tools/Goto.h"

#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "Keys.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "tools/GotoField.h"

namespace {

using namespace testkeys;

using dos::headless::PushKeys;
using dos::headless::PushText;

TEST(GotoReading, Table) {
    constexpr std::uint64_t k4G = 1ULL << 32, k6G = 6ULL << 30, k1T = 1ULL << 40;
    struct Case {
        const char* text;
        std::uint64_t filesize;
        std::uint64_t offset;
    } cases[] = {
        {"15766", 1000, 15766},
        {"0xFF4d", 1000, 65357},
        {"0XFF4d", 1000, 65357},
        {"FF4d", 1000, 0},
        {"12%", 1000, 119},
        {"1%", 1000, 9},
        {"70%", 1000, 699},
        {"50%", 1000, 500},
        {"33%", 1000, 330},
        {"100%", 1000, 1000},
        {"0x10%", 1000, 0},
        {"12.5%", 1000, 119},
        {" 12 %", 1000, 119},
        {"99%", 4000000000u, 3960000038u},
        {"7%", 4294967295u, 300647711u},
        {"-1%", 1000, 4294966336u},
        {"32768%", 1000, 4294638336u},
        {"65536%", 1000, 0},
        {"%", 1000, 0},
        {"-1", 1000, 4294967295u},
        {"-5", 1000, 4294967291u},
        {"-0x10", 1000, 4294967280u},
        {"4294967295", 1000, 4294967295u},
        {"4294967296", 1000, 4294967295u},
        {"-99999999999", 1000, 4294967295u},
        {"0xFFFFFFFFF", 1000, 4294967295u},
        {"  +42abc", 1000, 42},
        {"abc", 1000, 0},
        {"12 0x5", 1000, 18},
        {"0x", 1000, 0},
        {"", 1000, 0},
        // From 4 GiB on: 64 bits, exact percentages, saturation at 64 bits.
        {"50%", k6G, 3221225472u},
        {"12%", k6G, 773094113u},
        {"1%", k4G, 42949672u},
        {"50%", k4G, 2147483648u},
        {"99%", k1T, 1088516511498u},
        {"100%", k6G, k6G},
        {"1000000%", k6G, 64424509440000u},
        {"-1%", k6G, UINT64_MAX},
        {"5368709120", k6G, 5368709120u},
        {"0x140000000", k6G, 5368709120u},
        {"1099511627775", k1T, k1T - 1},
        {"0xFFFFFFFFFF", k1T, k1T - 1},
        {"18446744073709551615", k6G, UINT64_MAX},
        {"18446744073709551616", k6G, UINT64_MAX},
        {"99999999999999999999999", k6G, UINT64_MAX},
        {"0x10000000000000000", k6G, UINT64_MAX},
        {"-1", k6G, UINT64_MAX},
        {"-99999999999999999999999", k6G, UINT64_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" of " << c.filesize);
        EXPECT_EQ(ParseOffset(c.text, c.filesize), c.offset);
    }
}

class GotoTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ClearGotoHistory();
        file_ = std::make_unique<testsupport::TempFile>(std::vector<std::uint8_t>(100000, '.'));
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], file_->path()));
        vorafile[0].GotoOffset(500);
    }

    // One run of the dialog on these keys; the cursor's offset after it.
    std::uint32_t Run(const std::vector<int>& keys) {
        PushKeys(keys);
        Goto();
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
        return vorafile[0].GetCurrentOffset();
    }
    std::uint32_t Enter(const std::string& text) {
        PushText(text);
        return Run({kEnter});
    }

    std::unique_ptr<testsupport::TempFile> file_;
};

TEST_F(GotoTest, WindowAndJump) {
    const auto before = dos::headless::Snapshot();
    EXPECT_EQ(Enter("15766"), 15766u);
    EXPECT_EQ(vorafile[0].column, 15766u % 16) << "the target's line on top";
    EXPECT_EQ(dos::headless::Snapshot(), before) << "the screen comes back";
    // As it stood while the editor waited for the first key: 70 x 7 at (5, 9).
    auto row = [](int y) { return dos::headless::RowTextAtWait(0, y); };
    EXPECT_NE(row(9).find("Goto Offset"), std::string::npos);
    EXPECT_EQ(row(10).substr(6, 64),
              "Use up & down arrows to scroll through previous offsets entered.");
    EXPECT_EQ(row(11).substr(6, 62),
              "ENTER OFFSET: Example of Valid offsets are 15766,0xFF4d or 12%");
    EXPECT_EQ(row(13).substr(6, 14), std::string(">").append(12, '\xF9').append(" "));
    EXPECT_EQ(dos::headless::AttrAtWait(0, 7, 10), 0x2F);
}

TEST_F(GotoTest, PastTheEndLandsOnTheLastByte) {
    EXPECT_EQ(Enter("100%"), 99999u);
    EXPECT_EQ(Enter("0xFFFFFFFF"), 99999u);
}

// A file grown or shrunk by another program: the jump, and its percentage,
// take the length it has now.
TEST_F(GotoTest, TheLengthAsTheFileHasItNow) {
    ASSERT_EQ(::truncate(file_->path().c_str(), 200000), 0);
    EXPECT_EQ(Enter("150000"), 150000u);
    EXPECT_EQ(Enter("100%"), 199999u);
    ASSERT_EQ(::truncate(file_->path().c_str(), 1000), 0);
    EXPECT_EQ(Enter("50%"), 500u);
    EXPECT_EQ(vorafile[0].filesize, 1000u);
}

TEST_F(GotoTest, EmptyFieldOrEscLeavesTheCursor) {
    EXPECT_EQ(Run({kEnter}), 500u);
    EXPECT_EQ(Run({kEsc}), 500u);
    PushText("77");
    EXPECT_EQ(Run({kEsc, kEsc}), 500u) << "Esc undoes the typing, the second cancels";
    EXPECT_EQ(Run({kUp, kEnter}), 500u) << "nothing was stored";
}

TEST_F(GotoTest, EmptyHistoryKeepsTheTypedText) {
    PushText("12");
    EXPECT_EQ(Run({kUp, kDown, kEnter}), 12u);
}

TEST_F(GotoTest, UpAndDownThroughTheHistory) {
    Enter("10");
    Enter("20");
    Enter("zz"); // stored before it is read
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 0u);
    Enter("30");
    EXPECT_EQ(Run({kUp, kEnter}), 30u);
    EXPECT_EQ(Run({kUp, kUp, kEnter}), 0u) << "zz";
    EXPECT_EQ(Run({kUp, kUp, kUp, kUp, kUp, kUp, kEnter}), 10u) << "Up at the oldest stays";
    EXPECT_EQ(Run({kUp, kUp, kDown, kEnter}), 30u);
    // Down from the newest gives the blank line: an empty field closes.
    vorafile[0].GotoOffset(500);
    EXPECT_EQ(Run({kUp, kDown, kEnter}), 500u);
    // Typed there, the text is a new entry.
    PushKeys({kUp, kDown});
    PushText("40");
    EXPECT_EQ(Run({kEnter}), 40u);
    EXPECT_EQ(Run({kUp, kEnter}), 40u);
    // Down on the blank line empties what was typed.
    PushText("55");
    EXPECT_EQ(Run({kDown, kEnter}), 40u);
    // A recalled entry, Esc: that entry is used.
    vorafile[0].GotoOffset(500);
    EXPECT_EQ(Run({kUp, kUp, kEsc}), 30u);
}

TEST_F(GotoTest, RecalledAndEditedIsUsedNotStored) {
    Enter("10");
    Enter("30");
    EXPECT_EQ(Run({kUp, kBackspace, '9', kEnter}), 39u);
    EXPECT_EQ(Run({kUp, kEnter}), 30u);
    EXPECT_EQ(Run({kUp, kUp, kEnter}), 10u);
    EXPECT_EQ(Run({kUp, kUp, kUp, kEnter}), 10u) << "still two entries";
}

TEST_F(GotoTest, ThirtyEntriesAreKept) {
    for (int i = 1; i <= 30; ++i)
        Enter(std::to_string(i * 100));
    EXPECT_EQ(Enter("31"), 31u) << "the 31st is used";
    EXPECT_EQ(Run({kUp, kEnter}), 3000u) << "but not stored";
    std::vector<int> to_oldest(35, kUp);
    to_oldest.push_back(kEnter);
    EXPECT_EQ(Run(to_oldest), 100u) << "the first 30 stay";
}

TEST_F(GotoTest, TwelveCharacterEntriesStayWhole) {
    Enter("000000000012");
    Enter("000000000034");
    EXPECT_EQ(Run({kUp, kUp, kEnter}), 12u);
    EXPECT_EQ(Run({kUp, kEnter}), 34u);
}

// A file of 4 GiB or more: the field widens to take any 64-bit offset, and
// more digits than 64 bits hold land on the last byte.
class GotoLargeFileTest : public testsupport::ProgramTest {
protected:
    static constexpr std::uint64_t kSize = 6ULL << 30;
    void SetUp() override {
        ProgramTest::SetUp();
        ClearGotoHistory();
        file_ = std::make_unique<testsupport::SparseFile>(kSize);
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], file_->path()));
    }
    std::uint64_t Enter(const std::string& text) {
        PushText(text);
        PushKeys({kEnter});
        Goto();
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
        return vorafile[0].GetCurrentOffset();
    }
    std::unique_ptr<testsupport::TempFile> file_;
};

TEST_F(GotoLargeFileTest, WideFieldTakesEveryOffset) {
    EXPECT_EQ(Enter("5368709121"), 5368709121u);
    EXPECT_EQ(dos::headless::RowTextAtWait(0, 13).substr(6, 26),
              std::string(">").append(24, '\xF9').append(" "));
    EXPECT_EQ(Enter("0x17FFFFFFF"), 6442450943u);
    EXPECT_EQ(Enter("50%"), 3221225472u);
    EXPECT_EQ(vorafile[0].column, 0u) << "on the target's row";
    EXPECT_EQ(Enter("123456789012345678901234"), kSize - 1);
    EXPECT_EQ(Enter("1%"), 64424509u);
    // The history keeps the long entry whole.
    PushKeys({kUp, kUp, kEnter});
    Goto();
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), kSize - 1);
}

} // namespace

namespace {

// Whatever is typed, the cursor ends on a byte of the file and the file is
// not written.
TEST_F(GotoTest, AnyTextLandsOnAByte) {
    std::mt19937 rng(99);
    const std::string chars = "0123456789abcdefxX%+- .,\xE9";
    const auto before = file_->Contents();
    for (int round = 0; round < 200; ++round) {
        std::string text;
        for (std::size_t k = 1 + rng() % 12; k > 0; --k)
            text += chars[rng() % chars.size()];
        SCOPED_TRACE(text);
        PushText(text);
        if (rng() % 4 == 0)
            PushKeys({kUp});
        PushKeys({kEnter});
        Goto();
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
        EXPECT_LT(vorafile[0].GetCurrentOffset(), 100000u);
    }
    EXPECT_EQ(file_->Contents(), before);
}

} // namespace
