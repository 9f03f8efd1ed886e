/*
 * Builds shape records by hand and measures the paths that come out of them, so a test can check
 * coverage without drawing. Edge records hold offsets from the current point, so their order
 * matters and a move must come first. The probe walks a path's verbs and points in step, casts a
 * ray from the point towards larger x, and the path's own fill rule then decides inside or
 * outside.
 */
#pragma once
// Small builders for shape records and a point-in-fill probe used by the render tests.

#include <cmath>
#include <optional>
#include <vector>

#include "engine/render/path.h"
#include "engine/swf/shape.h"

namespace sonavel::render::testing {

// A style left empty stays unset in the record, which differs from passing 0, the index for no
// fill.
inline swf::TShapeRecord Move(int x, int y, std::optional<uint32_t> fill0 = {}, std::optional<uint32_t> fill1 = {},
                              std::optional<uint32_t> line = {}) {
    swf::TShapeRecord r;
    r.Kind = swf::TShapeRecord::rkStyleChange;
    r.HasMove = true;
    r.MoveX = x;
    r.MoveY = y;
    r.FillStyle0 = fill0;
    r.FillStyle1 = fill1;
    r.LineStyle = line;
    return r;
}

inline swf::TShapeRecord Line(int dx, int dy) {
    swf::TShapeRecord r;
    r.Kind = swf::TShapeRecord::rkStraightEdge;
    r.AnchorDX = dx;
    r.AnchorDY = dy;
    return r;
}

// The anchor offset counts from the control point: from (100, 0), Curve(50, 50, -50, 50) has its
// control at (150, 50) and ends at (100, 100).
inline swf::TShapeRecord Curve(int cx, int cy, int ax, int ay) {
    swf::TShapeRecord r;
    r.Kind = swf::TShapeRecord::rkCurvedEdge;
    r.ControlDX = cx;
    r.ControlDY = cy;
    r.AnchorDX = ax;
    r.AnchorDY = ay;
    return r;
}

inline swf::TFillStyle Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    swf::TFillStyle f;
    f.Kind = swf::TFillKind::fkSolid;
    f.Color = {r, g, b, a};
    return f;
}

// Appends a rectangle's four edges (clockwise on screen, y down) starting with a move.
inline void Rect(std::vector<swf::TShapeRecord>& out, int x, int y, int w, int h, std::optional<uint32_t> fill0,
                 std::optional<uint32_t> fill1, std::optional<uint32_t> line = {}) {
    out.push_back(Move(x, y, fill0, fill1, line));
    out.push_back(Line(w, 0));
    out.push_back(Line(0, h));
    out.push_back(Line(-w, 0));
    out.push_back(Line(0, -h));
}

// Winding number and crossing count of a path around a point (curves flattened finely).
struct TWinding {
    int Winding = 0, Crossings = 0;
};

inline TWinding WindingAt(const TPath& path, double px, double py) {
    TWinding w;
    auto segment = [&](TPoint a, TPoint b) {
        // Half-open in y, so a vertex level with the point counts once, and a horizontal edge is
        // skipped before the division by b.Y - a.Y.
        if ((a.Y <= py) != (b.Y <= py)) {
            double x = a.X + (py - a.Y) * (b.X - a.X) / (b.Y - a.Y);
            if (x > px) {
                ++w.Crossings;
                w.Winding += b.Y > a.Y ? 1 : -1;
            }
        }
    };
    TPoint start, at;
    size_t p = 0;
    for (TPathVerb v : path.Verbs) {
        switch (v) {
        case TPathVerb::pvMove:
            start = at = path.Points[p++];
            break;
        case TPathVerb::pvLine:
            segment(at, path.Points[p]);
            at = path.Points[p++];
            break;
        case TPathVerb::pvQuad: {
            TPoint c = path.Points[p], e = path.Points[p + 1];
            TPoint prev = at;
            // `at` must stay at the curve's start until the loop ends; t reaches exactly 1, so the
            // last chord ends on the anchor.
            for (int i = 1; i <= 64; ++i) {
                double t = i / 64.0, u = 1 - t;
                TPoint q{u * u * at.X + 2 * u * t * c.X + t * t * e.X, u * u * at.Y + 2 * u * t * c.Y + t * t * e.Y};
                segment(prev, q);
                prev = q;
            }
            at = e;
            p += 2;
            break;
        }
        case TPathVerb::pvClose:
            // Only a close verb adds this edge; an open contour can give a wrong count.
            segment(at, start);
            at = start;
            break;
        }
    }
    return w;
}

inline bool Inside(const TPath& path, double x, double y) {
    TWinding w = WindingAt(path, x, y);
    // Two nested contours wound alike give winding 2 and 2 crossings: inside by non-zero, outside
    // by even-odd.
    return path.EvenOdd ? (w.Crossings % 2) != 0 : w.Winding != 0;
}

inline int Contours(const TPath& path) {
    int n = 0;
    for (TPathVerb v : path.Verbs) n += v == TPathVerb::pvMove;
    return n;
}

inline bool AllClosed(const TPath& path) {
    // Every contour ends with a close before the next move.
    bool open = false;
    for (TPathVerb v : path.Verbs) {
        if (v == TPathVerb::pvMove) {
            if (open) return false;
            open = true;
        } else if (v == TPathVerb::pvClose) {
            open = false;
        }
    }
    // An empty path passes.
    return !open;
}

} // namespace sonavel::render::testing
