// The program's key codes, named once: a character is its code 1-255, an
// extended key kExtended + its PC scan code (the console's getch gives 0 and
// then the scan code; the toolkit's ReadKey adds them up).
#pragma once

namespace dos::keycode {

inline constexpr int kExtended = 500;
// The same as the backends hand it to the console: this bit and the scan code.
inline constexpr int kExtendedEvent = 0x100;

// The scan code of an extended key's code.
constexpr int ScanOf(int code) {
    return code - kExtended;
}

// Characters with a role of their own.
inline constexpr int kCtrlC = 3, kCtrlF = 6, kBackspace = 8, kTab = 9, kEnter = 13, kCtrlN = 14,
                     kCtrlZ = 26, kEsc = 27, kCtrlBackslash = 28;

// Ctrl-@ and Alt-Backspace.
inline constexpr int kCtrlAt = 503, kAltBackspace = 514;
inline constexpr int kShiftTab = 515;

// Alt and a letter, in the keyboard's rows.
inline constexpr int kAltQ = 516, kAltW = 517, kAltE = 518, kAltR = 519, kAltT = 520, kAltY = 521,
                     kAltU = 522, kAltI = 523, kAltO = 524, kAltP = 525;
inline constexpr int kAltA = 530, kAltS = 531, kAltD = 532, kAltF = 533, kAltG = 534, kAltH = 535,
                     kAltJ = 536, kAltK = 537, kAltL = 538;
inline constexpr int kAltZ = 544, kAltX = 545, kAltC = 546, kAltV = 547, kAltB = 548, kAltN = 549,
                     kAltM = 550;

inline constexpr int kF1 = 559, kF2 = 560, kF3 = 561, kF4 = 562, kF5 = 563, kF6 = 564, kF7 = 565,
                     kF8 = 566, kF9 = 567, kF10 = 568, kF11 = 633, kF12 = 634;
inline constexpr int kAltF1 = 604;

inline constexpr int kHome = 571, kUp = 572, kPgUp = 573, kLeft = 575, kRight = 577, kEnd = 579,
                     kDown = 580, kPgDn = 581, kIns = 582, kDel = 583;

// The upper case of a character or key code: a-z only, whatever the locale,
// so code page 437 letters and extended keys pass unchanged.
constexpr int AsciiUpper(int code) {
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}

} // namespace dos::keycode
