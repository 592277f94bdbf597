// The six scans of one search block for the file's current pattern: first
// hit forward or backward, exact or folded, and the two counts.
#include "fileview/VoraFile.h"
#include "search/ScanKernels.h"

namespace {

// Only the pointer is stored, so the pattern bytes must outlive the scan. The length is passed
// apart from them, so a zero byte from a hex search is matched like any other.
scan::Pattern PatternOf(const std::uint8_t* pattern, std::uint16_t length, bool fold) {
    scan::Pattern p;
    p.bytes = pattern;
    p.n = length;
    p.fold = fold;
    return p;
}

// A miss and a hit at index 0 both return 0; only found tells them apart. It is set on a hit and
// never cleared here, so the caller must zero it before each block, as ScanBlock does.
std::uint32_t Report(long hit, int& found) {
    // Tested before the cast, which would turn -1 into 4294967295.
    if (hit < 0)
        return 0;
    found = 1;
    return static_cast<std::uint32_t>(hit);
}

} // namespace

// The length comes from searchstr_length, so pattern must hold at least that many bytes.
std::uint32_t VoraFile::Fsearch_case_sensitive(int& found, const std::uint8_t* pattern,
                                               const std::uint8_t* searchbuffer,
                                               unsigned int bytesread) {
    return Report(
        scan::FindFirst(PatternOf(pattern, searchstr_length, false), searchbuffer, bytesread),
        found);
}

std::uint32_t VoraFile::Fsearch_ignore_case(int& found, const std::uint8_t* pattern,
                                            const std::uint8_t* searchbuffer,
                                            unsigned int bytesread) {
    return Report(
        scan::FindFirst(PatternOf(pattern, searchstr_length, true), searchbuffer, bytesread),
        found);
}

// The highest index is the hit nearest the split point: "ab" in "abxab" gives 3, not 0.
std::uint32_t VoraFile::BKsearch_case_sensitive(int& found, const std::uint8_t* pattern,
                                                const std::uint8_t* searchbuffer,
                                                unsigned int bytesread) {
    return Report(
        scan::FindLast(PatternOf(pattern, searchstr_length, false), searchbuffer, bytesread),
        found);
}

std::uint32_t VoraFile::BKsearch_ignore_case(int& found, const std::uint8_t* pattern,
                                             const std::uint8_t* searchbuffer,
                                             unsigned int bytesread) {
    return Report(
        scan::FindLast(PatternOf(pattern, searchstr_length, true), searchbuffer, bytesread), found);
}

// times_hit runs on across blocks: with stop_at_value 5 and 3 hits already counted, this block's
// second hit stops the scan and puts its index in stopflag.
void VoraFile::Fsearch_count(std::uint64_t* stopflag, std::uint64_t* times_hit,
                             const std::uint8_t* pattern, const std::uint8_t* searchbuffer,
                             unsigned int bytesread) {
    scan::Count(PatternOf(pattern, searchstr_length, ignore_case == 1), searchbuffer, bytesread,
                false, stop_at_value, times_hit, stopflag);
}

void VoraFile::BKsearch_count(std::uint64_t* stopflag, std::uint64_t* times_hit,
                              const std::uint8_t* pattern, const std::uint8_t* searchbuffer,
                              unsigned int bytesread) {
    scan::Count(PatternOf(pattern, searchstr_length, ignore_case == 1), searchbuffer, bytesread,
                true, stop_at_value, times_hit, stopflag);
}
