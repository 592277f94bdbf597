#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Keys.h"
#include "TestSupport.h"
#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/FileSeam.h"
#include "shell/Screen.h"

namespace {

using namespace testkeys;

using dos::headless::AttrAt;
using dos::headless::PushKeys;
using dos::headless::PushText;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::Row;
using testsupport::SparseFile;
using testsupport::TempFile;

// The row below them, screen row 23, is the separator, which carries the record length and table
// boxes.
constexpr int kRows = 21; // display rows of a 25-row screen: screen rows 2 to 22

// Takes at most 80 characters: the subtraction is unsigned, so a longer string would ask for a
// huge run of blanks.
std::string Padded(const std::string& s) {
    return s + std::string(80 - s.size(), ' ');
}

class ListViewTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        CreateTitles();
    }
    // Opens the bytes into slot 0 and switches it to the list view at offset 0.
    VoraFile& OpenList(const std::vector<std::uint8_t>& bytes) {
        file = std::make_unique<TempFile>(bytes);
        VoraFile& f = vorafile[0];
        EXPECT_TRUE(OpenInSlot(f, file->path()));
        if (f.mode == HEXVIEW)
            f.ToggleView();
        return f;
    }
    VoraFile& OpenList(const std::string& text) {
        return OpenList(std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    // The same with a sparse file: zeros but for the pieces.
    VoraFile& OpenSparseList(std::uint64_t size, const std::vector<testsupport::Piece>& pieces) {
        file = std::make_unique<SparseFile>(size, pieces);
        VoraFile& f = vorafile[0];
        EXPECT_TRUE(OpenInSlot(f, file->path()));
        if (f.mode == HEXVIEW)
            f.ToggleView();
        return f;
    }
    // Display line n (from 1) as shown.
    static std::string Line(int n) { return Row(n + 1); }
    // The display lines as text, trailing blanks cut; empty lines at the end
    // dropped.
    static std::vector<std::string> Lines() {
        std::vector<std::string> out;
        for (int n = 1; n <= kRows; ++n) {
            std::string s = Line(n);
            s.erase(s.find_last_not_of(' ') + 1);
            out.push_back(s);
        }
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }

    std::unique_ptr<TempFile> file;
};

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

TEST_F(ListViewTest, LaysOutLines) {
    // Two cases turn on when a record ends. With length 6, "abc" leaves three columns, so the tab
    // gives three of its four blanks and "def" starts a new line. With length 2, "ab" already
    // moves to the next line, so the line feed after it ends an empty one.
    struct Case {
        const char* name;
        Bytes bytes;
        std::uint32_t record;
        Texts want;
    } cases[] = {
        {"line feeds end lines, CR hidden", {'A', 'B', 13, 10, 'C', 'D', 10}, 80, {"AB", "CD"}},
        {"tab of four", {9, 'X'}, 80, {"    X"}},
        {"tab after text", {'a', 9, 'b'}, 80, {"a    b"}},
        {"CR takes no column", {'a', 13, 'b'}, 80, {"ab"}},
        {"control codes as dots", {0, 1, 7, 8, 27, 31, 'z'}, 80, {"......z"}},
        {"high bytes and 0x7F as characters", {0x7F, 0x80, 0xFF, 0xB3}, 80, {"\x7F\x80\xFF\xB3"}},
        {"empty lines", {10, 10, 'q'}, 80, {"", "", "q"}},
        {"a record ends the line", {'a', 'b', 'c', 'd', 'e'}, 2, {"ab", "cd", "e"}},
        {"a tab is cut at the record end", {'a', 'b', 'c', 9, 'd', 'e', 'f'}, 6, {"abc", "def"}},
        {"line feed right after a full record", {'a', 'b', 10, 'c'}, 2, {"ab", "", "c"}},
        {"record length 0 shows nothing", {'a', 'b', 10, 'c', 'd'}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case resets the program and draws the titles
        // itself.
        testsupport::ResetProgram();
        CreateTitles();
        VoraFile& f = OpenList(c.bytes);
        f.listrecordlength = c.record;
        f.DisplayList();
        EXPECT_EQ(Lines(), c.want);
    }
}

TEST_F(ListViewTest, TwoHundredBytesAsLinesAndAsRecords) {
    std::string text;
    // The characters run from '!' to 'z' with no blank among them, so the trimming in Lines cannot
    // hide a lost byte. The period of 90 makes rows starting 80 or 100 bytes apart differ.
    for (int i = 0; i < 200; ++i)
        text.push_back(static_cast<char>('!' + i % 90));
    VoraFile& f = OpenList(text);
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{text.substr(0, 80), text.substr(80, 80), text.substr(160, 40)}));

    f.listrecordlength = 100;
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{text.substr(0, 80), text.substr(100, 80)}))
        << "each line the first 80 bytes of its record";
    // One line down is one whole record, 100 bytes, though only 80 of them were shown.
    f.MoveCursorDown();
    EXPECT_EQ(f.GetCurrentOffset(), 100u);
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{text.substr(100, 80)}));
}

