#pragma once
// Gradient colours as Flash computes them: a 256-entry ramp over the stops (pad before the first
// and after the last), interpolated in sRGB or in linear RGB, and the spread modes that map a
// position outside 0..1 back onto the ramp.

#include <array>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/paint.h"
#include "engine/swf/shape.h"

namespace sonavel::render {

using TGradientRamp = std::array<TRgba, 256>; // straight alpha

// The ramp of `stops` (ratios ascending; unsorted input is taken in order as Flash does).
TGradientRamp BuildGradientRamp(const std::vector<swf::TGradientStop>& stops, swf::TInterpolation interpolation);

// Maps a gradient position (0 = ratio 0, 1 = ratio 255) through the spread mode onto 0..1.
double ApplySpread(double t, swf::TSpreadMode spread);

// The colour at position t of a gradient, spread applied.
TRgba GradientColorAt(const std::vector<swf::TGradientStop>& stops, swf::TInterpolation interpolation,
                      swf::TSpreadMode spread, double t);

// How near the circle a focal point may come: Flash draws any focal point past this as if it lay
// here (measured against its pictures: 250/256 is kept, 252/256 and beyond draw alike).
constexpr double kFocalPointLimit = 0.98;

// The position (before spreading) of a point of the gradient square (-16384..16384 on both axes)
// along a gradient of `kind`: 0 at the start colour, 1 at the end colour.
double GradientPosition(TGradientPaint::TKind kind, double x, double y, double focalPoint);

// The ramp index of a spread position, as Flash picks it: drawing aliased it scales positions
// by 256, antialiased by 255 (both measured against Flash's pictures).
inline int RampIndex(double t, bool antialiased = false) {
    int i = int(t * (antialiased ? 255.0 : 256.0));
    return i < 0 ? 0 : i > 255 ? 255 : i;
}

// Applies a colour transform to premultiplied RGBA pixels in place.
void ApplyColorTransform(uint8_t* pixels, size_t count, const TColorTransform& transform);

} // namespace sonavel::render
