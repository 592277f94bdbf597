#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Keys.h"
#include "TestSupport.h"
#include "shell/Screen.h"

using testsupport::OpenInSlot;
using testsupport::TempFile;

namespace {

using namespace testkeys;

constexpr std::uint32_t kBufferBytes = 34000;

std::uint8_t PatternByte(std::uint64_t o) {
    return static_cast<std::uint8_t>((o * 7 + o / 256) & 0xFF);
}

std::vector<std::uint8_t> Pattern(size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = PatternByte(i);
    return bytes;
}

struct Position {
    std::uint64_t bufferreadoffset, windowoffset;
    std::uint16_t row, column;
};

class NavigationTest : public testsupport::ProgramTest {
protected:
    VoraFile& Slot() { return vorafile[0]; }

    // A file of the pattern bytes, open in slot 0.
    void OpenPattern(size_t n) {
        file_ = std::make_unique<TempFile>(Pattern(n));
        ASSERT_TRUE(OpenInSlot(Slot(), file_->path()));
    }

    // A sparse file of size bytes, zero but for marks written at offsets.
    void OpenSparse(std::uint64_t size,
                    const std::vector<std::pair<std::uint64_t, std::uint8_t>>& marks) {
        std::vector<testsupport::Piece> pieces;
        for (const auto& [offset, byte] : marks)
            pieces.push_back({offset, std::string(1, static_cast<char>(byte))});
        file_ = std::make_unique<testsupport::SparseFile>(size, pieces);
        ASSERT_TRUE(OpenInSlot(Slot(), file_->path()));
    }

    void Move(int key) { ASSERT_TRUE(testsupport::MoveByKey(Slot(), key)); }

    Position Where() {
        const VoraFile& f = Slot();
        return {f.bufferreadoffset, f.windowoffset, f.row, f.column};
    }

    // What every hex-view movement keeps: the buffer holds its block, the
    // window and cursor lie inside it and the cursor on a byte of the file.
    void ExpectHexInvariants(const std::function<std::uint8_t(std::uint64_t)>& byte_at) {
        const VoraFile& f = Slot();
        const std::uint32_t rows = WINDOWSIZE / 16;
        EXPECT_EQ(f.bufferreadoffset % BUFFERSIZE, 0u);
        EXPECT_LE(f.windowoffset, BUFFERSIZE);
        EXPECT_LE(f.column, 15);
        EXPECT_LT(f.row, rows);
        if (f.filesize > 0)
            EXPECT_LT(f.GetCurrentOffset(), f.filesize);
        else
            EXPECT_EQ(f.GetCurrentOffset(), 0u);
        for (std::uint32_t i = 0; i < kBufferBytes; i += 997) {
            const std::uint64_t o = f.bufferreadoffset + i;
            ASSERT_EQ(f.buffer[i], o < f.filesize ? byte_at(o) : 0) << "buffer index " << i;
        }
    }

    void ExpectPatternInvariants() { ExpectHexInvariants(PatternByte); }

    // A step of a walk: from offset start (when not kNoJump) or from where
    // the last step ended, a key, then where the view stands.
    static constexpr std::uint64_t kNoJump = ~std::uint64_t{0};
    struct Step {
        std::uint64_t start;
        int key;
        Position want;
        std::uint64_t offset; // the cursor's offset after the key
    };
    void Walk(std::initializer_list<Step> steps);

    std::unique_ptr<TempFile> file_;
};

void ExpectAt(const Position& got, const Position& want) {
    EXPECT_EQ(got.bufferreadoffset, want.bufferreadoffset);
    EXPECT_EQ(got.windowoffset, want.windowoffset);
    EXPECT_EQ(got.row, want.row);
    EXPECT_EQ(got.column, want.column);
}

void NavigationTest::Walk(std::initializer_list<Step> steps) {
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++n << ", key " << s.key);
        if (s.start != kNoJump)
            Slot().GotoOffset(s.start);
        Move(s.key);
        ExpectAt(Where(), s.want);
        EXPECT_EQ(Slot().GetCurrentOffset(), s.offset);
        ExpectPatternInvariants();
    }
}

