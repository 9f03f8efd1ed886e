#include "engine/render/scanline.h"

#include <algorithm>
#include <cmath>

namespace sonavel::render {

constexpr double kCurveTolerance = 0.05; // device pixels
constexpr double kTwipsPerDevicePixel = 20;

int CurveSegments(TPoint s, TPoint c, TPoint e) {
    // The chord of a quadratic piece deviates by |s - 2c + e| / (8 n^2); a twentieth of a pixel
    // matches Flash's own low-quality curves best.
    double dd = std::hypot(s.X - 2 * c.X + e.X, s.Y - 2 * c.Y + e.Y);
    if (!std::isfinite(dd)) return 1;
    return std::clamp(int(std::ceil(std::sqrt(dd / (8 * kCurveTolerance)))), 1, 512);
}

TPath FlattenCurves(const TPath& path, const TMatrix& toDevice) {
    TPath out;
    out.EvenOdd = path.EvenOdd;
    size_t p = 0;
    TPoint last{}, start{};
    for (TPathVerb v : path.Verbs) {
        switch (v) {
        case TPathVerb::pvMove:
            last = start = path.Points[p++];
            out.MoveTo(last.X, last.Y);
            break;
        case TPathVerb::pvLine:
            last = path.Points[p++];
            out.LineTo(last.X, last.Y);
            break;
        case TPathVerb::pvQuad: {
            TPoint c = path.Points[p], e = path.Points[p + 1];
            p += 2;
            int n = CurveSegments(toDevice.Apply(last), toDevice.Apply(c), toDevice.Apply(e));
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                out.LineTo(u * u * last.X + 2 * u * t * c.X + t * t * e.X, u * u * last.Y + 2 * u * t * c.Y + t * t * e.Y);
            }
            last = e;
            break;
        }
        case TPathVerb::pvClose:
            out.Close();
            last = start;
            break;
        }
    }
    return out;
}

std::vector<TPolygon> FlattenPath(const TPath& path, const TMatrix& m, bool twipChords) {
    std::vector<TPolygon> out;
    TPolygon current;
    auto flush = [&] {
        if (current.size() >= 3) out.push_back(std::move(current));
        current.clear();
    };
    size_t p = 0;
    for (TPathVerb v : path.Verbs) {
        switch (v) {
        case TPathVerb::pvMove:
            flush();
            current.push_back(m.Apply(path.Points[p++]));
            break;
        case TPathVerb::pvLine:
            if (current.empty()) current.push_back(m.Apply(path.Points[p]));
            current.push_back(m.Apply(path.Points[p++]));
            break;
        case TPathVerb::pvQuad: {
            TPoint c = m.Apply(path.Points[p]), e = m.Apply(path.Points[p + 1]);
            p += 2;
            if (current.empty()) current.push_back(c);
            TPoint s = current.back();
            int n = CurveSegments(s, c, e);
            // Flash places the points between a curve's chords on whole twips of the device
            // (halves rounded up), which decides pixels whose centres lie a hair from a chord.
            // A mask's curves keep their chord points as computed.
            auto twips = [twipChords](double v) {
                return twipChords ? std::floor(v * kTwipsPerDevicePixel + 0.5) / kTwipsPerDevicePixel : v;
            };
            for (int i = 1; i < n; ++i) {
                double t = double(i) / n, u = 1 - t;
                current.push_back({twips(u * u * s.X + 2 * u * t * c.X + t * t * e.X),
                                   twips(u * u * s.Y + 2 * u * t * c.Y + t * t * e.Y)});
            }
            current.push_back(e);
            break;
        }
        case TPathVerb::pvClose:
            flush();
            break;
        }
    }
    flush();
    return out;
}

namespace {

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Vertices are snapped to 1/256 pixel before crossings are taken: Flash's pictures settle the
// edges that pass within a hair of a pixel centre that way, not by the edges' exact twips.
constexpr int64_t kSub = 256;
constexpr int64_t kHalf = kSub / 2; // a pixel centre, in the same units
constexpr double kFar = 1 << 22;    // pixels; keeps sums of products of coordinates inside 64 bits

} // namespace

