// The search spread over the workers against a plain scan of the same
// bytes: hits at stretch and block edges, the first hit either way, exact
// counts and their stops, folded and translated bytes, files cut short,
// Esc, past 4 GiB; and through the search command, the same answers on one
// worker and on several, what a search again reuses and when it may not.
#include "search/ParallelSearch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVWINDOW/KVWINDOW.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "platform/FileSeam.h"
#include "platform/WorkerPool.h"
#include "shell/Keys.h"
#include "translate/Translate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::TempFile;

class Workers {
public:
    explicit Workers(unsigned n) { dos::work::UseWorkers(n); }
    ~Workers() { dos::work::UseWorkers(0); }
};

std::uint8_t Fold(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c;
}

bool MatchesAt(const Bytes& b, std::uint64_t s, const Bytes& pat, bool fold) {
    for (std::size_t i = 0; i < pat.size(); ++i) {
        const std::uint8_t x = b[s + i], y = pat[i];
        if (fold ? Fold(x) != Fold(y) : x != y)
            return false;
    }
    return true;
}

// The plain scan: every start of range, in the scan's direction.
psearch::Result Reference(const Bytes& shown, psearch::Range range, const Bytes& pat, bool fold,
                          const psearch::Query& q) {
    psearch::Result r;
    r.outcome = psearch::Outcome::ended;
    const std::uint64_t hi = std::min<std::uint64_t>(
        range.hi, shown.size() >= pat.size() ? shown.size() - pat.size() + 1 : 0);
    std::vector<std::uint64_t> starts;
    for (std::uint64_t s = range.lo; s < hi; ++s)
        if (MatchesAt(shown, s, pat, fold))
            starts.push_back(s);
    if (q.backward)
        std::reverse(starts.begin(), starts.end());
    if (!q.counting) {
        if (!starts.empty()) {
            r.outcome = psearch::Outcome::hit;
            r.at = starts.front();
        }
        return r;
    }
    if (q.stop_at != 0 && starts.size() >= q.stop_at) {
        r.outcome = psearch::Outcome::counted;
        r.at = starts[q.stop_at - 1];
        r.hits = q.stop_at;
        return r;
    }
    r.hits = starts.size();
    return r;
}

class SearchParallel : public testsupport::ProgramTest {
protected:
    VoraFile& Slot() { return vorafile[0]; }

    void Load(const Bytes& bytes) {
        file_ = std::make_unique<TempFile>(bytes);
        ASSERT_TRUE(testsupport::OpenInSlot(Slot(), file_->path()));
    }

    psearch::Result Scan(psearch::Range range, const Bytes& pat, const psearch::Query& q,
                         psearch::Sizes sizes, std::uint64_t limit) {
        psearch::Query query = q;
        query.pattern = {pat.data(), static_cast<unsigned>(pat.size()), q.pattern.fold};
        return psearch::Scan(Slot(), limit, range, query, nullptr, nullptr, sizes);
    }

    std::unique_ptr<TempFile> file_;
};

void ExpectSame(const psearch::Result& got, const psearch::Result& want) {
    EXPECT_EQ(static_cast<int>(got.outcome), static_cast<int>(want.outcome));
    if (want.outcome == psearch::Outcome::hit || want.outcome == psearch::Outcome::counted) {
        EXPECT_EQ(got.at, want.at);
    }
    EXPECT_EQ(got.hits, want.hits);
}

