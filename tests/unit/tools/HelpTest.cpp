/*
 * Runs the help viewer on small files written for each test, with the keys it will read queued
 * beforehand. The screen is recorded at each wait for a key, so the checks look at wait 0, wait 1
 * and so on after ShowHelpFile has returned and the window is gone. A snapshot taken before the
 * call is compared with the screen afterwards, to show that nothing is left behind. The last test
 * leaves the screen alone and checks where FindHelpFile looks, and in what order of preference.
 */
#include "tools/Help.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"

using dos::headless::AttrAtWait;
using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using dos::headless::Snapshot;
using dos::headless::WaitCount;
using testsupport::ProgramTest;
using testsupport::ResetProgram;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

constexpr const char* kNextPage = "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT";
constexpr const char* kExit = "HIT ANY KEY to EXIT";

// The help window fills the 80 x 25 screen with a frame: text row r is
// screen row r + 1, from screen column 2, 78 columns wide.
std::string TextRow(std::size_t wait, int r) {
    // The string counts from 0, so index 1 is screen column 2; the frame's own characters at both
    // ends are dropped.
    return RowTextAtWait(wait, r + 1).substr(1, 78);
}

// The text must not be longer than 78 characters: the subtraction is unsigned and would wrap to a
// huge count, which std::string refuses with an exception.
std::string Padded(const std::string& text) {
    return text + std::string(78 - text.size(), ' ');
}

// Both ends are included, so Lines(1, 20) fills exactly the 20 text rows of one page.
std::string Lines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += "Line " + std::to_string(i) + "\n";
    return text;
}

// Help gives every text the same file name and returns the full path, which the tests hand
// straight to ShowHelpFile.
class HelpTest : public ProgramTest {
protected:
    std::string Help(const std::string& text) { return dir.Write("RIDADE.HLP", text); }
    TempDir dir;
};

} // namespace

TEST_F(HelpTest, ShowsTheTopicAsWrittenAndRestoresTheScreen) {
    // The tag is in capitals while the call asks for "General", so the match must ignore case. The
    // percent signs would come out changed if a line were ever used as a printf format.
    const std::string path = Help("Lines before the topic are skipped\n"
                                  "<<GENERAL>> the rest of a topic line is ignored\n"
                                  "First line\n"
                                  "<<Other>> a tag line takes a row\n"
                                  "Third: 100% sure, %s %d\n"
                                  "<<end>>\n"
                                  "After the end\n");
    const auto before = Snapshot();
    // A single key is enough, as the topic fits one page and only the exit prompt waits.
    PushKeys({'x'});
    ShowHelpFile("General", path);
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(WaitCount(), 1u);

    EXPECT_NE(RowTextAtWait(0, 1).find("HELP"), std::string::npos);
    EXPECT_NE(RowTextAtWait(0, 25).find("ESC to Abort"), std::string::npos);
    EXPECT_EQ(TextRow(0, 1), Padded("First line"));
    // The tag of another topic neither ends this one nor appears as text; its row just stays
    // blank, and the third line keeps row 3.
    EXPECT_EQ(TextRow(0, 2), Padded(""));
    EXPECT_EQ(TextRow(0, 3), Padded("Third: 100% sure, %s %d"));
    EXPECT_EQ(AttrAtWait(0, 2, 2), 0x07);
    // The end line takes row 4; the prompt comes two rows below it, blinking
    // white on red.
    EXPECT_EQ(TextRow(0, 4), Padded(""));
    EXPECT_EQ(TextRow(0, 5), Padded(""));
    EXPECT_EQ(TextRow(0, 6), Padded(kExit));
    // Column comes before row here: text row 6 is screen row 7. 0xCF is the blink bit 0x80, red
    // background 0x40 and white 0x0F; the next-page prompt uses 0x4F, the same without the blink.
    EXPECT_EQ(AttrAtWait(0, 2, 7), 0xCF);
    for (int r = 7; r <= 23; ++r)
        EXPECT_EQ(TextRow(0, r), Padded("")) << r;
}

