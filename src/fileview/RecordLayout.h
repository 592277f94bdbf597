// The fields of one fixed-length record, as a copybook describes them: each
// elementary field with its place, its size and how its bytes are read. A
// plain type: the copybook reader makes it, the slot holds it, the field box
// and the field search read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How a field's bytes hold its value.
enum class FieldKind {
    text,         // PIC X or A: characters
    zoned,        // PIC 9 DISPLAY: one digit a byte
    binary,       // COMP, COMP-4, COMP-5, BINARY: big-endian two's complement
    packed,       // COMP-3, PACKED-DECIMAL: two digits a byte and a sign nibble
    float_single, // COMP-1: IBM hexadecimal floating point, 4 bytes
    float_double  // COMP-2: IBM hexadecimal floating point, 8 bytes
};

struct RecordField {
    std::string name;        // with its OCCURS subscripts: "AMOUNT(3)"
    std::uint32_t offset = 0; // from the record's first byte
    std::uint32_t length = 0; // bytes
    FieldKind kind = FieldKind::text;
    int digits = 0;           // the picture's 9s
    int scale = 0;            // digits after the implied point; below 0 for trailing Ps
    bool is_signed = false;   // S in the picture
    bool sign_leading = false;
    bool sign_separate = false;
    // Part of a REDEFINES (or of a later 01 record): another reading of
    // bytes an earlier field already covers.
    bool alternative = false;
    int line = 0;             // the copybook line that describes it
};

struct RecordLayout {
    std::vector<RecordField> fields; // in copybook order, OCCURS spelled out
    std::uint32_t record_length = 0; // the end of the field that ends last
};
