#include "Dos.h"

namespace dos {

int findfirst(const char*, ffblk*, int) { return -1; }
int findnext(ffblk*) { return -1; }
void findclose(ffblk*) {}

} // namespace dos
