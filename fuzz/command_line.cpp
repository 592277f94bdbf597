// The command line: the same arguments always give the same answer; an
// argument naming an existing file is a file, never an option; after the
// first, every argument is a file to open (five at most), an option, or
// passed over, in its order; help, version and syntax win as a plain
// reference reads them.
//
// Input: one byte choosing which names are files, then the arguments, each
// ended by a NUL.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "Property.h"

namespace {

using Then = StartOptions::Then;

// Whether name is a file: one bit of its FNV-1a hash, mixed with seed.
bool NamesAFile(std::string_view name, std::uint8_t seed) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return ((hash ^ seed) >> (seed % 8)) & 1;
}

// "/X" or "-X" followed by anything, X the letter in either case.
bool LooksLike(std::string_view arg, char letter) {
    if (arg.size() < 2 || (arg[0] != '/' && arg[0] != '-'))
        return false;
    const char c = arg[1];
    return c == letter || (letter >= 'A' && letter <= 'Z' && c == letter - 'A' + 'a');
}

// What the reference makes of args.
StartOptions Reference(const std::vector<std::string>& args, const std::set<std::string>& files) {
    StartOptions want;
    for (const std::string& arg : args) {
        if (files.count(arg))
            continue;
        if (arg == "--help" || arg == "-h" || arg == "--version") {
            want.then = arg == "--version" ? Then::Version : Then::Help;
            return want;
        }
    }
    if (args.empty())
        return want;
    for (std::size_t i = 1; i < args.size(); ++i)
        if (!files.count(args[i]) && LooksLike(args[i], '?')) {
            want.then = Then::Syntax;
            return want;
        }
    want.then = Then::Open;
    want.first = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (files.count(arg))
            (want.further.size() < 5 ? want.further : want.passed_over).push_back(arg);
        else if (LooksLike(arg, 'L'))
            want.list_view = true;
        else if (LooksLike(arg, 'E'))
            want.ebcdic = !want.ebcdic;
        else
            want.passed_over.push_back(arg);
    }
    return want;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t seed = data[0];
    std::vector<std::string> args;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t nul = rest.find('\0', at);
        const std::size_t end = nul == std::string_view::npos ? rest.size() : nul;
        args.emplace_back(rest.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());

    std::set<std::string> files;
    for (const std::string& arg : args)
        if (NamesAFile(arg, seed))
            files.insert(arg);
    bool asked_of_others = false;
    const IsFileName is_file = [&](const char* name) {
        bool one_of_them = false;
        for (const std::string& arg : args)
            one_of_them = one_of_them || arg == name;
        asked_of_others = asked_of_others || !one_of_them;
        return files.count(name) != 0;
    };

    const StartOptions got = ParseCommandLine(argv, is_file);
    Expect(!asked_of_others, "only the arguments are looked up");
    Expect(ParseCommandLine(argv, is_file) == got, "the same line gives the same answer");
    Expect(got.further.size() <= StartOptions::kMostFiles, "at most five further files");
    for (const std::string& name : got.further)
        Expect(files.count(name) != 0, "only files are opened after the first");

    const StartOptions want = Reference(args, files);
    Expect(got.then == want.then, "help, version, syntax or open as the reference says");
    Expect(got.first == want.first, "the first argument is the name to open");
    Expect(got.further == want.further, "the files after the first, in order");
    Expect(got.list_view == want.list_view && got.ebcdic == want.ebcdic, "the options as given");
    Expect(got.passed_over == want.passed_over, "everything else passed over, in order");

    if (got.then == Then::Open) {
        // Every argument after the first accounted for once.
        std::size_t options = 0;
        for (std::size_t i = 1; i < args.size(); ++i)
            if (!files.count(args[i]))
                options += LooksLike(args[i], 'L') || LooksLike(args[i], 'E');
        Expect(got.further.size() + got.passed_over.size() + options == args.size() - 1,
               "each argument a file, an option, or passed over");
    }
    return 0;
}
