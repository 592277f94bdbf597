#include "Dos.h"

namespace dos {

std::FILE* OpenPrinter() { return nullptr; }
int ClosePrinter(std::FILE*) { return -1; }

} // namespace dos
