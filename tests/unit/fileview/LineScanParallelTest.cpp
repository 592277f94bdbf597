// The long line searches on the workers: the same finds as one thread and
// as a plain walk, whatever the worker count, across stretch and block
// edges, past 4 GiB, in a file cut short and when told to stop.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "fileview/LineScan.h"
#include "platform/FileSeam.h"
#include "platform/WorkerPool.h"

namespace {

using LineScanParallel = testsupport::ProgramTest;

// Sets the worker count for a scope, back to the rule at its end.
class Workers {
public:
    explicit Workers(unsigned n) { dos::work::UseWorkers(n); }
    ~Workers() { dos::work::UseWorkers(0); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
};

// One worker is the single-thread path, the reference of the others.
constexpr unsigned kWorkerCounts[] = {1, 2, 3, 8};
constexpr std::uint64_t kStretch = kWorkerStretch;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

bool NeverStop() {
    return false;
}

struct Find {
    ScanEnd end;
    std::uint64_t at;
    bool operator==(const Find&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Find& f) {
    static const char* const kNames[] = {"found", "none", "stopped"};
    out << kNames[static_cast<int>(f.end)];
    if (f.end == ScanEnd::found)
        out << " at " << f.at;
    return out;
}

// One search with a fresh reader, as a line step makes it; after a find
// the reader still serves the byte found.
Find Search(const VoraFile& f, const ByteSet& set, bool forward, std::uint64_t from,
            std::uint64_t limit, StopCheck stop = NeverStop) {
    FileReader reader(f);
    std::uint64_t at = 0;
    const ScanEnd end = forward ? FindForward(reader, set, from, limit, at, stop)
                                : FindBackward(reader, set, from, limit, at, stop);
    if (end != ScanEnd::found)
        return {end, 0};
    std::uint8_t b = 0;
    EXPECT_TRUE(reader.ByteAt(at, b) && set.Has(b)) << "the reader after a find at " << at;
    return {end, at};
}

// The search as a plain walk of the members in the file, by offset.
Find Walk(const std::map<std::uint64_t, std::uint8_t>& members, std::uint64_t size,
          const ByteSet& set, bool forward, std::uint64_t from, std::uint64_t limit) {
    if (forward) {
        const std::uint64_t end = from >= size ? from : from + std::min(limit, size - from);
        for (const auto& [at, b] : members)
            if (at >= from && at < end && set.Has(b))
                return {ScanEnd::found, at};
    } else {
        const std::uint64_t low = from > limit ? from - limit : 0;
        for (auto it = members.rbegin(); it != members.rend(); ++it)
            if (it->first < std::min(from, size) && it->first >= low && set.Has(it->second))
                return {ScanEnd::found, it->first};
    }
    return {ScanEnd::none, 0};
}

// Every worker count finds what a plain walk finds, on random bytes with
// line ends planted on both sides of stretch and block edges, two in one
// block, and near the file's ends; for one member and for three (the
// block-wise find), with limits that end anywhere, mid-stretch, at a stretch
// edge and one short of a line end.
TEST_F(LineScanParallel, RandomFilesAgreeWithOneThreadAndAPlainWalk) {
    const std::uint64_t size = 6 * kStretch + 12345;
    std::mt19937_64 rng(11);
    ByteSet lf, three;
    lf.Add(10);
    for (std::uint8_t b : {10, 0x25, 0x85})
        three.Add(b);
    std::vector<std::uint8_t> background(size);
    for (std::size_t i = 0; i < size; i += 8)
        for (std::uint64_t word = rng(), j = i; j < std::min<std::uint64_t>(i + 8, size); ++j) {
            const auto b = static_cast<std::uint8_t>(word >> (8 * (j - i)));
            // Flipping 0x40 takes every member to a byte that is none.
            background[j] = three.Has(b) ? b ^ 0x40 : b;
        }
    testsupport::TempFile file(background);
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));

    auto edge = [&]() -> std::uint64_t {
        switch (rng() % 8) {
        case 0:
            return rng() % 2 ? 2 : size - 1;
        case 1:
        case 2:
        case 3:
            return kWorkerBlock * (1 + rng() % (size / kWorkerBlock));
        default:
            return kStretch * (1 + rng() % 6);
        }
    };
    for (int round = 0; round < 80; ++round) {
        std::map<std::uint64_t, std::uint8_t> members;
        for (int group = 1 + static_cast<int>(rng() % 3); group > 0; --group) {
            const std::uint64_t e = edge();
            static const int kShapes[][2] = {{-1, -1}, {0, 0}, {-2, -1}, {0, 1}, {-1, 0}};
            const auto& shape = kShapes[rng() % std::size(kShapes)];
            for (int d = shape[0]; d <= shape[1]; ++d)
                if (e + static_cast<std::uint64_t>(d) < size)
                    members[e + static_cast<std::uint64_t>(d)] =
                        rng() % 2 ? 10 : (rng() % 2 ? 0x25 : 0x85);
        }
        std::vector<testsupport::Piece> planted, undo;
        for (const auto& [at, b] : members) {
            planted.push_back({at, std::string(1, static_cast<char>(b))});
            undo.push_back({at, std::string(1, static_cast<char>(background[at]))});
        }
        ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, planted));

