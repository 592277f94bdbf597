#pragma once

#include <cstdint>
#include <string>

inline constexpr int MAXBOOKMARKS = 100;

// The path from VORA_BOOK_MARK; null when it is not set.
extern const char* vorabookmark;
extern std::string bookmark[MAXBOOKMARKS];
extern std::uint16_t num_bookmarks;
// The highlighted bookmark of the list; it keeps its value between openings.
namespace bookmarks {
extern int selected;
}

void read_book_marks();
void SaveBookMarks();
void MarkBookMark();
void BookMarkOptions();
