#include "engine/render/bitmap_decode.h"

namespace sonavel::render {

TResult<TBitmap> DecodeBitmapTag(const TBitmapTagData& tag, const std::vector<uint8_t>& jpegTables,
                                 TImageDecoder& decoder) {
    return Unsupported("bitmap decoding not built yet");
}

} // namespace sonavel::render
