// The command line: what its arguments ask the start-up to do. The first
// argument is the file or pattern to open, whatever it looks like; those
// after it are further files, options ("/L" or "-l", "/E" or "-e", "/?" or
// "-?", "/D" or "-d", by their first two characters, either case) or passed over. An
// argument naming an existing file is a file, never an option.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct StartOptions {
    enum class Then {
        Choose,  // no argument: the file chooser
        Open,    // open first, then further
        Syntax,  // print the short syntax, status 1
        Help,    // --help or -h: the usage text, status 0
        Version, // --version: the version, status 0
    };
    // The command line opens at most this many files, as a pattern does.
    static constexpr std::size_t kMostFiles = 5;

    Then then = Then::Choose;
    // The file, or the pattern whose files, to open first.
    std::string first;
    // Arguments after the first naming files, opened after it while slots
    // are left: at most kMostFiles.
    std::vector<std::string> further;
    bool list_view = false;
    // "/E" given an odd number of times: each one switches the translation.
    bool ebcdic = false;
    // "/D": the first two files compared from the start.
    bool compare = false;
    // Arguments after the first that are neither options nor files to
    // open: unknown text, and files past the most there is room for. They
    // are ignored, as they always were.
    std::vector<std::string> passed_over;

    bool operator==(const StartOptions&) const = default;
};

// Whether a name is an existing regular file (links followed).
using IsFileName = std::function<bool(const char*)>;

// What args (the command line without the program's name) ask for.
// "--help", "-h" and "--version" anywhere count unless a file has that
// name, the first of them winning; else "/?" after the first argument.
StartOptions ParseCommandLine(std::span<const char* const> args, const IsFileName& is_file);
