// The Goto dialog: an offset typed in decimal, in hex or as a percentage of
// the file, with the run's history of entries on Up and Down.
#include "Goto.h"

#include <array>
#include <cmath>
#include <cstring>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "tools/Characters.h"

namespace {

using namespace keycode;

constexpr std::size_t kFieldLength = 12;
constexpr std::uint16_t kMaxOffsets = 30;

// Oldest first; the slot after the newest is always blank.
std::array<std::array<char, kFieldLength + 1>, kMaxOffsets + 1> prev_offsets{};
std::uint16_t num_prev_offsets = 0;

int DigitValue(char c, unsigned base) {
    const int v = HexDigitValue(c);
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

// An unsigned 32-bit number: a minus negates modulo 2^32, a value beyond
// 4294967295 gives 4294967295.
std::uint32_t ReadUnsigned(const char* s, unsigned base) {
    const bool minus = SkipBlanksAndSign(s);
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && DigitValue(s[2], 16) >= 0)
        s += 2;
    std::uint64_t value = 0;
    for (int d; (d = DigitValue(*s, base)) >= 0; ++s) {
        value = value * base + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    const auto v = static_cast<std::uint32_t>(value);
    return minus ? 0u - v : v;
}

// A decimal integer from the start of the text, as a signed 16-bit value.
std::int16_t ReadPercent(const char* s) {
    const bool minus = SkipBlanksAndSign(s);
    std::uint16_t value = 0; // modulo 65536 all along
    for (int d; (d = DigitValue(*s, 10)) >= 0; ++s)
        value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(d));
    if (minus)
        value = static_cast<std::uint16_t>(0u - value);
    return static_cast<std::int16_t>(value);
}

// filesize x f, truncated toward zero, low 32 bits; formed exactly from the
// float's mantissa and exponent.
std::uint32_t ExactProduct(std::uint32_t filesize, float f) {
    int exponent = 0;
    const float mantissa = std::frexp(f, &exponent); // f = mantissa x 2^exponent
    const auto m = static_cast<std::uint64_t>(std::ldexp(mantissa, 24)); // 24-bit integer
    const int shift = exponent - 24;
    const std::uint64_t product = std::uint64_t{filesize} * m; // below 2^56
    if (shift >= 0)
        return static_cast<std::uint32_t>(product << shift); // shift is at most 2
    if (shift <= -64)
        return 0;
    return static_cast<std::uint32_t>(product >> -shift);
}

} // namespace

std::uint32_t ParseOffset(const char* offsetstr, std::uint32_t filesize) {
    if (std::strchr(offsetstr, '%')) {
        // Widened as a signed value: -1% is 4294967295 percent.
        const auto percentnum = static_cast<std::uint32_t>(std::int32_t{ReadPercent(offsetstr)});
        // The quotient rounded once to single precision: the double holds it
        // closely enough that its rounding to float is the exact quotient's.
        const auto f = static_cast<float>(static_cast<double>(percentnum) / 100.0);
        return ExactProduct(filesize, f);
    }
    if (std::strstr(offsetstr, "0x") || std::strstr(offsetstr, "0X"))
        return ReadUnsigned(offsetstr, 16);
    return ReadUnsigned(offsetstr, 10);
}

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
    // The line editor may copy back up to its own limit.
    char offsetstr[256] = "";
    cursor(1);
    std::uint16_t cur_prev_offset = num_prev_offsets;

    int retcode;
    do {
        retcode = GWindow.GetWindowLine(3, 4, offsetstr, static_cast<int>(kFieldLength), 0);
        if (num_prev_offsets > 0 && (retcode == kUp || retcode == kDown)) {
            if (retcode == kUp && cur_prev_offset > 0)
                --cur_prev_offset;
            if (retcode == kDown && cur_prev_offset < num_prev_offsets)
                ++cur_prev_offset;
            std::memcpy(offsetstr, prev_offsets[cur_prev_offset].data(), kFieldLength + 1);
        }
    } while (retcode == kUp || retcode == kDown);
    cursor(0);

    if (offsetstr[0] == '\0')
        return;
    if (cur_prev_offset == num_prev_offsets && num_prev_offsets < kMaxOffsets) {
        auto& slot = prev_offsets[num_prev_offsets];
        std::strncpy(slot.data(), offsetstr, kFieldLength);
        slot[kFieldLength] = '\0';
        ++num_prev_offsets;
    }
    const std::uint32_t offset = ParseOffset(offsetstr, vorafile[current_file].filesize);
    GWindow.Hide();
    vorafile[current_file].GotoOffset(offset);
}
