/*
 * Draws a script's pixels through a converted copy. RenderSelf refreshes the copy when the pixels'
 * version or size differs from what was last converted, so an unchanged bitmap costs no
 * conversion.
 */
#include "engine/movie/script_bitmap_object.h"

#include "engine/render/render_context.h"

namespace sonavel::movie {

TScriptBitmapObject::TScriptBitmapObject(TStage& stage, std::shared_ptr<avm1::IBitmapPixels> pixels, bool smoothing)
    : TDisplayObject(stage, nullptr), FPixels(std::move(pixels)), FSmoothing(smoothing) {}

TBounds TScriptBitmapObject::LocalBounds() const {
    TBounds b;
    // Without pixels the bounds stay empty, and RenderSelf draws nothing in the same case.
    if (!FPixels || !FPixels->Argb()) return b;
    b.Include(0, 0);
    b.Include(FPixels->Width() * kTwipsPerPixel, FPixels->Height() * kTwipsPerPixel);
    return b;
}

void TScriptBitmapObject::RenderSelf(render::TRenderContext& ctx) {
    const uint32_t* argb = FPixels ? FPixels->Argb() : nullptr;
    if (!argb) return;
    if (FCopiedVersion != FPixels->Version() || FCopy.Width != FPixels->Width() || FCopy.Height != FPixels->Height()) {
        // A new serial each time, so that back ends drop what they cached of the old pixels.
        FCopy = render::TBitmap::Make(FPixels->Width(), FPixels->Height());
        for (int32_t y = 0; y < FCopy.Height; ++y) {
            uint8_t* out = FCopy.Row(y);
            // Source rows are packed: row y starts y times the width into the pixels.
            const uint32_t* in = argb + size_t(y) * size_t(FCopy.Width);
            for (int32_t x = 0; x < FCopy.Width; ++x, out += 4) {
                uint32_t p = in[x];
                // Reorders packed ARGB into the bytes R, G, B, A: 0x80FF4020 becomes FF, 40, 20,
                // 80.
                out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = uint8_t(p >> 24);
            }
        }
        FCopiedVersion = FPixels->Version();
    }
    ctx.DrawBitmap(FCopy, FSmoothing);
}

} // namespace sonavel::movie
