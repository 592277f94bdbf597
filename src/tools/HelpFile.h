// The help file's layout: a topic starts after the line that begins with
// its tag "<<NAME>>"; a line beginning "<<PAGE>" ends a page of it and one
// beginning "<<END>>" ends it, in either case. Lines beginning "<<" are not
// shown, and a line too long for the window is shown in pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The help text as the viewer reads it: the file's lines, one longer than
// kPieceLength characters in pieces of that length.
class HelpLines {
public:
    static constexpr std::size_t kPieceLength = 127;
    // Puts the file's next line, its end dropped, into its argument; false
    // at the end of the file.
    using Source = std::function<bool(std::string&)>;

    explicit HelpLines(Source next) : next_(std::move(next)) {}
    // The next line or piece; false at the end of the file.
    bool Next(std::string& line);

private:
    Source next_;
    std::string whole_;
    std::size_t at_ = 0; // where the rest of whole_ starts
};

// Whether line begins with tag, a-z and A-Z taken as the same.
bool BeginsWithTag(std::string_view line, std::string_view tag);
bool IsPageEnd(std::string_view line);
bool IsTopicEnd(std::string_view line);
// Whether the viewer shows the line: a tag line is not shown.
bool IsShownLine(std::string_view line);

// Reads up to the line of the topic named topic; false when the text has
// none.
bool FindTopic(HelpLines& lines, std::string_view topic);

// The lines of the topic after its topic line, read as they are first asked
// for: a new screen height may show more of them.
class TopicLines {
public:
    explicit TopicLines(HelpLines& lines) : lines_(lines) {}
    // Line i of the topic, or null past the end of the file.
    const std::string* Line(std::size_t i);

private:
    HelpLines& lines_;
    std::vector<std::string> read_;
    bool ended_ = false;
};

// One screenful of the topic: lines first to next (not included) on rows 1
// on, then the prompt that ends it.
struct HelpScreen {
    enum class Ends { NextPage, TopicEnd, FileEnd };
    std::size_t first = 0;
    std::size_t next = 0;
    Ends ends = Ends::FileEnd;
    int prompt_row = 0;
};

// The screen that starts at line first of a window whose prompt goes on
// prompt_row (4 or more): at most prompt_row - 3 rows of text, and the page
// or topic end after them. A page longer than that goes on on a fresh
// screen at the line that did not fit.
HelpScreen LayOutScreen(TopicLines& topic, std::size_t first, int prompt_row);