std::vector<TSpan> RasterizeAliased(const std::vector<TPolygon>& polygons, bool evenOdd, int32_t width,
                                    int32_t height) {
    std::vector<TSpan> spans;
    if (width <= 0 || height <= 0) return spans;
    struct TCross {
        int64_t Boundary; // the first pixel whose centre lies at or right of the crossing
        int Winding;
    };
    std::vector<std::vector<TCross>> rows(static_cast<size_t>(height));
    auto snap = [](double v) { return int64_t(std::llround(std::clamp(v, -kFar, kFar) * kSub)); };
    for (const TPolygon& poly : polygons) {
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            const TPoint& pa = poly[i];
            const TPoint& pb = poly[(i + 1) % n];
            if (!std::isfinite(pa.X + pa.Y + pb.X + pb.Y)) continue;
            int64_t ax = snap(pa.X), ay = snap(pa.Y), bx = snap(pb.X), by = snap(pb.Y);
            if (ay == by) continue;
            int winding = by > ay ? 1 : -1;
            if (ay > by) {
                std::swap(ax, bx);
                std::swap(ay, by);
            }
            // Rows whose centre lies in [ay, by): the top end belongs to the edge, the bottom not.
            int64_t first = std::max<int64_t>(CeilDiv(ay - kHalf, kSub), 0);
            int64_t last = std::min<int64_t>(CeilDiv(by - kHalf, kSub) - 1, height - 1);
            int64_t dy = by - ay, dx = bx - ax;
            for (int64_t row = first; row <= last; ++row) {
                int64_t yc = row * kSub + kHalf;
                // x = ax + (yc - ay) * dx / dy exactly; the boundary is ceil((x - kHalf) / kSub).
                int64_t num = ax * dy + (yc - ay) * dx - kHalf * dy;
                rows[size_t(row)].push_back({CeilDiv(num, kSub * dy), winding});
            }
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        auto& crossings = rows[size_t(y)];
        if (crossings.empty()) continue;
        std::sort(crossings.begin(), crossings.end(),
                  [](const TCross& l, const TCross& r) { return l.Boundary < r.Boundary; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].Winding;
            bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            int64_t x0 = std::max<int64_t>(crossings[i].Boundary, 0);
            int64_t x1 = std::min<int64_t>(crossings[i + 1].Boundary, width);
            if (x1 <= x0) continue;
            if (!spans.empty() && spans.back().Y == y && spans.back().X1 >= int32_t(x0)) {
                spans.back().X1 = std::max(spans.back().X1, int32_t(x1));
                continue;
            }
            spans.push_back({y, int32_t(x0), int32_t(x1)});
        }
    }
    return spans;
}

std::vector<TSpan> UnionSpans(std::vector<TSpan> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const TSpan& l, const TSpan& r) { return l.Y != r.Y ? l.Y < r.Y : l.X0 < r.X0; });
    std::vector<TSpan> out;
    out.reserve(spans.size());
    for (const TSpan& sp : spans) {
        if (sp.X1 <= sp.X0) continue;
        if (!out.empty() && out.back().Y == sp.Y && out.back().X1 >= sp.X0) {
            out.back().X1 = std::max(out.back().X1, sp.X1);
            continue;
        }
        out.push_back(sp);
    }
    return out;
}

void AppendRoundDisc(TPath& path, TPoint centre, double radius) {
    constexpr int kArcs = 8;
    const double step = 2 * M_PI / kArcs;
    const double controlRadius = radius / std::cos(step / 2);
    path.MoveTo(centre.X + radius, centre.Y);
    for (int k = 0; k < kArcs; ++k) {
        double mid = (k + 0.5) * step, end = (k + 1) * step;
        path.QuadTo(centre.X + controlRadius * std::cos(mid), centre.Y + controlRadius * std::sin(mid),
                    centre.X + radius * std::cos(end), centre.Y + radius * std::sin(end));
    }
    path.Close();
}

std::vector<TSpan> IntersectSpans(const std::vector<TSpan>& a, const std::vector<TSpan>& b) {
    std::vector<TSpan> out;
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].Y != b[j].Y) {
            (a[i].Y < b[j].Y ? i : j)++;
            continue;
        }
        int32_t x0 = std::max(a[i].X0, b[j].X0), x1 = std::min(a[i].X1, b[j].X1);
        if (x1 > x0) out.push_back({a[i].Y, x0, x1});
        (a[i].X1 < b[j].X1 ? i : j)++;
    }
    return out;
}

} // namespace sonavel::render
