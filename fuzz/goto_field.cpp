// The Goto field: whatever is typed, the target is a byte of the file, and
// plain decimal, "0x" hexadecimal and whole percentages read as a simple
// reference reads them.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Property.h"
#include "tools/GotoField.h"

namespace {

constexpr std::uint64_t k4G = 1ULL << 32;

// The file's size from the first nine bytes: small, below 4 GiB, around
// 4 GiB or any 64-bit size.
std::uint64_t SizeOf(const std::uint8_t*& data, std::size_t& size) {
    std::uint64_t raw = 0;
    unsigned kind = 0;
    if (size > 0) {
        kind = data[0] % 4;
        ++data;
        --size;
    }
    for (int i = 0; i < 8 && size > 0; ++i, ++data, --size)
        raw |= std::uint64_t{data[0]} << (8 * i);
    switch (kind) {
    case 0:
        return raw & 0xFFFF;
    case 1:
        return raw & 0xFFFFFFFF;
    case 2:
        return k4G - 0x8000 + (raw & 0xFFFF);
    default:
        return raw;
    }
}

bool AllOf(const std::string& s, const char* set) {
    return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}

// strtoull's reading of digits alone, UINT64_MAX past 64 bits.
std::uint64_t Reference(const std::string& digits, int base) {
    errno = 0;
    const unsigned long long v = std::strtoull(digits.c_str(), nullptr, base);
    return errno == ERANGE ? UINT64_MAX : v;
}

void CheckReadings(const std::string& text, std::uint64_t filesize) {
    const bool large = filesize > UINT32_MAX;
    const std::uint64_t most = large ? UINT64_MAX : UINT32_MAX;
    const std::uint64_t offset = ParseOffset(text.c_str(), filesize);
    if (AllOf(text, "0123456789")) {
        Expect(offset == std::min(Reference(text, 10), most), "decimal as strtoull reads it");
    } else if (text.size() > 2 && (text[1] == 'x' || text[1] == 'X') && text[0] == '0' &&
               AllOf(text.substr(2), "0123456789abcdefABCDEF")) {
        Expect(offset == std::min(Reference(text.substr(2), 16), most), "hex as strtoull reads it");
    } else if (text.size() > 1 && text.back() == '%' &&
               AllOf(text.substr(0, text.size() - 1), "0123456789")) {
        const std::string digits = text.substr(0, text.size() - 1);
        if (large) {
            // The exact fraction, rounded down, at most UINT64_MAX.
            __extension__ using Wide = unsigned __int128;
            const std::uint64_t percent = Reference(digits, 10);
            const Wide exact = Wide{filesize} * percent / 100;
            Expect(offset == (exact > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(exact)),
                   "a percentage of a large file is its exact fraction");
        } else {
            // The percent's low 16 bits; while they are a positive int16,
            // the size times the float quotient, exact in a long double.
            unsigned low16 = 0;
            for (const char c : digits)
                low16 = (low16 * 10 + static_cast<unsigned>(c - '0')) & 0xFFFF;
            if (low16 < 0x8000) {
                const auto f = static_cast<float>(static_cast<double>(low16) / 100.0);
                const auto product = static_cast<std::uint64_t>(static_cast<long double>(filesize) *
                                                                static_cast<long double>(f));
                Expect(offset == (product & 0xFFFFFFFF),
                       "a percentage of a small file in single precision");
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t filesize = SizeOf(data, size);
    // The field holds a C string.
    const std::string text(reinterpret_cast<const char*>(data),
                           strnlen(reinterpret_cast<const char*>(data), size));

    const std::uint64_t target = GotoTarget(text.c_str(), filesize);
    if (filesize == 0)
        Expect(target == 0, "an empty file lands on byte 0");
    else
        Expect(target < filesize, "the target lies inside the file");
    const std::uint64_t offset = ParseOffset(text.c_str(), filesize);
    Expect(offset < filesize ? target == offset : target == (filesize == 0 ? 0 : filesize - 1),
           "an offset inside the file is the target, one past it the last byte");
    const std::size_t field = GotoFieldLength(filesize);
    Expect(field == (filesize > UINT32_MAX ? kGotoWideFieldLength : kGotoFieldLength),
           "the field is wide exactly from 4 GiB on");
    CheckReadings(text, filesize);
    return 0;
}
