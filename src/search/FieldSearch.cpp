// Records are read many at a time, in blocks of whole records from the
// byte source, and the field of each is tested in place: no record is
// decoded to text.
#include "search/FieldSearch.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/FieldBox.h"
#include "fileview/FieldValue.h"
#include "fileview/RecordLayout.h"
#include "fileview/VoraFile.h"
#include "search/Search.h"
#include "shell/Boxes.h"

namespace {

// Bytes read at a time: whole records, about this many.
constexpr std::size_t kBlockBytes = 4u << 20;

// ScanRecords takes a plain function pointer that is handed only a percentage, so the window to
// draw in is kept here. It points at a local of FindFieldValue and must be null again before that
// window goes away.
VirtWindow* progress_window = nullptr;
// The percentage last drawn, so that a block that doesn't change it costs no redraw; -1 equals no
// percentage and forces the first one.
int progress_shown = -1;

void ShowProgress(int percent) {
    if (!progress_window || percent == progress_shown)
        return;
    DisplayGraph(progress_window, 2, 5, 60, percent);
    progress_window->XYWrite(20, 4, "%3d%%", percent);
    progress_window->Update();
    progress_shown = percent;
}

int PercentOf(std::uint64_t done, std::uint64_t all) {
    if (all == 0)
        return 100;
    // Dividing by a hundredth of the total, plus 1, avoids a multiplication that could overflow
    // and a zero divisor. The result runs low: 500 of 1000 gives 500 / 11 = 45.
    return static_cast<int>(std::min<std::uint64_t>(100, done / (all / 100 + 1)));
}

} // namespace

std::optional<std::uint64_t> ScanRecords(const VoraFile& f, const RecordField& field,
                                         const FieldMatch& match, std::uint64_t from,
                                         std::uint32_t length, bool backward, StopCheck stop,
                                         bool& stopped, void (*progress)(int percent)) {
    stopped = false;
    const std::uint64_t size = f.filesize;
    const std::uint64_t end = std::uint64_t{field.offset} + field.length;
    // Keeps the divisions by length and the unsigned size - end below valid. With size 250, length
    // 100 and end 30, last is 220 / 100 + 1 = 3: the cut-off record at 200 still counts, as its
    // field is whole.
    if (length == 0 || end > length || size < end)
        return std::nullopt;
    // The records whose field lies whole in the file: 0 to last - 1.
    const std::uint64_t last = (size - end) / length + 1;
    const std::uint64_t per_block = std::max<std::uint64_t>(1, kBlockBytes / length);
    std::vector<std::uint8_t> block;
    // Record from itself is not tested either way. Forward, first is the next record to test;
    // backward, it is the bound just above it, brought down to last when from lies beyond.
    std::uint64_t first = backward ? (from == 0 ? 0 : std::min(from, last)) : from + 1;
    const std::uint64_t total = backward ? first : (last > first ? last - first : 0);
    std::uint64_t done = 0;
    for (;;) {
        std::uint64_t lo, hi; // the records of this block
        if (backward) {
            if (first == 0)
                return std::nullopt;
            hi = first;
            lo = hi > per_block ? hi - per_block : 0;
        } else {
            if (first >= last)
                return std::nullopt;
            lo = first;
            hi = std::min(last, lo + per_block);
        }
        if (progress)
            progress(PercentOf(done, total));
        // The block stops at the end of its last record's field, so a cut-off final record asks
        // for nothing past the file's end: 3 records of 100 with end 30 take 230 bytes.
        const std::uint64_t bytes = (hi - lo - 1) * length + end;
        block.resize(static_cast<std::size_t>(bytes));
        const std::size_t got = f.bytes.ReadAt(lo * length, block).bytes;
        // A short read ends the file where it stopped.
        const std::uint64_t whole = got < end ? 0 : (got - end) / length + 1;
        const std::uint64_t usable = std::min<std::uint64_t>(hi - lo, whole);
        const std::uint8_t* p = block.data() + field.offset;
        if (backward) {
            // Counts down from usable - 1 to 0 without the unsigned k passing below zero, so the
            // match nearest the starting record wins.
            for (std::uint64_t k = usable; k-- > 0;)
                if (match.Matches(p + k * length))
                    return lo + k;
            if (usable < hi - lo)
                return std::nullopt;
            first = lo;
        } else {
            for (std::uint64_t k = 0; k < usable; ++k)
                if (match.Matches(p + k * length))
                    return lo + k;
            if (usable < hi - lo)
                return std::nullopt;
            // hi was left out of this block, so the next one starts there with no gap or overlap.
            first = hi;
        }
        done += hi - lo;
        // Asked only after the block is tested, so a match in it is returned even if a stop is
        // waiting.
        if (stop && stop()) {
            stopped = true;
            return std::nullopt;
        }
    }
}

void FindFieldValue(VoraFile& f) {
    if (!FieldBoxShowing(f))
        return;
    const RecordLayout& layout = *f.record_fields.fields;
    // A current index past the layout's end falls back to the last field; the layout must hold at
    // least one.
    const RecordField& field =
        layout.fields[std::min(f.record_fields.current, layout.fields.size() - 1)];
    char value[56] = "";
    {
        VirtWindow dialog("Find Field Value", "ESC to EXIT", 14, 1, 14, 1, 0, 7, 60, 5, 2, 1);
        dialog.XYWrite(2, 2, "Enter value of %.40s:", field.name.c_str());
        dialog.Show(-1, -1);
        EditLine(dialog, 2, 3, value);
    }
    if (value[0] == '\0')
        return;
    const ShownBytes shown = ShownBytesOf(f);
    const auto match = FieldMatch::For(field, value, shown, ZoneOf(f));
    char text[160];
    if (!match) {
        std::snprintf(text, sizeof text, "\"%s\" is no value of %.30s.", value,
                      field.name.c_str());
        MessageBox(text, 4);
        return;
    }
    // Done before the scan, which takes its bounds from f.filesize once, at its start.
    f.FollowFileLength();
    const bool backward = f.search_direction != 0;
    std::string title = "SEARCHING ";
    title += backward ? "BACKWARDS " : "FORWARD ";
    title += ". . . Please Wait.";
    VirtWindow status(title.c_str(), "ESC to EXIT", 15, 2, 15, 2, 0, 7, 70, 10, 1, 1);
    status.XYWrite(2, 2, "Field %.40s:", field.name.c_str());
    status.XYWrite(2, 3, "\"%s\"", value);
    status.XYWrite(2, 4, "Percent Complete:");
    status.Show(-1, -1);
    progress_window = &status;
    progress_shown = -1;
    bool stopped = false;
    const auto found = ScanRecords(f, field, *match, FieldBoxRecord(f), f.listrecordlength,
                                   backward, EscTyped, stopped, ShowProgress);
    progress_window = nullptr;
    // Tested before found, because a stopped scan also returns no record.
    if (stopped) {
        MessageBox("Aborted by user.", 4);
        return;
    }
    if (!found) {
        // Drawn directly: progress_window is already null, and the scan reports before each block,
        // so it never shows the last one as done.
        DisplayGraph(&status, 2, 5, 60, 100);
        status.Update();
        std::snprintf(text, sizeof text, "Search not found: \"%s\"", value);
        MessageBox(text, 4);
        return;
    }
    f.GotoOffset(*found * f.listrecordlength);
}
