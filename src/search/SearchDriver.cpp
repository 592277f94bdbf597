// The search driver: reads the file block by block around the cursor, scans
// each block for the file's pattern, shows how far it has got, and stops on a
// hit, at the end or on Esc; the repeat and the progress bar beside it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "Search.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/FileMap.h"
#include "platform/WorkerPool.h"
#include "search/ParallelSearch.h"
#include "search/SearchBlocks.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"

namespace {

template <std::size_t N, class T> std::string TextOf(const std::array<T, N>& a) {
    std::string s;
    for (std::size_t i = 0; i < N && a[i] != T{}; ++i)
        s.push_back(static_cast<char>(a[i]));
    return s;
}

// Where one block lies: its first offset and the bytes asked for.
struct BlockPlace {
    std::uint64_t start;
    unsigned want;
};

// Forward the block starts at P; backward it ends just before P, and near the
// start of the file holds only what lies below P.
BlockPlace PlaceBlock(std::uint64_t P, bool backward) {
    constexpr unsigned S = SEARCHBUFFSIZE;
    if (!backward)
        return {P, S};
    if (P < S)
        return {0, static_cast<unsigned>(P)};
    return {P - S, S};
}

// Where the next block is placed from, so that consecutive blocks share
// n - 1 bytes: an occurrence across their edge lies whole in the later one.
std::uint64_t NextSplit(const BlockPlace& b, bool backward, unsigned n) {
    return backward ? b.start + n - 1 : b.start + SEARCHBUFFSIZE - (n - 1);
}

// The whole percentage of the file that lies below offset.
int PercentAt(std::uint64_t offset, std::uint64_t filesize) {
    if (filesize == 0)
        return 0;
    // Asked once per block: the 64-bit division where the product fits.
    if (offset <= UINT64_MAX / 100)
        return static_cast<int>(std::min<std::uint64_t>(offset * 100 / filesize, 100));
    __extension__ using Wide = unsigned __int128;
    const auto p = static_cast<Wide>(offset) * 100 / filesize;
    return static_cast<int>(std::min<Wide>(p, 100));
}

// The status window of a running search: its title says the direction, its
// body the pattern as shown and the progress bar with its figure.
class StatusWindow {
public:
    StatusWindow(bool backward, bool hex, const std::string& shown)
        : win_(Title(backward).c_str(), "ESC to EXIT", 15, 2, 15, 2, 0, 7, 70, 10, 1, 1) {
        win_.XYWrite(2, 2, hex ? "HEX Search String:" : "Search String:");
        win_.XYWrite(2, 3, "\"%s\"", shown.c_str());
        win_.XYWrite(2, 4, "Percent Complete:");
        win_.Show(-1, -1);
    }

    // Redraws the bar and the figure only when the whole percentage changed.
    void ShowProgress(int percent) {
        if (percent == last_percent_)
            return;
        DisplayGraph(&win_, 2, 5, 60, percent);
        win_.XYWrite(20, 4, "%3d%%", percent);
        win_.Update();
        last_percent_ = percent;
    }

    void ShowFullBar() {
        DisplayGraph(&win_, 2, 5, 60, 100);
        win_.Update();
    }

    void Hide() { win_.Hide(); }

private:
    static std::string Title(bool backward) {
        std::string title = "SEARCHING ";
        title += backward ? "BACKWARDS " : "FORWARD ";
        title += ". . . Please Wait.";
        return title;
    }

    VirtWindow win_;
    int last_percent_ = -1;
};

// How the block loop ended.
enum class Outcome { Hit, Stopped, Ended, Aborted };

// The block loop of one search and what it found, kept apart from the
// windows so that each step reads as one call.
class SearchRun {
public:
    SearchRun(VoraFile& file, SearchBlocks& blocks, StopCheck stop)
        : file_(file), blocks_(blocks), stop_(stop), backward_(file.search_direction != 0),
          counting_(file.search_countflag != 0), n_(file.searchstr_length) {}

