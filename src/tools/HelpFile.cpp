/*
 * Cuts the help text into window-width pieces, finds a topic and divides it into screens.
 * FindTopic and TopicLines draw on one HelpLines that only moves forward, so the search must run
 * before the first layout. TopicLines keeps what it has read, which lets LayOutScreen start again
 * from an earlier line.
 */
#include "HelpFile.h"

#include <algorithm>

#include "shell/Characters.h"

bool HelpLines::Next(std::string& line) {
    // A 300-character line comes out as 127, 127 and 46; one of exactly 127 leaves no empty piece
    // behind.
    if (at_ >= whole_.size()) {
        if (!next_(whole_))
            return false;
        at_ = 0;
        if (whole_.empty()) {
            line.clear();
            return true;
        }
    }
    const std::size_t take = std::min(whole_.size() - at_, kPieceLength);
    line.assign(whole_, at_, take);
    at_ += take;
    return true;
}

bool BeginsWithTag(std::string_view line, std::string_view tag) {
    return EqualIgnoringCase(line.substr(0, tag.size()), tag);
}

bool IsPageEnd(std::string_view line) {
    return BeginsWithTag(line, "<<PAGE>");
}

bool IsTopicEnd(std::string_view line) {
    return BeginsWithTag(line, "<<END>>");
}

bool IsShownLine(std::string_view line) {
    return !BeginsWithTag(line, "<<");
}

bool FindTopic(HelpLines& lines, std::string_view topic) {
    // The closing brackets keep a topic from matching a longer name that begins with it.
    const std::string tag = std::string("<<").append(topic).append(">>");
    std::string line;
    while (lines.Next(line))
        if (BeginsWithTag(line, tag))
            return true;
    return false;
}

// The pointer holds only until a later call reads more lines, since read_ may then reallocate.
const std::string* TopicLines::Line(std::size_t i) {
    std::string line;
    while (read_.size() <= i && !ended_) {
        ended_ = !lines_.Next(line);
        if (!ended_)
            read_.push_back(line);
    }
    return i < read_.size() ? &read_[i] : nullptr;
}

HelpScreen LayOutScreen(TopicLines& topic, std::size_t first, int prompt_row) {
    const int page_rows = prompt_row - 3;
    HelpScreen screen;
    screen.first = first;
    int yloc = 1;
    for (std::size_t i = first;; ++i) {
        const std::string* line = topic.Line(i);
        if (!line) {
            screen.next = i;
            return screen;
        }
        const bool page_end = IsPageEnd(*line);
        const bool topic_end = IsTopicEnd(*line);
        // An end tag is exempt: with prompt_row 23, a tag after 20 full rows closes this screen
        // instead of opening an empty one.
        if (!page_end && !topic_end && yloc > page_rows) {
            screen.next = i;
            screen.ends = HelpScreen::Ends::NextPage;
            screen.prompt_row = prompt_row;
            return screen;
        }
        ++yloc;
        if (page_end || topic_end) {
            screen.next = i + 1;
            screen.ends = page_end ? HelpScreen::Ends::NextPage : HelpScreen::Ends::TopicEnd;
            // The prompt two rows below the last text row.
            screen.prompt_row = std::min(yloc + 1, prompt_row);
            return screen;
        }
    }
}