TEST_F(NavigationTest, DownScrollsAtTheBottomRowAndLoadsTheNextBlock) {
    OpenPattern(100000);
    for (int i = 0; i < 20; ++i)
        Move(kDown);
    ExpectAt(Where(), {0, 0, 20, 0});
    Move(kDown);
    ExpectAt(Where(), {0, 16, 20, 0});
    // Window start 32000 still fits the buffer; 32016 is in block 1.
    for (int i = 0; i < 1999; ++i)
        Move(kDown);
    ExpectAt(Where(), {0, 32000, 20, 0});
    ExpectPatternInvariants();
    Move(kDown);
    ExpectAt(Where(), {32000, 16, 20, 0});
    EXPECT_EQ(Slot().GetCurrentOffset(), 32016u + 320u);
    ExpectPatternInvariants();
}

TEST_F(NavigationTest, UpAtABlockStartLoadsThePreviousBlock) {
    OpenPattern(100000);
    Slot().GotoOffset(32005);
    ExpectAt(Where(), {32000, 0, 0, 5});
    Walk({
        {kNoJump, kUp, {0, 31984, 0, 5}, 31989},
        // On the first line of the file Up stays there.
        {7, kUp, {0, 0, 0, 7}, 7},
    });
}

TEST_F(NavigationTest, LeftAndRightAcrossTheBlockBoundary) {
    OpenPattern(100000);
    // The buffer holds more than its block: the next line is still in it.
    Walk({
        {31999, kRight, {0, 31984, 1, 0}, 32000},
        {32000, kLeft, {0, 31984, 0, 15}, 31999},
        {kNoJump, kRight, {0, 31984, 1, 0}, 32000},
    });
}

