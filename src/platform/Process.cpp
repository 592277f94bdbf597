#include "Dos.h"

#include <cerrno>

namespace dos {

int RunProgram(const char*, int* error) {
    *error = ENOENT;
    return -1;
}

} // namespace dos
