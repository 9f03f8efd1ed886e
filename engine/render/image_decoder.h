#pragma once
// Compressed image bytes (JPEG, PNG, GIF) to pixels. The platform supplies the real decoder; the
// engine never links an image library itself.

#include <cstddef>
#include <cstdint>

#include "engine/base/result.h"
#include "engine/render/bitmap.h"

namespace sonavel::render {

class TImageDecoder {
public:
    virtual ~TImageDecoder() = default;
    // Decodes one complete JPEG, PNG or GIF image (first frame) into RGBA, straight or premultiplied
    // as the result says. Refuses images above maxPixels with an ekLimit error. Blocks; any thread.
    virtual TResult<TBitmap> Decode(const uint8_t* data, size_t size, uint64_t maxPixels) = 0;
};

// For tests and headless use without a decoder: every image is unsupported.
class TNullImageDecoder final : public TImageDecoder {
public:
    TResult<TBitmap> Decode(const uint8_t*, size_t, uint64_t) override {
        return Unsupported("no image decoder");
    }
};

} // namespace sonavel::render
