// Running a test on each path of the block scans.
#pragma once

#include <gtest/gtest.h>

#include "search/ScanKernels.h"

namespace testsupport {

// Runs body once on each scan path, then puts back the one in use.
template <class F> void OnEachScanPath(F body) {
    const scan::Isa was = scan::ActiveIsa();
    for (scan::Isa isa : {scan::Isa::Avx2, scan::Isa::Portable}) {
        const scan::Isa used = scan::UseIsa(isa);
        SCOPED_TRACE(used == scan::Isa::Avx2 ? "vector path" : "portable path");
        body();
    }
    scan::UseIsa(was);
}

} // namespace testsupport
