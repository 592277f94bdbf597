// Throughput of the block scans on one 30000-byte block of random bytes, on
// the vector path and on the portable one.
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "fileview/VoraFile.h"
#include "search/ScanKernels.h"

namespace {

// Scan selects an instruction path, gets its block here and times one kernel over it again and
// again. The fixed seed gives each case the same bytes. The path is set through scan::UseIsa and
// not passed to the kernels, so the cases share it and must run one after another.
std::vector<std::uint8_t> RandomBlock() {
    std::vector<std::uint8_t> b(SEARCHBUFFSIZE);
    std::mt19937 rng(1);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    // In a 30000-byte block the pairs start at 500, 1500 and so on to 29500, 30 in all; the bound
    // keeps the second byte inside.
    for (std::size_t i = 500; i + 2 <= b.size(); i += 1000) {
        b[i] = 'Q';
        b[i + 1] = '7';
    }
    return b;
}

// Holds Q7 in its middle, so a planted pair matches it only in part and does not end the search.
const std::uint8_t kAbsent[] = {'z', 'Q', '7', '#', 'k', 'P', '9', 'w'};
const std::uint8_t kPair[] = {'Q', '7'};

enum Kind { kForward, kFolded, kBackward, kCount };

void Scan(benchmark::State& state, scan::Isa isa, Kind kind) {
    // Skipping on a different path keeps its speed from being reported under this case's name.
    if (scan::UseIsa(isa) != isa) {
        state.SkipWithError("path not available");
        return;
    }
    const auto block = RandomBlock();
    scan::Pattern p;
    p.bytes = kind == kCount ? kPair : kAbsent;
    p.n = kind == kCount ? 2 : 8;
    p.fold = kind == kFolded;
    const auto len = static_cast<unsigned>(block.size());
    for (auto _ : state) {
        if (kind == kCount) {
            std::uint64_t hits = 0, stop = 0;
            scan::Count(p, block.data(), len, false, 0, &hits, &stop);
            // Using the result keeps the compiler from dropping the scan.
            benchmark::DoNotOptimize(hits);
        } else if (kind == kBackward) {
            benchmark::DoNotOptimize(scan::FindLast(p, block.data(), len));
        } else {
            benchmark::DoNotOptimize(scan::FindFirst(p, block.data(), len));
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * len);
    // The selection outlasts this call, so a portable case must not leave it behind.
    scan::UseIsa(scan::Isa::Avx2);
}

BENCHMARK_CAPTURE(Scan, avx2_forward, scan::Isa::Avx2, kForward);
BENCHMARK_CAPTURE(Scan, avx2_folded, scan::Isa::Avx2, kFolded);
BENCHMARK_CAPTURE(Scan, avx2_backward, scan::Isa::Avx2, kBackward);
BENCHMARK_CAPTURE(Scan, avx2_count_pair, scan::Isa::Avx2, kCount);
BENCHMARK_CAPTURE(Scan, portable_forward, scan::Isa::Portable, kForward);
BENCHMARK_CAPTURE(Scan, portable_folded, scan::Isa::Portable, kFolded);
BENCHMARK_CAPTURE(Scan, portable_count_pair, scan::Isa::Portable, kCount);

} // namespace

BENCHMARK_MAIN();
