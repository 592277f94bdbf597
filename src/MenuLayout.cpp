#include "MenuLayout.h"

MenuObj menu;

void SetupMenu() {}
