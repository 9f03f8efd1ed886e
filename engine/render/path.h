#pragma once
// A path in its own coordinates (twips for shapes and glyphs): moves, lines and quadratic curves.
// Fill paths are sets of closed contours filled by the non-zero rule unless EvenOdd is set.

#include <cstdint>
#include <vector>

#include "engine/base/geom.h"

namespace sonavel::render {

enum class TPathVerb : uint8_t { pvMove, pvLine, pvQuad, pvClose };

struct TPath {
    std::vector<TPathVerb> Verbs;
    std::vector<TPoint> Points; // pvMove/pvLine: 1 point, pvQuad: control then anchor, pvClose: none
    bool EvenOdd = false;
    TBounds Bounds; // of all points (control points included)

    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void QuadTo(double cx, double cy, double x, double y);
    void Close();
    bool Empty() const { return Verbs.empty(); }
    void Clear() { Verbs.clear(); Points.clear(); Bounds = {}; }
};

} // namespace sonavel::render
