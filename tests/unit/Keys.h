// Keys in the codes the program reads: a character 1-255, or 500 + the scan
// code of an extended key.
#pragma once

namespace testkeys {

inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
inline constexpr int kShiftTab = 515, kAltS = 531, kAltD = 532, kAltX = 545;
inline constexpr int kF1 = 559, kF7 = 565, kF10 = 568;
inline constexpr int kHome = 571, kUp = 572, kPgUp = 573, kLeft = 575, kRight = 577, kEnd = 579,
                     kDown = 580, kPgDn = 581;

} // namespace testkeys