        const bool forward = rng() % 2 == 0;
        std::uint64_t from = 0;
        switch (rng() % 3) {
        case 0:
            from = forward ? 0 : size + rng() % 3;
            break;
        case 1:
            from = edge() + rng() % 3 - 1;
            break;
        default:
            from = rng() % (size + 10);
            break;
        }
        auto up_to = [&](std::uint64_t to) {
            return forward ? (to > from ? to - from : 0) : (from > to ? from - to : 0);
        };
        std::uint64_t limit = UINT64_MAX;
        switch (rng() % 4) {
        case 0:
            limit = rng() % size;
            break;
        case 1: // to a stretch edge, or one byte either side of it
            limit = up_to(kStretch * (1 + rng() % 6) + rng() % 3 - 1);
            break;
        case 2: { // one short of a member, or just onto it
            auto it = members.begin();
            std::advance(it, rng() % members.size());
            limit = up_to(it->first + (forward ? rng() % 2 : 1 - rng() % 2));
            break;
        }
        default:
            break;
        }
        const ByteSet& set = round % 3 == 0 ? three : lf;
        const Find want = Walk(members, size, set, forward, from, limit);
        for (unsigned n : kWorkerCounts) {
            const Workers use(n);
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " workers, "
                                            << (forward ? "forward" : "backward") << " from "
                                            << from << " over " << limit);
            EXPECT_EQ(Search(f, set, forward, from, limit), want);
        }
        ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, undo));
    }
}

// A lone line end on either side of a stretch's edge or of a block's edge
// inside a stretch is found from afar, both ways.
TEST_F(LineScanParallel, ALineEndOnEitherSideOfAnEdgeIsFound) {
    const std::uint64_t size = 12 * kMiB;
    testsupport::SparseFile file(size);
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    for (const std::uint64_t edge :
         {3 * kStretch, 3 * kStretch + kWorkerBlock, 5 * kStretch - kWorkerBlock}) {
        for (const std::uint64_t at : {edge - 1, edge}) {
            ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, {{at, "\n"}}));
            for (unsigned n : kWorkerCounts) {
                const Workers use(n);
                SCOPED_TRACE(testing::Message() << "at " << at << ", " << n << " workers");
                EXPECT_EQ(Search(f, lf, true, 0, UINT64_MAX), (Find{ScanEnd::found, at}));
                EXPECT_EQ(Search(f, lf, false, size, UINT64_MAX), (Find{ScanEnd::found, at}));
            }
            ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, {{at, std::string(1, '\0')}}));
        }
    }
}

