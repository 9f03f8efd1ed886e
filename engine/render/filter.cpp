#include "engine/render/filter.h"

#include <algorithm>
#include <cmath>

#include "engine/render/gradient.h"

namespace sonavel::render {

TFilter FilterFromData(const swf::TFilterData& d) {
    TFilter f;
    f.Kind = TFilterKind(uint8_t(d.Id));
    f.BlurX = d.BlurX;
    f.BlurY = d.BlurY;
    f.Passes = d.Passes;
    f.Angle = d.Angle;
    f.Distance = d.Distance;
    f.Strength = d.Strength;
    f.Inner = d.Inner;
    f.Knockout = d.Knockout;
    f.CompositeSource = d.CompositeSource;
    f.OnTop = d.OnTop;
    f.Color = d.Color;
    f.HighlightColor = d.HighlightColor;
    f.Gradient = d.Gradient;
    f.MatrixX = d.MatrixX;
    f.MatrixY = d.MatrixY;
    f.Matrix = d.Matrix;
    f.Divisor = d.Divisor;
    f.Bias = d.Bias;
    f.Clamp = d.Clamp;
    f.PreserveAlpha = d.PreserveAlpha;
    f.DefaultColor = d.DefaultColor;
    f.ColorMatrix = d.ColorMatrix;
    return f;
}

std::vector<TFilter> FiltersFromData(const std::vector<swf::TFilterData>& data) {
    std::vector<TFilter> out;
    out.reserve(data.size());
    for (const auto& d : data) out.push_back(FilterFromData(d));
    return out;
}

namespace {

constexpr double kMaxBlur = 255; // Flash's own limit on blurX/blurY
constexpr int kMaxPasses = 15;

double ClampBlur(double b) { return std::isfinite(b) ? std::clamp(b, 0.0, kMaxBlur) : 0.0; }
int ClampPasses(int p) { return std::clamp(p, 0, kMaxPasses); }

// A box pass is `w` pixels wide: the whole taps within it weigh one, the two end taps what is
// left over (2 gives 1/4 1/2 1/4, 19 gives 19 equal taps). How far it reaches to each side:
int BoxReach(double w) { return w <= 1 ? 0 : int(std::ceil((w - 1) / 2)); }

// One box pass along a line of `n` samples spaced `step` apart, `channels` interleaved floats;
// outside the line is zero.
void BoxLine(float* data, int n, int step, int channels, double w, std::vector<float>& scratch) {
    double r = (w - 1) / 2;
    int whole = int(std::floor(r));
    float frac = float(r - whole);
    float norm = float(1.0 / w);
    scratch.assign(size_t(n) * channels, 0.f);
    for (int c = 0; c < channels; ++c) {
        auto at = [&](int i) -> float { return (i < 0 || i >= n) ? 0.f : data[size_t(i) * step * channels + c]; };
        double sum = 0;
        for (int i = -whole; i <= whole; ++i) sum += at(i);
        for (int i = 0; i < n; ++i) {
            double v = sum + frac * (at(i - whole - 1) + at(i + whole + 1));
            scratch[size_t(i) * channels + c] = float(v * norm);
            sum += at(i + whole + 1) - at(i - whole);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) data[size_t(i) * step * channels + c] = scratch[size_t(i) * channels + c];
}

// Box-blurs a width x height plane of `channels` floats, `passes` times on each axis.
void BlurPlane(std::vector<float>& plane, int width, int height, int channels, double bx, double by, int passes) {
    std::vector<float> scratch;
    for (int pass = 0; pass < passes; ++pass) {
        if (bx > 1)
            for (int y = 0; y < height; ++y)
                BoxLine(plane.data() + size_t(y) * width * channels, width, 1, channels, bx, scratch);
        if (by > 1)
            for (int x = 0; x < width; ++x)
                BoxLine(plane.data() + size_t(x) * channels, height, width, channels, by, scratch);
    }
}

std::vector<float> AlphaPlane(const TBitmap& b) {
    std::vector<float> a(size_t(b.Width) * b.Height);
    for (size_t i = 0; i < a.size(); ++i) a[i] = b.Pixels[i * 4 + 3] / 255.f;
    return a;
}

// Samples a plane at (x - dx, y - dy), zero outside.
float Shifted(const std::vector<float>& plane, int width, int height, int x, int y, int dx, int dy) {
    int sx = x - dx, sy = y - dy;
    if (sx < 0 || sy < 0 || sx >= width || sy >= height) return 0.f;
    return plane[size_t(sy) * width + sx];
}

uint8_t To8(double v) {
    // Rounds half up like lround for the 0..1 values stored here, without its cost per channel.
    double x = v * 255.0 + 0.5;
    return x <= 0 ? 0 : x >= 255 ? 255 : uint8_t(x);
}

struct TPixelF {
    double R = 0, G = 0, B = 0, A = 0; // premultiplied, 0..1
};

TPixelF Colour(TRgba c, double coverage) {
    double a = c.A / 255.0 * std::clamp(coverage, 0.0, 1.0);
    return {c.R / 255.0 * a, c.G / 255.0 * a, c.B / 255.0 * a, a};
}

TPixelF Over(TPixelF top, TPixelF below) {
    double k = 1 - top.A;
    return {top.R + below.R * k, top.G + below.G * k, top.B + below.B * k, top.A + below.A * k};
}

TPixelF Scale(TPixelF p, double k) { return {p.R * k, p.G * k, p.B * k, p.A * k}; }

// How an effect layer (shadow, glow, bevel) combines with the object. `effect` is already
// confined to inside or outside; `inside` says which.
TPixelF Combine(TPixelF src, TPixelF effect, bool inside, bool knockout, bool composite) {
    if (knockout || !composite) return effect;
    if (inside) return Over(effect, src); // the effect lies within the object's own alpha
    return Over(src, effect);
}

void Store(uint8_t* p, TPixelF v) {
    p[0] = To8(std::min(v.R, v.A));
    p[1] = To8(std::min(v.G, v.A));
    p[2] = To8(std::min(v.B, v.A));
    p[3] = To8(v.A);
}

TPixelF Load(const uint8_t* p) { return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0}; }

void ApplyBlur(TBitmap& b, const TFilter& f) {
    int passes = ClampPasses(f.Passes);
    if (passes == 0) return;
    std::vector<float> plane(b.Pixels.size());
    for (size_t i = 0; i < plane.size(); ++i) plane[i] = b.Pixels[i];
    BlurPlane(plane, b.Width, b.Height, 4, ClampBlur(f.BlurX), ClampBlur(f.BlurY), passes);
    for (size_t i = 0; i < plane.size(); ++i) b.Pixels[i] = uint8_t(std::clamp(std::lround(plane[i]), 0L, 255L));
    // Rounding can leave a colour a hair above its alpha.
    for (size_t i = 0; i < b.Pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) b.Pixels[i + c] = std::min(b.Pixels[i + c], b.Pixels[i + 3]);
}

// Drop shadow and glow (a glow is a shadow that is not moved); with a gradient, the glow's
// strength picks its colour from the ramp.
void ApplyShadow(TBitmap& b, const TFilter& f, bool moved, const TGradientRamp* ramp) {
    const int w = b.Width, h = b.Height;
    std::vector<float> alpha = AlphaPlane(b);
    std::vector<float> blurred = alpha;
    BlurPlane(blurred, w, h, 1, ClampBlur(f.BlurX), ClampBlur(f.BlurY), std::max(1, ClampPasses(f.Passes)));
    int dx = moved ? int(std::lround(std::cos(f.Angle) * f.Distance)) : 0;
    int dy = moved ? int(std::lround(std::sin(f.Angle) * f.Distance)) : 0;
    double strength = std::max(0.0, f.Strength);
    const bool keepPlain = !f.Knockout && f.CompositeSource;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            double a = alpha[i];
            double s = Shifted(blurred, w, h, x, y, dx, dy);
            double cover = f.Inner ? std::clamp((1 - s) * strength, 0.0, 1.0) : std::clamp(s * strength, 0.0, 1.0);
            // No effect here: the object shows as it is (most of a layer is empty or plain inside).
            if (keepPlain && !ramp && (cover == 0 || (f.Inner && a == 0))) continue;
            TPixelF effect;
            if (ramp) {
                TRgba c = (*ramp)[size_t(std::lround(cover * 255))];
                effect = Colour(c, 1);
            } else {
                effect = Colour(f.Color, cover);
            }
            TPixelF src = Load(&b.Pixels[i * 4]);
            if (f.Inner)
                effect = Scale(effect, a);
            else if (f.Knockout)
                effect = Scale(effect, 1 - a);
            Store(&b.Pixels[i * 4], Combine(src, effect, f.Inner, f.Knockout, f.CompositeSource));
        }
}

// Bevel: light from the filter's angle; the highlight shows where the alpha rises towards the
// light, the shadow where it falls. With a gradient, the ramp runs from highlight (0) through the
// middle (128) to shadow (255).
void ApplyBevel(TBitmap& b, const TFilter& f, const TGradientRamp* ramp) {
    const int w = b.Width, h = b.Height;
    std::vector<float> alpha = AlphaPlane(b);
    std::vector<float> blurred = alpha;
    BlurPlane(blurred, w, h, 1, ClampBlur(f.BlurX), ClampBlur(f.BlurY), std::max(1, ClampPasses(f.Passes)));
    int dx = int(std::lround(std::cos(f.Angle) * f.Distance));
    int dy = int(std::lround(std::sin(f.Angle) * f.Distance));
    double strength = std::max(0.0, f.Strength);
    bool full = f.OnTop;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y) * w + x;
            double a = alpha[i];
            double towardsLight = Shifted(blurred, w, h, x, y, dx, dy);   // sample at p - d
            double awayFromLight = Shifted(blurred, w, h, x, y, -dx, -dy); // sample at p + d
            double v = std::clamp((awayFromLight - towardsLight) * strength, -1.0, 1.0);
            // No light or shade here: the object shows as it is.
            if (v == 0 && !ramp && !f.Knockout && f.CompositeSource) continue;
            TPixelF effect;
            if (ramp) {
                effect = Colour((*ramp)[size_t(std::clamp(std::lround(128 - v * 127.5), 0L, 255L))], 1);
            } else {
                effect = v > 0 ? Colour(f.HighlightColor, v) : Colour(f.Color, -v);
            }
            TPixelF src = Load(&b.Pixels[i * 4]);
            bool inside = !full && f.Inner;
            if (!full) effect = Scale(effect, f.Inner ? a : 1 - a);
            if (full && !f.Knockout && f.CompositeSource) {
                Store(&b.Pixels[i * 4], Over(effect, src));
                continue;
            }
            Store(&b.Pixels[i * 4], Combine(src, effect, inside, f.Knockout, f.CompositeSource));
        }
}

