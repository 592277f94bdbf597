#include "RIDADE.h"

std::uint32_t VoraFile::Fsearch_case_sensitive(int&, const std::uint8_t*, const std::uint8_t*,
                                               unsigned int) {
    return 0;
}
std::uint32_t VoraFile::Fsearch_ignore_case(int&, const std::uint8_t*, const std::uint8_t*,
                                            unsigned int) {
    return 0;
}
std::uint32_t VoraFile::BKsearch_case_sensitive(int&, const std::uint8_t*, const std::uint8_t*,
                                                unsigned int) {
    return 0;
}
std::uint32_t VoraFile::BKsearch_ignore_case(int&, const std::uint8_t*, const std::uint8_t*,
                                             unsigned int) {
    return 0;
}
void VoraFile::Fsearch_count(std::uint32_t*, std::uint32_t*, const std::uint8_t*,
                             const std::uint8_t*, unsigned int) {}
void VoraFile::BKsearch_count(std::uint32_t*, std::uint32_t*, const std::uint8_t*,
                              const std::uint8_t*, unsigned int) {}
