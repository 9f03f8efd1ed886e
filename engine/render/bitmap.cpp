/*
 * Makes zeroed bitmaps, numbers them and converts straight alpha to premultiplied.
 */
#include "engine/render/bitmap.h"

#include <atomic>

namespace sonavel::render {

uint64_t NextBitmapSerial() {
    // Counting starts at 1, so a serial of 0 can mean that none was given yet.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

TBitmap TBitmap::Make(int32_t width, int32_t height) {
    TBitmap b;
    b.Width = width > 0 ? width : 0;
    b.Height = height > 0 ? height : 0;
    b.Pixels.assign(size_t(b.Width) * size_t(b.Height) * 4, 0);
    b.Serial = NextBitmapSerial();
    return b;
}

void TBitmap::Premultiply() {
    if (Alpha == TAlphaKind::akPremultiplied) return;
    for (size_t i = 0; i + 3 < Pixels.size(); i += 4) {
        unsigned a = Pixels[i + 3];
        if (a == 255) continue;
        // Adding 127 rounds to nearest: 100 at alpha 129 gives 13027 / 255 = 51.
        for (int c = 0; c < 3; ++c) Pixels[i + c] = uint8_t((Pixels[i + c] * a + 127) / 255);
    }
    Alpha = TAlphaKind::akPremultiplied;
}

} // namespace sonavel::render
