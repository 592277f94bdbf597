// The search driver: reads the file block by block around the cursor, scans
// each block for the file's pattern, shows how far it has got, and stops on a
// hit, at the end or on Esc; the repeat and the progress bar beside it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "Search.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/FileMap.h"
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

    // Scans block after block from the split point until a hit, a stop, the
    // end of the range or Esc.
    Outcome Run(StatusWindow& status) {
        // The split point, in 64 bits: the cursor may be the last offset there is.
        std::uint64_t P = file_.GetCurrentOffset() + 1;
        if (backward_)
            P = std::min(P, file_.filesize); // no bytes lie past the end
        for (;;) {
            const BlockPlace place = PlaceBlock(P, backward_);
            const std::uint64_t lastreadloc = std::min(place.start, file_.filesize);
            status.ShowProgress(PercentAt(lastreadloc, file_.filesize));
            unsigned bytesread = 0;
            const std::uint8_t* block =
                blocks_.Block(lastreadloc, place.want, backward_, bytesread);
            bool done = bytesread < place.want;
            bool stop = false;
            if (!ScanMapped(block, bytesread, stop))
                done = true; // cut short meanwhile: as a failed read, the end
            else if (stop) {
                file_.GotoOffset(lastreadloc + index_);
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
    SearchBlocks blocks(*this, filesize);
    if (!blocks.Allocate()) {
        ErrorBox("Could not allocate space for search buffer!");
        return;
    }
    search_offset = GetCurrentOffset() + 1;
    const dos::MappedReadGuard mapped_reads;

    const bool hex = hexsearchstr[0] != '\0';
    const std::string shown = hex ? TextOf(hexsearchstr) : TextOf(searchstr);
    StatusWindow status(search_direction != 0, hex, shown);
    SearchRun run(*this, blocks, EscTyped);
    const Outcome outcome = run.Run(status);
    if (outcome == Outcome::Aborted) {
        MessageBox("Aborted by user.", 4);
        status.Hide();
        return;
    }
    if (outcome != Outcome::Hit)
        status.ShowFullBar();
    ReportOutcome(outcome, search_countflag != 0, hex, shown, run.hits());
    status.Hide();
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