TEST_F(ListViewTest, OnlyEightyColumnsOfALongLine) {
    const std::string longline(100, 'L');
    VoraFile& f = OpenList(longline + "\nZ");
    // A record longer than the text, so the line feed ends the line and not the record length.
    f.listrecordlength = 200;
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{std::string(80, 'L'), "Z"}));
    EXPECT_EQ(Row(4), Padded("")) << "nothing ran on into the next row";
}

TEST_F(ListViewTest, DownAndUpByLine) {
    VoraFile& f = OpenList(Bytes{'A', 'B', 13, 10, 'C', 'D', 10});
    f.MoveCursorDown();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"CD"}));
    // From offset 4, up has to step over the line feed at 3 that ends the previous line and find
    // that line's start at 0.
    f.MoveCursorUp();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"AB", "CD"}));
}

TEST_F(ListViewTest, DownPastTheLastLineAndUpBack) {
    VoraFile& f = OpenList("one\ntwo");
    f.MoveCursorDown();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"two"}));
    // The last line has no line feed, so this move runs to the end of the file. Up must still find
    // "two" from there.
    f.MoveCursorDown();
    f.DisplayList();
    EXPECT_EQ(Lines(), Texts{}) << "nothing at or past the end is shown";
    f.MoveCursorUp();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"two"}));
}

TEST_F(ListViewTest, HomeAndEnd) {
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += "last";
    VoraFile& f = OpenList(text);
    f.PageDown();
    f.DisplayList();
    EXPECT_EQ(Lines().front(), "line 21");
    f.Home();
    f.DisplayList();
    EXPECT_EQ(Lines().front(), "line 0");
    f.End();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"t"})) << "from the last byte";
}

TEST_F(ListViewTest, TranslationComesBeforeTheLayout) {
    VoraFile& f = OpenList(Bytes{0xC1, 0xC2, 0x25, 0xC3, 0x05, 0xC4});
    f.using_EBCDIC = 1;
    f.DisplayList();
    EXPECT_EQ(Line(1).substr(0, 2), "AB") << "0x25 ends the line";
    EXPECT_EQ(Line(2).substr(0, 6), "C    D") << "0x05 is the EBCDIC tab";

    f.using_EBCDIC = 0;
    f.using_table = 1;
    // An identity table with two changes, so that only 'x' and 'y' can show an effect.
    for (int i = 0; i < 256; ++i)
        f.table[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
    f.table['x'] = 10;
    f.table['y'] = 'Y';
    // The table was filled before this reopening, so the expected lines also need the slot to keep
    // its table settings when another file is opened in it.
    VoraFile& g = OpenList("axyz");
    ASSERT_EQ(&g, &f);
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"a", "Yz"})) << "a byte that translates to 10 ends the line";
    EXPECT_EQ(f.buffer[2], 'y') << "the buffer itself is not translated";
}