TEST_F(NavigationTest, TwentyByteFile) {
    OpenPattern(20);
    struct Case {
        std::uint32_t from;
        int key;
        std::uint32_t want;
    } cases[] = {
        {3, kDown, 19}, {4, kDown, 4},    {19, kRight, 19}, {16, kLeft, 15},
        {0, kLeft, 0},  {15, kRight, 16}, {19, kUp, 3},     {5, kEnd, 19},
        {19, kHome, 0}, {0, kPgDn, 19},   {19, kPgUp, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
        // The cursor anywhere on the screen: window at 0, row and column set.
        Slot().GotoOffset(0);
        Slot().row = static_cast<std::uint16_t>(c.from / 16);
        Slot().column = static_cast<std::uint16_t>(c.from % 16);
        Move(c.key);
        EXPECT_EQ(Slot().GetCurrentOffset(), c.want);
        ExpectPatternInvariants();
    }
}

TEST_F(NavigationTest, PagesOfAThousandByteFile) {
    OpenPattern(1000);
    Walk({
        {kNoJump, kPgDn, {0, 336, 0, 0}, 336},
        {kNoJump, kPgDn, {0, 672, 0, 0}, 672},
        {kNoJump, kPgDn, {0, 992, 0, 7}, 999},
        {kNoJump, kPgDn, {0, 992, 0, 7}, 999},
        {160, kPgUp, {0, 0, 0, 0}, 0},
        {672, kPgUp, {0, 336, 0, 0}, 336},
    });
}

TEST_F(NavigationTest, ExactlyOneBlockAndOneBlockPlusOne) {
    for (std::uint32_t size : {32000u, 32001u}) {
        SCOPED_TRACE(size);
        OpenPattern(size);
        Move(kEnd);
        EXPECT_EQ(Slot().GetCurrentOffset(), size - 1);
        for (int key : {kDown, kRight, kPgDn}) {
            Move(key);
            EXPECT_EQ(Slot().GetCurrentOffset(), size - 1) << key;
        }
        ExpectPatternInvariants();
        Move(kLeft);
        EXPECT_EQ(Slot().GetCurrentOffset(), size - 2);
        ExpectPatternInvariants();
        // Paging down from the start ends on the last byte.
        Move(kHome);
        for (int i = 0; i < 200; ++i)
            Move(kPgDn);
        EXPECT_EQ(Slot().GetCurrentOffset(), size - 1);
        ExpectPatternInvariants();
        // And Up all the way back reaches offset 0 line by line.
        for (int i = 0; i < 2100; ++i)
            Move(kUp);
        EXPECT_EQ(Slot().GetCurrentOffset(), (size - 1) % 16);
        ExpectPatternInvariants();
    }
}

TEST_F(NavigationTest, EmptyAndOneByteFiles) {
    for (size_t size : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(size);
        OpenPattern(size);
        for (int key : {kDown, kUp, kLeft, kRight, kEnd, kPgDn, kPgUp, kHome}) {
            Move(key);
            EXPECT_EQ(Slot().GetCurrentOffset(), 0u) << key;
            ExpectAt(Where(), {0, 0, 0, 0});
        }
        ExpectPatternInvariants();
    }
}

TEST_F(NavigationTest, BeyondTheOldBlockLimit) {
    constexpr std::uint64_t limit = 1048576000;
    OpenSparse(limit + 100000, {{limit - 1, 0x11}, {limit, 0x22}, {limit + 99999, 0x33}});
    auto byte_at = [](std::uint64_t o) -> std::uint8_t {
        return o == limit - 1 ? 0x11 : o == limit ? 0x22 : o == limit + 99999 ? 0x33 : 0;
    };
    Slot().GotoOffset(static_cast<std::uint32_t>(limit));
    EXPECT_EQ(Slot().bufferreadoffset, limit);
    EXPECT_EQ(Slot().buffer[0], 0x22);
    Move(kLeft);
    EXPECT_EQ(Slot().GetCurrentOffset(), limit - 1);
    EXPECT_EQ(Slot().buffer[Slot().windowoffset + Slot().column], 0x11);
    ExpectHexInvariants(byte_at);
    Move(kEnd);
    EXPECT_EQ(Slot().GetCurrentOffset(), limit + 99999);
    EXPECT_EQ(Slot().buffer[Slot().windowoffset + Slot().column], 0x33);
    ExpectHexInvariants(byte_at);
}

// Every movement at, just before and just after 4 GiB and 1 TiB: the cursor
// lands on the byte it should, and the buffer holds that byte there.
TEST_F(NavigationTest, MovementsAcrossFourGiBAndAtOneTiB) {
    for (const std::uint64_t edge : {1ULL << 32, 1ULL << 40}) {
        SCOPED_TRACE(edge);
        OpenSparse(edge + 100000, {{edge - 1, 0x11}, {edge, 0x22}, {edge + 1, 0x33}});
        auto byte_at = [edge](std::uint64_t o) -> std::uint8_t {
            return o == edge - 1 ? 0x11 : o == edge ? 0x22 : o == edge + 1 ? 0x33 : 0;
        };
        const struct {
            std::uint64_t from;
            int key;
            std::uint64_t want;
        } cases[] = {
            {edge - 1, kRight, edge},     {edge, kLeft, edge - 1},      {edge + 1, kLeft, edge},
            {edge - 15, kDown, edge + 1}, {edge + 1, kUp, edge - 15},   {edge, kUp, edge - 16},
            {edge - 336, kPgDn, edge},    {edge, kPgUp, edge - 336},    {edge - 1, kPgDn, edge + 320},
            {edge, kEnd, edge + 99999},   {edge + 99999, kHome, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "key " << c.key << " from " << c.from);
            Slot().GotoOffset(c.from);
            EXPECT_EQ(Slot().GetCurrentOffset(), c.from);
            Move(c.key);
            EXPECT_EQ(Slot().GetCurrentOffset(), c.want);
            EXPECT_EQ(Slot().buffer[Slot().GetCurrentOffset() - Slot().bufferreadoffset],
                      byte_at(c.want));
            ExpectHexInvariants(byte_at);
        }
        // Holding Down from below the edge to past it: one line a key.
        Slot().GotoOffset(edge - 16 * 30 - 1);
        for (int i = 0; i < 60; ++i)
            Move(kDown);
        EXPECT_EQ(Slot().GetCurrentOffset(), edge + 16 * 30 - 1);
        ExpectHexInvariants(byte_at);
        for (int i = 0; i < 60; ++i)
            Move(kUp);
        EXPECT_EQ(Slot().GetCurrentOffset(), edge - 16 * 30 - 1);
        ExpectHexInvariants(byte_at);
    }
}

// Steps whose sum passes 4 GiB land on the last byte, never back at the start.
TEST_F(NavigationTest, LastBytesBelowFourGiB) {
    constexpr std::uint64_t size = 0xFFFFFFFFULL;
    OpenSparse(size, {{size - 1, 0x7E}});
    auto byte_at = [](std::uint64_t o) -> std::uint8_t { return o == size - 1 ? 0x7E : 0; };
    Move(kEnd);
    EXPECT_EQ(Slot().GetCurrentOffset(), size - 1);
    for (int key : {kDown, kRight, kPgDn}) {
        Move(key);
        EXPECT_EQ(Slot().GetCurrentOffset(), size - 1) << key;
        ExpectHexInvariants(byte_at);
    }
    Move(kPgUp);
    EXPECT_EQ(Slot().GetCurrentOffset(), size - 1 - 14 - 336);
    ExpectHexInvariants(byte_at);
}

// ---- the list view's line steps ----

class ListStepTest : public NavigationTest {
protected:
    void OpenText(const std::string& text) {
        file_ = std::make_unique<TempFile>(text);
        Slot().SetListView();
        ASSERT_TRUE(OpenInSlot(Slot(), file_->path()));
    }
    std::uint64_t Top() { return Slot().bufferreadoffset + Slot().listviewoffset; }
};

TEST_F(ListStepTest, DownAndUpByTextLine) {
    OpenText("AB\r\nCD\n");
    Move(kDown);
    EXPECT_EQ(Top(), 4u);
    EXPECT_EQ(Slot().GetCurrentOffset(), 4u);
    // From the last line the top goes past the end; Up brings the line back.
    Move(kDown);
    EXPECT_EQ(Top(), 7u);
    Move(kUp);
    EXPECT_EQ(Top(), 4u);
    Move(kUp);
    EXPECT_EQ(Top(), 0u);
    Move(kUp);
    EXPECT_EQ(Top(), 0u);
}

// Back in the hex view after the list view went past the end, the cursor
// cannot walk further out.
TEST_F(ListStepTest, RightDoesNotGoFurtherPastTheEnd) {
    OpenText("AB\nCD\n");
    Move(kDown);
    Move(kDown);
    EXPECT_EQ(Top(), 6u);
    Slot().ToggleView();
    Move(kRight);
    EXPECT_EQ(Slot().GetCurrentOffset(), 6u);
    Move(kDown);
    EXPECT_EQ(Slot().GetCurrentOffset(), 6u);
}

TEST_F(ListStepTest, RecordsWithoutLineFeeds) {
    OpenText(std::string(200, 'r'));
    Move(kDown);
    EXPECT_EQ(Top(), 80u);
    Slot().listrecordlength = 100;
    Slot().Home();
    Move(kDown);
    EXPECT_EQ(Top(), 100u);
    Move(kUp);
    EXPECT_EQ(Top(), 0u);
    // Record length 0: only a line feed moves the top.
    Slot().listrecordlength = 0;
    Move(kDown);
    EXPECT_EQ(Top(), 0u);
}

TEST_F(ListStepTest, RecordRunningOffTheBufferGoesOnInTheNextBlock) {
    std::string text(100000, 'x');
    text[40000] = '\n';
    OpenText(text);
    Slot().listrecordlength = 8000;
    Slot().GotoOffset(28000);
    Move(kDown);
    EXPECT_EQ(Top(), 36000u);
    EXPECT_EQ(Slot().bufferreadoffset, 32000u);
    // Lines that end only at line feeds.
    Slot().listrecordlength = 4294941760u;
    Slot().Home();
    Move(kDown);
    EXPECT_EQ(Top(), 40001u);
    Move(kUp);
    EXPECT_EQ(Top(), 0u);
    // Past the last line feed the step runs to the end of the file.
    Move(kDown);
    Move(kDown);
    EXPECT_EQ(Top(), 99999u);
}

TEST_F(ListStepTest, UpAcrossTheBlockBoundary) {
    std::string text(50000, 'y');
    text[31990] = '\n';
    OpenText(text);
    Slot().GotoOffset(32010);
    Slot().listrecordlength = 1000;
    Move(kUp);
    EXPECT_EQ(Top(), 31991u);
    EXPECT_EQ(Slot().bufferreadoffset, 0u);
    Move(kDown);
    EXPECT_EQ(Top(), 32991u);
}

// The cursor's offset (the status line's, and where the hex view takes up
// again) is the top of the list view after every line step, also when the
// step lands off a line boundary of the hex view or in another block.
TEST_F(ListStepTest, CursorOffsetIsTheTopAfterEveryLineStep) {
    std::string text;
    for (int i = 0; text.size() < 70000; ++i)
        text += std::string(static_cast<size_t>(i % 37), 'a') + "\n";
    OpenText(text);
    std::vector<std::uint32_t> starts{0};
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && i + 1 < text.size())
            starts.push_back(static_cast<std::uint32_t>(i + 1));
    // Down through the first block boundary, then Up back over it.
    size_t line = 0;
    for (; starts[line] < 33000; ++line) {
        SCOPED_TRACE("Down from line start " + std::to_string(starts[line]));
        Move(kDown);
        ASSERT_EQ(Top(), starts[line + 1]);
        ASSERT_EQ(Slot().GetCurrentOffset(), Top());
    }
    for (; starts[line] > 31000; --line) {
        SCOPED_TRACE("Up from line start " + std::to_string(starts[line]));
        Move(kUp);
        ASSERT_EQ(Top(), starts[line - 1]);
        ASSERT_EQ(Slot().GetCurrentOffset(), Top());
    }
    // Pages from the top line keep the cursor on the top as well.
    Slot().Home();
    for (int page = 0; page < 120; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        Move(kPgDn);
        ASSERT_EQ(Slot().GetCurrentOffset(), Top());
    }
    for (int page = 0; page < 120; ++page) {
        SCOPED_TRACE("page back " + std::to_string(page));
        Move(kPgUp);
        ASSERT_EQ(Slot().GetCurrentOffset(), Top());
    }
    EXPECT_EQ(Top(), 0u);
}

