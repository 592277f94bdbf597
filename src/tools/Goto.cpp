#include "Goto.h"

void Goto() {}
