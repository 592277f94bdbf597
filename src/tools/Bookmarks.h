#pragma once

#include <cstdint>
#include <string>

// The list shows and takes at most this many bookmarks; further lines of
// the file are kept in it, unlisted.
inline constexpr int MAXBOOKMARKS = 100;

// The path from VORA_BOOK_MARK; null when it is not set.
extern const char* vorabookmark;

namespace bookmarks {
// The highlighted bookmark of the list; it keeps its value between openings.
extern int selected;
// Bookmarks in the list: the file's first non-empty lines, at most
// MAXBOOKMARKS.
int Count();
// The whole line of bookmark i of the list.
const std::string& Line(int i);
// The offset a bookmark line names: the decimal number at its start.
std::uint64_t OffsetOf(const std::string& line);
} // namespace bookmarks

void read_book_marks();
void SaveBookMarks();
void MarkBookMark();
void BookMarkOptions();
