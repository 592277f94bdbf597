// Character routines shared by the dialogs: hex digits, white space and
// signs before a number, and letter case as the C library sees it.
#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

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

// Upper-cases the text in place.
inline void UpperCase(char* s) {
    for (; *s; ++s)
        *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

// Whether a and b are the same text, letters compared without case.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
