#include "Bookmarks.h"

const char* vorabookmark = nullptr;
std::string bookmark[MAXBOOKMARKS];
std::uint16_t num_bookmarks = 0;

void read_book_marks() {}
void SaveBookMarks() {}
void MarkBookMark() {}
void BookMarkOptions() {}
