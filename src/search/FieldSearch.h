// The field search: the next record whose current field in the field box
// holds a typed value, read by the field's picture.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/Keys.h"

class VoraFile;
class FieldMatch;
struct RecordField;

// Asks for a value of the box's current field and goes to the next record,
// in the search direction from the record at the top of the view, that
// holds it; shows the search's progress, stops on Esc.
void FindFieldValue(VoraFile& f);

// The scan alone: the record number of the first match after (or before,
// backward) record from, in records of length bytes; nothing at the end, or
// when stop said so (stopped is then set).
std::optional<std::uint64_t> ScanRecords(const VoraFile& f, const RecordField& field,
                                         const FieldMatch& match, std::uint64_t from,
                                         std::uint32_t length, bool backward, StopCheck stop,
                                         bool& stopped, void (*progress)(int percent) = nullptr);
