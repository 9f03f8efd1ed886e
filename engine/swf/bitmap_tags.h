#pragma once
// The bitmap tags as the file stores them: JPEGTables, DefineBits, DefineBitsJPEG2-4 and
// DefineBitsLossless 1-2. Only the fields are read; the bytes stay compressed (the renderer
// decodes them to pixels). Spans point into the movie's bytes.

#include <cstdint>
#include <span>

#include "engine/base/result.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

enum class TBitmapFormat : uint8_t {
    bfBits,      // DefineBits: JPEG without tables
    bfJpeg2,     // JPEG, PNG or GIF
    bfJpeg3,     // as JPEG2 plus a zlib alpha plane
    bfJpeg4,     // as JPEG3 plus deblocking
    bfLossless,  // zlib RGB
    bfLossless2, // zlib premultiplied ARGB
};

struct TDefineBitmap {
    TBitmapFormat Format = TBitmapFormat::bfJpeg2;
    uint16_t CharacterId = 0;
    std::span<const uint8_t> ImageData; // JPEG/PNG/GIF, or the lossless zlib stream
    std::span<const uint8_t> AlphaData; // JPEG3/4
    double Deblocking = 0;              // JPEG4
    uint8_t LosslessFormat = 5;         // 3 colour-mapped, 4 RGB15, 5 RGB32
    uint16_t Width = 0, Height = 0;     // lossless
    uint16_t ColorTableSize = 0;        // lossless format 3: colours minus one, as stored
};

// Any bitmap tag; errors carry the tag code and offset.
TResult<TDefineBitmap> ParseDefineBitmap(const TTag& tag);

} // namespace sonavel::swf
