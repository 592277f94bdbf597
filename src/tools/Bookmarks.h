#pragma once

#include <string>

#include "BookmarkFile.h"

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
} // namespace bookmarks

void read_book_marks();
void SaveBookMarks();
void MarkBookMark();
void BookMarkOptions();