// The steps find line ends where the view draws them: through the
// translation, so EBCDIC text moves by its own lines (0x25), and a raw 0x0A,
// which the view shows as a character, does not end a line.
TEST_F(ListStepTest, StepsSeeLineEndsThroughTheTranslation) {
    // "AB" 25 "C" 0A "D" 25 "EF" in EBCDIC: A B, C and D, E F.
    OpenText("\xC1\xC2\x25\xC3\x0A\xC4\x25\xC5\xC6");
    Slot().ToggleUsingEBCDIC();
    Move(kDown);
    EXPECT_EQ(Top(), 3u);
    Move(kDown);
    EXPECT_EQ(Top(), 7u);
    Move(kUp);
    EXPECT_EQ(Top(), 3u);
    Move(kUp);
    EXPECT_EQ(Top(), 0u);
    // A loaded table that makes '|' the line end.
    Slot().ToggleUsingEBCDIC();
    Slot().table['|'] = 10;
    Slot().ToggleUsingTable();
    OpenText("ab|cd|ef");
    Move(kDown);
    EXPECT_EQ(Top(), 3u);
    Move(kDown);
    EXPECT_EQ(Top(), 6u);
    Move(kUp);
    EXPECT_EQ(Top(), 3u);
}

// The list view's steps over 4 GiB and 1 TiB, by line and by record.
TEST_F(ListStepTest, StepsAcrossFourGiBAndAtOneTiB) {
    for (const std::uint64_t edge : {1ULL << 32, 1ULL << 40}) {
        SCOPED_TRACE(edge);
        Slot().SetListView();
        testsupport::SparseFile file(edge + 1000, {{edge - 3, "ab\ncd"}});
        ASSERT_TRUE(OpenInSlot(Slot(), file.path()));
        Slot().GotoOffset(edge - 100);
        const struct {
            int key;
            std::uint64_t top;
        } steps[] = {{kDown, edge - 20}, {kDown, edge}, {kDown, edge + 80},
                     {kUp, edge},        {kUp, edge - 80}, {kPgUp, edge - 80 - 21 * 80}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.key);
            Move(step.key);
            EXPECT_EQ(Top(), step.top);
            EXPECT_EQ(Slot().GetCurrentOffset(), step.top);
        }
        Slot().GotoOffset(edge - 2);
        EXPECT_EQ(Slot().buffer[Slot().listviewoffset], 'b');
    }
}

