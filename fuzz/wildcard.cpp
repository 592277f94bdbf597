// The DOS wildcard match agrees with a plain table-filling matcher, and
// keeps its promises: "*" and "*.*" take every name, a name without
// wildcards takes itself, and "?" for each character takes a name of that
// length.
#include "platform/Wildcard.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"

namespace {

// Whether the whole name matches the whole pattern, by dynamic programming:
// row[j] says whether the pattern so far matches the first j characters.
bool Plain(std::string_view pat, std::string_view name) {
    std::vector<char> row(name.size() + 1, 0);
    row[0] = 1;
    for (const char p : pat) {
        std::vector<char> next(name.size() + 1, 0);
        if (p == '*') {
            next[0] = row[0];
            for (std::size_t j = 1; j <= name.size(); ++j)
                next[j] = row[j] || next[j - 1];
        } else {
            for (std::size_t j = 1; j <= name.size(); ++j)
                next[j] = row[j - 1] && (p == '?' || p == name[j - 1]);
        }
        row.swap(next);
    }
    return row[name.size()] != 0;
}

bool Reference(std::string_view pat, std::string_view name) {
    if (Plain(pat, name))
        return true;
    return pat.size() >= 2 && pat.substr(pat.size() - 2) == ".*" &&
           Plain(pat.substr(0, pat.size() - 2), name);
}

// With the first byte's top bit set, the bytes are read in a small
// alphabet where wildcards and dots are common.
std::string Spelled(std::string_view raw, bool small) {
    static constexpr char kAlphabet[] = {'a', 'b', '.', '*', '?', 'a', 'b', 'c'};
    std::string out(raw);
    if (small)
        for (char& c : out)
            c = kAlphabet[static_cast<unsigned char>(c) % sizeof kAlphabet];
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool small = (data[0] & 0x80) != 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = rest.empty() ? 0 : (data[0] & 0x7F) % (rest.size() + 1);
    const std::string pattern = Spelled(rest.substr(0, split), small);
    const std::string name = Spelled(rest.substr(split), small);

    // The table costs the product of the lengths: long pairs only against
    // the promises.
    if (pattern.size() * name.size() <= 1u << 16)
        Expect(dos::WildcardMatches(pattern, name) == Reference(pattern, name),
               "the match agrees with the plain matcher");
    Expect(dos::WildcardMatches("*", name), "\"*\" takes every name");
    Expect(dos::WildcardMatches("*.*", name), "\"*.*\" takes every name");
    Expect(dos::WildcardMatches(std::string(name.size(), '?'), name),
           "one \"?\" a character takes the name");
    Expect(!dos::WildcardMatches(std::string(name.size() + 1, '?'), name),
           "one \"?\" too many does not");
    if (name.find_first_of("*?") == std::string::npos)
        Expect(dos::WildcardMatches(name, name), "a name without wildcards takes itself");
    if (pattern.find_first_of("*?") == std::string::npos)
        Expect(dos::WildcardMatches(pattern, name) == (pattern == name),
               "a pattern without wildcards takes only itself");
    return 0;
}
