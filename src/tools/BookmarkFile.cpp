#include "BookmarkFile.h"

#include <cstdio>
#include <limits>
#include <utility>

#include "shell/Characters.h"

namespace {

// Lines the program writes end as the format has it.
constexpr std::string_view kLineEnd = "\r\n";

} // namespace

std::string BookmarkLine(std::uint64_t offset, std::string_view description) {
    // Ten digits at least, as many as a larger offset needs.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010llu ", static_cast<unsigned long long>(offset));
    std::string line = digits;
    line += description;
    return line;
}

std::uint64_t BookmarkOffset(std::string_view line) {
    std::size_t i = 0;
    const bool negative = SkipBlanksAndSign(line, i);
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(line[i] - '0');
        value = value > (kMost - digit) / 10 ? kMost : value * 10 + digit;
    }
    return negative ? 0 : value;
}

void BookmarkFile::Clear() {
    lines_.clear();
    listed_.clear();
    read_whole_ = true;
}

void BookmarkFile::TakeLine(std::string text, std::string_view end) {
    if (!text.empty() && listed_.size() < MAXBOOKMARKS)
        listed_.push_back(lines_.size());
    lines_.push_back({std::move(text), std::string(end)});
}

const std::string& BookmarkFile::Line(int i) const {
    return lines_[listed_[static_cast<std::size_t>(i)]].text;
}

bool BookmarkFile::Mark(std::uint64_t offset, std::string_view description) {
    if (Full())
        return false;
    // A last line without a line end, or with a bare CR (which ends no line
    // the next time the file is read), gets one.
    if (!lines_.empty() && lines_.back().end != "\n" && lines_.back().end != kLineEnd)
        lines_.back().end = kLineEnd;
    lines_.push_back({BookmarkLine(offset, description), std::string(kLineEnd)});
    listed_.push_back(lines_.size() - 1);
    return true;
}

void BookmarkFile::Remove(int i) {
    lines_.erase(lines_.begin() + static_cast<long>(listed_[static_cast<std::size_t>(i)]));
    Relist();
}

std::string BookmarkFile::Text() const {
    std::string text;
    for (const FileLine& line : lines_) {
        text += line.text;
        text += line.end;
    }
    return text;
}

void BookmarkFile::Relist() {
    listed_.clear();
    for (std::size_t i = 0; i < lines_.size() && listed_.size() < MAXBOOKMARKS; ++i)
        if (!lines_[i].text.empty())
            listed_.push_back(i);
}
