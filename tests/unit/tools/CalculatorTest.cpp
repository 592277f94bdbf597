// The calculator dialog: the result in every base, the errors in its place,
// the run's history on Up and Down, and F4 to the result.
#include "tools/Calculator.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keys.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"

namespace {

using namespace testkeys;

using dos::headless::PushKeys;
using dos::headless::PushText;

class CalculatorTest : public testsupport::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ClearCalculatorHistory();
        std::vector<std::uint8_t> bytes(100000, '.');
        bytes[500] = 0x44;
        bytes[501] = 0x33;
        bytes[502] = 0x22;
        bytes[503] = 0x11;
        file_ = std::make_unique<testsupport::TempFile>(bytes);
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], file_->path()));
        vorafile[0].GotoOffset(500);
    }

    // One run of the dialog on these keys, ended by Esc unless they end it.
    void Run(const std::vector<int>& keys) {
        first_wait_ = dos::headless::WaitCount();
        PushKeys(keys);
        Calculator(vorafile[0]);
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }

    // The dialog's rows as they stood at each key wait of the last run.
    std::vector<std::vector<std::string>> Screens() const {
        std::vector<std::vector<std::string>> screens;
        for (std::size_t w = first_wait_; w < dos::headless::WaitCount(); ++w) {
            std::vector<std::string> rows;
            for (int y = 1; y <= 25; ++y)
                rows.push_back(dos::headless::RowTextAtWait(w, y));
            screens.push_back(rows);
        }
        return screens;
    }

    // The result rows (the dialog's inner rows 8 to 14) at the last wait
    // that showed text there, blanks at the end dropped.
    std::vector<std::string> LastResult() const {
        std::vector<std::string> last;
        for (const auto& rows : Screens()) {
            std::vector<std::string> r;
            bool any = false;
            for (int y = 12; y <= 18; ++y) {
                std::string line = rows[static_cast<std::size_t>(y - 1)].substr(6, 66);
                line.erase(line.find_last_not_of(' ') + 1);
                any = any || !line.empty();
                r.push_back(line);
            }
            if (any)
                last = r;
        }
        return last;
    }

    std::unique_ptr<testsupport::TempFile> file_;
    std::size_t first_wait_ = 0;
};

std::vector<int> Typed(const std::string& text, std::vector<int> then) {
    std::vector<int> keys(text.begin(), text.end());
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

TEST_F(CalculatorTest, EnterShowsEveryBaseAndEscGivesTheScreenBack) {
    const auto before = dos::headless::Snapshot();
    Run(Typed("0x41 + 0", {kEnter, kEsc}));
    EXPECT_EQ(dos::headless::Snapshot(), before);
    const std::vector<std::string> want = {
        "Signed   : 65",
        "Unsigned : 65",
        "Hex      : 0x41",
        "Octal    : 0o101",
        "Binary   : 0000 0000 0000 0000 0000 0000 0000 0000",
        "           0000 0000 0000 0000 0000 0000 0100 0001",
        "Character: A",
    };
    EXPECT_EQ(LastResult(), want);
    // The frame and the texts, as the dialog stood at its first key.
    const auto first = Screens().front();
    EXPECT_NE(first[3].find("Programmers Calculator"), std::string::npos);
    EXPECT_EQ(first[4].find("Operators: + - * / % & | ^ ~ << >> and ( ), on 64-bit integers."), 6u);
    EXPECT_NE(first[7].find("F4 goes to the result"), std::string::npos);
    EXPECT_EQ(first[9].substr(6, 3), ">\xF9\xF9");
    EXPECT_EQ(dos::headless::AttrAtWait(first_wait_, 7, 5), 0x2F);

    Run(Typed("-1", {kEnter, kEsc}));
    EXPECT_EQ(LastResult(), (std::vector<std::string>{
                                "Signed   : -1",
                                "Unsigned : 18446744073709551615",
                                "Hex      : 0xFFFFFFFFFFFFFFFF",
                                "Octal    : 0o1777777777777777777777",
                                "Binary   : 1111 1111 1111 1111 1111 1111 1111 1111",
                                "           1111 1111 1111 1111 1111 1111 1111 1111",
                                "Character: -",
                            }));
}

TEST_F(CalculatorTest, ErrorsAreToldAndNoFigureShown) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1 / 0", "Division by zero"},
        {"0xFFFFFFFFFFFFFFFF + 1", "Overflow"},
        {"2 +", "Syntax error"},
        {"1 << 64", "Shift count not 0 to 63"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A good result first: the error takes its place, every row of it.
        std::vector<int> keys = Typed("5", {kEnter});
        for (const int k : Typed(c.text, {kEnter, kEsc}))
            keys.push_back(k);
        Run(keys);
        EXPECT_EQ(LastResult(), (std::vector<std::string>{c.message, "", "", "", "", "", ""}));
    }
}

TEST_F(CalculatorTest, UpAndDownBringBackEarlierExpressions) {
    Run(Typed("1+1", {kEnter, kEsc}));
    Run(Typed("2*3", {kEnter, kUp, kUp, kEnter, kEsc}));
    EXPECT_EQ(LastResult()[0], "Signed   : 2") << "Up twice: the first";
    // The history lives on between runs; a recalled one is not stored again.
    Run({kUp, kEnter, kEsc});
    EXPECT_EQ(LastResult()[0], "Signed   : 6");
    Run({kUp, kUp, kUp, kUp, kDown, kEnter, kEsc});
    EXPECT_EQ(LastResult()[0], "Signed   : 6") << "two entries, Up at the oldest stays";
    // Down from the newest gives the blank line: Enter there shows nothing.
    Run(Typed("7", {kEnter, kUp, kDown, kDown, kEnter, kEsc}));
    EXPECT_EQ(LastResult()[0], "Signed   : 7");
    EXPECT_EQ(Screens().back()[11].substr(6, 20), std::string(20, ' ')) << "the result cleared";
}

TEST_F(CalculatorTest, F4GoesToTheResult) {
    Run(Typed(". + 0x10", {kF4}));
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 516u);
    vorafile[0].GotoOffset(500);
    Run(Typed("@ & 0xFFFF", {kF4}));
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 0x3344u) << "the code box's DWORD, Intel";
    vorafile[0].GotoOffset(500);
    vorafile[0].SetProgrammersBoxCpu();
    Run(Typed("@ & 0xFFFF", {kF4}));
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 0x2211u) << "and Motorola";
    Run(Typed("123456789", {kF4}));
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 99999u) << "past the end: the last byte";
    // What is no offset leaves the cursor and the dialog up.
    vorafile[0].GotoOffset(500);
    Run(Typed("-1", {kF4, kEsc}));
    EXPECT_EQ(LastResult()[0], "A negative number is no offset");
    Run(Typed("1 / 0", {kF4, kEsc}));
    EXPECT_EQ(LastResult()[0], "Division by zero");
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 500u);
}

TEST_F(CalculatorTest, WithoutAFileDotAndAtAreRefused) {
    first_wait_ = dos::headless::WaitCount();
    PushKeys(Typed(". + 1", {kEnter}));
    PushKeys(Typed("0b1010 * 2", {kEnter}));
    PushKeys(Typed("3", {kF4, kEsc}));
    Calculator(vorafile[1]);
    const auto screens = Screens();
    auto result_at = [&](std::size_t n) { return screens[n][11].substr(6, 33); };
    EXPECT_EQ(result_at(6), "No file loaded in current window!");
    EXPECT_EQ(result_at(17).substr(0, 13), "Signed   : 20");
    EXPECT_EQ(screens.back()[11].substr(6, 33), "No file loaded in current window!");
}

} // namespace
