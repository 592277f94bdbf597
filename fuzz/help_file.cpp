// The help file's layout: long lines come in pieces that give the line
// back; a topic is found exactly when a piece begins with its tag; the
// screens of a topic tile its lines in order, none runs into its prompt,
// and paging ends at the topic's first end line or at the end of the file.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "tools/HelpFile.h"

namespace {

constexpr const char* kTopics[] = {"GENERAL", "GOTO", "A", ""};

std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

HelpLines::Source SourceOf(const std::vector<std::string>& lines) {
    auto at = std::make_shared<std::size_t>(0);
    return [&lines, at](std::string& line) {
        if (*at >= lines.size())
            return false;
        line = lines[(*at)++];
        return true;
    };
}

// The reference: each line cut every 127 characters, an empty one kept.
std::vector<std::string> PiecesOf(const std::vector<std::string>& lines) {
    std::vector<std::string> pieces;
    for (const std::string& line : lines) {
        if (line.empty())
            pieces.emplace_back();
        for (std::size_t at = 0; at < line.size(); at += 127)
            pieces.push_back(line.substr(at, 127));
    }
    return pieces;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsWithIgnoringCase(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Upper(s[i]) != Upper(prefix[i]))
            return false;
    return true;
}

bool IsEnd(const std::string& piece) {
    return StartsWithIgnoringCase(piece, "<<PAGE>") || StartsWithIgnoringCase(piece, "<<END>>");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The window's prompt row, from the smallest window with a row of text
    // to the tallest screen and beyond.
    const int prompt_row = 4 + data[0] % 60;
    const std::string topic_name = kTopics[data[1] % std::size(kTopics)];
    const std::vector<std::string> lines =
        LinesOf(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
    const std::vector<std::string> pieces = PiecesOf(lines);

    HelpLines all(SourceOf(lines));
    std::size_t n = 0;
    for (std::string piece; all.Next(piece); ++n) {
        Expect(n < pieces.size() && piece == pieces[n], "the pieces give the lines back");
        Expect(piece.size() <= HelpLines::kPieceLength, "no piece is wider than the window");
    }
    Expect(n == pieces.size(), "every piece comes");

    std::size_t start = 0; // the first piece of the topic
    const std::string tag = "<<" + topic_name + ">>";
    while (start < pieces.size() && !StartsWithIgnoringCase(pieces[start], tag))
        ++start;
    HelpLines lines_read(SourceOf(lines));
    const bool found = FindTopic(lines_read, topic_name);
    Expect(found == (start < pieces.size()), "a topic is found exactly when a piece has its tag");
    if (!found)
        return 0;
    ++start;

    // Paged as the viewer pages it, every key going on.
    TopicLines topic(lines_read);
    const int page_rows = prompt_row - 3;
    std::size_t first = 0;
    for (;;) {
        const HelpScreen screen = LayOutScreen(topic, first, prompt_row);
        Expect(screen.first == first, "a screen starts where it was asked to");
        Expect(screen.next >= first && start + screen.next <= pieces.size(),
               "a screen holds lines of the topic");
        const std::size_t rows = screen.next - first;
        for (std::size_t i = first; i < screen.next; ++i) {
            const std::string* line = topic.Line(i);
            Expect(line && *line == pieces[start + i], "the screen's lines are the topic's");
            Expect(i + 1 == screen.next || !IsEnd(*line), "no end line inside a screen");
        }
        if (screen.ends == HelpScreen::Ends::FileEnd) {
            Expect(start + screen.next == pieces.size(), "the file's end ends the last screen");
            Expect(rows <= static_cast<std::size_t>(page_rows), "text rows fit the page");
            return 0;
        }
        Expect(rows > 0, "every page goes on");
        Expect(screen.prompt_row > static_cast<int>(rows) && screen.prompt_row <= prompt_row,
               "the prompt lies below the text and inside the window");
        const std::string& last = pieces[start + screen.next - 1];
        if (screen.ends == HelpScreen::Ends::TopicEnd) {
            Expect(StartsWithIgnoringCase(last, "<<END>>"), "a topic ends at its end line");
            return 0;
        }
        const bool page_end = StartsWithIgnoringCase(last, "<<PAGE>");
        Expect(page_end || rows == static_cast<std::size_t>(page_rows),
               "a page ends at its end line or when the window is full");
        if (!page_end)
            Expect(!IsEnd(pieces[start + screen.next]), "an end line that fits is not put off");
        first = screen.next;
    }
}
