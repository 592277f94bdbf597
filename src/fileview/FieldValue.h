// A record field's bytes read by its picture: the value as the field box
// shows it, and the test the field search makes of every record. Bytes in,
// a value or "invalid" out: no screen, no slot.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "fileview/Decoders.h"
#include "fileview/RecordLayout.h"

// What each byte value shows as: the slot's translation.
using ShownBytes = std::array<std::uint8_t, 256>;

struct FieldReading {
    bool valid = false; // false: the bytes do not fit the picture
    std::string text;   // the value; "invalid" when not valid
};

// Reads f from bytes, its own f.length bytes. Text goes through shown, a
// control code as "."; zoned digits are EBCDIC or ASCII by zone.
FieldReading ReadField(const RecordField& f, std::span<const std::uint8_t> bytes,
                       const ShownBytes& shown, decode::Zone zone);

// Whether a field's bytes hold one typed value: "12345" finds the packed
// 01 23 45 C, "-1.5" the S9V99 zoned 15 with a minus zone, "SMITH" the text
// SMITH and blanks after it.
class FieldMatch {
public:
    // Nothing when the text can be no value of f (letters for a number,
    // more decimals than its picture has).
    static std::optional<FieldMatch> For(const RecordField& f, std::string_view typed,
                                         const ShownBytes& shown, decode::Zone zone);
    // bytes: the field's f.length bytes.
    bool Matches(const std::uint8_t* bytes) const;

private:
    RecordField field_;
    const ShownBytes* shown_ = nullptr;
    decode::Zone zone_ = decode::Zone::ebcdic;
    std::string want_;     // text: what the field shows, trailing blanks off;
                           // numbers: the unscaled digits, no leading zeros
    bool negative_ = false;
    double number_ = 0;    // floats
};