// Stepping down past the end of a file just below 4 GiB: the top goes on
// past 4 GiB as past the end of any file, and never wraps to the start.
TEST_F(ListStepTest, PastTheEndBelowFourGiBTheOffsetDoesNotWrap) {
    constexpr std::uint64_t size = 0xFFFFFFFFULL;
    Slot().SetListView();
    OpenSparse(size, {{size - 1, 'Z'}});
    Slot().GotoOffset(size - 33);
    const struct {
        int key;
        std::uint64_t top;
    } steps[] = {{kDown, size + 47}, {kDown, size + 127}, {kUp, size + 47}, {kUp, size - 33}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        Move(step.key);
        EXPECT_EQ(Top(), step.top);
        EXPECT_EQ(Slot().GetCurrentOffset(), step.top);
    }
}

// Records without line feeds, stepped past the end and back: the steps back
// keep the record grid instead of landing on the last byte and showing every
// record shifted by one.
TEST_F(ListStepTest, StepsBackFromPastTheEndKeepTheRecords) {
    OpenText(std::string(4800, 'r')); // 60 records of 80
    for (int i = 0; i < 3; ++i)
        Move(kPgDn);
    EXPECT_EQ(Top(), 5040u);
    Move(kUp);
    EXPECT_EQ(Top(), 4960u);
    EXPECT_EQ(Slot().GetCurrentOffset(), 4960u);
    Move(kDown);
    Move(kPgUp);
    EXPECT_EQ(Top(), 5040u - 21u * 80u);
    EXPECT_EQ(Slot().GetCurrentOffset(), 5040u - 21u * 80u);
    Move(kUp);
    EXPECT_EQ(Top(), 5040u - 22u * 80u);
}

