#include "KVWINDOW.h"

int VirtWindow::GetWindowLine(int, int, char*, int, int) { return 27; }
