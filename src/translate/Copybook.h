// The copybook reader: the record description of a COBOL copybook, in fixed
// or free format, read to the fields of a record. Text in, the fields or the
// line refused out: no screen, no slot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fileview/RecordLayout.h"

// The most fields a layout holds, OCCURS spelled out, and its longest record.
inline constexpr std::size_t kCopybookMostFields = 65536;
inline constexpr std::uint32_t kCopybookLongestRecord = 16u << 20;

struct CopybookRead {
    bool ok = false;
    RecordLayout layout; // when ok
    int line = 0;        // the line refused, from 1
    std::string reason;  // what was not understood there
    // "line 12: PIC clause not understood: Z(5)"
    std::string Message() const;
};

CopybookRead ReadCopybook(std::string_view text);
