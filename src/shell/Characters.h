// Character routines shared by the dialogs: hex digits, white space and
// signs before a number, the number readers, and the letter case of texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/KeyCodes.h"

using dos::keycode::AsciiUpper;

// Value 0-15 of a hex digit of either case; -1 for any other character.
inline int HexDigitValue(int c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// White space as the default locale has it: blank, tab, line and page ends.
inline bool IsBlank(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Passes leading white space and an optional sign; true for a minus.
inline bool SkipBlanksAndSign(const char*& s) {
    while (IsBlank(*s))
        ++s;
    const bool minus = *s == '-';
    if (*s == '+' || *s == '-')
        ++s;
    return minus;
}

// The same over a view of text that need not end in a NUL: i moves past
// the blanks and the sign from where it stands.
inline bool SkipBlanksAndSign(std::string_view text, std::size_t& i) {
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    return minus;
}

// How a number is read: its base, the width of the result, what a value
// too large for that width gives and what a minus does.
struct NumberRules {
    // 10 or 16; in base 16 a "0x" or "0X" before a digit is passed over.
    unsigned base = 10;
    // Width of the result in bits, 1 to 64.
    unsigned bits = 64;
    // Too many digits for the width: the largest value of the width, with
    // a sign or without, when true; else the low bits of the value.
    bool saturate = true;
    // A minus negates the value modulo 2 to the width when true, else gives 0.
    bool minus_negates = true;
};

// The number at the start of s: white space, an optional sign, then digits
// of the base up to the first other character; the rest is ignored. Text
// without a leading digit gives 0.
inline std::uint64_t ReadNumber(const char* s, const NumberRules& rules = {}) {
    const std::uint64_t most = rules.bits >= 64 ? UINT64_MAX : (std::uint64_t{1} << rules.bits) - 1;
    const bool minus = SkipBlanksAndSign(s);
    auto digit = [&](char c) {
        const int v = HexDigitValue(c);
        return v >= 0 && static_cast<unsigned>(v) < rules.base ? v : -1;
    };
    if (rules.base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && digit(s[2]) >= 0)
        s += 2;
    if (minus && !rules.minus_negates)
        return 0;
    std::uint64_t value = 0;
    for (int d; (d = digit(*s)) >= 0; ++s) {
        const auto du = static_cast<unsigned>(d);
        if (rules.saturate && value > (most - du) / rules.base)
            return most;
        value = (value * rules.base + du) & most;
    }
    return minus ? (0 - value) & most : value;
}

// Upper-cases the text in place, as AsciiUpper does each character: a-z
// only, so code page 437 letters stay as they are in any locale.
inline void UpperCase(char* s) {
    for (; *s; ++s)
        *s = static_cast<char>(AsciiUpper(static_cast<unsigned char>(*s)));
}

// Whether a and b are the same text, a-z and A-Z taken as the same.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(static_cast<unsigned char>(a[i])) !=
            AsciiUpper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
