#include "Dos.h"

#include <unistd.h>

namespace dos {

int getdisk() { return 2; }
int setdisk(int) { return 3; }
int DriveCount() { return 1; }
std::string DriveRoot(int drive) { return drive == 2 ? "/" : ""; }

int getcurdir(int, char* directory, std::size_t size) {
    if (!::getcwd(directory, size))
        return -1;
    return 0;
}

int chdir(const char* path) { return ::chdir(path); }

int getdfree(int, dfree*) { return -1; }

} // namespace dos
