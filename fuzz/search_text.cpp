// The search field's text: a plain text is its own first 255 bytes; a hex
// text is taken exactly when it holds only hex digits and blanks, and then
// its bytes written out in hex give back its digits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Property.h"
#include "search/SearchText.h"

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";

void CheckEnds(const SearchPattern& p) {
    for (std::size_t i = p.length; i < p.bytes.size(); ++i)
        Expect(p.bytes[i] == 0, "past the pattern the bytes are 0");
}

void CheckText(std::string_view typed) {
    const SearchPattern p = TextPattern(typed);
    const std::size_t n = std::min<std::size_t>(typed.size(), 255);
    Expect(p.length == n, "a text's first 255 characters are the pattern");
    for (std::size_t i = 0; i < n; ++i)
        Expect(p.bytes[i] == static_cast<std::uint8_t>(typed[i]), "a text is its bytes");
    Expect(p.hex[0] == '\0', "a text has no hex digits to show");
    CheckEnds(p);
}

void CheckHex(std::string_view typed) {
    std::string digits;
    bool valid = true;
    for (const char c : typed) {
        if (c == ' ')
            continue;
        if (kHexDigits.find(c) == std::string_view::npos)
            valid = false;
        else if (digits.size() < 255)
            digits.push_back(c);
    }
    const auto p = HexPattern(typed);
    Expect(p.has_value() == valid, "a hex text is taken exactly when it is hex digits and blanks");
    if (!p)
        return;
    Expect(std::string_view(p->hex.data()) == digits, "the digits shown are those typed");
    Expect(p->length == (digits.size() + 1) / 2, "two digits a byte, an odd last one alone");
    for (std::size_t i = 0; i < p->length; ++i) {
        const std::string pair = digits.substr(2 * i, 2);
        Expect(p->bytes[i] == std::strtoul(pair.c_str(), nullptr, 16), "each byte its digits");
    }
    // Written out again the bytes give the digits back, in lower case.
    std::string lower;
    for (const char c : digits)
        lower.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
    std::string written;
    for (std::size_t i = 0; i < p->length; ++i) {
        char two[3];
        const bool lone = 2 * i + 1 == digits.size();
        std::snprintf(two, sizeof two, lone ? "%x" : "%02x", p->bytes[i]);
        written += two;
    }
    Expect(written == lower, "the bytes written in hex are the digits");
    CheckEnds(*p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    CheckText(typed);
    CheckHex(typed);
    return 0;
}