void ApplyColorMatrix(TBitmap& b, const TFilter& f) {
    const auto& m = f.ColorMatrix;
    for (size_t i = 0; i + 3 < b.Pixels.size(); i += 4) {
        uint8_t* p = &b.Pixels[i];
        double a = p[3];
        double r = a > 0 ? p[0] * 255.0 / a : 0, g = a > 0 ? p[1] * 255.0 / a : 0, bl = a > 0 ? p[2] * 255.0 / a : 0;
        double out[4];
        for (int row = 0; row < 4; ++row)
            out[row] = std::clamp(m[row * 5] * r + m[row * 5 + 1] * g + m[row * 5 + 2] * bl + m[row * 5 + 3] * a +
                                      m[row * 5 + 4],
                                  0.0, 255.0);
        double k = out[3] / 255.0;
        p[0] = uint8_t(std::lround(out[0] * k));
        p[1] = uint8_t(std::lround(out[1] * k));
        p[2] = uint8_t(std::lround(out[2] * k));
        p[3] = uint8_t(std::lround(out[3]));
    }
}

void ApplyConvolution(TBitmap& b, const TFilter& f) {
    const int mx = f.MatrixX, my = f.MatrixY;
    // Flash's kernels are at most 15 x 15; a larger one in a file is not applied.
    if (mx <= 0 || my <= 0 || mx > 15 || my > 15 || f.Matrix.size() < size_t(mx) * my) return;
    const int w = b.Width, h = b.Height;
    // The kernel works on straight colours.
    std::vector<float> straight(b.Pixels.size());
    for (size_t i = 0; i < b.Pixels.size(); i += 4) {
        float a = b.Pixels[i + 3];
        for (int c = 0; c < 3; ++c) straight[i + c] = a > 0 ? b.Pixels[i + c] * 255.f / a : 0.f;
        straight[i + 3] = a;
    }
    float divisor = f.Divisor == 0 ? 1.f : f.Divisor;
    const float def[4] = {float(f.DefaultColor.R), float(f.DefaultColor.G), float(f.DefaultColor.B),
                          float(f.DefaultColor.A)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int ky = 0; ky < my; ++ky)
                for (int kx = 0; kx < mx; ++kx) {
                    float k = f.Matrix[size_t(ky) * mx + kx];
                    if (k == 0) continue;
                    int sx = x + kx - mx / 2, sy = y + ky - my / 2;
                    const float* px;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
                        if (f.Clamp) {
                            sx = std::clamp(sx, 0, w - 1);
                            sy = std::clamp(sy, 0, h - 1);
                            px = &straight[(size_t(sy) * w + sx) * 4];
                        } else {
                            px = def;
                        }
                    } else {
                        px = &straight[(size_t(sy) * w + sx) * 4];
                    }
                    for (int c = 0; c < 4; ++c) sum[c] += k * px[c];
                }
            uint8_t* out = &b.Pixels[(size_t(y) * w + x) * 4];
            double o[4];
            for (int c = 0; c < 4; ++c) o[c] = std::clamp(sum[c] / divisor + f.Bias, 0.0, 255.0);
            if (f.PreserveAlpha) o[3] = straight[(size_t(y) * w + x) * 4 + 3];
            double k = o[3] / 255.0;
            out[0] = uint8_t(std::lround(o[0] * k));
            out[1] = uint8_t(std::lround(o[1] * k));
            out[2] = uint8_t(std::lround(o[2] * k));
            out[3] = uint8_t(std::lround(o[3]));
        }
}

} // namespace