    // Scans block after block from the split point P until a hit, a stop,
    // the end of the range or Esc: forward the hits from P on, backward
    // those that end at P or below it.
    Outcome Run(StatusWindow& status, std::uint64_t P) {
        for (;;) {
            const BlockPlace place = PlaceBlock(P, backward_);
            const std::uint64_t lastreadloc = std::min(place.start, file_.filesize);
            status.ShowProgress(PercentAt(lastreadloc, file_.filesize));
            unsigned bytesread = 0;
            const std::uint8_t* block =
                blocks_.Block(lastreadloc, place.want, backward_, bytesread);
            bool done = bytesread < place.want;
            // Fewer bytes than the file has there: cut short, or a read failed.
            if (bytesread < std::min<std::uint64_t>(place.want, file_.filesize - lastreadloc))
                whole_ = false;
            bool stop = false;
            if (!ScanMapped(block, bytesread, stop)) {
                done = true; // cut short meanwhile: as a failed read, the end
                whole_ = false;
            }
            else if (stop) {
                at_ = lastreadloc + index_;
                file_.GotoOffset(at_);
                return found_ ? Outcome::Hit : Outcome::Stopped;
            }
            if (!done) {
                if (backward_ && place.start == 0)
                    done = true;
                else
                    P = NextSplit(place, backward_, n_);
            }
            if (stop_())
                return Outcome::Aborted;
            if (done)
                return Outcome::Ended;
        }
    }

    std::uint64_t hits() const { return hit_; }
    // Where the hit, or the count's stop, lies.
    std::uint64_t at() const { return at_; }
    // Whether every block was read whole, as far as the file's known length.
    bool whole() const { return whole_; }

private:
    // ScanBlock where the block's pages may have left the file: false, with
    // the count as before the block, when they had.
    bool ScanMapped(const std::uint8_t* block, unsigned bytesread, bool& stop) {
        const std::uint64_t hits_before = hit_;
        auto scan = [&] { stop = ScanBlock(block, bytesread); };
        if (dos::ReadMapped(scan))
            return true;
        hit_ = hits_before;
        found_ = 0;
        return false;
    }

    // Runs the primitive the settings choose over one block; true on a first
    // hit or on the count's stop, with its index in the block.
    bool ScanBlock(const std::uint8_t* block, unsigned bytesread) {
        const std::uint8_t* pattern = file_.searchstr.data();
        found_ = 0;
        if (counting_) {
            if (!backward_)
                file_.Fsearch_count(&stopflag_, &hit_, pattern, block, bytesread);
            else
                file_.BKsearch_count(&stopflag_, &hit_, pattern, block, bytesread);
            index_ = stopflag_;
            return file_.stop_at_value != 0 && hit_ == file_.stop_at_value;
        }
        if (file_.ignore_case == 1)
            index_ = !backward_ ? file_.Fsearch_ignore_case(found_, pattern, block, bytesread)
                                : file_.BKsearch_ignore_case(found_, pattern, block, bytesread);
        else
            index_ = !backward_ ? file_.Fsearch_case_sensitive(found_, pattern, block, bytesread)
                                : file_.BKsearch_case_sensitive(found_, pattern, block, bytesread);
        return found_ == 1;
    }

