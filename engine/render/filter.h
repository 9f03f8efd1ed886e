#pragma once
// The display-object filters as plain pixel operations on premultiplied RGBA buffers. Parameters
// are in device pixels (the renderer scales them by the object's matrix before applying).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/bitmap.h"
#include "engine/swf/filter_list.h"
#include "engine/swf/shape.h"

namespace sonavel::render {

enum class TFilterKind : uint8_t {
    fkDropShadow = 0,
    fkBlur = 1,
    fkGlow = 2,
    fkBevel = 3,
    fkGradientGlow = 4,
    fkConvolution = 5,
    fkColorMatrix = 6,
    fkGradientBevel = 7,
};

struct TFilter {
    TFilterKind Kind = TFilterKind::fkBlur;
    // blur, shadow, glow, bevel and their gradient forms
    double BlurX = 4, BlurY = 4; // pixels
    int Passes = 1;              // quality: 1 low, 2 medium, 3 high
    double Angle = 0;            // radians
    double Distance = 0;         // pixels
    double Strength = 1;
    bool Inner = false, Knockout = false, CompositeSource = true, OnTop = false;
    TRgba Color{0, 0, 0, 255};          // shadow / glow colour; bevel shadow colour
    TRgba HighlightColor{255, 255, 255, 255}; // bevel
    std::vector<swf::TGradientStop> Gradient; // gradient glow / bevel
    // convolution
    int MatrixX = 0, MatrixY = 0;
    std::vector<float> Matrix;
    float Divisor = 1, Bias = 0;
    bool Clamp = true, PreserveAlpha = false;
    TRgba DefaultColor{0, 0, 0, 0};
    // colour matrix: 4 rows of 5 (r g b a offset), offsets in 0..255 units
    std::array<float, 20> ColorMatrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
};

// A filter as the file stored it, ready to apply.
TFilter FilterFromData(const swf::TFilterData& data);
std::vector<TFilter> FiltersFromData(const std::vector<swf::TFilterData>& data);

// How far a filter can paint outside its source, in pixels, per side.
struct TFilterMargin {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TFilterMargin FilterMargin(const TFilter& filter);
TFilterMargin FilterMargin(const std::vector<TFilter>& filters);

// Applies one filter in place; the buffer must already include the margin. UI thread or any; no I/O.
void ApplyFilter(TBitmap& pixels, const TFilter& filter);
void ApplyFilters(TBitmap& pixels, const std::vector<TFilter>& filters);

// A filter with its pixel parameters scaled by (sx, sy) for a scaled view: distances grow by the
// scale, blur boxes by it beyond their centre pixel.
TFilter ScaledFilter(const TFilter& filter, double sx, double sy);

} // namespace sonavel::render