TEST_F(SearchParallel, MatchesAPlainScanOnRandomFiles) {
    std::mt19937 rng(19);
    const psearch::Sizes sizes[] = {{4096, 1000}, {5000, 333}, {65536, 4096}, {777, 777}};
    for (int round = 0; round < 24; ++round) {
        // Few letters, so that hits are many and overlap.
        const std::size_t size = 20000 + rng() % 60000;
        Bytes bytes(size);
        for (auto& c : bytes)
            c = static_cast<std::uint8_t>("abAB\xC1\xC2"[rng() % 6]);
        const Bytes pat = [&] {
            Bytes p(1 + rng() % 5);
            for (auto& c : p)
                c = static_cast<std::uint8_t>("abAB\xC1\xC2"[rng() % 6]);
            return p;
        }();
        const psearch::Sizes sz = sizes[round % 4];
        // Hits planted across stretch and block edges.
        for (std::uint64_t edge = sz.stretch; edge + pat.size() < size; edge += sz.stretch)
            std::copy(pat.begin(), pat.end(), bytes.begin() + static_cast<long>(edge - pat.size() / 2));
        Load(bytes);
        const bool ebcdic = round % 5 == 4;
        Slot().using_EBCDIC = ebcdic ? 1 : 0;
        Bytes shown = bytes;
        if (ebcdic)
            Slot().TableConvert(shown.data(), static_cast<unsigned>(shown.size()));
        for (unsigned workers : {1u, 3u, 8u}) {
            const Workers use(workers);
            for (int c = 0; c < 6; ++c) {
                psearch::Query q;
                q.pattern.fold = c % 2 == 1;
                q.backward = c >= 3;
                q.counting = c % 3 != 0;
                q.stop_at = c % 3 == 2 ? 1 + rng() % 40 : 0;
                const std::uint64_t lo = rng() % (size / 3), hi = size - pat.size() + 1 - rng() % 50;
                SCOPED_TRACE(testing::Message() << "round " << round << " workers " << workers
                                                << " case " << c << " range " << lo << ".." << hi);
                ExpectSame(Scan({lo, hi}, pat, q, sz, size),
                           Reference(shown, {lo, hi}, pat, q.pattern.fold, q));
            }
        }
        Slot().using_EBCDIC = 0;
    }
}

TEST_F(SearchParallel, PastFourGibibytes) {
    const std::uint64_t K4 = 1ull << 32;
    file_ = std::make_unique<testsupport::SparseFile>(
        K4 + (1 << 20), std::vector<testsupport::Piece>{
                            {K4 - 3, "XYZW"}, {K4 + 4093, "XYZW"}, {K4 + 500000, "XYZW"}});
    ASSERT_TRUE(testsupport::OpenInSlot(Slot(), file_->path()));
    const Workers use(4);
    const Bytes pat = {'X', 'Y', 'Z', 'W'};
    const psearch::Sizes sizes{4096, 1024};
    const std::uint64_t limit = Slot().filesize;
    const psearch::Range range{K4 - 100000, limit - 3};
    psearch::Query q;
    EXPECT_EQ(Scan(range, pat, q, sizes, limit).at, K4 - 3);
    q.backward = true;
    EXPECT_EQ(Scan(range, pat, q, sizes, limit).at, K4 + 500000);
    EXPECT_EQ(Scan({range.lo, K4 + 500000}, pat, q, sizes, limit).at, K4 + 4093);
    q.counting = true;
    EXPECT_EQ(Scan(range, pat, q, sizes, limit).hits, 3u);
    q.stop_at = 2;
    const psearch::Result r = Scan(range, pat, q, sizes, limit);
    EXPECT_EQ(static_cast<int>(r.outcome), static_cast<int>(psearch::Outcome::counted));
    EXPECT_EQ(r.at, K4 + 4093);
}

// Cut short after it was opened: as on one thread, a short read is the
// end. Forward the hits before it count; backward the scan ends at once.
TEST_F(SearchParallel, AFileCutShortEndsTheScanAtTheCut) {
    Bytes bytes(100000, '.');
    for (std::size_t at : {1000u, 30000u, 90000u})
        std::copy_n("XYZ", 3, bytes.begin() + static_cast<long>(at));
    Load(bytes);
    std::filesystem::resize_file(file_->path(), 50000);
    const Bytes pat = {'X', 'Y', 'Z'};
    const psearch::Sizes sizes{8192, 1024};
    for (unsigned workers : {1u, 4u}) {
        const Workers use(workers);
        psearch::Query q;
        EXPECT_EQ(Scan({2000, 99998}, pat, q, sizes, 100000).at, 30000u);
        EXPECT_EQ(static_cast<int>(Scan({31000, 99998}, pat, q, sizes, 100000).outcome),
                  static_cast<int>(psearch::Outcome::ended));
        q.counting = true;
        EXPECT_EQ(Scan({0, 99998}, pat, q, sizes, 100000).hits, 2u);
        q.counting = false;
        q.backward = true;
        EXPECT_EQ(static_cast<int>(Scan({0, 99998}, pat, q, sizes, 100000).outcome),
                  static_cast<int>(psearch::Outcome::ended));
    }
}