// An empty file has no line to step to: no key moves the list view or the
// cursor away from offset 0.
TEST_F(ListStepTest, EmptyFileStaysAtOffsetZero) {
    OpenText("");
    for (int key : {kDown, kPgDn, kUp, kPgUp, kEnd, kDown, kHome}) {
        SCOPED_TRACE(key);
        Move(key);
        EXPECT_EQ(Top(), 0u);
        EXPECT_EQ(Slot().GetCurrentOffset(), 0u);
    }
}

// A page in the list view puts the cursor on the top line's first byte, as
// a line step does, whatever row and column the hex view left.
TEST_F(ListStepTest, PagesPutTheCursorOnTheTopLineAndSidewaysMovesOnlyTheLineStart) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "line " + std::to_string(100 + i) + "\n"; // 9 bytes a line
    OpenText(text);
    Slot().row = 3;
    Slot().column = 4;
    Move(kPgDn);
    EXPECT_EQ(Top(), 21u * 9u);
    EXPECT_EQ(Slot().row, 0);
    EXPECT_EQ(Slot().column, 0);
    EXPECT_EQ(Slot().GetCurrentOffset(), 21u * 9u);
    Slot().row = 2;
    Slot().column = 7;
    Move(kPgUp);
    EXPECT_EQ(Top(), 0u);
    EXPECT_EQ(Slot().GetCurrentOffset(), 0u);
    Move(kRight);
    Move(kRight);
    Move(kLeft);
    EXPECT_EQ(Slot().linestartpos, 1);
    EXPECT_EQ(Top(), 0u);
    Move(kLeft);
    Move(kLeft);
    EXPECT_EQ(Slot().linestartpos, 0);
    Move(kDown);
    Move(kHome);
    EXPECT_EQ(Top(), 0u);
    Move(kEnd);
    EXPECT_EQ(Top(), 539u);
}

