// The command line alone: which argument is a file, an option or passed
// over, the requests for help, the version and the syntax, and the names
// of files that look like options.
#include "CommandLine.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Then = StartOptions::Then;

// One command line with the answer expected from it. The tables fill the fields by position, so
// the order here is part of each row, and swapping the two flags next to each other would still
// compile.
struct Case {
    const char* what;
    std::vector<const char*> args;
    std::set<std::string> files; // the names that are regular files
    Then then;
    std::string first;
    std::vector<std::string> further;
    bool list_view;
    bool ebcdic;
    // Arguments taken neither as a file nor as an option, in the order of the line.
    std::vector<std::string> passed_over;
};

// No file need exist on the disk: the parser asks the predicate, which answers from the row's own
// set. That is how a row can claim a regular file called "/E".
StartOptions Parse(const Case& c) {
    return ParseCommandLine(c.args, [&](const char* name) { return c.files.count(name) != 0; });
}

// Runs one row. The compare flag is not looked at here; CompareOption below has its own table for
// it.
void Check(const Case& c) {
    SCOPED_TRACE(c.what);
    const StartOptions got = Parse(c);
    EXPECT_EQ(got.then, c.then);
    EXPECT_EQ(got.first, c.first);
    EXPECT_EQ(got.further, c.further);
    EXPECT_EQ(got.list_view, c.list_view);
    EXPECT_EQ(got.ebcdic, c.ebcdic);
    EXPECT_EQ(got.passed_over, c.passed_over);
    // A second parse has to equal the first as a whole, which would fail if the parser carried
    // anything over from one call to the next.
    EXPECT_EQ(Parse(c), got) << "the same line, the same answer";
}

// The first argument is the name even when no such file exists. A later one is tried as a file
// first, then as an option by its first two characters in either case, and otherwise lands in
// passed_over. With seven further files, "1" to "5" are kept and "6" and "7" are passed over.
TEST(CommandLine, FilesAndOptions) {
    const Case cases[] = {
        {"nothing: the chooser", {}, {}, Then::Choose, "", {}, false, false, {}},
        {"a file", {"a"}, {"a"}, Then::Open, "a", {}, false, false, {}},
        {"a missing name is still the first", {"gone"}, {}, Then::Open, "gone", {}, false, false,
         {}},
        {"the first is a name, whatever it looks like", {"/L"}, {}, Then::Open, "/L", {}, false,
         false, {}},
        {"even /? first", {"-?"}, {}, Then::Open, "-?", {}, false, false, {}},
        {"list view", {"a", "/L"}, {}, Then::Open, "a", {}, true, false, {}},
        {"list view, dash and small", {"a", "-l"}, {}, Then::Open, "a", {}, true, false, {}},
        {"two characters decide", {"a", "/list"}, {}, Then::Open, "a", {}, true, false, {}},
        {"EBCDIC", {"a", "/e"}, {}, Then::Open, "a", {}, false, true, {}},
        {"each /E switches", {"a", "/E", "-e"}, {}, Then::Open, "a", {}, false, false, {}},
        {"three switch on", {"a", "-E", "/e", "/E", "/L"}, {}, Then::Open, "a", {}, true, true, {}},
        {"further files", {"a", "b", "/L", "c"}, {"a", "b", "c"}, Then::Open, "a", {"b", "c"},
         true, false, {}},
        {"five further files at most",
         {"p*", "1", "2", "3", "4", "5", "6", "7"},
         {"1", "2", "3", "4", "5", "6", "7"},
         Then::Open,
         "p*",
         {"1", "2", "3", "4", "5"},
         false,
         false,
         {"6", "7"}},
        {"unknown text passed over",
         {"a", "unknown", "-x", "/", "-", "--list", "-H", "missing.txt"},
         {},
         Then::Open,
         "a",
         {},
         false,
         false,
         {"unknown", "-x", "/", "-", "--list", "-H", "missing.txt"}},
        {"a file named as an option is a file", {"a", "-l", "/E"}, {"-l", "/E"}, Then::Open, "a",
         {"-l", "/E"}, false, false, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

// When a request wins, the name, the further files and the flags come back empty, even if "/L"
// stood before it. "--help", "-h" and "--version" count in the first place too, unlike "-?",
// unless a file has that name. The row "/?" then "--help" gives Help, so the syntax yields to a
// request further on in the line.
TEST(CommandLine, HelpVersionAndSyntax) {
    const Case cases[] = {
        {"--help", {"--help"}, {}, Then::Help, "", {}, false, false, {}},
        {"-h", {"-h"}, {}, Then::Help, "", {}, false, false, {}},
        {"--version", {"--version"}, {}, Then::Version, "", {}, false, false, {}},
        {"after a file", {"a", "/L", "--help"}, {"a"}, Then::Help, "", {}, false, false, {}},
        {"the first asked for wins", {"a", "--version", "-h"}, {}, Then::Version, "", {}, false,
         false, {}},
        {"help before the syntax", {"a", "/?", "--help"}, {}, Then::Help, "", {}, false, false, {}},
        {"a file of that name opens",
         {"--help", "-h"},
         {"--help", "-h"},
         Then::Open,
         "--help",
         {"-h"},
         false,
         false,
         {}},
        {"the first file of that name, a later request", {"--version", "-h"}, {"--version"},
         Then::Help, "", {}, false, false, {}},
        {"the syntax", {"a", "/?"}, {}, Then::Syntax, "", {}, false, false, {}},
        {"dash form, and nothing else done", {"a", "/L", "b", "-?", "/E"}, {"b"}, Then::Syntax, "",
         {}, false, false, {}},
        {"two characters decide", {"a", "/?x"}, {}, Then::Syntax, "", {}, false, false, {}},
        {"a file named /? opens", {"a", "/?"}, {"/?"}, Then::Open, "a", {"/?"}, false, false, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

// "/D" asks for the comparison of the first two files; a file of that
// name is a file.
TEST(CommandLine, CompareOption) {
    // A table of its own, since Case has no field for the comparison.
    const struct {
        const char* what;
        std::vector<const char*> args;
        std::set<std::string> files;
        // Does not depend on where the option stands: in "a -d b" the second file comes after it
        // and is still taken.
        bool compare;
        std::vector<std::string> further, passed_over;
    } cases[] = {
        {"none", {"a", "b"}, {"b"}, false, {"b"}, {}},
        {"/D", {"a", "b", "/D"}, {"b"}, true, {"b"}, {}},
        {"dash and small, before the second file", {"a", "-d", "b"}, {"b"}, true, {"b"}, {}},
        {"two characters decide", {"a", "b", "/diff"}, {"b"}, true, {"b"}, {}},
        {"a file named /D", {"a", "/D"}, {"/D"}, false, {"/D"}, {}},
        {"first, it is the name", {"/D", "b"}, {"b"}, false, {"b"}, {}},
        {"another letter is passed over", {"a", "/X"}, {}, false, {}, {"/X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartOptions got =
            ParseCommandLine(c.args, [&](const char* name) { return c.files.count(name) != 0; });
        // Asking for a comparison does not change the action: the files are opened as usual and
        // the wish is told by the flag alone.
        EXPECT_EQ(got.then, Then::Open);
        EXPECT_EQ(got.compare, c.compare);
        EXPECT_EQ(got.further, c.further);
        EXPECT_EQ(got.passed_over, c.passed_over);
    }
}

} // namespace