    VoraFile& file_;
    SearchBlocks& blocks_;
    StopCheck stop_;
    const bool backward_;
    const bool counting_;
    const unsigned n_;
    std::uint64_t hit_ = 0;
    std::uint64_t stopflag_ = 0;
    std::uint64_t index_ = 0;
    std::uint64_t at_ = 0;
    bool whole_ = true;
    int found_ = 0;
};

// The closing message: the count in every count, else the miss; a first hit
// says nothing, the cursor shows it.
void ReportOutcome(Outcome outcome, bool counting, bool hex, const std::string& shown,
                   std::uint64_t hits) {
    char text[600];
    if (counting) {
        std::snprintf(text, sizeof text, "\"%s\" found %lu times.", shown.c_str(),
                      static_cast<unsigned long>(hits));
        MessageBox(text, 2);
    } else if (outcome != Outcome::Hit) {
        std::snprintf(text, sizeof text,
                      hex ? "HEX Search not found: \"%s\"" : "Search not found: \"%s\"",
                      shown.c_str());
        MessageBox(text, 4);
    }
}

// The starts of the hits a search from split point P looks at: forward
// from P on, each hit whole below the end; backward each hit ending at P or
// below.
psearch::Range StartsFrom(std::uint64_t P, bool backward, unsigned n, std::uint64_t end) {
    if (backward)
        return {0, P >= n ? P - n + 1 : 0};
    if (end < n || P > end - n)
        return {P, P};
    return {P, end - n + 1};
}

// What the known misses are of: the pattern and what the bytes are
// compared as.
std::vector<std::uint8_t> MissKey(const VoraFile& f) {
    std::vector<std::uint8_t> key = {static_cast<std::uint8_t>(f.ignore_case == 1),
                                     static_cast<std::uint8_t>(f.using_EBCDIC != 0),
                                     static_cast<std::uint8_t>(f.using_table != 0)};
    if (f.using_EBCDIC == 0 && f.using_table != 0)
        key.insert(key.end(), f.table.begin(), f.table.end());
    key.insert(key.end(), f.searchstr.begin(), f.searchstr.begin() + f.searchstr_length);
    return key;
}

bool MissesHold(const VoraFile& f, const std::vector<std::uint8_t>& key,
                const dos::FileState& id) {
    const VoraFile::KnownMisses& m = f.known_misses;
    return id.steady && !m.key.empty() && m.key == key && m.file == id;
}

// Leaves out of range the starts that the last searches over the same file
// found no hit at, where they border the range's beginning.
void SkipKnownMisses(const VoraFile& f, const std::vector<std::uint8_t>& key,
                     const dos::FileState& id, bool backward, psearch::Range& range) {
    if (!MissesHold(f, key, id) || range.hi <= range.lo)
        return;
    const VoraFile::KnownMisses& m = f.known_misses;
    if (!backward && m.lo <= range.lo && range.lo <= m.hi)
        range.lo = std::min(m.hi, range.hi);
    if (backward && m.lo <= range.hi && range.hi <= m.hi)
        range.hi = std::max(m.lo, range.lo);
}

// Adds the starts a search found empty to what is known, while the file
// stands as it did when the search began.
void KeepMisses(VoraFile& f, const std::vector<std::uint8_t>& key, const dos::FileState& id,
                psearch::Range clear) {
    if (!id.steady || clear.hi <= clear.lo || f.bytes.State() != id)
        return;
    VoraFile::KnownMisses& m = f.known_misses;
    if (MissesHold(f, key, id) && clear.lo <= m.hi && m.lo <= clear.hi) {
        m.lo = std::min(m.lo, clear.lo);
        m.hi = std::max(m.hi, clear.hi);
        return;
    }
    m.key = key;
    m.file = id;
    m.lo = clear.lo;
    m.hi = clear.hi;
}

// The closing message and the bar under it.
void Finish(Outcome outcome, bool counting, bool hex, const std::string& shown,
            std::uint64_t hits, StatusWindow& status) {
    if (outcome != Outcome::Hit)
        status.ShowFullBar();
    ReportOutcome(outcome, counting, hex, shown, hits);
    status.Hide();
}

} // namespace

void VoraFile::SearchAgain() {
    if (search_countflag)
        search_countflag = 0;
    ActualSearch();
}

