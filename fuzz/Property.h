// What a fuzz target checks: a property that breaks ends the run at once,
// so libFuzzer keeps the input and the corpus replay fails on it.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void Expect(bool holds, const char* what) {
    if (!holds)
        Broken(what);
}
