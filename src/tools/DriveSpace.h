#pragma once

#include <string>

#include "platform/Dos.h"

// The free-space display of the drives.
void SpaceFree();
// The display's line for drive letter: the free bytes from space, or the
// failure line when space is null.
std::string DriveSpaceLine(char letter, const dos::dfree* space);
