#include "engine/render/scanline.h"

#include <algorithm>
#include <cmath>

namespace sonavel::render {

constexpr double kCurveTolerance = 0.05; // device pixels

std::vector<TPolygon> FlattenPath(const TPath& path, const TMatrix& m) {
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
            // The chord of a quadratic piece deviates by |s - 2c + e| / (8 n^2).
            double dd = std::hypot(s.X - 2 * c.X + e.X, s.Y - 2 * c.Y + e.Y);
            // A twentieth of a pixel matches Flash's own low-quality curves best.
            int n = int(std::ceil(std::sqrt(dd / (8 * kCurveTolerance))));
            n = std::clamp(n, 1, 512);
            for (int i = 1; i <= n; ++i) {
                double t = double(i) / n, u = 1 - t;
                current.push_back({u * u * s.X + 2 * u * t * c.X + t * t * e.X, u * u * s.Y + 2 * u * t * c.Y + t * t * e.Y});
            }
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

std::vector<TSpan> RasterizeAliased(const std::vector<TPolygon>& polygons, bool evenOdd, int32_t width,
                                    int32_t height) {
    std::vector<TSpan> spans;
    if (width <= 0 || height <= 0) return spans;
    struct TCross {
        double X;
        int Winding;
    };
    std::vector<std::vector<TCross>> rows(static_cast<size_t>(height));
    for (const TPolygon& poly : polygons) {
        size_t n = poly.size();
        for (size_t i = 0; i < n; ++i) {
            TPoint a = poly[i], b = poly[(i + 1) % n];
            if (a.Y == b.Y || !std::isfinite(a.X + a.Y + b.X + b.Y)) continue;
            int winding = b.Y > a.Y ? 1 : -1;
            if (a.Y > b.Y) std::swap(a, b);
            // Rows whose centre y + 0.5 lies in [a.Y, b.Y).
            double first = std::ceil(a.Y - 0.5), last = std::ceil(b.Y - 0.5) - 1;
            first = std::max(first, 0.0);
            last = std::min(last, double(height - 1));
            double slope = (b.X - a.X) / (b.Y - a.Y);
            for (double row = first; row <= last; ++row) {
                double y = row + 0.5;
                rows[size_t(row)].push_back({a.X + (y - a.Y) * slope, winding});
            }
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        auto& crossings = rows[size_t(y)];
        if (crossings.empty()) continue;
        std::sort(crossings.begin(), crossings.end(), [](const TCross& l, const TCross& r) { return l.X < r.X; });
        int winding = 0;
        for (size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].Winding;
            bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            if (!inside) continue;
            // Pixels whose centre x + 0.5 lies in [left, right).
            double x0 = std::ceil(crossings[i].X - 0.5), x1 = std::ceil(crossings[i + 1].X - 0.5);
            x0 = std::max(x0, 0.0);
            x1 = std::min(x1, double(width));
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
