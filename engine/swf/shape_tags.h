#pragma once
// DefineShape 1-4 and DefineMorphShape 1-2 into the plain structs of shape.h, and the shape record
// reader that glyphs share.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/result.h"
#include "engine/swf/bit_reader.h"
#include "engine/swf/shape.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

struct TDefineShape {
    uint16_t CharacterId = 0;
    TShape Shape;
};

struct TDefineMorphShape {
    uint16_t CharacterId = 0;
    TMorphShape Morph;
};

// Style arrays of a shape of `shapeVersion` (1..4: colours RGB below 3, LINESTYLE2 at 4).
std::vector<TFillStyle> ReadFillStyles(TBitReader& r, int shapeVersion);
std::vector<TLineStyle> ReadLineStyles(TBitReader& r, int shapeVersion);
// Shape records from the bit position after the fill/line index bit counts, up to the end record
// or the end of data. `fillBits`/`lineBits` are the initial counts. Sets r.Failed() when the data
// ends before the end record; the records read until then are returned.
std::vector<TShapeRecord> ReadShapeRecords(TBitReader& r, int shapeVersion, uint32_t fillBits, uint32_t lineBits);

// Errors carry the tag code and offset. A shape whose records are cut short keeps the records
// read before the cut (flagged by the returned error only when nothing usable remains).
TResult<TDefineShape> ParseDefineShape(const TTag& tag);
TResult<TDefineMorphShape> ParseDefineMorphShape(const TTag& tag);

} // namespace sonavel::swf
