// The field box over the list view: the fields of the record at the top of
// the view, by name, each with its place, its bytes and its value.
#pragma once

#include <cstdint>

#include "fileview/FieldValue.h"

class VoraFile;
struct RecordField;

// Whether the slot shows its field box: a layout loaded and shown, the list
// view, a record length.
bool FieldBoxShowing(const VoraFile& f);
// Draws the slot's field box, left on the screen until the next redraw.
void DrawFieldBox(const VoraFile& f);
// The fields one page of the box holds on this screen.
std::size_t FieldBoxPageRows();
// Moves the box's field by step fields, or to the first field of the page
// pages away; both stay inside the layout.
void StepFieldBox(VoraFile& f, int step);
void PageFieldBox(VoraFile& f, int pages);

// The record the box reads: the one at the top of the list view.
std::uint64_t FieldBoxRecord(const VoraFile& f);
// The slot's translation of every byte value, and the zone its digits have.
ShownBytes ShownBytesOf(const VoraFile& f);
decode::Zone ZoneOf(const VoraFile& f);
