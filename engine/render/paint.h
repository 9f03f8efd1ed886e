#pragma once
// What a back end fills or strokes with, after the renderer has resolved styles: colours here are
// final (colour transform already applied), except bitmap pixels, which carry their transform.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/bitmap.h"
#include "engine/swf/shape.h"

namespace sonavel::render {

struct TGradientPaint {
    enum TKind : uint8_t { gkLinear, gkRadial, gkFocal } Kind = gkLinear;
    // Gradient square (-16384..16384 on both axes) to the path's coordinates.
    TMatrix Matrix;
    std::vector<swf::TGradientStop> Stops; // ratios ascending, colours transformed, straight alpha
    swf::TSpreadMode Spread = swf::TSpreadMode::smPad;
    swf::TInterpolation Interpolation = swf::TInterpolation::inRgb;
    double FocalPoint = 0; // -1..1 along the x axis of the gradient square
};

struct TBitmapPaint {
    std::shared_ptr<const TBitmap> Bitmap;
    TMatrix Matrix; // bitmap pixels to the path's coordinates
    bool Repeat = false;
    bool Smooth = true;
    TColorTransform Transform; // applied to the bitmap's pixels
};

struct TPaint {
    enum TKind : uint8_t { pkSolid, pkGradient, pkBitmap } Kind = pkSolid;
    TRgba Color; // straight alpha
    TGradientPaint Gradient;
    TBitmapPaint Bitmap;
};

// A stroke as the back end draws it. In path units, the outline is made in the path's own
// coordinates and transformed with it (so it grows with each axis of the matrix); otherwise the
// path is mapped to the device first and outlined there, `Width` in device pixels (hairlines,
// non-scaling strokes). The renderer has resolved which.
struct TStrokeStyle {
    double Width = 1;
    bool InPathUnits = false;
    swf::TCapStyle StartCap = swf::TCapStyle::csRound;
    swf::TCapStyle EndCap = swf::TCapStyle::csRound;
    swf::TJoinStyle Join = swf::TJoinStyle::jsRound;
    double MiterLimit = 3;
};

// The blend modes of PlaceObject3 by their numbers in the file (0 and 1 are both normal).
enum class TBlendMode : uint8_t {
    bmNormal = 1,
    bmLayer = 2,
    bmMultiply = 3,
    bmScreen = 4,
    bmLighten = 5,
    bmDarken = 6,
    bmDifference = 7,
    bmAdd = 8,
    bmSubtract = 9,
    bmInvert = 10,
    bmAlpha = 11,
    bmErase = 12,
    bmOverlay = 13,
    bmHardLight = 14,
};

// Out-of-range numbers are normal, as Flash Player treats them.
inline TBlendMode BlendModeFromFile(uint8_t value) {
    return (value >= 1 && value <= 14) ? TBlendMode(value) : TBlendMode::bmNormal;
}

} // namespace sonavel::render
