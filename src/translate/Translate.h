#pragma once

#include <cstdint>

// The EBCDIC-to-ASCII table: entry i is the byte shown for EBCDIC byte i.
extern const std::uint8_t e2atrtable[256];
