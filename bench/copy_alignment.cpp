// What a file copy through a user buffer costs, by the buffer's size and by
// where it lies against a page: the kernel copies between its page cache and
// the buffer, and that copy's speed depends on the buffer's place. Copies a
// 256 MiB file of random bytes (made once, in the page cache) into a new
// file in the same directory, read and written a buffer at a time.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr std::size_t kFileBytes = 256u << 20;
constexpr std::size_t kPage = 4096;

std::string Directory() {
    for (const char* name : {"VORA_BENCH_DIR", "TMPDIR"})
        if (const char* dir = std::getenv(name); dir && *dir)
            return dir;
    return "/tmp";
}

// The source and target names, the source made and read once.
struct Files {
    Files() : source(Directory() + "/vora_copy_alignment.src"), target(source + ".out") {
        std::vector<unsigned char> bytes(kFileBytes);
        std::mt19937_64 rng(7);
        for (std::size_t i = 0; i < bytes.size(); i += 8) {
            const std::uint64_t r = rng();
            for (int k = 0; k < 8; ++k)
                bytes[i + k] = static_cast<unsigned char>(r >> (8 * k));
        }
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(kFileBytes);
        if (fd >= 0)
            ::close(fd);
    }
    ~Files() {
        ::unlink(source.c_str());
        ::unlink(target.c_str());
    }
    std::string source, target;
    bool ok = false;
};

Files& TheFiles() {
    static Files files;
    return files;
}

// Arguments: the buffer's size, then its distance from a page start.
void Copy(benchmark::State& state) {
    Files& files = TheFiles();
    if (!files.ok) {
        state.SkipWithError("could not make the source file");
        return;
    }
    const auto size = static_cast<std::size_t>(state.range(0));
    const auto offset = static_cast<std::size_t>(state.range(1));
    auto* base = static_cast<unsigned char*>(::operator new[](size + kPage, std::align_val_t{kPage}));
    unsigned char* buffer = base + offset;
    for (auto _ : state) {
        const int in = ::open(files.source.c_str(), O_RDONLY);
        const int out = ::open(files.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ssize_t n = 0;
        while ((n = ::read(in, buffer, size)) > 0)
            if (::write(out, buffer, static_cast<std::size_t>(n)) != n) {
                state.SkipWithError("write failed");
                break;
            }
        ::close(in);
        ::close(out);
        state.PauseTiming();
        ::unlink(files.target.c_str());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    ::operator delete[](base, std::align_val_t{kPage});
}

} // namespace

// 1 048 576 bytes on a page start is dd bs=1M's buffer; 1 024 000 is 32
// chunks of the block writer's 32000 bytes.
BENCHMARK(Copy)
    ->ArgsProduct({{1024000, 1048576}, {0, 16, 32, 64, 2048}})
    ->Iterations(8)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
