#pragma once
// The bitmap character tags to pixels: DefineBits (with the movie's JPEGTables), DefineBitsJPEG2-4
// (JPEG, PNG or GIF data, optional zlib alpha plane) and DefineBitsLossless 1-2 (formats 3, 4, 5).

#include <cstdint>
#include <vector>

#include "engine/base/result.h"
#include "engine/render/bitmap.h"
#include "engine/render/image_decoder.h"

namespace sonavel::render {

// Largest bitmap the engine decodes, in pixels (a 8192 x 8192 picture; Flash Player's own limit is
// of this order). Anything larger is refused with one message.
constexpr uint64_t kMaxBitmapPixels = 8192ull * 8192ull;
constexpr int32_t kMaxBitmapSide = 16384;

enum class TBitmapTagKind : uint8_t {
    bkBits,      // DefineBits: JPEG data without tables (JPEGTables supplies them)
    bkJpeg2,     // DefineBitsJPEG2: complete JPEG, PNG or GIF
    bkJpeg3,     // DefineBitsJPEG3: as JPEG2 plus a zlib-compressed alpha plane
    bkJpeg4,     // DefineBitsJPEG4: as JPEG3 plus a deblocking strength
    bkLossless,  // DefineBitsLossless: RGB
    bkLossless2, // DefineBitsLossless2: RGBA
};

// The raw fields of one bitmap tag, as the parser found them (bytes are copied, not decoded).
struct TBitmapTagData {
    TBitmapTagKind Kind = TBitmapTagKind::bkJpeg2;
    uint16_t CharacterId = 0;
    std::vector<uint8_t> ImageData; // JPEG/PNG/GIF bytes, or for lossless the zlib stream
    std::vector<uint8_t> AlphaData; // JPEG3/4: zlib-compressed alpha plane (may be empty)
    double Deblocking = 0;          // JPEG4, 8.8 fixed point already converted
    // lossless only
    uint8_t Format = 5;          // 3: 8-bit colour-mapped, 4: 15-bit RGB (RGBA for Lossless2 n/a), 5: 32-bit
    uint16_t Width = 0, Height = 0;
    uint16_t ColorTableSize = 0; // format 3: number of colours minus one, as stored
};

// A JPEG stream as decoders accept it: one start marker, stray start/end markers between the
// tables and the image dropped (the erroneous header FF D9 FF D8 included), the scan kept as is.
std::vector<uint8_t> NormalizeJpeg(const std::vector<uint8_t>& data);

// Decodes one bitmap tag into a premultiplied bitmap with a fresh serial. `jpegTables` is the
// movie's JPEGTables payload (empty when there is none). Never throws; a broken or oversized
// bitmap is an error value. Blocks; any thread.
TResult<TBitmap> DecodeBitmapTag(const TBitmapTagData& tag, const std::vector<uint8_t>& jpegTables,
                                 TImageDecoder& decoder);

} // namespace sonavel::render