void VoraFile::ActualSearch() {
    // Every index would match an empty pattern: nothing is scanned.
    if (searchstr_length == 0) {
        MessageBox("Nothing to search for!", 4);
        return;
    }
    // A search jumps as a movement does: it takes up a length another
    // program changed, so bytes added since are found too.
    FollowFileLength();
    search_offset = GetCurrentOffset() + 1;
    const bool backward = search_direction != 0;
    const bool counting = search_countflag != 0;
    const unsigned n = searchstr_length;
    // The split point, in 64 bits: the cursor may be the last offset there
    // is; backward no bytes lie past the end.
    std::uint64_t P = GetCurrentOffset() + 1;
    if (backward)
        P = std::min(P, filesize);

    const std::vector<std::uint8_t> key = MissKey(*this);
    const dos::FileState before = bytes.State();
    psearch::Range range = StartsFrom(P, backward, n, filesize);
    SkipKnownMisses(*this, key, before, backward, range);
    // The split point of what is left to scan.
    if (!backward)
        P = range.lo;
    else if (range.hi + n - 1 < P)
        P = range.hi + n - 1;

    const bool hex = hexsearchstr[0] != '\0';
    const std::string shown = hex ? TextOf(hexsearchstr) : TextOf(searchstr);
    const bool parallel =
        dos::work::Workers() > 1 && range.hi - range.lo >= psearch::kParallelFrom;
    Outcome outcome;
    std::uint64_t hits = 0;
    psearch::Range clear{0, 0}; // the starts this search found empty
    if (parallel) {
        StatusWindow status(backward, hex, shown);
        psearch::Query query;
        query.pattern = {searchstr.data(), n, ignore_case == 1};
        query.backward = backward;
        query.counting = counting;
        query.stop_at = stop_at_value;
        const psearch::Result r = psearch::Scan(
            *this, filesize, range, query,
            [&](std::uint64_t at) { status.ShowProgress(PercentAt(at, filesize)); }, EscTyped);
        if (r.outcome == psearch::Outcome::no_memory) {
            status.Hide();
            ErrorBox("Could not allocate space for search buffer!");
            return;
        }
        outcome = r.outcome == psearch::Outcome::hit       ? Outcome::Hit
                  : r.outcome == psearch::Outcome::counted ? Outcome::Stopped
                  : r.outcome == psearch::Outcome::stopped ? Outcome::Aborted
                                                           : Outcome::Ended;
        if (outcome == Outcome::Hit || outcome == Outcome::Stopped)
            GotoOffset(r.at);
        hits = r.hits;
        clear = backward ? psearch::Range{r.clear, range.hi} : psearch::Range{range.lo, r.clear};
        if (outcome == Outcome::Aborted) {
            MessageBox("Aborted by user.", 4);
            status.Hide();
        } else {
            Finish(outcome, counting, hex, shown, hits, status);
        }
    } else {
        SearchBlocks blocks(*this, filesize);
        if (!blocks.Allocate()) {
            ErrorBox("Could not allocate space for search buffer!");
            return;
        }
        blocks.UseChosen(search_way);
        const dos::MappedReadGuard mapped_reads;
        StatusWindow status(backward, hex, shown);
        SearchRun run(*this, blocks, EscTyped);
        outcome = run.Run(status, P);
        if (blocks.Chosen() >= 0)
            search_way = blocks.Chosen();
        hits = run.hits();
        if (outcome == Outcome::Hit)
            clear = backward ? psearch::Range{run.at() + 1, range.hi}
                             : psearch::Range{range.lo, run.at()};
        else if (outcome == Outcome::Ended && run.whole() && (!counting || hits == 0))
            clear = range;
        if (outcome == Outcome::Aborted) {
            MessageBox("Aborted by user.", 4);
            status.Hide();
            return;
        }
        Finish(outcome, counting, hex, shown, hits, status);
    }
    KeepMisses(*this, key, before, clear);
}

void DisplayGraph(VirtWindow* win, int x, int y, int length, int percent_done) {
    if (win == nullptr || length <= 0)
        return;
    percent_done = std::clamp(percent_done, 0, 100);
    win->GotoXY(x, y);
    int k = 0;
    float percent_drawn = 0.0f;
    while (static_cast<float>(percent_done) > percent_drawn) {
        ++k;
        percent_drawn = static_cast<float>(k) / static_cast<float>(length) * 100.0f;
        win->Write("%c", 178);
    }
    while (percent_drawn < 100.0f) {
        ++k;
        percent_drawn = static_cast<float>(k) / static_cast<float>(length) * 100.0f;
        win->Write("%c", 176);
    }
}