TEST_F(ListViewTest, BoxesOnTheSeparatorRow) {
    VoraFile& f = OpenList("text");
    f.DisplayList();
    EXPECT_EQ(Row(23), std::string(80, '\xC4')) << "no box with the default record length";

    f.listrecordlength = 120;
    f.using_EBCDIC = 1;
    f.DisplayList();
    const std::string row = Row(23);
    // Index 4 is screen column 5, and the box is 20 wide, which the two attribute checks at
    // columns 5 and 24 confirm.
    EXPECT_EQ(row.substr(4, 20), Padded(" Record Length: 120").substr(0, 20));
    EXPECT_EQ(AttrAt(5, 23), 0x3F);
    EXPECT_EQ(AttrAt(24, 23), 0x3F);
    EXPECT_EQ(row.substr(33, 13), " Using table ");
    EXPECT_EQ(AttrAt(34, 23), 0x3F);

    // As a signed 32-bit number this is -25536. The label takes 16 of the 20 columns, so only
    // "-255" fits.
    f.listrecordlength = 4294941760u;
    f.using_EBCDIC = 0;
    f.DisplayList();
    EXPECT_EQ(Row(23).substr(4, 20), " Record Length: -255") << "cut to the box";
}

TEST_F(ListViewTest, EmptyViews) {
    VoraFile& f = OpenList(Bytes{});
    f.DisplayList();
    EXPECT_EQ(Lines(), Texts{});
    // Lines sees characters only, so the colour of the blank rows is checked separately.
    EXPECT_EQ(AttrAt(1, 2), 0x17);

    // A slot that never held a file, over a screen that still shows something.
    VoraFile& never = vorafile[1];
    never.mode = LISTVIEW;
    // Without this leftover text the check below would pass even if DisplayList drew nothing.
    DisplayWindow->XYWrite(1, 1, "old");
    DisplayWindow->Update();
    never.DisplayList();
    EXPECT_EQ(Lines(), Texts{});
}

// Near the end of a block the window reads on into the next: every row of a
// screen in the middle of a file is filled, and at the end the last line is
// the file's own.
TEST_F(ListViewTest, ReadsOnPastTheBufferUntilTheWindowIsFull) {
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "abcdefghi\n";
    VoraFile& f = OpenList(text);
    // Each line is 10 bytes, so this is the start of a line and 21 rows need the 210 bytes up to
    // 33610.
    f.listviewoffset = 33400;
    f.DisplayList();
    EXPECT_EQ(Lines(), Texts(kRows, "abcdefghi"));
    // This is the line feed of the line that starts at 33990, so the first row is empty and twenty
    // full ones follow.
    f.listviewoffset = 33999;
    f.DisplayList();
    Texts want(kRows, "abcdefghi");
    want[0] = "";
    EXPECT_EQ(Lines(), want);

    // 100000 bytes without a line feed: records of 80, each its own bytes.
    std::string records;
    // Since 80 is 3 * 26 + 2, each record starts two letters after the one above, and a row read
    // from a wrong place shows up.
    for (int i = 0; records.size() < 100000; ++i)
        records += static_cast<char>('A' + i % 26);
    records.resize(100000);
    auto record = [&](std::uint64_t at) {
        return records.substr(at, 80);
    };
    VoraFile& g = OpenList(records);
    for (int i = 0; i < 19; ++i)
        g.PageDown();
    g.MoveCursorDown();
    // 19 pages of 21 records and one more make 400 records, so the top is at 32000 and the window
    // reaches to 33680.
    const std::uint64_t top = 80u * (19 * kRows + 1);
    EXPECT_EQ(g.GetCurrentOffset(), top);
    g.DisplayList();
    for (int n = 1; n <= kRows; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Line(n), record(top + 80u * static_cast<unsigned>(n - 1)));
    }
    // At the end the last line is the file's last byte, and nothing after.
    g.End();
    // With no line feed to find, up goes back a full record from where it stands: from 99999 to
    // 99919, 99839 and 99759. The records are not aligned to multiples of 80.
    for (int i = 0; i < 3; ++i)
        g.MoveCursorUp();
    g.DisplayList();
    EXPECT_EQ(Lines(), (Texts{record(99759), record(99839), record(99919), "D"}));
}

