// The DOS wildcard match of a directory search.
#pragma once

#include <string_view>

namespace dos {

// Whether name matches pattern: "*" any run of characters, "?" exactly
// one, every other character itself, case-sensitive as the names are. As
// on DOS, "NAME.*" also takes a name without a dot, so "*.*" takes all.
bool WildcardMatches(std::string_view pattern, std::string_view name);

} // namespace dos
