#include "engine/render/gradient.h"

#include <algorithm>
#include <cmath>

namespace sonavel::render {
namespace {

double ToLinear(double c) { // 0..255 sRGB to 0..1 linear
    c /= 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double FromLinear(double c) { // 0..1 linear to 0..255 sRGB
    c = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
    return std::clamp(c * 255.0, 0.0, 255.0);
}

uint8_t Round8(double v) { return uint8_t(std::clamp(long(v), 0L, 255L)); }

TRgba Mix(TRgba a, TRgba b, double f, bool linear) {
    if (!linear)
        return {Round8(a.R + (b.R - a.R) * f), Round8(a.G + (b.G - a.G) * f), Round8(a.B + (b.B - a.B) * f),
                Round8(a.A + (b.A - a.A) * f)};
    // Flash takes the stops into linear light in eight bits (truncating), mixes there and rounds on
    // the way back, so even a stop's own colour changes (blue 14,20,255 shows as 13,13,255).
    auto ch = [&](uint8_t x, uint8_t y) {
        double lx = std::floor(ToLinear(x) * 255.0), ly = std::floor(ToLinear(y) * 255.0);
        double v = lx + (ly - lx) * f;
        return Round8(FromLinear(v / 255.0) + 0.5);
    };
    uint8_t alpha = Round8(a.A + (b.A - a.A) * f);
    TRgba mixed{ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B), alpha};
    if (alpha == 255 || alpha == 0) return mixed;
    // A translucent entry: Flash premultiplies the sRGB colour, takes that into linear light and
    // divides the alpha out there, so bright channels come out darker than the stops.
    auto dim = [&](uint8_t c) {
        return Round8(FromLinear(std::min(1.0, ToLinear(c * alpha / 255.0) * 255.0 / alpha)) + 0.5);
    };
    return {dim(mixed.R), dim(mixed.G), dim(mixed.B), alpha};
}

} // namespace

TGradientRamp BuildGradientRamp(const std::vector<swf::TGradientStop>& input, swf::TInterpolation interpolation) {
    TGradientRamp ramp;
    ramp.fill({0, 0, 0, 0});
    if (input.empty()) return ramp;
    bool linear = interpolation == swf::TInterpolation::inLinearRgb;
    // Each stop takes at least the entry after the one before it, as Flash lays them out: a run of
    // stops at one ratio shows each stop for one entry; stops pushed past the end are dropped.
    std::vector<swf::TGradientStop> stops;
    stops.reserve(input.size());
    for (const auto& st : input) {
        int ratio = st.Ratio;
        if (!stops.empty()) {
            if (stops.back().Ratio == 255) break;
            ratio = std::max(ratio, stops.back().Ratio + 1);
        }
        stops.push_back({uint8_t(std::min(ratio, 255)), st.Color});
    }
    const auto& first = stops.front();
    const auto& last = stops.back();
    size_t k = 0;
    for (int i = 0; i < 256; ++i) {
        if (i <= first.Ratio) {
            ramp[i] = Mix(first.Color, first.Color, 0, linear);
            continue;
        }
        if (i >= last.Ratio) {
            ramp[i] = Mix(last.Color, last.Color, 0, linear);
            continue;
        }
        while (k + 1 < stops.size() && stops[k + 1].Ratio < i) ++k;
        const auto& a = stops[k];
        const auto& b = stops[k + 1];
        ramp[i] = Mix(a.Color, b.Color, double(i - a.Ratio) / double(b.Ratio - a.Ratio), linear);
    }
    return ramp;
}

double ApplySpread(double t, swf::TSpreadMode spread) {
    if (!std::isfinite(t)) return 0;
    switch (spread) {
    case swf::TSpreadMode::smPad:
        return std::clamp(t, 0.0, 1.0);
    case swf::TSpreadMode::smRepeat:
        return t - std::floor(t);
    case swf::TSpreadMode::smReflect: {
        double m = std::fmod(std::fabs(t), 2.0);
        return m > 1 ? 2 - m : m;
    }
    }
    return std::clamp(t, 0.0, 1.0);
}

TRgba GradientColorAt(const std::vector<swf::TGradientStop>& stops, swf::TInterpolation interpolation,
                      swf::TSpreadMode spread, double t) {
    TGradientRamp ramp = BuildGradientRamp(stops, interpolation);
    return ramp[size_t(RampIndex(ApplySpread(t, spread)))];
}

double GradientPosition(TGradientPaint::TKind kind, double x, double y, double focalPoint) {
    constexpr double kExtent = 16384.0;
    if (kind == TGradientPaint::gkLinear) return (x + kExtent) / (2 * kExtent);
    double px = x / kExtent, py = y / kExtent;
    if (kind == TGradientPaint::gkRadial || focalPoint == 0) return std::sqrt(px * px + py * py);
    // Focal: the position is how far the point lies from the focal point towards the circle.
    double f = std::clamp(focalPoint, -kFocalPointLimit, kFocalPointLimit);
    double dx = px - f, dy = py;
    double dd = dx * dx + dy * dy;
    if (dd == 0) return 0;
    double fd = f * dx;
    double s = (-fd + std::sqrt(fd * fd - dd * (f * f - 1))) / dd;
    return s > 0 ? 1 / s : 1;
}

void ApplyColorTransform(uint8_t* p, size_t count, const TColorTransform& ct) {
    if (ct.IsIdentity()) return;
    for (size_t i = 0; i < count; ++i, p += 4) {
        unsigned a = p[3];
        TRgba c;
        if (a == 0) {
            c = {0, 0, 0, 0};
        } else {
            c = {uint8_t(std::min(255u, (p[0] * 255u + a / 2) / a)), uint8_t(std::min(255u, (p[1] * 255u + a / 2) / a)),
                 uint8_t(std::min(255u, (p[2] * 255u + a / 2) / a)), uint8_t(a)};
        }
        TRgba o = ct.Apply(c);
        p[0] = uint8_t((o.R * o.A + 127) / 255);
        p[1] = uint8_t((o.G * o.A + 127) / 255);
        p[2] = uint8_t((o.B * o.A + 127) / 255);
        p[3] = o.A;
    }
}

} // namespace sonavel::render