// A record far longer than the buffer: its unseen rest is passed over to
// the line after it, wherever that lies.
TEST_F(ListViewTest, LongRecordsEndWhereTheirLineEnds) {
    std::string text = "first\n" + std::string(200000, 'w') + "\nafter\n" + std::string(90, 'v');
    VoraFile& f = OpenList(text);
    f.listrecordlength = 4294941760u; // 40000 as typed
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"first", std::string(80, 'w'), "after", std::string(80, 'v')}));
    // The 200000 bytes now split into records of 150000 and 50000, each showing its first 80
    // columns, so two rows of 'w' appear.
    f.listrecordlength = 150000;
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{"first", std::string(80, 'w'), std::string(80, 'w'), "after",
                              std::string(80, 'v')}));
    // A tab counts four columns, a carriage return none, also past column 80.
    std::string tabs = std::string(90, 't') + "\t\r\r" + std::string(8, 't') + "\ntX";
    VoraFile& g = OpenList(tabs);
    // 90 letters and a tab make 94 columns, the carriage returns add none, and six of the eight
    // letters fill the record. The other two start the next line.
    g.listrecordlength = 100;
    g.DisplayList();
    EXPECT_EQ(Lines(), (Texts{std::string(80, 't'), "tt", "tX"}));
}

// The layout against a model of its rules, byte by byte, on text of long
// and short lines with tabs and carriage returns, from tops anywhere in the
// file and across the end of the buffer.
TEST_F(ListViewTest, LayoutFollowsItsRulesFromAnyTop) {
    // A fixed seed, so that a failing round comes back on the next run.
    std::mt19937 rng(7);
    std::string text;
    while (text.size() < 120000) {
        const unsigned kind = rng() % 10;
        // Six lines in ten are under 60 bytes, three under 400 and one under 5000, so windows
        // cover anything from a few hundred bytes to many thousands.
        const std::size_t run = kind < 6 ? rng() % 60 : kind < 9 ? rng() % 400 : rng() % 5000;
        for (std::size_t i = 0; i < run; ++i) {
            const unsigned r = rng() % 40;
            text += r == 0 ? '\t' : r == 1 ? '\r' : static_cast<char>('a' + r % 26);
        }
        text += '\n';
    }
    // Rebuilds the expected rows straight from the text, without any buffer. x is the next column
    // of the record and y the display row, both from 1.
    auto model = [&](std::uint64_t top, std::uint64_t record) {
        Texts rows(kRows);
        std::uint64_t x = 1, y = 1;
        auto put = [&](char ch) {
            // Cuts a tab at the record's end: its blanks past the last column are dropped and not
            // carried to the next row.
            if (x > record)
                return;
            if (x <= 80)
                rows[y - 1] += ch;
            // Counts on past column 80, since the record's length, not the screen's width, decides
            // where the line ends.
            ++x;
        };
        for (std::uint64_t i = top; i < text.size() && y <= kRows; ++i) {
            const char c = text[i];
            if (c == '\n') {
                ++y;
                x = 1;
                continue;
            }
            if (c == '\t')
                for (int k = 0; k < 4; ++k)
                    put(' ');
            else if (c != '\r')
                put(c);
            // The row ends at once when the record is full, not at the next byte, so a line feed
            // that follows gives an empty row. As y rises only after the puts of a byte, rows is
            // never indexed past its end.
            if (c != '\r' && x > record) {
                ++y;
                x = 1;
            }
        }
        // Trimmed in the same way as Lines does it, so that the two can be compared directly.
        for (auto& r : rows)
            r.erase(r.find_last_not_of(' ') + 1);
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    };
    VoraFile& f = OpenList(text);
    for (int round = 0; round < 300; ++round) {
        // Half of the tops are anywhere in the file, the other half between 31000 and 34999, where
        // the window is likely to cross the end of the buffer.
        const std::uint64_t top = rng() % 2 ? rng() % text.size() : 31000 + rng() % 4000;
        const std::uint64_t record =
            std::vector<std::uint64_t>{80, 100, 300, 1000, 40000, 4294941760u, 7}[rng() % 7];
        SCOPED_TRACE(testing::Message() << "top " << top << " record " << record);
        f.listrecordlength = static_cast<std::uint32_t>(record);
        f.GotoOffset(top);
        f.DisplayList();
        ASSERT_EQ(Lines(), model(top, record));
    }
}

