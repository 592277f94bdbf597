// The help file's layout alone: long lines in pieces, the tags in either
// case, the topic found, and the screens a topic is laid out in.
#include "tools/HelpFile.h"

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The lines of text, each ended by "\n".
HelpLines::Source LinesOfText(const std::string& text) {
    // The returned lambda outlives this function, so it owns the stream through a shared pointer.
    // Copies of the lambda share one read position, so a copy reads on instead of starting the
    // text again.
    auto in = std::make_shared<std::istringstream>(text);
    // getline drops the "\n" and fails only when nothing is left to read: empty text gives no line
    // at all, while a lone "\n" gives one empty line.
    return [in](std::string& line) { return static_cast<bool>(std::getline(*in, line)); };
}

// Drains the reader: lines are taken until Next returns false, so nothing is left in it for the
// caller.
std::vector<std::string> AllOf(HelpLines& lines) {
    std::vector<std::string> out;
    for (std::string line; lines.Next(line);)
        out.push_back(line);
    return out;
}

// A piece holds at most 127 characters and the rest follows as further lines: 300 come as 127, 127
// and 46. A line of exactly 127 leaves no empty piece behind it.
TEST(HelpFile, LongLinesComeInPiecesOf127) {
    const std::string a127(127, 'a'), b128(128, 'b'), c300(300, 'c');
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"one\n\ntwo\n", {"one", "", "two"}},
        {a127 + "\n", {a127}},
        {b128 + "\n", {std::string(127, 'b'), "b"}},
        {c300 + "\nend\n",
         {std::string(127, 'c'), std::string(127, 'c'), std::string(46, 'c'), "end"}},
    };
    for (const auto& c : cases) {
        // The size names the case, since the text itself may run to hundreds of characters.
        SCOPED_TRACE(c.text.size());
        HelpLines lines(LinesOfText(c.text));
        EXPECT_EQ(AllOf(lines), c.lines);
    }
}

// A page end needs one closing bracket and a topic end needs two, so "<<END>" ends nothing. Text
// after a tag is ignored. A line that starts with "<<" stays hidden even when it is neither tag,
// but a blank before the brackets makes it ordinary text.
TEST(HelpFile, TagsInEitherCase) {
    const struct {
        const char* line;
        bool page_end, topic_end, shown;
    } cases[] = {
        {"<<PAGE>", true, false, false}, {"<<page>> and more", true, false, false},
        {"<<END>>", false, true, false}, {"<<End>> trailing", false, true, false},
        {"<<END>", false, false, false}, {"<<GENERAL>>", false, false, false},
        {"<<", false, false, false},     {" <<END>>", false, false, true},
        {"<PAGE>", false, false, true},  {"", false, false, true},
        {"text", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(IsPageEnd(c.line), c.page_end);
        EXPECT_EQ(IsTopicEnd(c.line), c.topic_end);
        EXPECT_EQ(IsShownLine(c.line), c.shown);
    }
}

// The whole name must match: "GOT" does not find GOTO, and "GOTO" passes over the GOTOX line. Only
// the topic's own tag line is consumed, so after GOTOX the next line read is the goto tag.
TEST(HelpFile, TheTopicStartsAfterItsTagLine) {
    const std::string text = "before\n<<GOTOX>> not this\n<<goto>> this one\nfirst\n<<END>>\n";
    const struct {
        const char* topic;
        bool found;
        const char* next; // the first line after the topic line
    } cases[] = {
        {"GOTO", true, "first"}, {"Goto", true, "first"}, {"GOTOX", true, "<<goto>> this one"},
        {"GOT", false, ""},      {"SEARCH", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        // Searching uses up lines, so each case starts on a new reader.
        HelpLines lines(LinesOfText(text));
        ASSERT_EQ(FindTopic(lines, c.topic), c.found);
        std::string next;
        if (c.found) {
            ASSERT_TRUE(lines.Next(next));
            EXPECT_EQ(next, c.next);
        }
    }
}

// The screens of a topic from its first line on, as the viewer pages them.
std::vector<HelpScreen> Screens(const std::string& topic_text, int prompt_row) {
    // One TopicLines serves all the screens, and first and next count lines from the start of the
    // topic, not of the screen.
    HelpLines lines(LinesOfText(topic_text));
    TopicLines topic(lines);
    std::vector<HelpScreen> out;
    // Each screen starts at the line where the one before it stopped. The loop leaves at the first
    // screen that does not end in NextPage, so it relies on next moving forward.
    for (std::size_t first = 0;;) {
        out.push_back(LayOutScreen(topic, first, prompt_row));
        if (out.back().ends != HelpScreen::Ends::NextPage)
            return out;
        first = out.back().next;
    }
}

std::string NumberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "L" + std::to_string(i) + "\n";
    return text;
}

TEST(HelpFile, ScreensOfATopic) {
    using E = HelpScreen::Ends;
    const struct {
        std::string text;
        int prompt_row;
        // first, next, ends, prompt row of each screen
        std::vector<std::tuple<std::size_t, std::size_t, E, int>> screens;
    } cases[] = {
        {"", 23, {{0, 0, E::FileEnd, 0}}},
        {"a\nb\n", 23, {{0, 2, E::FileEnd, 0}}},
        {"a\n<<END>>\n", 23, {{0, 2, E::TopicEnd, 4}}},
        {"<<END>>\n", 23, {{0, 1, E::TopicEnd, 3}}},
        {"a\n<<PAGE>\nb\n<<END>>\nnext topic\n",
         23,
         {{0, 2, E::NextPage, 4}, {2, 4, E::TopicEnd, 4}}},
        // Twenty rows of text: the end line still fits, the prompt on the
        // window's own row.
        {NumberedLines(20) + "<<END>>\n", 23, {{0, 21, E::TopicEnd, 23}}},
        {NumberedLines(21) + "<<END>>\n", 23, {{0, 20, E::NextPage, 23}, {20, 22, E::TopicEnd, 4}}},
        {NumberedLines(5) + "<<END>>\n", 6, {{0, 3, E::NextPage, 6}, {3, 6, E::TopicEnd, 5}}},
        {"a\nb\n", 4, {{0, 1, E::NextPage, 4}, {1, 2, E::FileEnd, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at prompt row " << c.prompt_row);
        const std::vector<HelpScreen> screens = Screens(c.text, c.prompt_row);
        // Stops here on a different count, because the loop below indexes both lists with i.
        ASSERT_EQ(screens.size(), c.screens.size());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            SCOPED_TRACE(i);
            const auto& [first, next, ends, prompt_row] = c.screens[i];
            EXPECT_EQ(screens[i].first, first);
            EXPECT_EQ(screens[i].next, next);
            EXPECT_EQ(screens[i].ends, ends);
            // A screen that ends with the file has its prompt row left uncompared; the 0 in those
            // table rows means nothing.
            if (ends != E::FileEnd) {
                EXPECT_EQ(screens[i].prompt_row, prompt_row);
            }
        }
    }
}

} // namespace
