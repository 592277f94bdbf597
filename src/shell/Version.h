// The program's version, as the title line, the About box and printouts give it.
#pragma once

inline constexpr const char* kVersion = "1.10";
