// The search over a file: ranges either side of the cursor, block edges,
// counts and stops, hex texts, translation, messages, Esc, the progress
// window and the handle's position; and a randomized run against a plain
// scan of the same bytes.
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVWINDOW/KVWINDOW.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "search/Search.h"
#include "shell/Keys.h"
#include "translate/Translate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using dos::headless::PushKeys;
using dos::headless::PushTypeAhead;
using testsupport::TempFile;

// Size in bytes of the blocks the search works through. Neighbouring blocks share one byte less
// than the pattern's length, so a forward search with a pattern of n bytes moves on by S - n + 1:
// with four bytes the second block starts 29997 after the first. The offsets planted throughout
// these tests are worked out from this.
constexpr std::uint32_t S = 30000;

Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Overwrites bytes in place and does not grow the file: at + s.size() must not pass file.size().
void Put(Bytes& file, std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), file.begin() + static_cast<long>(at));
}

std::string Trim(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

using testsupport::BoxTextAtWait;

// Drives slot 0 directly, without the dialog. A test loads a file, calls Run for a new search or
// Again for a repeat, and checks two results: the text of the message box, "" if none came, and
// the cursor.
class SearchTest : public testsupport::ProgramTest {
protected:
    VoraFile& Slot() { return vorafile[0]; }

    void Load(const Bytes& bytes) {
        file_ = std::make_unique<TempFile>(bytes);
        // An ASSERT in a helper leaves only the helper. A test carries on after a failed load,
        // though it is already marked as failed.
        ASSERT_TRUE(testsupport::OpenInSlot(Slot(), file_->path()));
    }

    // Runs body with one key scripted for a box; returns the box's text, or
    // "" when no box came.
    template <class F> std::string WithBox(F body, int key = 27) {
        // The key is there to close a message box. If body opened none, the key is still queued
        // afterwards, which is how the two outcomes are told apart; it is then read off so that it
        // can't answer a later prompt. If a box did come, it was the last thing to wait for a key,
        // so its text is on the screen of the latest wait.
        PushKeys({key});
        body();
        if (dos::headless::KeysLeft() == 1) {
            Vora_getch();
            return "";
        }
        return BoxTextAtWait(dos::headless::WaitCount() - 1);
    }

    // Places the cursor and the stop value before searching, so each call stands alone whatever
    // the last one left behind. A stop of 0 means no stop. Text and answers go in as the strings
    // the dialog would hand over.
    std::string Run(std::uint64_t cursor, const char* text, const char* hex, const char* dir,
                    const char* count, const char* scase, std::uint64_t stop = 0) {
        Slot().GotoOffset(cursor);
        Slot().SetStopAtValue(stop);
        return WithBox([&] { Slot().Search(text, hex, dir, count, scase); });
    }

    // Repeats the last search from wherever the cursor now is, with the text, case answer and
    // direction the slot has kept.
    std::string Again() {
        return WithBox([&] { Slot().SearchAgain(); });
    }

    void LoadSparse(std::uint64_t size, const std::vector<testsupport::Piece>& pieces) {
        file_ = std::make_unique<testsupport::SparseFile>(size, pieces);
        ASSERT_TRUE(testsupport::OpenInSlot(Slot(), file_->path()));
        // The length must have come through in full 64 bits, or the offsets past 4 GiB used by the
        // callers would mean nothing.
        ASSERT_EQ(Slot().GetFileSize(), size);
    }

    std::uint64_t Cursor() { return Slot().GetCurrentOffset(); }

    std::unique_ptr<TempFile> file_;
};

// Each file holds a single XYZ placed on a block edge. Forward from cursor 100 the first block
// covers 101 to 30100, so a hit at 30100 has one byte in it and is found only because the next
// block starts back at 30099. Backward from 69999 the first block is [40000, 70000) and the next
// ends at 40002, which lets it hold a hit at 39999 whole.
TEST_F(SearchTest, OccurrencesAcrossBlockEdgesAreFound) {
    struct Case {
        const char* name;
        std::uint32_t cursor;
        std::size_t at;
        const char* dir;
    } cases[] = {
        {"forward, first byte is the first block's last", 100, 100 + S, "F"},
        {"forward, last byte is the second block's first", 100, 100 + S - 1, "F"},
        {"forward, two blocks on", 7, 7 + 2 * (S - 2), "F"},
        {"backward, across the first block's start", 69999, 70000 - S - 1, "B"},
        {"backward, a few bytes after a block's start", 69999, 70000 - S + 3, "B"},
        {"backward, at offset 0", 69999, 0, "B"},
        {"backward, the second block's start", 69999, 70000 - 2 * S + 2, "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes(70000, '.');
        Put(bytes, c.at, "XYZ");
        Load(bytes);
        EXPECT_EQ(Run(c.cursor, "XYZ", "N", c.dir, "N", "Y"), "");
        EXPECT_EQ(Cursor(), c.at);
    }
}

// The 1 is widened before the shift, since shifting a 32-bit value by 32 is undefined.
constexpr std::uint64_t K4 = std::uint64_t{1} << 32;

// Around 4 GiB: hits that straddle it, lie just before or just after it,
// either way and in counts. The file is sparse, zeros but for the pieces,
// and every case stops within a few blocks of the edge.
TEST_F(SearchTest, HitsAroundFourGiB) {
    LoadSparse(K4 + 200000, {{K4 - 70000, "XYZW"},
                             {K4 - 40000, "XYZW"},
                             {K4 - 2, "XYZW"},
                             {K4 + 10, "XYZW"},
                             {K4 + 100000, "XYZW"}});
    // A box of "" stands for a plain hit. A count leaves the cursor alone unless its stop is
    // reached, so the first count expects the starting offset back. The hit at K4 - 2 runs to K4 +
    // 1, so a backward search from K4 can't hold all of it and goes on to K4 - 40000.
    struct Case {
        const char* name;
        std::uint64_t cursor;
        const char* dir;
        const char* count;
        std::uint64_t stop;
        std::uint64_t want_cursor;
        const char* want_box;
    } cases[] = {
        {"forward onto the one across 4 GiB", K4 - 39999, "F", "N", 0, K4 - 2, ""},
        {"forward from the one across to the one after", K4 - 2, "F", "N", 0, K4 + 10, ""},
        {"forward past 4 GiB", K4 + 11, "F", "N", 0, K4 + 100000, ""},
        {"backward onto the one across 4 GiB", K4 + 9, "B", "N", 0, K4 - 2, ""},
        {"backward, the one across ends after the cursor", K4, "B", "N", 0, K4 - 40000, ""},
        {"backward past 4 GiB", K4 + 200000 - 1, "B", "N", 0, K4 + 100000, ""},
        {"a count forward", K4 - 50000, "F", "Y", 0, K4 - 50000, "\"XYZW\" found 4 times."},
        {"a count forward stops on the one across", K4 - 50000, "F", "Y", 2, K4 - 2,
         "\"XYZW\" found 2 times."},
        {"a count forward stops past 4 GiB", K4 - 50000, "F", "Y", 4, K4 + 100000,
         "\"XYZW\" found 4 times."},
        {"a count backward stops on the one across", K4 + 150000, "B", "Y", 3, K4 - 2,
         "\"XYZW\" found 3 times."},
        {"a count backward stops below 4 GiB", K4 + 150000, "B", "Y", 5, K4 - 70000,
         "\"XYZW\" found 5 times."},
        {"nothing after the last", K4 + 100001, "F", "N", 0, K4 + 100001,
         "Search not found: \"XYZW\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.cursor, "XYZW", "N", c.dir, c.count, "Y", c.stop), c.want_box);
        EXPECT_EQ(Cursor(), c.want_cursor);
    }
    // A hex text, and the repeat, across the edge.
    EXPECT_EQ(Run(K4 - 5, "5859 5A57", "Y", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), K4 - 2);
    // The repeat starts one byte past the cursor, at K4 - 1. The straddling hit is therefore
    // behind it and the next one is at K4 + 10.
    EXPECT_EQ(Again(), "");
    EXPECT_EQ(Cursor(), K4 + 10);
}

TEST_F(SearchTest, RangesEndAtTheCursor) {
    Load(B("abXYcdX"));
    // Backward: the cursor's own byte is the last one looked at.
    EXPECT_EQ(Run(2, "X", "N", "B", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 2u);
    // XY starts at the cursor but its Y is at offset 3, one past the end of the backward range. A
    // hit must lie wholly inside the range.
    EXPECT_EQ(Run(2, "XY", "N", "B", "N", "Y"), "Search not found: \"XY\"");
    EXPECT_EQ(Cursor(), 2u);
    // Forward: the cursor's own byte is not.
    EXPECT_EQ(Run(2, "XY", "N", "F", "N", "Y"), "Search not found: \"XY\"");
    EXPECT_EQ(Run(2, "X", "N", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 6u);
    // From the last byte the forward range is empty, which has to end in the ordinary message.
    EXPECT_EQ(Run(6, "X", "N", "F", "N", "Y"), "Search not found: \"X\"") << "on the last byte";
}

// A repeat starts one byte after the cursor and not after the end of the hit. In four equal bytes
// the two-byte text fits at 0, 1 and 2; the search from 0 gives 1, then 2, and at 3 there is no
// room left.
TEST_F(SearchTest, RepeatsStepOverOverlappingHits) {
    Load(Bytes(4, 0x41));
    EXPECT_EQ(Run(0, "AA", "N", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 1u);
    EXPECT_EQ(Again(), "");
    EXPECT_EQ(Cursor(), 2u);
    EXPECT_EQ(Again(), "Search not found: \"AA\"");
    EXPECT_EQ(Cursor(), 2u);
}

TEST_F(SearchTest, RepeatFollowsTheDirectionSwitch) {
    Load(B("ab.ab.ab"));
    EXPECT_EQ(Run(3, "ab", "N", "F", "N", "N"), "");
    EXPECT_EQ(Cursor(), 6u);
    // Only the direction changes; the text is kept. Going back from 6 the range ends with byte 6,
    // so the hit at 6, which needs byte 7, is left out and the one at 3 is next.
    Slot().ToggleSearchDirection();
    EXPECT_EQ(Again(), "");
    EXPECT_EQ(Cursor(), 3u);
}

TEST_F(SearchTest, CountsAndStops) {
    Bytes bytes(S + 100, '.');
    // From cursor 3 the first block is [4, 30004) and the second starts at
    // 30003: the hit at 30002 is the first block's last start, the one at 30003
    // the second block's first byte.
    for (std::size_t at : {5u, 9u, 40u})
        Put(bytes, at, "aa");
    // Three equal bytes give two overlapping hits, at 30002 and 30003. With those at 5, 9 and 40
    // the total is five. A block overlap one byte too short would lose a hit here and one too long
    // would count a hit twice.
    Put(bytes, 30002, "aaa");
    Load(bytes);
    EXPECT_EQ(Run(3, "aa", "N", "F", "Y", "Y", 0), "\"aa\" found 5 times.");
    EXPECT_EQ(Cursor(), 3u);
    EXPECT_EQ(Run(3, "aa", "N", "F", "Y", "Y", 2), "\"aa\" found 2 times.");
    EXPECT_EQ(Cursor(), 9u);
    // The fifth hit, at 30003, is exactly the stop, so the cursor moves there. With a stop of 6
    // the file runs out first: the message gives the five found and the cursor stays at 3.
    EXPECT_EQ(Run(3, "aa", "N", "F", "Y", "Y", 5), "\"aa\" found 5 times.");
    EXPECT_EQ(Cursor(), 3 + S);
    EXPECT_EQ(Run(3, "aa", "N", "F", "Y", "Y", 6), "\"aa\" found 5 times.");
    EXPECT_EQ(Cursor(), 3u);
    EXPECT_EQ(Run(3, "zz", "N", "F", "Y", "Y", 0), "\"zz\" found 0 times.");
    // Backward from the end: the second hit in falling order.
    EXPECT_EQ(Run(S + 99, "AA", "N", "B", "Y", "N", 2), "\"AA\" found 2 times.");
    // Going back, the folded hits come as 30003, then 30002.
    EXPECT_EQ(Cursor(), 30002u);
    // The repeat never counts: it goes to the next hit.
    EXPECT_EQ(Again(), "");
    EXPECT_EQ(Cursor(), 40u);
    // The repeat has also cleared the slot's count switch, so it is not just ignored for one
    // search.
    EXPECT_EQ(Slot().search_countflag, 0);
}

// Counts past what 16 bits hold, over many blocks, either way: the message
// shows the exact number, and a stop past 65535 lands on its own hit.
TEST_F(SearchTest, CountsPastSixtyFiveThousandFiveHundredThirtyFive) {
    // The leading dot keeps the first pair off offset 0, which a forward search from cursor 0 does
    // not look at. Pair k, counted from 1, starts at 1 + 2 * (k - 1), so the last byte of n pairs
    // is at 2 * n.
    auto pairs = [](std::size_t n) {
        std::string s = ".";
        for (std::size_t i = 0; i < n; ++i)
            s += "ab";
        return s;
    };
    // The totals follow from the ranges. 300000 equal bytes give 299999 hits forward, as the
    // cursor's own byte is left out, and all 300000 backward from the last byte. The stop of 65537
    // expects offset 131073; cut to 16 bits it would be 1 and the search would end on the very
    // first pair.
    const struct Case {
        const char* name;
        std::string bytes;
        const char* text;
        const char* dir;
        const char* scase;
        std::uint64_t cursor, stop;
        const char* box;
        std::uint64_t at;
    } cases[] = {
        {"65535 forward", pairs(65535), "ab", "F", "Y", 0, 0, "\"ab\" found 65535 times.", 0},
        {"65536 forward", pairs(65536), "ab", "F", "Y", 0, 0, "\"ab\" found 65536 times.", 0},
        {"65537 backward", pairs(65537), "ab", "B", "Y", 2 * 65537, 0,
         "\"ab\" found 65537 times.", 2 * 65537},
        {"one byte, every byte", std::string(300000, 'Q'), "Q", "F", "Y", 0, 0,
         "\"Q\" found 299999 times.", 0},
        {"folded, backward over all", std::string(300000, 'Q'), "q", "B", "N", 299999, 0,
         "\"q\" found 300000 times.", 299999},
        {"overlapping", std::string(200001, 'a'), "aa", "F", "Y", 0, 0,
         "\"aa\" found 199999 times.", 0},
        {"a stop past 65535", pairs(70000), "ab", "F", "Y", 0, 65537,
         "\"ab\" found 65537 times.", 1 + 2 * 65536},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(B(c.bytes));
        EXPECT_EQ(Run(c.cursor, c.text, "N", c.dir, "Y", c.scase, c.stop), c.box);
        EXPECT_EQ(Cursor(), c.at);
    }
}

TEST_F(SearchTest, BackwardStopOnTheFirstByteOfABlock) {
    Bytes bytes(2 * S, '.');
    const std::size_t block_start = 2 * S - S; // the first backward block from the last byte
    Put(bytes, block_start, "ab");
    // Going back, this hit at 59990 comes first, which makes the one at the block's start the
    // second and the place to stop.
    Put(bytes, 2 * S - 10, "ab");
    Load(bytes);
    EXPECT_EQ(Run(2 * S - 1, "ab", "N", "B", "Y", "Y", 2), "\"ab\" found 2 times.");
    EXPECT_EQ(Cursor(), block_start);
    // The next block ends one byte into this one: 30000 is not counted twice.
    EXPECT_EQ(Run(2 * S - 1, "ab", "N", "B", "Y", "Y", 0), "\"ab\" found 2 times.");
}

// After list-view steps the cursor can lie past the end of the file.
TEST_F(SearchTest, FromPastTheEnd) {
    Bytes bytes(S + 10000, '.');
    Put(bytes, 10, "ab");
    Load(bytes);
    Slot().GotoOffset(S + 9999);
    // Moving the row on by hand adds 16 bytes a row without a check against the file's length:
    // 39999 + 32 is 40031 in a file of 40000 bytes.
    Slot().row = 2;
    ASSERT_EQ(Cursor(), S + 9999 + 32);
    EXPECT_EQ(Run(Cursor(), "ab", "N", "F", "N", "Y"), "Search not found: \"ab\"");
    // A repeat takes the cursor as it stands, so the position past the end is built again after
    // Run, which sets the cursor through GotoOffset.
    Slot().GotoOffset(S + 9999);
    Slot().row = 2;
    EXPECT_EQ(WithBox([&] { Slot().SearchAgain(); }), "Search not found: \"ab\"");
    // 1 is backward. From past the end the range has to be cut to the file's length, and then
    // takes in every byte.
    Slot().search_direction = 1;
    EXPECT_EQ(WithBox([&] { Slot().SearchAgain(); }), "") << "the whole file lies behind";
    EXPECT_EQ(Cursor(), 10u);
}

// Spaces are dropped and the digits paired from the left, wherever the spaces stood. A last digit
// without a partner becomes a byte of its own value: 414 gives 41 04, not 04 14. The message shows
// the digits as typed, in their own case, without the spaces.
TEST_F(SearchTest, HexTexts) {
    Bytes bytes = B("..ABC..A\x04..");
    Load(bytes);
    struct Case {
        const char* typed;
        Bytes pattern;
        const char* digits;
        // 0 marks a text that isn't in the file. It can't be mistaken for a hit, since a forward
        // search from 0 starts at 1.
        std::uint32_t lands;
    } cases[] = {
        {"41 42 43", {0x41, 0x42, 0x43}, "414243", 2},
        {"414243", {0x41, 0x42, 0x43}, "414243", 2},
        {"4 14 243", {0x41, 0x42, 0x43}, "414243", 2},
        {"414", {0x41, 0x04}, "414", 7},
        {"41 4", {0x41, 0x04}, "414", 7},
        {"  4a 0", {0x4A, 0x00}, "4a0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::string box = Run(0, c.typed, "Y", "F", "N", "Y");
        // The length is compared first and must match before the bytes are read. It is also what
        // bounds the pattern, which may hold a zero byte as in the last case.
        ASSERT_EQ(Slot().searchstr_length, c.pattern.size());
        EXPECT_EQ(Bytes(Slot().searchstr.begin(), Slot().searchstr.begin() + c.pattern.size()),
                  c.pattern);
        EXPECT_STREQ(Slot().hexsearchstr.data(), c.digits);
        if (c.lands) {
            EXPECT_EQ(box, "");
            EXPECT_EQ(Cursor(), c.lands);
        } else {
            EXPECT_EQ(box, std::string("HEX Search not found: \"") + c.digits + "\"");
        }
    }
}

TEST_F(SearchTest, NonHexTextIsRefusedAndTheLastSearchKept) {
    Load(B("..abc..abc.."));
    EXPECT_EQ(Run(0, "abc", "N", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 2u);
    // The refused call asks for backward, counted and folded. The repeat after it still goes
    // forward to the next abc at 7 without counting, so the text must be checked before any of the
    // answers are stored.
    EXPECT_EQ(Run(2, "41 G2", "Y", "B", "Y", "N"), "Non-Hex character for in search string!");
    EXPECT_EQ(Cursor(), 2u);
    EXPECT_EQ(Again(), "") << "the refused text changed nothing";
    EXPECT_EQ(Cursor(), 7u);
}

TEST_F(SearchTest, NothingToSearchFor) {
    Load(B("abc"));
    // Has to come first, while the slot has no text. Blanks given as hex hold no digits and end in
    // the same message.
    EXPECT_EQ(Again(), "Nothing to search for!") << "repeat before any search";
    EXPECT_EQ(Run(0, "   ", "Y", "F", "N", "Y"), "Nothing to search for!");
    EXPECT_EQ(Cursor(), 0u);
}

TEST_F(SearchTest, AnswersAndTheirDefaults) {
    Load(B("ab..AB..ab"));
    // An empty direction is backward; any case answer but Y folds; any
    // count answer but N counts.
    EXPECT_EQ(Run(9, "AB", "N", "", "N", "N"), "");
    EXPECT_EQ(Cursor(), 8u);
    // Lower-case y is not Y, so case is folded and both AB at 4 and ab at 8 count. The ab at 0 is
    // on the cursor and outside the range.
    EXPECT_EQ(Run(0, "AB", "N", "F", "", "y"), "\"AB\" found 2 times.");
    EXPECT_EQ(Run(0, "AB", "N", "f", "N", "Y"), "Search not found: \"AB\"")
        << "lower-case f is not F: backward from offset 0";
}

TEST_F(SearchTest, ComparesTranslatedBytes) {
    Bytes bytes = B("..A..");
    bytes.push_back(0xC1);
    Load(bytes);
    // From here the file's bytes go through the table before they are compared, while the typed
    // text is taken as it is. The raw C1 at 5 reads as A; the raw 41 at 2 no longer does, so the
    // search passes over it.
    Slot().ToggleUsingEBCDIC();
    EXPECT_EQ(Run(0, "A", "N", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 5u);
    // Hex patterns too: the raw 41 at offset 2 shows as C1.
    EXPECT_EQ(Run(5, "C1", "Y", "B", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 2u);
}

TEST_F(SearchTest, EscStopsTheSearch) {
    Load(Bytes(3 * S, '.'));
    Slot().GotoOffset(10);
    // This key is for the check made between blocks; the one WithBox queues is for closing the
    // message. The text isn't in the file and three blocks' worth of bytes lie ahead, so the
    // search is still under way when Esc is read.
    PushTypeAhead({27});
    const std::string box = WithBox([&] { Slot().Search("x", "N", "F", "N", "Y"); });
    EXPECT_EQ(box, "Aborted by user.");
    EXPECT_EQ(Cursor(), 10u);
    // Other keys are dropped and the search goes on.
    PushTypeAhead({'q'});
    EXPECT_EQ(WithBox([&] { Slot().Search("x", "N", "F", "N", "Y"); }), "Search not found: \"x\"");
}

// Text at inner (x, y) of the single-bordered window titled `title`, as the
// screen stood at `wait`.
std::string InnerText(std::size_t wait, const std::string& title, int x, int y, std::size_t len) {
    for (int t = 1; t <= 25; ++t) {
        const std::string row = dos::headless::RowTextAtWait(wait, t);
        if (row.find(title) == std::string::npos)
            continue;
        const std::size_t left = row.find('\xDA');
        if (left == std::string::npos)
            return "";
        // Both offsets count from the corner character: (1, 1) is the first cell inside the frame
        // and x = 0 takes in the border.
        return dos::headless::RowTextAtWait(wait, t + y)
            .substr(left + static_cast<std::size_t>(x), len);
    }
    return "";
}

TEST_F(SearchTest, ProgressWindow) {
    Load(Bytes(100000, '.'));
    // A key typed ahead is read after each block: the screen of each read
    // shows that block's progress.
    PushTypeAhead({'q', 'q', 'q', 'q'});
    // Waits are numbered on from here: one for each of the four blocks, then the message box at
    // first + 4.
    const std::size_t first = dos::headless::WaitCount();
    EXPECT_EQ(Run(0, "abc", "N", "F", "N", "Y"), "Search not found: \"abc\"");
    const std::string fwd = "SEARCHING FORWARD . . . Please Wait.";
    EXPECT_EQ(InnerText(first, fwd, 2, 2, 14), "Search String:");
    EXPECT_EQ(InnerText(first, fwd, 2, 3, 5), "\"abc\"");
    EXPECT_NE(InnerText(first, fwd, 0, 9, 70).find("ESC to EXIT"), std::string::npos);
    // Blocks start at 1, 29999, 59997 and 89995.
    struct Step {
        const char* figure;
        // The percentage is the block's start over the file's size, rounded down, and the bar is
        // that percentage of 60 cells, rounded up: 29999 of 100000 is 29%, and 17.4 cells become
        // 18.
        std::size_t dark;
    } steps[] = {{"  0%", 0}, {" 29%", 18}, {" 59%", 36}, {" 89%", 54}};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(steps[k].figure);
        EXPECT_EQ(InnerText(first + k, fwd, 2, 4, 22),
                  std::string("Percent Complete: ") + steps[k].figure);
        EXPECT_EQ(InnerText(first + k, fwd, 2, 5, 61), std::string(steps[k].dark, '\xB2') +
                                                           std::string(60 - steps[k].dark, '\xB0') +
                                                           " ");
        EXPECT_EQ(dos::headless::AttrAtWait(first + k, 7, 13), 0x2F);
    }
    // Not found: the bar is drawn full under the box.
    EXPECT_EQ(InnerText(first + 4, fwd, 2, 5, 18), std::string(18, '\xB2'));

    PushTypeAhead({'q'});
    // Backward the figure is also taken from the block's lower end. From 99999 the first block is
    // [70000, 100000), hence 70%.
    const std::size_t back = dos::headless::WaitCount();
    EXPECT_EQ(Run(99999, "414", "Y", "B", "N", "Y"), "HEX Search not found: \"414\"");
    const std::string bk = "SEARCHING BACKWARDS . . . Please Wait.";
    EXPECT_EQ(InnerText(back, bk, 2, 2, 18), "HEX Search String:");
    EXPECT_EQ(InnerText(back, bk, 2, 3, 5), "\"414\"");
    EXPECT_EQ(InnerText(back, bk, 2, 4, 22), "Percent Complete:  70%");
}

// Past 4 GiB the figure is still the share of the whole file below the
// block, stopped by Esc after the first block.
TEST_F(SearchTest, ProgressPastFourGiB) {
    const std::uint64_t gib = K4 / 4;
    LoadSparse(6 * gib, {});
    // Forward the block starts one past the cursor, so K4 - 1 gives 4 of 6 GiB, 66% after rounding
    // down. Backward it starts S - 1 below the cursor, so the third case lands on 5 GiB exactly,
    // 83%. An offset cut to 32 bits would show 0% for the first case.
    struct Case {
        std::uint64_t cursor;
        const char* dir;
        const char* title;
        const char* figure;
    } cases[] = {
        {K4 - 1, "F", "SEARCHING FORWARD", " 66%"},
        {5 * gib - 1, "F", "SEARCHING FORWARD", " 83%"},
        {5 * gib + S - 1, "B", "SEARCHING BACKWARDS", " 83%"},
        {6 * gib - 1, "B", "SEARCHING BACKWARDS", " 99%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.figure);
        PushTypeAhead({27});
        const std::size_t wait = dos::headless::WaitCount();
        // Counting is on, yet Esc gives its own message in place of a total and leaves the cursor
        // alone.
        EXPECT_EQ(Run(c.cursor, "zz", "N", c.dir, "Y", "Y"), "Aborted by user.");
        EXPECT_EQ(InnerText(wait, c.title, 2, 4, 22), std::string("Percent Complete: ") + c.figure);
        EXPECT_EQ(Cursor(), c.cursor);
    }
}

// Cut short by another program after it was opened: the search looks at
// what is left, in either way of reading, and never past the new end.
TEST_F(SearchTest, AFileCutShortSinceItWasOpened) {
    for (bool ebcdic : {false, true}) {
        SCOPED_TRACE(ebcdic ? "translated, read" : "untranslated, mapped");
        Bytes bytes(100000, '.');
        const char* xyz = ebcdic ? "\xE7\xE8\xE9" : "XYZ"; // shown as X Y Z
        Put(bytes, 20000, xyz);
        Put(bytes, 90000, xyz);
        Load(bytes);
        Slot().using_EBCDIC = ebcdic ? 1 : 0;
        const char* text = "XYZ";
        // Cut only after Load, so the slot was opened at 100000 bytes and has to notice the
        // shorter length by itself.
        std::filesystem::resize_file(file_->path(), 50000);
        EXPECT_EQ(Run(0, text, "N", "F", "N", "Y"), "");
        EXPECT_EQ(Cursor(), 20000u);
        EXPECT_EQ(Again(), "Search not found: \"XYZ\"") << "the one at 90000 is gone";
        EXPECT_EQ(Cursor(), 20000u);
        EXPECT_EQ(Run(0, text, "N", "F", "Y", "Y"), std::string("\"") + text + "\" found 1 times.");
        // The slot keeps this switch when another file is opened in it.
        Slot().using_EBCDIC = 0;
    }
}

// Grown by another program after it was opened: the search takes up the
// new length and finds what was added, and the status line shows it.
TEST_F(SearchTest, AFileGrownSinceItWasOpened) {
    Bytes bytes(40000, '.');
    Put(bytes, 1000, "XYZ");
    Load(bytes);
    Bytes grown = bytes;
    grown.resize(100000, '.');
    Put(grown, 90000, "XYZ");
    {
        // The first 40000 bytes are written back unchanged, so the hit at 1000 stays where it was.
        // The block closes the stream, and with it flushes the data, before the search looks at
        // the file.
        std::ofstream out(file_->path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(grown.data()),
                  static_cast<std::streamsize>(grown.size()));
    }
    EXPECT_EQ(Run(0, "XYZ", "N", "F", "N", "Y"), "");
    EXPECT_EQ(Cursor(), 1000u);
    EXPECT_EQ(Again(), "");
    EXPECT_EQ(Cursor(), 90000u) << "found in the added bytes";
    EXPECT_EQ(Slot().filesize, 100000u);
}

// With no bytes at all the window still appears and a key is still read once. The figure must come
// out as 0% although the size it is a share of is zero.
TEST_F(SearchTest, EmptyFile) {
    Load(Bytes{});
    PushTypeAhead({'q'});
    const std::size_t wait = dos::headless::WaitCount();
    EXPECT_EQ(Run(0, "a", "N", "F", "N", "Y"), "Search not found: \"a\"");
    EXPECT_EQ(InnerText(wait, "SEARCHING FORWARD", 2, 4, 22), "Percent Complete:   0%");
    EXPECT_EQ(Run(0, "a", "N", "B", "Y", "Y"), "\"a\" found 0 times.");
    EXPECT_EQ(Cursor(), 0u);
}

TEST_F(SearchTest, TheScreenComesBack) {
    Load(B("abc"));
    const auto before = dos::headless::Snapshot();
    // Opens and closes both the progress window and the message box, so the comparison covers what
    // each of them had overdrawn.
    Run(0, "zz", "N", "F", "N", "Y");
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

// The dark part is length * percent / 100 rounded up and held between 0 and the length: 7 cells at
// 50% is 3.5, so 4; 3 cells at 34% is 1.02, so 2; 130% fills the bar and -5% leaves it empty.
TEST(DisplayGraph, BarCells) {
    struct Case {
        int length, percent, dark;
    } cases[] = {
        {60, 0, 0}, {60, 1, 1}, {60, 50, 30},  {60, 89, 54}, {60, 100, 60},
        {7, 50, 4}, {3, 34, 2}, {60, 130, 60}, {60, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " cells at " << c.percent << "%");
        testsupport::ResetProgram();
        VirtWindow w("", "", 15, 2, 15, 2, 15, 2, 70, 5, 0, 0);
        w.Show(1, 1);
        DisplayGraph(&w, 2, 3, c.length, c.percent);
        w.Update();
        const std::string row = testsupport::Row(3);
        EXPECT_EQ(row.substr(1, static_cast<std::size_t>(c.length)),
                  std::string(static_cast<std::size_t>(c.dark), '\xB2') +
                      std::string(static_cast<std::size_t>(c.length - c.dark), '\xB0'));
        // The cell just past the bar must still be blank, which shows that a figure above 100 does
        // not run over the end.
        EXPECT_EQ(row[static_cast<std::size_t>(c.length) + 1], ' ');
    }
}

// Whatever the text and the answers, the search ends with the cursor on a
// byte of the file, the handle where it was and the file unchanged.
TEST_F(SearchTest, AnyTextAndAnswers) {
    // A fixed seed makes each run take the same texts and answers, so a failure can be repeated.
    // The file is longer than one block, so searches cross an edge too.
    std::mt19937 rng(5);
    Bytes bytes(S + 5000);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>("0aA f\xE9"[rng() % 6]);
    Load(bytes);
    const char* answers[] = {"", "Y", "N", "F", "B", "y", "n", "x", "YES"};
    const std::string chars = "0123456789abcdefgAF xyz\xE9%\"";
    for (int round = 0; round < 60; ++round) {
        std::string text;
        // 0 to 49 characters, 49 being the width of the dialog's text field.
        for (std::size_t k = rng() % 50; k > 0; --k)
            text += chars[rng() % chars.size()];
        auto pick = [&] { return answers[rng() % (sizeof answers / sizeof answers[0])]; };
        const char* hex = pick();
        const char* dir = pick();
        const char* count = pick();
        const char* scase = pick();
        SCOPED_TRACE(testing::Message()
                     << "'" << text << "' " << hex << "/" << dir << "/" << count << "/" << scase);
        Run(static_cast<std::uint32_t>(rng() % bytes.size()), text.c_str(), hex, dir, count, scase,
            rng() % 4);
        EXPECT_LT(Cursor(), bytes.size());
    }
    // Read back from disk once after all the rounds, which is enough to show that none of them
    // wrote to it.
    EXPECT_EQ(file_->Contents(), bytes);
}

// ---- randomized: searches against a plain scan of the same bytes ----

std::string HexOf(const Bytes& pattern, std::mt19937& rng) {
    // Each byte picks its own digit case and may have a space before it, but its two digits stay
    // together, high half first. The pairing is therefore the same whatever spaces are added.
    static const char* digits[2] = {"0123456789abcdef", "0123456789ABCDEF"};
    std::string typed;
    for (std::uint8_t b : pattern) {
        const char* d = digits[rng() % 2];
        if (rng() % 3 == 0)
            typed += ' ';
        typed += d[b >> 4];
        typed += d[b & 15];
    }
    return typed;
}

struct Expected {
    std::uint32_t cursor;
    std::string box;
};

// Works out the result the slow way, without blocks: it translates a copy of the whole file, lists
// every start whose match would fit in the range, in scan order, and compares byte by byte. The
// pattern itself is not translated. A hit gives its offset; a miss, or a count that doesn't reach
// its stop, gives the cursor back as it was.
Expected Reference(const Bytes& raw, bool ebcdic, std::uint32_t c, const Bytes& pat, bool fold,
                   bool backward, bool count, std::uint32_t stop, const std::string& shown,
                   bool hex) {
    Bytes file = raw;
    if (ebcdic)
        for (auto& b : file)
            b = e2atrtable[b];
    const std::size_t n = pat.size();
    auto match = [&](std::size_t s) {
        for (std::size_t j = 0; j < n; ++j) {
            int a = file[s + j], b = pat[j];
            if (fold) {
                a = std::toupper(a);
                b = std::toupper(b);
            }
            if (a != b)
                return false;
        }
        return true;
    };
    std::vector<std::size_t> starts; // in scan order, wholly inside the range
    if (!backward) {
        for (std::size_t s = std::size_t{c} + 1; s + n <= file.size(); ++s)
            starts.push_back(s);
    } else {
        // The end is one past the cursor, cut to the file's size so that an empty file with cursor
        // 0 gives no starts at all.
        const std::size_t end = std::min<std::size_t>(std::size_t{c} + 1, file.size());
        // Testing before the decrement lets the unsigned index reach 0 and stop there without
        // wrapping round.
        for (std::size_t s = end; s-- > 0;)
            if (s + n <= end)
                starts.push_back(s);
    }
    std::uint32_t hits = 0;
    for (std::size_t s : starts) {
        if (!match(s))
            continue;
        ++hits;
        if (!count)
            return {static_cast<std::uint32_t>(s), ""};
        if (stop != 0 && hits == stop)
            return {static_cast<std::uint32_t>(s),
                    "\"" + shown + "\" found " + std::to_string(hits) + " times."};
    }
    if (count)
        return {c, "\"" + shown + "\" found " + std::to_string(hits) + " times."};
    return {c,
            std::string(hex ? "HEX Search not found: \"" : "Search not found: \"") + shown + "\""};
}

TEST_F(SearchTest, MatchesAPlainScanOnRandomFiles) {
    std::mt19937 rng(1234567);
    // Besides letters this holds their neighbours in ASCII: @ and [ lie on either side of the
    // capitals, ` and { on either side of the small letters. @ and ` differ by the same single bit
    // as A and a, as do [ and {, so folding done by that bit alone would report false hits.
    const std::string alpha = "aAbB@[`{zZ";
    for (int round = 0; round < 120; ++round) {
        const bool big = rng() % 3 == 0;
        // Big files run to at least two blocks; small ones may be empty or shorter than the
        // pattern.
        const std::size_t size = big ? 2 * S + rng() % (S / 2) : rng() % 300;
        Bytes bytes(size);
        for (auto& b : bytes)
            b = rng() % 4 == 0 ? static_cast<std::uint8_t>(rng())
                               : static_cast<std::uint8_t>(alpha[rng() % alpha.size()]);
        const bool hex = rng() % 3 == 0;
        const std::size_t n = 1 + rng() % (rng() % 4 == 0 ? 12 : 3);
        Bytes pat(n);
        for (auto& b : pat)
            b = hex ? static_cast<std::uint8_t>(rng() % 2 ? rng() : alpha[rng() % alpha.size()])
                    : static_cast<std::uint8_t>(alpha[rng() % alpha.size()]);
        const std::uint32_t c = size ? rng() % static_cast<std::uint32_t>(size) : 0;
        // Plant copies, some across the edges of the blocks either way.
        for (int k = 0; k < 8 && size >= n; ++k) {
            long at = static_cast<long>(rng() % (size - n + 1));
            // The distance between block starts, once for k below 4 and twice from there on. With
            // n = 3 and c = 100 the second forward block starts at 30099, and copies go in at
            // 30096 to 30099, on both sides of the last place that fits whole in the first block.
            // The backward copies do the same below the cursor. Later copies may overwrite earlier
            // ones, as the reference scans the finished bytes.
            const long step = static_cast<long>(S - n + 1) * (k / 4 + 1);
            if (big && k % 4 == 1)
                at = static_cast<long>(c) + 1 + step - static_cast<long>(rng() % (n + 1));
            if (big && k % 4 == 2)
                at = static_cast<long>(c) + 1 - step - static_cast<long>(rng() % (n + 1));
            if (at < 0 || at + static_cast<long>(n) > static_cast<long>(size))
                continue;
            std::copy(pat.begin(), pat.end(), bytes.begin() + at);
        }
        const bool backward = rng() % 2;
        const bool count = rng() % 3 == 0;
        const bool fold = rng() % 2;
        const bool ebcdic = rng() % 6 == 0;
        const std::uint32_t stop = count && rng() % 2 ? 1 + rng() % 5 : 0;
        // Plain patterns come from alpha alone and so hold no zero byte, which would cut the text
        // short when it is passed as a C string. Zero bytes turn up only in hex patterns, which
        // are typed as digits.
        const std::string typed = hex ? HexOf(pat, rng) : std::string(pat.begin(), pat.end());
        // What the message should quote: a hex text without its spaces, any other text as typed.
        std::string shown;
        for (char ch : typed)
            if (!hex || ch != ' ')
                shown += ch;
        SCOPED_TRACE(testing::Message()
                     << "round " << round << " size " << size << " cursor " << c << " typed '"
                     << typed << "' backward " << backward << " count " << count << " stop " << stop
                     << " fold " << fold << " ebcdic " << ebcdic);
        Load(bytes);
        Slot().using_EBCDIC = ebcdic ? 1 : 0; // a slot keeps its switches across files
        const Expected want =
            Reference(bytes, ebcdic, c, pat, fold, backward, count, stop, shown, hex);
        const std::string box = Run(c, typed.c_str(), hex ? "Y" : "N", backward ? "B" : "F",
                                    count ? "Y" : "N", fold ? "N" : "Y", stop);
        EXPECT_EQ(Cursor(), want.cursor);
        EXPECT_EQ(box, Trim(want.box));
        // Ends at the first bad round, so that its trace isn't buried under those of later ones.
        if (HasFailure())
            return;
    }
}

} // namespace
