// Scale-9 grids: a sprite with a grid scales its shapes piecewise. The grid's corners keep their
// size, the edges stretch along one axis, the centre along both; the sprite's rotation and the
// transforms above it apply as usual.
#include <cmath>

#include "engine/render/render_context.h"

namespace sonavel::render {
namespace {

// One axis of the mapping: [lo, hi] are the content's extent, [g0, g1] the grid's, `scale` the
// sprite's own scale on this axis. Returns the position in the sprite's scaled space.
struct TAxisMap {
    double Lo, Hi, G0, G1, Scale;
    double K; // stretch of the middle band
    void Prepare() {
        double outer = (G0 - Lo) + (Hi - G1);
        double span = (Hi - Lo) * Scale;
        double middle = G1 - G0;
        if (span < outer || middle <= 0) {
            // Too small for the corners: everything shrinks evenly, as Flash does.
            K = -1;
            return;
        }
        K = (span - outer) / middle;
    }
    double Map(double v) const {
        if (K < 0) return v * Scale;
        double start = Lo * Scale;
        if (v <= G0) return start + (v - Lo);
        if (v <= G1) return start + (G0 - Lo) + (v - G0) * K;
        return start + (G0 - Lo) + (G1 - G0) * K + (v - G1);
    }
};

} // namespace

void TRenderContext::DrawScale9(const TCachedShape& shape, const TRect& grid, const TBounds* spriteBounds) {
    // The stack holds the shape's matrix on top of its sprite's, on top of the sprite's parent's.
    if (FStack.size() < 3) {
        DrawShapeWith(shape, Matrix());
        return;
    }
    const TMatrix& current = FStack[FStack.size() - 1].Matrix;
    const TMatrix& sprite = FStack[FStack.size() - 2].Matrix;
    const TMatrix& above = FStack[FStack.size() - 3].Matrix;
    if (sprite.Determinant() == 0 || above.Determinant() == 0) return;
    TMatrix shapeInSprite = sprite.Inverted() * current;
    TMatrix spriteOwn = above.Inverted() * sprite;
    double sx = std::hypot(spriteOwn.A, spriteOwn.B), sy = std::hypot(spriteOwn.C, spriteOwn.D);
    if (sx == 0 || sy == 0) return;
    // Grid and bounds come in the shape's coordinates; the mapping works in the sprite's.
    TBounds content = shapeInSprite.Apply(spriteBounds ? *spriteBounds : shape.Bounds);
    TBounds gridBounds;
    gridBounds.Include(grid.XMin, grid.YMin);
    gridBounds.Include(grid.XMax, grid.YMax);
    TBounds g = shapeInSprite.Apply(gridBounds);
    if (!content.Valid() || !g.Valid()) return;
    TAxisMap mx{content.XMin, content.XMax, g.XMin, g.XMax, sx, 0};
    TAxisMap my{content.YMin, content.YMax, g.YMin, g.YMax, sy, 0};
    mx.Prepare();
    my.Prepare();
    // The sprite's scale comes out of the matrix; the mapping supplies it instead.
    TMatrix unscale = TMatrix::Scale(1 / sx, 1 / sy);
    TMatrix toDevice = sprite * unscale;
    TMatrix linear = TMatrix::Scale(sx, sy) * shapeInSprite; // for paints, which stay linear

    auto mapPath = [&](const TPath& in) {
        TPath out;
        out.EvenOdd = in.EvenOdd;
        size_t p = 0;
        auto pt = [&](size_t i) {
            TPoint q = shapeInSprite.Apply(in.Points[i]);
            return TPoint{mx.Map(q.X), my.Map(q.Y)};
        };
        for (TPathVerb v : in.Verbs) {
            switch (v) {
            case TPathVerb::pvMove: {
                TPoint a = pt(p++);
                out.MoveTo(a.X, a.Y);
                break;
            }
            case TPathVerb::pvLine: {
                TPoint a = pt(p++);
                out.LineTo(a.X, a.Y);
                break;
            }
            case TPathVerb::pvQuad: {
                TPoint c = pt(p), a = pt(p + 1);
                p += 2;
                out.QuadTo(c.X, c.Y, a.X, a.Y);
                break;
            }
            case TPathVerb::pvClose:
                out.Close();
                break;
            }
        }
        return out;
    };
    auto mapStyle = [&](swf::TFillStyle style) {
        style.Matrix = linear * style.Matrix;
        return style;
    };
    for (const TShapeLayer& layer : shape.Layers) {
        for (const TFillPath& fill : layer.Fills) {
            TPaint paint;
            if (ResolvePaint(mapStyle(fill.Style), paint)) FBackend.FillPath(mapPath(fill.Path), toDevice, paint);
        }
        for (const TStrokePath& stroke : layer.Strokes) {
            TPaint paint;
            bool ok;
            if (stroke.Style.Fill || InMaskShape()) {
                ok = ResolvePaint(mapStyle(stroke.Style.Fill.value_or(swf::TFillStyle{})), paint);
            } else {
                paint.Color = ColorTransform().Apply(stroke.Style.Color);
                ok = paint.Color.A != 0;
            }
            if (ok) FBackend.StrokePath(mapPath(stroke.Path), toDevice, ResolveStroke(stroke.Style, current), paint);
        }
    }
}

} // namespace sonavel::render