// Lines far longer than the buffer: the steps find their ends in large
// reads, wherever they lie, and land where the block-by-block walk would.
TEST_F(ListStepTest, LongStretchesAreSteppedThrough) {
    const std::uint64_t far = 200000000, size = 300000000;
    testsupport::SparseFile file(size, {{1000, "\n"}, {far, "\n"}, {far + 1, "AB"}});
    Slot().SetListView();
    ASSERT_TRUE(OpenInSlot(Slot(), file.path()));
    const struct {
        std::uint32_t record;
        int key;
        std::uint64_t top;
    } steps[] = {
        {4294941760u, kDown, 1001},         {4294941760u, kDown, far + 1},
        {4294941760u, kUp, 1001},           {4294941760u, kUp, 0},
        {150000000, kDown, 1001},           {150000000, kDown, 150001001},
        {150000000, kDown, far + 1},        {150000000, kUp, far + 1 - 150000000},
        {150000000, kUp, 1001},             {4294941760u, kEnd, size - 1},
        {4294941760u, kUp, far + 1},        {4294941760u, kDown, size - 1},
        {0, kUp, far + 1},                  {0, kHome, 0},
        {0, kDown, 0},                      {4294941760u, kPgDn, size - 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.key << " record " << step.record);
        Slot().listrecordlength = step.record;
        Move(step.key);
        EXPECT_EQ(Top(), step.top);
        EXPECT_EQ(Slot().GetCurrentOffset(), step.top);
        EXPECT_EQ(Slot().bufferreadoffset, step.top / BUFFERSIZE * BUFFERSIZE);
        EXPECT_EQ(static_cast<char>(Slot().buffer[Slot().listviewoffset]),
                  testsupport::BytesAt(file.path(), step.top, 1).at(0));
    }
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

// Esc stops a long step: the view stays where the key found it and the keys
// typed meanwhile are not acted on.
TEST_F(ListStepTest, EscStopsALongStep) {
    const std::uint64_t size = 300000000;
    testsupport::SparseFile file(size, {{size - 10, "\n"}});
    Slot().SetListView();
    ASSERT_TRUE(OpenInSlot(Slot(), file.path()));
    Slot().listrecordlength = 4294941760u;
    Slot().GotoOffset(150000000);
    for (int key : {kDown, kPgDn, kUp, kPgUp}) {
        SCOPED_TRACE(key);
        const std::uint64_t block = Slot().bufferreadoffset, top = Top();
        dos::headless::PushTypeAhead({'x', kEsc, kDown, 'y'});
        Move(key);
        EXPECT_EQ(Top(), top);
        EXPECT_EQ(Slot().bufferreadoffset, block);
        EXPECT_EQ(Slot().GetCurrentOffset(), 150000000u);
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
    // Without Esc the step goes through, and what was typed is dropped.
    dos::headless::PushTypeAhead({'x', kDown});
    Move(kDown);
    EXPECT_EQ(Top(), size - 9);
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

} // namespace
