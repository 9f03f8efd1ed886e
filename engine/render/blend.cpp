/*
 * Combines a layer with its background on premultiplied pixels. BlendBlock scales each source
 * pixel by the layer's alpha, skips those left without any and passes the rest to BlendPixel,
 * which works in 0..1. Add, subtract, invert, alpha and erase are computed there; other modes go
 * channel by channel through Separable.
 */
#include "engine/render/blend.h"

#include <algorithm>
#include <cmath>

namespace sonavel::render {
namespace {

// Channel math in 0..1 with premultiplied inputs: c = colour, a = alpha of src (s) and dst (d).
double Separable(double cs, double as, double cd, double ad, TBlendMode mode) {
    switch (mode) {
    case TBlendMode::bmMultiply:
        // The last two terms let each side show through where the other is not opaque. With both
        // opaque only the product remains: 0.5 and 0.5 give 0.25.
        return cs * cd + cs * (1 - ad) + cd * (1 - as);
    case TBlendMode::bmScreen:
        return cs + cd - cs * cd;
    case TBlendMode::bmLighten:
        return std::max(cs * ad, cd * as) + cs * (1 - ad) + cd * (1 - as);
    case TBlendMode::bmDarken:
        return std::min(cs * ad, cd * as) + cs * (1 - ad) + cd * (1 - as);
    case TBlendMode::bmDifference:
        // For opaque pixels this is the absolute difference: 0.8 and 0.3 give 1.1 - 0.6 = 0.5.
        return cs + cd - 2 * std::min(cs * ad, cd * as);
    case TBlendMode::bmHardLight:
    case TBlendMode::bmOverlay: {
        // Hard light keys on the source, overlay on the background.
        bool hard = mode == TBlendMode::bmHardLight;
        double key = hard ? cs : cd, keyA = hard ? as : ad;
        // Comparing 2 * key with its alpha asks whether the unpremultiplied key is at most one
        // half, without a division that would fail at alpha 0.
        double mixed = 2 * key <= keyA ? 2 * cs * cd : as * ad - 2 * (ad - cd) * (as - cs);
        return mixed + cs * (1 - ad) + cd * (1 - as);
    }
    default:
        // Modes without a case of their own get plain source-over.
        return cs + cd * (1 - as);
    }
}

// Clamping must precede the narrowing: a sum of 1.2 gives 306, which would wrap to 50.
uint8_t To8(double v) { return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L)); }

} // namespace

TPremultiplied BlendPixel(TPremultiplied dst, TPremultiplied src, TBlendMode mode) {
    double sr = src.R / 255.0, sg = src.G / 255.0, sb = src.B / 255.0, sa = src.A / 255.0;
    double dr = dst.R / 255.0, dg = dst.G / 255.0, db = dst.B / 255.0, da = dst.A / 255.0;
    double over = sa + da * (1 - sa);
    switch (mode) {
    case TBlendMode::bmAdd:
        return {To8(sr + dr), To8(sg + dg), To8(sb + db), To8(sa + da)};
    case TBlendMode::bmSubtract:
        return {To8(std::max(0.0, dr - sr)), To8(std::max(0.0, dg - sg)), To8(std::max(0.0, db - sb)), To8(over)};
    case TBlendMode::bmInvert:
        // The background turns to its negative wherever the layer covers it.
        return {To8((da - dr) * sa + dr * (1 - sa)), To8((da - dg) * sa + dg * (1 - sa)),
                To8((da - db) * sa + db * (1 - sa)), dst.A};
    case TBlendMode::bmAlpha:
        // Only the layer's alpha counts here, not its colour.
        return {To8(dr * sa), To8(dg * sa), To8(db * sa), To8(da * sa)};
    case TBlendMode::bmErase:
        return {To8(dr * (1 - sa)), To8(dg * (1 - sa)), To8(db * (1 - sa)), To8(da * (1 - sa))};
    default:
        return {To8(Separable(sr, sa, dr, da, mode)), To8(Separable(sg, sa, dg, da, mode)),
                To8(Separable(sb, sa, db, da, mode)), To8(over)};
    }
}

void BlendBlock(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int height,
                TBlendMode mode, double alpha) {
    // The scale runs to 256, not 255, so full alpha leaves each byte unchanged after the shift by
    // 8; 0.5 gives 128 and turns 255 into 127.
    unsigned scale = unsigned(std::clamp(std::lround(alpha * 256.0), 0L, 256L));
    for (int y = 0; y < height; ++y) {
        uint8_t* d = dst + y * dstStride;
        const uint8_t* s = src + y * srcStride;
        for (int x = 0; x < width; ++x, d += 4, s += 4) {
            TPremultiplied sp{uint8_t((s[0] * scale) >> 8), uint8_t((s[1] * scale) >> 8), uint8_t((s[2] * scale) >> 8),
                              uint8_t((s[3] * scale) >> 8)};
            // Where the layer drew nothing the background stays, in the alpha mode too: Flash
            // composites only the pixels the layer covers.
            if (sp.A == 0) continue;
            TPremultiplied r = BlendPixel({d[0], d[1], d[2], d[3]}, sp, mode);
            d[0] = r.R;
            d[1] = r.G;
            d[2] = r.B;
            d[3] = r.A;
        }
    }
}

} // namespace sonavel::render
