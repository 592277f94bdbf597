#include "Help.h"

void ShowHelp(const char*) {}
