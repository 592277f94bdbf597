#include "Search.h"

#include "RIDADE.h"

void FileSearch() {}
void DisplayGraph(VirtWindow*, int, int, int, int) {}
void VoraFile::Search(const char*, const char*, const char*, const char*, const char*) {}
void VoraFile::SearchAgain() {}
void VoraFile::ActualSearch() {}