TEST_F(SearchParallel, AStopEndsEveryWorker) {
    file_ = std::make_unique<testsupport::SparseFile>(1ull << 30);
    ASSERT_TRUE(testsupport::OpenInSlot(Slot(), file_->path()));
    const Workers use(4);
    const Bytes pat = {'Q'};
    psearch::Query q;
    q.pattern = {pat.data(), 1, false};
    int asked = 0;
    std::uint64_t shown = 0;
    const psearch::Result r = psearch::Scan(
        Slot(), Slot().filesize, {0, Slot().filesize}, q,
        [&](std::uint64_t at) { shown = at; }, [&] { return ++asked == 2; });
    EXPECT_EQ(static_cast<int>(r.outcome), static_cast<int>(psearch::Outcome::stopped));
    EXPECT_EQ(asked, 2);
    EXPECT_LT(shown, Slot().filesize);
}

// ---- through the search command ----

using testsupport::BoxTextAtWait;

class SearchCommandParallel : public SearchParallel {
protected:
    // The box a search gives, Esc answering it; "" when none came.
    template <class F> std::string WithBox(F body) {
        dos::headless::PushKeys({27});
        body();
        if (dos::headless::KeysLeft() == 1) {
            Vora_getch();
            return "";
        }
        return BoxTextAtWait(dos::headless::WaitCount() - 1);
    }
    std::string Run(std::uint64_t cursor, const char* text, const char* dir, const char* count,
                    const char* scase, std::uint64_t stop = 0) {
        Slot().GotoOffset(cursor);
        Slot().SetStopAtValue(stop);
        return WithBox([&] { Slot().Search(text, "N", dir, count, scase); });
    }
    std::string Again() {
        return WithBox([&] { Slot().SearchAgain(); });
    }
    std::uint64_t Cursor() { return Slot().GetCurrentOffset(); }
};

// Large enough for the workers: 20 MiB, hits near both ends and across the
// stretches' edges.
Bytes LargeFile() {
    Bytes bytes(20u << 20, '.');
    for (std::uint64_t at : {100ull, (4ull << 20) - 2, (8ull << 20) - 1, (20ull << 20) - 10})
        std::copy_n("Hay", 3, bytes.begin() + static_cast<long>(at));
    return bytes;
}

TEST_F(SearchCommandParallel, OneWorkerAndSeveralGiveTheSameAnswers) {
    const Bytes bytes = LargeFile();
    struct Step {
        std::uint64_t cursor;
        const char *dir, *count, *scase;
        std::uint64_t stop;
    } steps[] = {
        {200, "F", "N", "Y", 0},      {(4u << 20) - 2, "F", "N", "N", 0},
        {(20u << 20) - 1, "B", "N", "Y", 0}, {(8u << 20) + 1, "B", "N", "N", 0},
        {0, "F", "Y", "Y", 0},        {0, "F", "Y", "N", 3},
        {(20u << 20) - 1, "B", "Y", "Y", 2}, {(20u << 20) - 9, "F", "N", "Y", 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.cursor << " " << s.dir << s.count << s.scase);
        std::string box[2];
        std::uint64_t cursor[2];
        for (int w = 0; w < 2; ++w) {
            const Workers use(w == 0 ? 1 : 4);
            Load(bytes);
            box[w] = Run(s.cursor, "hay", s.dir, s.count, s.scase, s.stop);
            cursor[w] = Cursor();
        }
        EXPECT_EQ(box[1], box[0]);
        EXPECT_EQ(cursor[1], cursor[0]);
    }
}

