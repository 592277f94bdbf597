/*
 * Turns the program's arguments into a StartOptions value. One pass over every argument looks for
 * a request for help or version and, if it finds one, ends the parse. Otherwise the first argument
 * becomes the first file, and the rest are sorted in order into further files, switches and
 * arguments passed over.
 */
#include "CommandLine.h"

#include <cstring>

#include "shell/Characters.h"

namespace {

// Whether arg begins with the option, given as its DOS form "/X" and its
// dash form "-X"; its letter in either case.
bool OptionIs(const char* arg, const char* dos_form, const char* dash_form) {
    // Only the first two characters count, so "/List" is read as "/L"; the forms passed in need a
    // capital letter, since arg's is raised.
    if (std::strlen(arg) < 2)
        return false;
    const int up = AsciiUpper(arg[1]);
    const bool dos = arg[0] == dos_form[0] && up == dos_form[1];
    const bool dash = arg[0] == dash_form[0] && up == dash_form[1];
    return dos || dash;
}

bool IsSyntaxOption(const char* arg) {
    return OptionIs(arg, "/?", "-?");
}

// Help or Version for the first argument asking for it; Open when none does.
StartOptions::Then InformationAskedFor(std::span<const char* const> args,
                                       const IsFileName& is_file) {
    for (const char* arg : args) {
        const bool help = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0;
        const bool version = std::strcmp(arg, "--version") == 0;
        // A file really named "-h" is opened, not taken as a request.
        if ((help || version) && !is_file(arg))
            return help ? StartOptions::Then::Help : StartOptions::Then::Version;
    }
    return StartOptions::Then::Open;
}

} // namespace

StartOptions ParseCommandLine(std::span<const char* const> args, const IsFileName& is_file) {
    StartOptions options;
    options.then = InformationAskedFor(args, is_file);
    if (options.then != StartOptions::Then::Open)
        return options;
    if (args.empty()) {
        options.then = StartOptions::Then::Choose;
        return options;
    }
    // Taken without a test, so even "/L" in first place is a file name.
    options.first = args[0];
    for (const char* arg : args.subspan(1)) {
        // Asked before the switches, so an existing file wins over an option spelled the same.
        if (is_file(arg)) {
            if (options.further.size() < StartOptions::kMostFiles)
                options.further.emplace_back(arg);
            else
                options.passed_over.emplace_back(arg);
            continue;
        }
        // A fresh result drops the files and switches gathered so far.
        if (IsSyntaxOption(arg)) {
            // Nothing else is done.
            StartOptions syntax;
            syntax.then = StartOptions::Then::Syntax;
            return syntax;
        }
        // /E flips its flag, so giving it twice cancels out; repeating /L or /D changes nothing.
        if (OptionIs(arg, "/L", "-L"))
            options.list_view = true;
        else if (OptionIs(arg, "/E", "-E"))
            options.ebcdic = !options.ebcdic;
        else if (OptionIs(arg, "/D", "-D"))
            options.compare = true;
        else
            options.passed_over.emplace_back(arg);
    }
    return options;
}