TFilterMargin FilterMargin(const TFilter& f) {
    switch (f.Kind) {
    case TFilterKind::fkColorMatrix:
    case TFilterKind::fkConvolution:
        return {};
    default:
        break;
    }
    int passes = std::max(1, ClampPasses(f.Passes));
    int rx = BoxReach(ClampBlur(f.BlurX)) * passes, ry = BoxReach(ClampBlur(f.BlurY)) * passes;
    if (f.Kind == TFilterKind::fkBlur) return {rx, ry, rx, ry};
    if (f.Inner && f.Kind != TFilterKind::fkBevel && f.Kind != TFilterKind::fkGradientBevel) return {};
    int dx = 0, dy = 0;
    if (f.Kind != TFilterKind::fkGlow && f.Kind != TFilterKind::fkGradientGlow) {
        double d = std::min(std::fabs(f.Distance), 4096.0);
        dx = int(std::ceil(std::fabs(std::cos(f.Angle) * d)));
        dy = int(std::ceil(std::fabs(std::sin(f.Angle) * d)));
    }
    if (f.Kind == TFilterKind::fkDropShadow || f.Kind == TFilterKind::fkGradientGlow) {
        // The shadow moves one way only.
        bool right = std::cos(f.Angle) * f.Distance > 0, down = std::sin(f.Angle) * f.Distance > 0;
        return {rx + (right ? 0 : dx), ry + (down ? 0 : dy), rx + (right ? dx : 0), ry + (down ? dy : 0)};
    }
    return {rx + dx, ry + dy, rx + dx, ry + dy};
}

