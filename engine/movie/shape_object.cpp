/*
 * Implements static and morphing shapes as characters that own the parsed geometry and display
 * objects that share it. Drawing and exact hit tests use the same cached paths, so a click is
 * tested against what is drawn. Bounds come from the parsed tag where they are usable and from the
 * paths otherwise.
 */
#include "engine/movie/shape_object.h"

#include <cmath>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/movie/stroke_hit.h"
#include "engine/render/render_context.h"

namespace sonavel::movie {

namespace {

TBounds RectBounds(const TRect& r) {
    TBounds b;
    // An inverted rectangle yields empty bounds, which callers detect with Valid() to fall back on
    // the paths.
    if (r.XMax < r.XMin || r.YMax < r.YMin) return b;
    b.Include(r.XMin, r.YMin);
    b.Include(r.XMax, r.YMax);
    return b;
}

// Winding number contribution of the segment a->b for a ray from p towards +x.
int Crossing(TPoint a, TPoint b, TPoint p) {
    // One end of the segment is included and the other is not, so a vertex shared by two edges is
    // not counted twice and horizontal edges count 0. For p (0,5), the edge (10,0) to (10,10)
    // gives 1, its reverse gives -1, and for p (20,5) both give 0.
    if (a.Y <= p.Y) {
        if (b.Y > p.Y && (b.X - a.X) * (p.Y - a.Y) - (p.X - a.X) * (b.Y - a.Y) > 0) return 1;
    } else if (b.Y <= p.Y && (b.X - a.X) * (p.Y - a.Y) - (p.X - a.X) * (b.Y - a.Y) < 0) {
        return -1;
    }
    return 0;
}

bool PathContains(const render::TPath& path, TPoint p) {
    // A cheap rejection before any edge is walked; empty bounds contain no point.
    if (!path.Bounds.Valid() || p.X < path.Bounds.XMin || p.X > path.Bounds.XMax || p.Y < path.Bounds.YMin ||
        p.Y > path.Bounds.YMax)
        return false;
    int winding = 0, crossings = 0;
    TPoint start, cur;
    size_t pi = 0;
    auto edge = [&](TPoint a, TPoint b) {
        int c = Crossing(a, b, p);
        winding += c;
        crossings += c != 0;
    };
    for (render::TPathVerb v : path.Verbs) {
        switch (v) {
        case render::TPathVerb::pvMove:
            // Fills are areas, so a subpath left open is closed with a straight edge before the
            // next begins. Without it the ray could miss a side and the count would be wrong.
            if (cur.X != start.X || cur.Y != start.Y) edge(cur, start);
            start = cur = path.Points[pi++];
            break;
        case render::TPathVerb::pvLine: {
            TPoint n = path.Points[pi++];
            edge(cur, n);
            cur = n;
            break;
        }
        case render::TPathVerb::pvQuad: {
            TPoint c = path.Points[pi++], n = path.Points[pi++];
            TPoint prev = cur;
            constexpr int kSteps = 8;
            for (int i = 1; i <= kSteps; ++i) {
                double t = double(i) / kSteps, u = 1 - t;
                // `cur` must remain the curve's start until the loop ends, since each step is
                // computed from it. For (0,0), control (10,20) and end (20,0), the middle step t =
                // 0.5 gives (10,10).
                TPoint q{u * u * cur.X + 2 * u * t * c.X + t * t * n.X, u * u * cur.Y + 2 * u * t * c.Y + t * t * n.Y};
                edge(prev, q);
                prev = q;
            }
            cur = n;
            break;
        }
        case render::TPathVerb::pvClose:
            edge(cur, start);
            cur = start;
            break;
        }
    }
    // The last subpath has no following move to close it.
    if (cur.X != start.X || cur.Y != start.Y) edge(cur, start);
    // The rules differ where outlines overlap: inside two nested squares drawn in the same
    // direction both counts are 2, which is inside by the non-zero rule but outside by the
    // even-odd rule.
    return path.EvenOdd ? (crossings & 1) != 0 : winding != 0;
}

} // namespace

bool ShapeContainsPoint(const render::TCachedShape& shape, TPoint p) {
    for (const auto& layer : shape.Layers)
        for (const auto& fill : layer.Fills)
            if (PathContains(fill.Path, p)) return true;
    return StrokesContainPoint(shape, p);
}

TShapeCharacter::TShapeCharacter(uint16_t id, swf::TShape shape) : TCharacter(id), FShape(std::move(shape)) {}

const render::TCachedShape& TShapeCharacter::Paths() const {
    // The parsed shape does not change after construction, so the paths never need rebuilding.
    // There is no lock around this.
    if (!FPaths) FPaths = std::make_unique<render::TCachedShape>(render::BuildShape(FShape));
    return *FPaths;
}

std::shared_ptr<TDisplayObject> TShapeCharacter::Instantiate(TStage& stage) const {
    // The object shares ownership of the character, which therefore outlives its place in the
    // library if need be.
    return std::make_shared<TShapeObject>(stage, std::static_pointer_cast<const TShapeCharacter>(shared_from_this()));
}

TShapeObject::TShapeObject(TStage& stage, std::shared_ptr<const TShapeCharacter> shape)
    : TDisplayObject(stage, shape), FShape(std::move(shape)) {}

TBounds TShapeObject::LocalBounds() const {
    TBounds b = RectBounds(FShape->Shape().Bounds);
    // The fallback may build the paths, so asking for bounds can be costly the first time.
    return b.Valid() ? b : FShape->Paths().Bounds;
}

bool TShapeObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    if (!shapeFlag) return TDisplayObject::HitTestLocal(local, false);
    return ShapeContainsPoint(FShape->Paths(), local);
}

