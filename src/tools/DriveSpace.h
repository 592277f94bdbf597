#pragma once

#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Dos.h"

// The free-space display of the drives.
void SpaceFree();
// The display's line for drive letter: the free bytes from space, or the
// failure line when space is null.
std::string DriveSpaceLine(char letter, const dos::dfree* space);
// The display's refresh loop in DriveWin, which the caller shows; returns
// on Esc.
void DriveSpaceLoop(VirtWindow& DriveWin);
