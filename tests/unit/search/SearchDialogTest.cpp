// The search dialog: its window, the six fields and how Tab, Shift-Tab, Up
// and Down move between them, the answers, Esc, and the text kept between
// searches.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keys.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "search/Search.h"

namespace {

using namespace testkeys;

using dos::headless::PushKeys;
using dos::headless::PushText;

// Text at inner (x, y) of the double-bordered window whose top row holds
// title, as the screen stood at wait.
std::string Inner(std::size_t wait, const std::string& title, int x, int y, std::size_t len) {
    for (int t = 1; t <= 25; ++t) {
        const std::string row = dos::headless::RowTextAtWait(wait, t);
        const std::size_t left = row.find('\xC9');
        if (left == std::string::npos || row.find(title) == std::string::npos)
            continue;
        return dos::headless::RowTextAtWait(wait, t + y)
            .substr(left + static_cast<std::size_t>(x), len);
    }
    return "";
}

class SearchDialogTest : public testsupport::ProgramTest {
protected:
    void Load(const std::string& text) {
        file_ = std::make_unique<testsupport::TempFile>(text);
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], file_->path()));
    }
    // Empties the kept search text: Backspace from its end.
    static void ClearText() { PushKeys(std::vector<int>(49, kBackspace)); }

    std::uint32_t Cursor() { return vorafile[0].GetCurrentOffset(); }

    std::unique_ptr<testsupport::TempFile> file_;
};

TEST_F(SearchDialogTest, Window) {
    Load("abc");
    const auto before = dos::headless::Snapshot();
    // Whatever an earlier search left, the kept text is emptied first.
    ClearText();
    PushKeys({kEnter});
    FileSearch();
    const std::size_t w = dos::headless::WaitCount();
    PushKeys({kEsc});
    FileSearch();
    EXPECT_EQ(dos::headless::Snapshot(), before);
    const std::string title = "\xCDSEARCH\xCD";
    EXPECT_EQ(Inner(w, title, 1, 1, 37), "HIT ENTER ON ANY LINE TO START SEARCH");
    EXPECT_EQ(Inner(w, title, 2, 4, 20), "Enter search string:");
    EXPECT_EQ(Inner(w, title, 3, 5, 50), std::string(49, '\xF9') + " ");
    // Each prompt is 40 characters from x = 2; the answer field starts at 43.
    const char* prompts[] = {
        "Forward or Backwards search (F or B)? :  F\xF9",
        "Is search string in HEX? (Y/N)?       :  N\xF9",
        "Count occurances only (Y/N)           :  N\xF9",
        "Stop at occurance (0 to count all)    :  0\xF9\xF9\xF9\xF9\xF9\xF9\xF9",
        "Case sensitive (Y/N) ?                :  Y\xF9",
    };
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(prompts[k]);
        EXPECT_EQ(Inner(w, title, 2, 7 + k, std::strlen(prompts[k])), prompts[k]);
    }
}

TEST_F(SearchDialogTest, FieldsCycleBothWays) {
    Load("AB.ab.Ab.ab");
    vorafile[0].GotoOffset(10);
    PushText("ab");
    PushKeys({kUp, 'n'});                         // case, wrapping back from the text
    PushKeys({kDown, kDown, 'b'});                // text, then direction
    PushKeys({kTab, kTab, 'y', kTab, '2', kTab}); // count, stop, case
    PushKeys({kShiftTab, kShiftTab, kShiftTab, kShiftTab, kDown, kEnter});
    PushKeys({kEsc}); // the count's message
    FileSearch();
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    const VoraFile& f = vorafile[0];
    EXPECT_EQ(f.search_direction, 1);
    EXPECT_EQ(f.search_countflag, 1);
    EXPECT_EQ(f.ignore_case, 1);
    EXPECT_EQ(f.stop_at_value, 2u);
    EXPECT_EQ(Cursor(), 6u) << "the second hit going back from the end";
}

TEST_F(SearchDialogTest, EscOrAnEmptyTextSearchesNothing) {
    Load("abcabc");
    PushText("bc");
    PushKeys({kEnter});
    FileSearch();
    EXPECT_EQ(Cursor(), 1u);
    // Typing, then Esc twice: the first restores, the second cancels.
    PushText("ca");
    PushKeys({kTab, 'b', kEsc, kEsc});
    FileSearch();
    EXPECT_EQ(Cursor(), 1u);
    EXPECT_EQ(vorafile[0].search_direction, 0);
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    ClearText();
    PushKeys({kEnter});
    FileSearch();
    EXPECT_EQ(Cursor(), 1u);
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

TEST_F(SearchDialogTest, TheTextIsKeptAndTheOtherAnswersAreNot) {
    Load("x.ab.ab.ab.ab");
    PushText("ab");
    PushKeys({kTab, kTab, kTab, 'Y', kTab, '3', kEnter, kEsc});
    FileSearch();
    EXPECT_EQ(Cursor(), 8u) << "stopped at the third";
    // The text comes back; count on, the stop left at its 0: counts all.
    vorafile[0].GotoOffset(0);
    PushKeys({kTab, kTab, kTab, 'Y', kEnter});
    const std::size_t w = dos::headless::WaitCount();
    PushKeys({kEsc});
    FileSearch();
    EXPECT_EQ(Inner(w, "\xCDSEARCH\xCD", 3, 5, 3), "ab\xF9");
    EXPECT_EQ(vorafile[0].stop_at_value, 0u);
    EXPECT_EQ(Cursor(), 0u);
    // Enter at once: the kept text, forward, not counted.
    PushKeys({kEnter});
    FileSearch();
    EXPECT_EQ(Cursor(), 2u);
    // In another slot as well.
    testsupport::TempFile other(std::string("...ab"));
    ASSERT_TRUE(testsupport::OpenInSlot(vorafile[1], other.path()));
    current_file = 1;
    PushKeys({kEnter});
    FileSearch();
    EXPECT_EQ(vorafile[1].GetCurrentOffset(), 3u);
    current_file = 0;
}

} // namespace
