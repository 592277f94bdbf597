// The programmer's code box over the hex view: the bytes at the cursor read
// as numbers, on one of its pages, in the slot's byte order.
#pragma once

#include <cstdint>

class VoraFile;

// Draws the box of the slot's page by the cursor, left on the screen until
// the next redraw paints over it.
void DrawCodeBox(const VoraFile& f);

// The box's unsigned 32-bit reading at the cursor, in the slot's byte order.
std::uint32_t CodeBoxDword(const VoraFile& f);