TEST_F(ListViewTest, HugeRecordLengthsReadOnlyTheBuffer) {
    VoraFile& f = OpenList(std::string(40000, 'w'));
    // The loop compares nothing; it asks only that drawing and moving finish with a negative, a
    // zero and a very large length.
    for (std::uint32_t record : {4294941760u, 0u, 65535u}) {
        SCOPED_TRACE(record);
        f.listrecordlength = record;
        f.Home();
        f.DisplayList();
        f.MoveCursorDown();
        f.DisplayList();
        f.PageDown();
        f.DisplayList();
        f.PageUp();
        f.DisplayList();
    }
    f.listrecordlength = 4294941760u;
    f.Home();
    f.DisplayList();
    EXPECT_EQ(Lines(), (Texts{std::string(80, 'w')})) << "one line: no line feed ends it";
}

// A redraw reads at most a mebibyte for each line it shows, however far the
// end of a line lies: a line that ends within its mebibyte is laid out
// whole, a longer one ends the view after its shown columns.
TEST_F(ListViewTest, ARedrawReadsAtMostAMebibyteALine) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    std::vector<testsupport::Piece> full_lines;
    for (std::uint64_t n = 1; n <= kRows + 1; ++n)
        full_lines.push_back({n * kMiB - 1, "\n"});
    struct Case {
        const char* name;
        std::uint64_t size;
        std::vector<testsupport::Piece> pieces;
        std::uint32_t record;
        bool zero_is_cr; // a table that shows the zeros as hidden carriage returns
        Texts want;
    } cases[] = {
        // A mebibyte of carriage returns with its line feed, a line, then a
        // mebibyte and one of carriage returns before the next line feed.
        {"hidden carriage returns", std::uint64_t{1} << 30,
         {{kMiB - 1, "\n"}, {kMiB, "next\n"}, {2 * kMiB + 5, "\nunseen\n"}}, 80, true,
         {"", "next"}},
        {"a record that ends gigabytes on", 5ULL << 30, {{3ULL << 30, "\nunseen\n"}},
         4294941760u, false, {std::string(80, '.')}},
        {"lines of a mebibyte each", (kRows + 2) * kMiB, full_lines, 4294941760u, false,
         Texts(kRows, std::string(80, '.'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        CreateTitles();
        VoraFile& f = OpenSparseList(c.size, c.pieces);
        f.listrecordlength = c.record;
        if (c.zero_is_cr) {
            for (int i = 0; i < 256; ++i)
                f.table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
            f.table[0] = 13;
            f.using_table = 1;
        }
        const dos::seam::Scope seam;
        f.DisplayList();
        EXPECT_EQ(Lines(), c.want);
        // Reads come in pieces of at most 256 KiB: a few for each line.
        EXPECT_LE(dos::seam::Calls(dos::seam::Call::Read), 5 * kRows);
        f.using_table = 0;
    }
}

// The list view past 4 GiB with a record length of 40000 (4294941760): the
// steps search for line ends across the 4 GiB line and the redraw reads past
// the buffer there, each at its own offset.
TEST_F(ListViewTest, PastFourGibibytesWithARecordLength) {
    const std::uint64_t lf = (std::uint64_t{1} << 32) + 12345;
    const std::string wide(100000, 'w');
    const std::string first = "past four\tGiB\r\n";
    const std::string text = first + wide + "\nafter\n";
    VoraFile& f = OpenSparseList(6ULL << 30, {{lf, "\n" + text}});
    f.listrecordlength = 4294941760u;
    const std::uint64_t past = lf + 1;
    const std::string dots(80, '.');
    // After the text the zeros run on to the end of the file in one record.
    const Texts from_text = {"past four    GiB", std::string(80, 'w'), "after", dots};
    const struct Step {
        int key;
        std::uint64_t top;
        Texts lines;
    } steps[] = {
        {kDown, 4294941760u, {dots, "past four    GiB", std::string(80, 'w'), "after", dots}},
        {kDown, past, from_text},
        {kDown, past + first.size(), {std::string(80, 'w'), "after", dots}},
        {kDown, past + first.size() + wide.size() + 1, {"after", dots}},
        {kUp, past + first.size(), {std::string(80, 'w'), "after", dots}},
        {kUp, past, from_text},
        // Back over the line feed, then a whole record: no line end before.
        {kUp, past - 4294941760u, {dots}},
        {kEnd, (6ULL << 30) - 1, {"."}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << " to " << s.top);
        ASSERT_TRUE(testsupport::MoveByKey(f, s.key));
        EXPECT_EQ(f.GetCurrentOffset(), s.top);
        f.DisplayList();
        EXPECT_EQ(Lines(), s.lines);
    }
}

TEST_F(ListViewTest, RecordLengthDialog) {
    // The number is kept as signed 16 bits and then widened to 32: 40000 becomes -25536, stored as
    // 4294941760, and 70000 becomes 70000 - 65536 = 4464.
    struct Case {
        const char* name;
        std::string typed;
        std::vector<int> end;
        std::uint32_t want;
    } cases[] = {
        {"plain", "120", {kEnter}, 120},
        {"signed 16-bit", "40000", {kEnter}, 4294941760u},
        {"modulo 65536", "70000", {kEnter}, 4464},
        {"negative", "-1", {kEnter}, 4294967295u},
        {"leading blanks", "  42", {kEnter}, 42},
        {"stops at a non-digit", "12ab", {kEnter}, 12},
        {"text is 0", "abc", {kEnter}, 0},
        {"only five characters", "1234567", {kEnter}, 12345},
        {"empty changes nothing", "", {kEnter}, 77},
        {"esc changes nothing", "99", {kEsc, kEsc}, 77},
        {"tab accepts", "55", {9}, 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        CreateTitles();
        VoraFile& f = OpenList("data");
        // Neither 0 nor the default 80, so an entry that changes nothing can be told from one that
        // resets the length.
        f.listrecordlength = 77;
        const auto before = dos::headless::Snapshot();
        PushText(c.typed);
        PushKeys(c.end);
        f.SetRecordLength();
        EXPECT_EQ(f.listrecordlength, c.want);
        // The dialog must use up each queued key, including characters beyond the fifth, and put
        // back the screen it covered.
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
        EXPECT_EQ(dos::headless::Snapshot(), before);
    }
}

TEST_F(ListViewTest, RecordLengthDialogLayout) {
    VoraFile& f = OpenList("data");
    // Queued first, because SetRecordLength returns only when the dialog is closed; its look is
    // then read from the recorded waits.
    PushText("7");
    PushKeys({kEnter});
    f.SetRecordLength();
    // 40 x 5, centred: frame from column 20, row 10; wait 0 shows it empty.
    const std::string title = dos::headless::RowTextAtWait(0, 10);
    // The 13 letters of the title leave 25 of the 38 inner columns, 12 to the left and 13 to the
    // right.
    EXPECT_EQ(title.substr(19, 40), "\xC9" + std::string(12, '\xCD') + "Record Length" +
                                        std::string(13, '\xCD') + "\xBB");
    EXPECT_EQ(dos::headless::RowTextAtWait(0, 12).substr(21, 24), "Enter max record length:");
    EXPECT_EQ(dos::headless::AttrAtWait(0, 22, 12), 0x1E);
    // Five dots mark the empty field, one for each character it accepts.
    EXPECT_EQ(dos::headless::RowTextAtWait(0, 13).substr(21, 6), std::string(5, '\xF9') + " ");
    EXPECT_EQ(dos::headless::RowTextAtWait(0, 14).substr(47, 12), "ESC to EXIT\xBC");
    EXPECT_EQ(dos::headless::AttrAtWait(0, 48, 14), 0x70);
    // The shadow: one column right of the frame.
    EXPECT_EQ(dos::headless::AttrAtWait(0, 60, 11) & 0xF8, 0);
}

TEST_F(ListViewTest, RecordLengthOnlyInListView) {
    VoraFile& f = OpenList("data");
    f.ToggleView();
    ASSERT_EQ(f.mode, HEXVIEW);
    // The key that dismisses the message; it has to be waiting before the call.
    PushKeys({kEsc});
    f.SetRecordLength();
    EXPECT_EQ(f.listrecordlength, 80u);
    // The message is looked for in all rows of all recorded waits, so the test does not depend on
    // where or when it appears.
    bool shown = false;
    for (std::size_t w = 0; w < dos::headless::WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            shown |= dos::headless::RowTextAtWait(w, y).find("Function only works in LIST VIEW.") !=
                     std::string::npos;
    EXPECT_TRUE(shown);
}

} // namespace
