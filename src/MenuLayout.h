#pragma once

#include "KVWINDOW/KVWINDOW.h"

extern MenuObj menu;

// Fills menu with the program's bar items and options.
void SetupMenu();
