#include "Wildcard.h"

namespace dos {
namespace {

// The plain match, greedy: on a mismatch the last "*" takes one character
// more, and an earlier "*" never needs to be taken up again.
bool Matches(std::string_view pat, std::string_view name) {
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pat.size() && (pat[p] == '?' || (pat[p] != '*' && pat[p] == name[n]))) {
            ++p;
            ++n;
        } else if (p < pat.size() && pat[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*')
        ++p;
    return p == pat.size();
}

} // namespace

bool WildcardMatches(std::string_view pattern, std::string_view name) {
    if (Matches(pattern, name))
        return true;
    return pattern.ends_with(".*") && Matches(pattern.substr(0, pattern.size() - 2), name);
}

} // namespace dos