TEST_F(HelpTest, PagesOfTwentyLinesAndEscAtTheFirstPrompt) {
    const std::string path = Help("<<General>>\n" + Lines(1, 20) + "<<PAGE>>\n" + Lines(21, 40) +
                                  "<<page>> in any case\n" + Lines(41, 45) + "<<END>>\n");
    // One key for each of the two page prompts and one for the exit prompt, which makes the three
    // waits.
    PushKeys({' ', 'n', 'x'});
    ShowHelpFile("General", path);
    ASSERT_EQ(WaitCount(), 3u);
    for (int r = 1; r <= 20; ++r) {
        EXPECT_EQ(TextRow(0, r), Padded("Line " + std::to_string(r)));
        // The next page starts on a cleared window.
        EXPECT_EQ(TextRow(1, r), Padded("Line " + std::to_string(20 + r)));
    }
    // Twenty lines fill rows 1 to 20, the page tag takes row 21, and the prompt comes two rows
    // below it on row 23.
    for (std::size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(TextRow(w, 21), Padded(""));
        EXPECT_EQ(TextRow(w, 22), Padded(""));
        EXPECT_EQ(TextRow(w, 23), Padded(kNextPage));
        EXPECT_EQ(AttrAtWait(w, 2, 24), 0x4F); // white on red
    }
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(TextRow(2, r), Padded("Line " + std::to_string(40 + r)));
    EXPECT_EQ(TextRow(2, 6), Padded(""));
    EXPECT_EQ(TextRow(2, 8), Padded(kExit));
    for (int r = 9; r <= 23; ++r)
        EXPECT_EQ(TextRow(2, r), Padded("")) << r;

    // Without the reset, the three waits of the first run would still be counted, and index 0
    // would show the old screen.
    ResetProgram();
    const auto before = Snapshot();
    PushKeys({kEsc, 'x'});
    ShowHelpFile("General", path);
    EXPECT_EQ(WaitCount(), 1u);
    // The 'x' must still be in the queue: Esc at the first prompt closes the window without asking
    // for another key.
    EXPECT_EQ(KeysLeft(), 1u);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(HelpTest, ALongPageGoesOnOnTheNextPageAndLongLinesStayInside) {
    const std::string wide(130, 'w');
    const std::string path =
        Help("<<General>>\r\n" + wide + "\r\n" + Lines(2, 29) + "Last line\r\n<<END>>\r\n");
    // The file has no page tag, yet two keys are needed, because the page breaks by itself after
    // 20 rows.
    PushKeys({' ', 'x'});
    ShowHelpFile("General", path);
    ASSERT_EQ(WaitCount(), 2u);
    // 127 characters are read at a time: the wide line takes two rows, each
    // cut at the frame.
    EXPECT_EQ(TextRow(0, 1), std::string(78, 'w'));
    // Index 79 is screen column 80, the right side of the frame, which the cut text must not
    // overwrite.
    EXPECT_EQ(RowTextAtWait(0, 2).substr(79), "\xB3");
    // 130 characters less the 127 of the first piece leave three.
    EXPECT_EQ(TextRow(0, 2), Padded("www"));
    EXPECT_EQ(TextRow(0, 20), Padded("Line 19"));
    EXPECT_EQ(TextRow(0, 21), Padded(""));
    EXPECT_EQ(TextRow(0, 22), Padded(""));
    EXPECT_EQ(TextRow(0, 23), Padded(kNextPage));
    EXPECT_EQ(TextRow(1, 1), Padded("Line 20"));
    EXPECT_EQ(TextRow(1, 11), Padded("Last line"));
    EXPECT_EQ(TextRow(1, 14), Padded(kExit));
    for (std::size_t w = 0; w < 2; ++w)
        EXPECT_NE(RowTextAtWait(w, 25).find("ESC to Abort"), std::string::npos);
}

// No key is queued, as none of these files may lead to a prompt. In the second case the topic is
// found, but the file runs out before its end tag.
TEST_F(HelpTest, NoTopicOrNoEndClosesWithoutAKey) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"topic missing", "<<Other>>\nText\n<<END>>\n"},
        {"no topic end", "<<General>>\nText\nMore text\n"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgram();
        const auto before = Snapshot();
        ShowHelpFile("General", Help(c.text));
        EXPECT_EQ(WaitCount(), 0u);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(HelpTest, AFileThatCannotBeShownGivesAnErrorBox) {
    fs::create_directory(dir.path() + "/RIDADE.HLP");
    // Opening a pipe for reading normally blocks until some program opens it for writing, so a
    // viewer that simply opened it would hang here.
    ASSERT_EQ(::mkfifo((dir.path() + "/PIPE.HLP").c_str(), 0600), 0);
    // The length is given because the text holds a zero byte; without it the string would stop
    // after "Text" and contain nothing binary.
    const std::string binary("<<General>>\nText\0\x01\x02\n<<END>>\n", 28);
    struct Case {
        const char* name;
        std::string path;
        const char* message;
    };
    // The messages name RIDADE.HLP whatever path was passed, even for missing.hlp or PIPE.HLP.
    const Case cases[] = {
        {"missing", dir.path() + "/missing.hlp", "Could not open help file RIDADE.HLP"},
        {"no path at all", "", "Could not open help file RIDADE.HLP"},
        {"a directory", dir.path() + "/RIDADE.HLP", "Could not open help file RIDADE.HLP"},
        {"a pipe", dir.path() + "/PIPE.HLP", "Could not open help file RIDADE.HLP"},
        {"a character device", "/dev/zero", "Could not open help file RIDADE.HLP"},
        {"binary", dir.Write("BINARY.HLP", binary), "Help file RIDADE.HLP is not a text file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgram();
        const auto before = Snapshot();
        PushKeys({kEsc});
        ShowHelpFile("General", c.path);
        ASSERT_EQ(WaitCount(), 1u);
        // The row of the box is not part of what is tested, so the whole screen is searched for
        // the message.
        bool shown = false;
        for (int y = 1; y <= 25; ++y)
            shown = shown || RowTextAtWait(0, y).find(c.message) != std::string::npos;
        EXPECT_TRUE(shown);
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST(HelpFileTest, FoundBesideTheProgramOrInItsShareDirectoryNeverInTheCurrentOne) {
    TempDir root;
    fs::create_directories(root.path() + "/bin");
    fs::create_directories(root.path() + "/work");
    // This file is a decoy: it has the right name and lies in the current directory, but must not
    // be found.
    root.Write("work/RIDADE.HLP", "<<General>>\n");
    // The current directory belongs to the whole process, so it is put back at the end; otherwise
    // later tests would start in this one.
    const fs::path keep = fs::current_path();
    fs::current_path(root.path() + "/work");
    // No such program file is created; its path alone tells FindHelpFile where to look.
    const std::string program = root.path() + "/bin/vora";

    EXPECT_EQ(FindHelpFile(program), "");
    EXPECT_EQ(FindHelpFile(""), "");

    fs::create_directories(root.path() + "/share/vora");
    const std::string shared = root.Write("share/vora/RIDADE.HLP", "<<General>>\n");
    // Compared as files and not as text, so a path spelled through bin/../share would pass too.
    EXPECT_TRUE(fs::equivalent(FindHelpFile(program), shared));

    const std::string beside = root.Write("bin/RIDADE.HLP", "<<General>>\n");
    // Both files exist by now, and the one beside the program wins over the shared one.
    EXPECT_EQ(FindHelpFile(program), beside);
    fs::current_path(keep);
}