void TShapeObject::RenderSelf(render::TRenderContext& ctx) {
    // A sprite with a scale-9 grid stretches the shapes directly inside it; the sprite's own
    // bounds place the corners.
    // Grid and bounds are the sprite's; a shape placed with an axis-aligned matrix sees them
    // through the inverse of that matrix.
    const TMovieClip* sprite = Parent();
    const TMatrix& m = Matrix();
    // Only a matrix without rotation or skew keeps the grid a rectangle, and a zero scale could
    // not be inverted. Other shapes are drawn plainly.
    if (sprite && sprite->Character() && sprite->Character()->Scale9Grid() && m.B == 0 && m.C == 0 && m.A != 0 &&
        m.D != 0) {
        TMatrix inv = m.Inverted();
        const TRect& g = *sprite->Character()->Scale9Grid();
        TBounds gb = inv.Apply(RectBounds(g));
        // TRect takes both X values before both Y values. With a scale of 2 and no offset, a grid
        // from 200 to 400 in the sprite becomes 100 to 200 in the shape.
        TRect grid{int32_t(std::lround(gb.XMin)), int32_t(std::lround(gb.XMax)), int32_t(std::lround(gb.YMin)),
                   int32_t(std::lround(gb.YMax))};
        ctx.DrawShape(FShape->Paths(), grid, inv.Apply(sprite->LocalBounds()));
        return;
    }
    ctx.DrawShape(FShape->Paths());
}

// FCache is built from FMorph, so FMorph must stay declared before it in the class.
TMorphCharacter::TMorphCharacter(uint16_t id, swf::TMorphShape morph)
    : TCharacter(id), FMorph(std::make_shared<const swf::TMorphShape>(std::move(morph))), FCache(FMorph) {}

std::shared_ptr<TDisplayObject> TMorphCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TMorphObject>(stage, std::static_pointer_cast<const TMorphCharacter>(shared_from_this()));
}

TMorphObject::TMorphObject(TStage& stage, std::shared_ptr<const TMorphCharacter> morph)
    : TDisplayObject(stage, morph), FMorph(std::move(morph)) {}

TBounds TMorphObject::LocalBounds() const {
    const auto& m = FMorph->Morph();
    TBounds a = RectBounds(m.StartBounds), b = RectBounds(m.EndBounds);
    if (!a.Valid() || !b.Valid()) return FMorph->Cache().AtRatio(Ratio()).Bounds;
    // The ratio runs from 0 to 65535. If XMax goes from 100 to 300, ratio 32768 gives about 200.
    double t = Ratio() / 65535.0;
    TBounds out;
    out.Include(a.XMin + (b.XMin - a.XMin) * t, a.YMin + (b.YMin - a.YMin) * t);
    out.Include(a.XMax + (b.XMax - a.XMax) * t, a.YMax + (b.YMax - a.YMax) * t);
    return out;
}

bool TMorphObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    if (!shapeFlag) return TDisplayObject::HitTestLocal(local, false);
    // Tests the outline at the current ratio, the same one RenderSelf draws.
    return ShapeContainsPoint(FMorph->Cache().AtRatio(Ratio()), local);
}

void TMorphObject::RenderSelf(render::TRenderContext& ctx) { ctx.DrawMorph(FMorph->Cache(), Ratio()); }

} // namespace sonavel::movie
