#include "KVWINDOW.h"

void menuitems::SetItem(const char*, const char*, int) {}
void menuitems::SetHighlightCharacter(const char*) {}
int MenuObj::AddItem(const char*, const char*) { return 0; }
void MenuObj::AddOption(int, const char*, const char*) {}
int MenuObj::GetNumOptions(int) const { return 0; }
int MenuObj::GetLongestOption(int) const { return 0; }
int MenuObj::GetHighlightLine(int, char) const { return -1; }
int MenuObj::Display() { return 0; }
void DisplayMenuText(int, int, VirtWindow*, const char*) {}
