#include "DriveSpace.h"

void SpaceFree() {}
