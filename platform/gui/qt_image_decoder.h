#pragma once
// JPEG, PNG and GIF decoding for the engine through Qt's image readers.

#include "engine/render/image_decoder.h"

namespace sonavel::platform {

class TQtImageDecoder final : public render::TImageDecoder {
public:
    // Any thread; blocks while decoding. The result is premultiplied RGBA with a fresh serial.
    TResult<render::TBitmap> Decode(const uint8_t* data, size_t size, uint64_t maxPixels) override;
};

} // namespace sonavel::platform
