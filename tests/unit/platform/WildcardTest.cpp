// The DOS wildcard match alone, on names no directory would hold together.
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

namespace {

// The whole name must be used up: '*' takes any run, even an empty one, '?' takes exactly one
// character, case counts, and brackets are plain characters. Repeated letters make a star give
// way: for "*aab" on "aaab", starting at the first 'a' fails at the third character, so the star
// must take one 'a' and the match begin again.
TEST(Wildcard, PatternsAndNames) {
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"*.*", "noext", true},
        {"*.*", ".hidden", true},
        {"*.*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a", "", false},
        {"?", "", false},
        {"?", "x", true},
        {"?", "xy", false},
        {"??", "xy", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"abc", "abc", true},
        {"abc", "ABC", false},
        {"abc", "abcd", false},
        {"*c", "abc", true},
        {"*c", "abcd", false},
        {"a*", "a", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "acb", false},
        {"*a*a*a*", "aaa", true},
        {"*a*a*a*", "aa", false},
        {"*ab", "aab", true},
        {"*aab", "aaab", true},
        {"a**b", "ab", true},
        {"*?", "", false},
        {"*?", "z", true},
        // "NAME.*" takes the name without a dot; nothing else does.
        {"noext.*", "noext", true},
        {"noext.*", "noext.txt", true},
        {"noext.?", "noext", false},
        {"noext.", "noext", false},
        {".*", "", true},
        {".*", "x", false},
        {"*.txt", "a.txt", true},
        {"*.txt", "a.txt.gz", false},
        {"[ab]", "a", false},
        {"[ab]", "[ab]", true},
    };
    for (const auto& c : cases) {
        // The quotes keep an empty pattern or name visible in a failure message.
        SCOPED_TRACE(testing::Message() << '"' << c.pattern << "\" on \"" << c.name << '"');
        // The pattern comes first; swapped arguments would still compile, as both are C strings.
        EXPECT_EQ(dos::WildcardMatches(c.pattern, c.name), c.matches);
    }
}

} // namespace
