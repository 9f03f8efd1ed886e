/*
 * Appends each segment as a verb plus the points it uses, so readers must walk both lists in step,
 * and widens the bounds on the way.
 */
#include "engine/render/path.h"

namespace sonavel::render {

void TPath::MoveTo(double x, double y) {
    Verbs.push_back(TPathVerb::pvMove);
    Points.push_back({x, y});
    Bounds.Include(x, y);
}

void TPath::LineTo(double x, double y) {
    Verbs.push_back(TPathVerb::pvLine);
    Points.push_back({x, y});
    Bounds.Include(x, y);
}

void TPath::QuadTo(double cx, double cy, double x, double y) {
    Verbs.push_back(TPathVerb::pvQuad);
    Points.push_back({cx, cy});
    Points.push_back({x, y});
    // A quadratic curve stays within the hull of its points, so including the control point may
    // overstate the bounds but never cuts the curve.
    Bounds.Include(cx, cy);
    Bounds.Include(x, y);
}

// Adds no point, so the point index must not advance on this verb.
void TPath::Close() { Verbs.push_back(TPathVerb::pvClose); }

} // namespace sonavel::render
