#pragma once
// Aliased rasterisation as Flash does it at low quality: a pixel belongs to a shape when its
// centre lies inside; a centre exactly on an edge goes to the shape right of and below it (the
// top-left rule). Positions are taken to the nearest 1/256 pixel and crossings computed exactly, so
// ties are settled the same way every time.

#include <cstdint>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/path.h"

namespace sonavel::render {

struct TSpan {
    int32_t Y = 0, X0 = 0, X1 = 0; // pixels X0 .. X1-1 of row Y
    bool operator==(const TSpan&) const = default;
};

// A polygon outline in device pixels, closed implicitly.
using TPolygon = std::vector<TPoint>;

// How many equal steps of its parameter a quadratic curve (device pixels) is drawn with.
int CurveSegments(TPoint start, TPoint control, TPoint end);

// `path` with every curve replaced by CurveSegments chords, counted after mapping by `toDevice`;
// the result stays in the path's own coordinates.
TPath FlattenCurves(const TPath& path, const TMatrix& toDevice);

// Flattens `path` mapped by `toDevice` into closed polygons (curves to within 1/20 pixel). The
// points between a curve's chords sit on whole device twips unless `twipChords` is false (masks).
std::vector<TPolygon> FlattenPath(const TPath& path, const TMatrix& toDevice, bool twipChords = true);

// The spans of pixels inside `polygons` within a width x height device, rows ascending.
std::vector<TSpan> RasterizeAliased(const std::vector<TPolygon>& polygons, bool evenOdd, int32_t width,
                                    int32_t height);

// The pixels in any of `spans` (in any order), sorted by row, then column, overlaps merged.
std::vector<TSpan> UnionSpans(std::vector<TSpan> spans);

// Appends a closed disc as Flash builds round caps and joins: eight quadratic arcs of 45 degrees,
// the first starting at angle 0 (the +x axis), control points on the tangents' crossings.
void AppendRoundDisc(TPath& path, TPoint centre, double radius);

// The pixels in both span lists (each sorted by row, then column).
std::vector<TSpan> IntersectSpans(const std::vector<TSpan>& a, const std::vector<TSpan>& b);

} // namespace sonavel::render
