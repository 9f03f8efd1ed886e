#pragma once
// Hit testing of a shape's lines: whether a point lies within half a line's width of its path
// (caps and joins taken as round). Used with the fills for hitTest's shape flag. Pure.

#include "engine/base/geom.h"
#include "engine/render/shape_cache.h"

namespace sonavel::movie {

// Whether `p` (twips, the shape's coordinates) lies on one of the shape's lines. A hairline
// counts as one pixel wide.
bool StrokesContainPoint(const render::TCachedShape& shape, TPoint p);

} // namespace sonavel::movie
