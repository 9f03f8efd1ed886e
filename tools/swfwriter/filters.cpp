/*
 * Builds filter descriptions and serialises them as SWF filter records. The factory functions fill
 * in fields for their kind and leave the rest at the struct's defaults; the gradient kinds have no
 * factory, so a caller sets their fields directly. EncodeFilterList writes a count and hands each
 * filter to EncodeFilter, which picks the layout from Kind. The order of the writes there is the
 * file layout, so it must not be rearranged.
 */
#include "tools/swfwriter/filters.h"

#include <algorithm>

namespace sonavel::swfwriter {

TFilter TFilter::Blur(double x, double y, uint8_t passes) {
    TFilter f;
    f.Kind = TFilterKind::fkBlur;
    f.BlurX = x;
    f.BlurY = y;
    f.Passes = passes;
    return f;
}

TFilter TFilter::DropShadow(TColor c, double blur, double angle, double distance, double strength) {
    TFilter f;
    f.Kind = TFilterKind::fkDropShadow;
    f.Color = c;
    f.BlurX = f.BlurY = blur;
    f.Angle = angle;
    f.Distance = distance;
    f.Strength = strength;
    return f;
}

TFilter TFilter::Glow(TColor c, double blur, double strength) {
    TFilter f;
    f.Kind = TFilterKind::fkGlow;
    f.Color = c;
    f.BlurX = f.BlurY = blur;
    f.Strength = strength;
    return f;
}

TFilter TFilter::Bevel(TColor shadow, TColor highlight, double blur, double angle, double distance) {
    TFilter f;
    f.Kind = TFilterKind::fkBevel;
    f.Color = shadow;
    f.Highlight = highlight;
    f.BlurX = f.BlurY = blur;
    f.Angle = angle;
    f.Distance = distance;
    return f;
}

// The resize pads a short matrix with zeros and cuts a long one, so the result holds exactly 20
// values.
TFilter TFilter::ColorMatrix(std::vector<float> m20) {
    TFilter f;
    f.Kind = TFilterKind::fkColorMatrix;
    f.Matrix = std::move(m20);
    f.Matrix.resize(20, 0.0f);
    return f;
}

TFilter TFilter::Convolution(uint8_t x, uint8_t y, std::vector<float> m, float divisor, float bias) {
    TFilter f;
    f.Kind = TFilterKind::fkConvolution;
    f.MatrixX = x;
    f.MatrixY = y;
    f.Matrix = std::move(m);
    f.Matrix.resize(size_t(x) * y, 0.0f);
    f.Divisor = divisor;
    f.Bias = bias;
    return f;
}

// Glow passes false for `angle` because its record has no angle or distance; the strength then
// follows the blur sizes directly.
static void BlurAngleDistance(TBitWriter& w, const TFilter& f, bool angle) {
    w.Fixed16_16(f.BlurX);
    w.Fixed16_16(f.BlurY);
    if (angle) {
        w.Fixed16_16(f.Angle);
        w.Fixed16_16(f.Distance);
    }
    w.Fixed8_8(f.Strength);
}

void EncodeFilter(TBitWriter& w, const TFilter& f) {
    w.U8(uint8_t(f.Kind));
    switch (f.Kind) {
    case TFilterKind::fkDropShadow:
        w.Rgba(f.Color);
        BlurAngleDistance(w, f, true);
        w.Bit(f.Inner);
        w.Bit(f.Knockout);
        w.Bit(f.CompositeSource);
        // Three flags and five pass bits share one byte, so passes range over 0..31.
        w.UBits(f.Passes & 0x1F, 5);
        break;
    case TFilterKind::fkBlur:
        w.Fixed16_16(f.BlurX);
        w.Fixed16_16(f.BlurY);
        w.UBits(f.Passes & 0x1F, 5);
        w.UBits(0, 3);
        break;
    case TFilterKind::fkGlow:
        w.Rgba(f.Color);
        BlurAngleDistance(w, f, false);
        w.Bit(f.Inner);
        w.Bit(f.Knockout);
        w.Bit(f.CompositeSource);
        w.UBits(f.Passes & 0x1F, 5);
        break;
    case TFilterKind::fkBevel:
        w.Rgba(f.Highlight);
        w.Rgba(f.Color);
        BlurAngleDistance(w, f, true);
        w.Bit(f.Inner);
        w.Bit(f.Knockout);
        w.Bit(f.CompositeSource);
        w.Bit(f.OnTop);
        // OnTop takes a fourth flag bit, which leaves four bits for passes, 0..15.
        w.UBits(f.Passes & 0x0F, 4);
        break;
    case TFilterKind::fkGradientGlow:
    case TFilterKind::fkGradientBevel: {
        // Colours and ratios pair up by index, so the shorter list sets the count: three colours
        // with two ratios write two of each. The count is one byte, so n must not exceed 255.
        size_t n = std::min(f.GradientColors.size(), f.GradientRatios.size());
        w.U8(uint8_t(n));
        for (size_t i = 0; i < n; ++i)
            w.Rgba(f.GradientColors[i]);
        for (size_t i = 0; i < n; ++i)
            w.U8(f.GradientRatios[i]);
        BlurAngleDistance(w, f, true);
        w.Bit(f.Inner);
        w.Bit(f.Knockout);
        w.Bit(f.CompositeSource);
        w.Bit(f.OnTop);
        w.UBits(f.Passes & 0x0F, 4);
        break;
    }
    case TFilterKind::fkConvolution:
        w.U8(f.MatrixX);
        w.U8(f.MatrixY);
        w.Float32(f.Divisor);
        w.Float32(f.Bias);
        // A reader derives the number of floats from the two size bytes, so the loop follows them
        // and not the vector. A filter filled in by hand with too few values gets zeros.
        for (size_t i = 0; i < size_t(f.MatrixX) * f.MatrixY; ++i)
            w.Float32(i < f.Matrix.size() ? f.Matrix[i] : 0.0f);
        w.Rgba(f.DefaultColor);
        w.UBits(0, 6);
        w.Bit(f.Clamp);
        w.Bit(f.PreserveAlpha);
        break;
    case TFilterKind::fkColorMatrix:
        for (size_t i = 0; i < 20; ++i)
            w.Float32(i < f.Matrix.size() ? f.Matrix[i] : 0.0f);
        break;
    }
    w.Align();
}

// The count is one byte, so a list may hold up to 255 filters. An empty list writes a single zero
// byte.
void EncodeFilterList(TBitWriter& w, const std::vector<TFilter>& filters) {
    w.U8(uint8_t(filters.size()));
    for (const auto& f : filters)
        EncodeFilter(w, f);
}

} // namespace sonavel::swfwriter
