/*
 * Decides whether a point touches a shape's lines by comparing its distance from each path with
 * half the line's width. Layers and strokes are tried until one is near enough. A path is first
 * ruled out by its bounds, then walked verb by verb, with curves cut into chords. Distances are
 * compared squared, which saves a square root per piece.
 */
#include "engine/movie/stroke_hit.h"

#include <algorithm>
#include <cmath>

namespace sonavel::movie {

namespace {

double SegmentDistanceSquared(TPoint a, TPoint b, TPoint p) {
    double dx = b.X - a.X, dy = b.Y - a.Y;
    double len = dx * dx + dy * dy;
    // Clamping keeps the nearest point on the segment, and a zero-length segment takes its start
    // instead of dividing by zero. From (0,0) to (100,0) with p at (130,40), t is 1.3, cut to 1,
    // and the result is 30² + 40² = 2500.
    double t = len > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len, 0.0, 1.0) : 0.0;
    double ex = a.X + t * dx - p.X, ey = a.Y + t * dy - p.Y;
    return ex * ex + ey * ey;
}

bool PathNear(const render::TPath& path, TPoint p, double half) {
    const TBounds& b = path.Bounds;
    if (!b.Valid() || p.X < b.XMin - half || p.X > b.XMax + half || p.Y < b.YMin - half || p.Y > b.YMax + half)
        return false;
    double limit = half * half;
    TPoint start, cur;
    size_t pi = 0;
    for (render::TPathVerb v : path.Verbs) {
        switch (v) {
        case render::TPathVerb::pvMove:
            start = cur = path.Points[pi++];
            // A move by itself counts as a dot, measured as a segment of no length.
            if (SegmentDistanceSquared(cur, cur, p) <= limit) return true;
            break;
        case render::TPathVerb::pvLine: {
            TPoint n = path.Points[pi++];
            if (SegmentDistanceSquared(cur, n, p) <= limit) return true;
            cur = n;
            break;
        }
        case render::TPathVerb::pvQuad: {
            TPoint c = path.Points[pi++], n = path.Points[pi++];
            // Flattened finely enough that the chords stay within a fraction of a pixel.
            double span = std::hypot(c.X - cur.X, c.Y - cur.Y) + std::hypot(n.X - c.X, n.Y - c.Y);
            // One chord per 40 units of control polygon: a span of 1000 gives 25, anything under
            // 200 gives 4, and 2560 or more gives 64.
            int steps = std::clamp(int(span / 40), 4, 64);
            TPoint prev = cur;
            for (int i = 1; i <= steps; ++i) {
                double t = double(i) / steps, u = 1 - t;
                TPoint q{u * u * cur.X + 2 * u * t * c.X + t * t * n.X, u * u * cur.Y + 2 * u * t * c.Y + t * t * n.Y};
                if (SegmentDistanceSquared(prev, q, p) <= limit) return true;
                prev = q;
            }
            cur = n;
            break;
        }
        case render::TPathVerb::pvClose:
            // The closing edge is part of the line, and whatever follows continues from the start
            // point.
            if (SegmentDistanceSquared(cur, start, p) <= limit) return true;
            cur = start;
            break;
        }
    }
    return false;
}

} // namespace

bool StrokesContainPoint(const render::TCachedShape& shape, TPoint p) {
    // Widths under 20 count as 20, so the reach is never below 10; a width of 60 reaches 30.
    for (const auto& layer : shape.Layers)
        for (const auto& stroke : layer.Strokes)
            if (PathNear(stroke.Path, p, std::max<double>(stroke.Style.Width, 20) / 2)) return true;
    return false;
}

} // namespace sonavel::movie
