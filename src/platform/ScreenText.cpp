#include "ScreenText.h"

#include <cstring>
#include <cwctype>

#include <langinfo.h>
#include <wchar.h>

#include "Glyphs.h"

namespace dos::text {
namespace {

constexpr char32_t kBad = 0xFFFFFFFF;

// The next character of UTF-8 text at i, moving i past it; kBad for a byte
// that does not start a well-formed character (i then moves by one).
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    const std::size_t len = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || (len == 3 && b > 0xEF) || i + len > s.size()) {
        ++i;
        return kBad;
    }
    char32_t ch = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        ch = ch << 6 | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not characters.
    const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
    if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
        ++i;
        return kBad;
    }
    i += len;
    return ch;
}

// Code page 437 codes that the console would act on rather than show (bell,
// backspace, line feed, carriage return, the in-band mark) or that are not
// characters in a name.
bool IsSafeCode(int code) {
    return code >= 32 && code != 127;
}

} // namespace

bool Utf8Locale() {
    const char* codeset = ::nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::string EncodeWide(char32_t ch, int cells) {
    std::string out(kWideBytes, kWideMark);
    out[1] = static_cast<char>(0x80 | (cells == 2 ? 1 : 0));
    out[2] = static_cast<char>(0x80 | ((ch >> 14) & 0x7F));
    out[3] = static_cast<char>(0x80 | ((ch >> 7) & 0x7F));
    out[4] = static_cast<char>(0x80 | (ch & 0x7F));
    return out;
}

std::size_t DecodeWide(std::string_view text, char32_t& ch, int& cells) {
    if (text.size() < kWideBytes || text[0] != kWideMark)
        return 0;
    for (std::size_t k = 1; k < kWideBytes; ++k)
        if ((static_cast<unsigned char>(text[k]) & 0x80) == 0)
            return 0;
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]) & 0x7F; };
    if (byte(1) > 1)
        return 0;
    cells = byte(1) + 1;
    ch = static_cast<char32_t>(byte(2)) << 14 | static_cast<char32_t>(byte(3)) << 7 | byte(4);
    return ch > 0x10FFFF ? 0 : kWideBytes;
}

std::string FromName(std::string_view name, bool upper) {
    const bool utf8 = Utf8Locale();
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        char32_t ch = NextUtf8(name, i);
        if (ch == kBad || ch < 32 || (ch >= 0x7F && ch < 0xA0)) {
            out += '?';
            continue;
        }
        if (upper)
            ch = ch < 0x80 ? (ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch)
                           : static_cast<char32_t>(std::towupper(static_cast<wint_t>(ch)));
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        const int code = glyphs::FromUnicode(ch);
        if (IsSafeCode(code)) {
            out += static_cast<char>(code);
            continue;
        }
        const int width = utf8 ? ::wcwidth(static_cast<wchar_t>(ch)) : -1;
        if (width == 0)
            continue;
        if (width < 0 || width > 2)
            out += '?';
        else
            out += EncodeWide(ch, width);
    }
    return out;
}

std::string ForStream(std::string_view text) {
    const bool utf8 = Utf8Locale();
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t at = i;
        char32_t ch = 0;
        if (utf8) {
            ch = NextUtf8(text, i);
        } else {
            // Bytes of another character set: 0x80-0x9F are its C1 controls.
            ch = static_cast<unsigned char>(text[i]);
            ++i;
        }
        if (ch == kBad || ch < 32 || (ch >= 0x7F && ch < 0xA0))
            out += '?';
        else
            out.append(text.substr(at, i - at));
    }
    return out;
}

int Cells(std::string_view text) {
    int cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t ch = 0;
        int width = 1;
        const std::size_t used = DecodeWide(text.substr(i), ch, width);
        i += used ? used : 1;
        cells += used ? width : 1;
    }
    return cells;
}

std::string Fit(std::string_view text, int cells, char cut_mark, bool pad) {
    const bool cut = Cells(text) > cells;
    const int room = cut && cut_mark != 0 ? cells - 1 : cells;
    std::string out;
    int used_cells = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t ch = 0;
        int width = 1;
        std::size_t used = DecodeWide(text.substr(i), ch, width);
        if (used == 0) {
            used = 1;
            width = 1;
        }
        if (used_cells + width > room)
            break;
        out.append(text.substr(i, used));
        used_cells += width;
        i += used;
    }
    if (cut && cut_mark != 0 && cells > 0) {
        // A character two cells wide that did not fit leaves a blank before
        // the mark, which stays in the last cell.
        out.append(static_cast<std::size_t>(room - used_cells), ' ');
        out += cut_mark;
        used_cells = cells;
    }
    if (pad && used_cells < cells)
        out.append(static_cast<std::size_t>(cells - used_cells), ' ');
    return out;
}

} // namespace dos::text