// Past 4 GiB every offset is the file's own: a line end 4 GiB lower, at the
// same place modulo 2^32, is never taken for it, and the stretches on both
// sides of 4 GiB join up.
TEST_F(LineScanParallel, SearchesPastFourGibibytes) {
    const std::uint64_t g4 = std::uint64_t{1} << 32;
    const std::uint64_t size = g4 + 12 * kMiB;
    const std::uint64_t high = g4 + 6 * kMiB + 3;
    testsupport::SparseFile file(
        size, {{6 * kMiB + 3, "\n"}, {g4 - 1, "\n"}, {high, "\n"}, {size - 1, "\n"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    const struct {
        bool forward;
        std::uint64_t from, limit;
        Find want;
    } cases[] = {
        {true, g4 - 9 * kMiB, UINT64_MAX, {ScanEnd::found, g4 - 1}},
        {true, g4, UINT64_MAX, {ScanEnd::found, high}},
        {true, g4, high - g4, {ScanEnd::none, 0}},
        {true, g4, high - g4 + 1, {ScanEnd::found, high}},
        {true, high + 1, UINT64_MAX, {ScanEnd::found, size - 1}},
        {false, size - 1, UINT64_MAX, {ScanEnd::found, high}},
        {false, high, UINT64_MAX, {ScanEnd::found, g4 - 1}},
        {false, high, high - g4, {ScanEnd::none, 0}},
        {false, high, high - g4 + 1, {ScanEnd::found, g4 - 1}},
        {false, g4 - 1, 9 * kMiB, {ScanEnd::none, 0}},
    };
    for (const auto& c : cases) {
        for (unsigned n : kWorkerCounts) {
            const Workers use(n);
            SCOPED_TRACE(testing::Message()
                         << n << " workers, " << c.forward << " " << c.from << " " << c.limit);
            EXPECT_EQ(Search(f, lf, c.forward, c.from, c.limit), c.want);
        }
    }
}

// A file cut shorter than its known length ends every search where it now
// ends; a read that falls short or fails during a search ends it as it
// ends one thread's.
TEST_F(LineScanParallel, AFileCutShortEndsTheSearchThere) {
    const std::uint64_t size = 12 * kMiB;
    const std::uint64_t low = 700000, high = 11 * kMiB + 7;
    const std::vector<testsupport::Piece> marks = {{low, "\n"}, {high, "\n"}};
    testsupport::SparseFile file(size, marks);
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    const Find none{ScanEnd::none, 0}, at_low{ScanEnd::found, low}, at_high{ScanEnd::found, high};
    for (const std::uint64_t cut : {3 * kMiB + 12345, 4 * kMiB, high, high + 1, size}) {
        ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, marks));
        ASSERT_TRUE(testsupport::MakeSparse(file.path(), cut));
        for (unsigned n : kWorkerCounts) {
            const Workers use(n);
            SCOPED_TRACE(testing::Message() << "cut at " << cut << ", " << n << " workers");
            EXPECT_EQ(Search(f, lf, true, low + 1, UINT64_MAX), cut > high ? at_high : none);
            EXPECT_EQ(Search(f, lf, false, size, UINT64_MAX), cut == size ? at_high : none);
            EXPECT_EQ(Search(f, lf, false, std::min(cut, high), UINT64_MAX), at_low);
        }
    }
    ASSERT_TRUE(testsupport::MakeSparse(file.path(), size, marks));

    // The read after the first piece falls short (and every later read then
    // finds the end), or fails: whichever block of the search it was, the
    // line end lies past it.
    using dos::seam::Call;
    for (const dos::seam::Fault fault :
         {dos::seam::Fault{Call::Read, 2, 0, 1000}, dos::seam::Fault{Call::Read, 2, EIO, -1}}) {
        for (unsigned n : kWorkerCounts) {
            const Workers use(n);
            SCOPED_TRACE(testing::Message() << "error " << fault.error << ", " << n << " workers");
            for (const bool forward : {true, false}) {
                const dos::seam::Scope scope;
                dos::seam::Plan(fault);
                EXPECT_EQ(Search(f, lf, forward, forward ? low + 1 : high, UINT64_MAX), none);
                EXPECT_TRUE(dos::seam::PlannedFaults().empty());
            }
        }
    }
    EXPECT_EQ(Search(f, lf, true, low + 1, UINT64_MAX), at_high);
}

// Where the stop check says yes, and whether it was ever asked elsewhere
// than on the thread that searches.
std::atomic<int> stop_calls{0};
int stop_at_call = 0;
std::thread::id searching;
std::atomic<bool> asked_elsewhere{false};

bool StopAtCall() {
    if (std::this_thread::get_id() != searching)
        asked_elsewhere = true;
    return ++stop_calls == stop_at_call;
}

// The stop check is asked on the calling thread only, between the first
// piece and the workers and after each stretch: a yes at any of those
// stops the search, in either direction.
TEST_F(LineScanParallel, TheStopCheckStopsItOnTheCallingThread) {
    const std::uint64_t size = 12 * kMiB;
    testsupport::SparseFile file(size, {{0, "\n"}, {size - 1, "\n"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    searching = std::this_thread::get_id();
    for (unsigned n : kWorkerCounts) {
        const Workers use(n);
        for (const bool forward : {true, false}) {
            for (const int at_call : {1, 2, 4, 0}) {
                SCOPED_TRACE(testing::Message()
                             << n << " workers, " << forward << ", stop at " << at_call);
                stop_calls = 0;
                stop_at_call = at_call;
                const Find want = at_call == 0 ? Find{ScanEnd::found, forward ? size - 1 : 0}
                                               : Find{ScanEnd::stopped, 0};
                EXPECT_EQ(Search(f, lf, forward, forward ? 1 : size - 1, UINT64_MAX, StopAtCall),
                          want);
                if (at_call != 0) {
                    EXPECT_EQ(stop_calls.load(), at_call) << "asked again after it said stop";
                }
            }
        }
    }
    EXPECT_FALSE(asked_elsewhere.load());
}

} // namespace