TFilterMargin FilterMargin(const std::vector<TFilter>& filters) {
    // Beyond a few hundred pixels a filter's outer reach is too faint to see; bounding it keeps
    // a hostile filter list from asking for an enormous layer.
    constexpr int kMaxMargin = 256;
    TFilterMargin total;
    for (const TFilter& f : filters) {
        TFilterMargin m = FilterMargin(f);
        total.Left = std::min(kMaxMargin, total.Left + m.Left);
        total.Top = std::min(kMaxMargin, total.Top + m.Top);
        total.Right = std::min(kMaxMargin, total.Right + m.Right);
        total.Bottom = std::min(kMaxMargin, total.Bottom + m.Bottom);
    }
    return total;
}

void ApplyFilter(TBitmap& pixels, const TFilter& filter) {
    if (pixels.Empty() || pixels.Pixels.size() < size_t(pixels.Width) * pixels.Height * 4) return;
    pixels.Premultiply();
    switch (filter.Kind) {
    case TFilterKind::fkBlur:
        ApplyBlur(pixels, filter);
        break;
    case TFilterKind::fkDropShadow:
        ApplyShadow(pixels, filter, true, nullptr);
        break;
    case TFilterKind::fkGlow:
        ApplyShadow(pixels, filter, false, nullptr);
        break;
    case TFilterKind::fkGradientGlow: {
        TGradientRamp ramp = BuildGradientRamp(filter.Gradient, swf::TInterpolation::inRgb);
        ApplyShadow(pixels, filter, true, &ramp);
        break;
    }
    case TFilterKind::fkBevel:
        ApplyBevel(pixels, filter, nullptr);
        break;
    case TFilterKind::fkGradientBevel: {
        TGradientRamp ramp = BuildGradientRamp(filter.Gradient, swf::TInterpolation::inRgb);
        ApplyBevel(pixels, filter, &ramp);
        break;
    }
    case TFilterKind::fkColorMatrix:
        ApplyColorMatrix(pixels, filter);
        break;
    case TFilterKind::fkConvolution:
        ApplyConvolution(pixels, filter);
        break;
    }
}

void ApplyFilters(TBitmap& pixels, const std::vector<TFilter>& filters) {
    // A movie may list any number of filters; past a handful they only cost time.
    constexpr size_t kMaxFilters = 8;
    for (size_t i = 0; i < filters.size() && i < kMaxFilters; ++i) ApplyFilter(pixels, filters[i]);
}

TFilter ScaledFilter(const TFilter& filter, double sx, double sy) {
    TFilter f = filter;
    // The view scales a box's reach beyond its centre pixel, not the centre itself: a blur of 10
    // on a stage shown twice as large is a box of 19 device pixels.
    auto box = [](double blur, double scale) { return blur <= 1 ? blur : (blur - 1) * scale + 1; };
    f.BlurX = box(f.BlurX, sx);
    f.BlurY = box(f.BlurY, sy);
    f.Distance *= std::sqrt(sx * sy);
    return f;
}

} // namespace sonavel::render