// A search again over what the last search found empty reads none of it,
// while the file stands as it did; once another program writes to it, the
// bytes are read again and what it wrote is found.
TEST_F(SearchCommandParallel, ASearchAgainSkipsWhatTheLastFoundEmptyUntilTheFileChanges) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        const Workers use(workers);
        Bytes bytes(20u << 20, '.');
        std::copy_n("NEEDLE", 6, bytes.begin() + (12 << 20));
        Load(bytes);
        EXPECT_EQ(Run(5, "Needle", "F", "N", "Y"), "Search not found: \"Needle\"");
        {
            const dos::seam::Scope counted;
            dos::seam::Plan({dos::seam::Call::Read, 1000000, 0, -1}); // counts, never fires
            EXPECT_EQ(Again(), "Search not found: \"Needle\"");
            EXPECT_EQ(Run(5, "Needle", "F", "Y", "Y"), "\"Needle\" found 0 times.");
            // At most the last few bytes, that no whole hit fits in, each time.
            EXPECT_LE(dos::seam::Calls(dos::seam::Call::Read), 2)
                << "the empty stretch was read again";
        }
        // Folded, the pattern is another: its hit is found.
        EXPECT_EQ(Run(5, "needle", "F", "N", "N"), "");
        EXPECT_EQ(Cursor(), 12u << 20);
        {
            std::fstream out(file_->path(), std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(15 << 20);
            out.write("Needle", 6);
        }
        EXPECT_EQ(Run(5, "Needle", "F", "N", "Y"), "");
        EXPECT_EQ(Cursor(), 15u << 20) << "the written bytes were not read";
    }
}

// A read that fails ends a search as the file's end would, and what it did
// not read is not taken for empty.
TEST_F(SearchCommandParallel, AFailedReadLeavesNothingKnownPastIt) {
    for (unsigned workers : {1u, 4u}) {
        SCOPED_TRACE(workers);
        const Workers use(workers);
        Bytes bytes(20u << 20, '.');
        std::copy_n("Needle", 6, bytes.begin() + (15 << 20));
        Load(bytes);
        Slot().search_way = 0; // read, so that the fault is met
        {
            const dos::seam::Scope fault;
            dos::seam::Plan({dos::seam::Call::Read, 3, 5, -1});
            Run(5, "Needle", "F", "N", "Y");
        }
        EXPECT_EQ(Run(5, "Needle", "F", "N", "Y"), "");
        EXPECT_EQ(Cursor(), 15u << 20);
    }
}

// On one thread the way of reading is chosen once per file and kept: the
// same search reads the same way the next time.
TEST_F(SearchCommandParallel, OneThreadKeepsTheWayItChose) {
    const Workers use(1);
    Load(Bytes(40u << 20, '.'));
    EXPECT_EQ(Slot().search_way, -1);
    EXPECT_EQ(Run(0, "Needle", "F", "N", "Y"), "Search not found: \"Needle\"");
    ASSERT_GE(Slot().search_way, 0);
    for (int way : {0, 1}) {
        Slot().search_way = way;
        Slot().known_misses = {};
        const dos::seam::Scope counted;
        dos::seam::Plan({dos::seam::Call::Read, 1000000, 0, -1});
        EXPECT_EQ(Run((40u << 20) - 1, "Needle", "B", "N", "Y"), "Search not found: \"Needle\"");
        const int reads = dos::seam::Calls(dos::seam::Call::Read);
        if (way == 0)
            EXPECT_GT(reads, 100) << "chosen to read, but mapped";
        else
            EXPECT_LT(reads, 5) << "chosen to map, but read";
        EXPECT_EQ(Slot().search_way, way);
    }
}

} // namespace
