// The Goto dialog: an offset typed in decimal, in hex or as a percentage of
// the file, with the run's history of entries on Up and Down.
#include "Goto.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "GotoField.h"
#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"

namespace {

using namespace keycode;

constexpr std::uint16_t kMaxOffsets = 30;

// Oldest first; the slot after the newest is always blank.
std::array<std::array<char, kGotoWideFieldLength + 1>, kMaxOffsets + 1> prev_offsets{};
std::uint16_t num_prev_offsets = 0;

} // namespace

void ClearGotoHistory() {
    for (auto& slot : prev_offsets)
        slot.fill('\0');
    num_prev_offsets = 0;
}

void Goto() {
    VirtWindow GWindow("Goto Offset", "", 15, 2, 15, 2, 15, 2, 70, 7, 2, 1);
    GWindow.Show(-1, -1);
    GWindow.XYWrite(2, 1, "Use up & down arrows to scroll through previous offsets entered.");
    GWindow.XYWrite(2, 2, "%s", "ENTER OFFSET: Example of Valid offsets are 15766,0xFF4d or 12%");
    GWindow.XYWrite(2, 4, ">");
    char offsetstr[256] = "";
    std::uint16_t cur_prev_offset = num_prev_offsets;
    VoraFile& file = vorafile[current_file];
    // A jump is a movement: it takes up a length another program changed.
    file.FollowFileLength();
    const std::size_t field = GotoFieldLength(file.filesize);

    int retcode;
    do {
        retcode = EditLine(GWindow, 3, 4, offsetstr, static_cast<int>(field));
        if (num_prev_offsets > 0 && (retcode == kUp || retcode == kDown)) {
            if (retcode == kUp && cur_prev_offset > 0)
                --cur_prev_offset;
            if (retcode == kDown && cur_prev_offset < num_prev_offsets)
                ++cur_prev_offset;
            // An entry made at a wider field is cut to this one.
            std::memcpy(offsetstr, prev_offsets[cur_prev_offset].data(), field);
            offsetstr[field] = '\0';
        }
    } while (retcode == kUp || retcode == kDown);

    if (offsetstr[0] == '\0')
        return;
    if (cur_prev_offset == num_prev_offsets && num_prev_offsets < kMaxOffsets) {
        auto& slot = prev_offsets[num_prev_offsets];
        slot.fill('\0');
        std::memcpy(slot.data(), offsetstr, strnlen(offsetstr, field));
        ++num_prev_offsets;
    }
    const std::uint64_t offset = GotoTarget(offsetstr, file.filesize);
    GWindow.Hide();
    file.GotoOffset(offset);
}
