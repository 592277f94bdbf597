#include "MainLoop.h"

#include "RIDADE.h"

// Until the command loop lands: one key, then shut down as after a quit.
void MainLoop() { Vora_getch(); }
