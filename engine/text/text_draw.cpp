#include "engine/text/text_draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sonavel::text {

namespace {
constexpr double kGlyphSteps = 4; // glyph origins per device pixel
double OnGlyphGrid(double device) { return std::floor(device * kGlyphSteps + 0.5) / kGlyphSteps; }
} // namespace

void DrawGlyph(render::TRenderContext& ctx, const render::TPath& outline, double x, double y, double scale,
               TRgba color) {
    TMatrix m{scale, 0, 0, scale, x, y};
    ctx.PushTransform(m, TColorTransform{});
    ctx.FillPath(outline, color);
    ctx.PopTransform();
}

void DrawGlyphOnGrid(render::TRenderContext& ctx, const render::TPath& outline, double x, double y, double scale,
                       TRgba color) {
    const TMatrix& m = ctx.Matrix();
    // Flash Player starts each glyph of a field on a quarter of a device pixel when the field is
    // neither rotated nor skewed: the origin is rounded after the full matrix, then mapped back.
    if (m.B == 0 && m.C == 0 && m.A != 0 && m.D != 0) {
        x = (OnGlyphGrid(m.A * x + m.Tx) - m.Tx) / m.A;
    }
    DrawGlyph(ctx, outline, x, y, scale, color);
}

void FillRect(render::TRenderContext& ctx, const TBounds& r, TRgba color) {
    if (!r.Valid()) return;
    render::TPath p;
    p.MoveTo(r.XMin, r.YMin);
    p.LineTo(r.XMax, r.YMin);
    p.LineTo(r.XMax, r.YMax);
    p.LineTo(r.XMin, r.YMax);
    p.Close();
    ctx.FillPath(p, color);
}

namespace {

// Device rectangles [x0, x1) x [y0, y1) filled through the context with the current matrix
// undone, so colour transforms and masks still apply.
void FillDeviceRects(render::TRenderContext& ctx, const std::vector<TBounds>& rects, TRgba color) {
    render::TPath p;
    for (const TBounds& r : rects) {
        if (r.XMax <= r.XMin || r.YMax <= r.YMin) continue;
        p.MoveTo(r.XMin, r.YMin);
        p.LineTo(r.XMax, r.YMin);
        p.LineTo(r.XMax, r.YMax);
        p.LineTo(r.XMin, r.YMax);
        p.Close();
    }
    if (p.Empty()) return;
    ctx.PushTransform(ctx.Matrix().Inverted(), TColorTransform{});
    ctx.FillPath(p, color);
    ctx.PopTransform();
}

bool AxisAligned(const TMatrix& m) { return m.B == 0 && m.C == 0 && m.A > 0 && m.D > 0; }

double Snap(double v) { return std::ceil(v - 0.5); }

} // namespace

void FrameRect(render::TRenderContext& ctx, const TBounds& r, TRgba color, bool cornerPixel) {
    if (!r.Valid()) return;
    const TMatrix& m = ctx.Matrix();
    if (AxisAligned(m)) {
        // A hairline on the pixel grid, as Flash Player draws field borders: the top and left
        // edges reach the far corner, the right and bottom edges stop one pixel short of it.
        double x0 = Snap(m.A * r.XMin + m.Tx), x1 = Snap(m.A * r.XMax + m.Tx);
        double y0 = Snap(m.D * r.YMin + m.Ty), y1 = Snap(m.D * r.YMax + m.Ty);
        FillDeviceRects(ctx,
                        {{x0, y0, x1 + 1, y0 + 1}, {x1, y0, x1 + 1, y1}, {x0, y1, x1, y1 + 1}, {x0, y0, x0 + 1, y1 + 1}},
                        color);
        // Movies of SWF 9 and later get the far corner half covered when anti-aliased (and empty
        // when not): a triangle that misses the pixel's centre gives both.
        if (!cornerPixel) return;
        render::TPath corner;
        corner.MoveTo(x1, y1);
        corner.LineTo(x1 + 0.95, y1);
        corner.LineTo(x1, y1 + 0.95);
        corner.Close();
        ctx.PushTransform(ctx.Matrix().Inverted(), TColorTransform{});
        ctx.FillPath(corner, color);
        ctx.PopTransform();
        return;
    }
    // Rotated or skewed: one device pixel thick along the field's own axes.
    double sx = std::hypot(m.A, m.B), sy = std::hypot(m.C, m.D);
    double tx = sx > 0 ? 1 / sx : 20, ty = sy > 0 ? 1 / sy : 20;
    tx = std::min(tx, (r.XMax - r.XMin) / 2);
    ty = std::min(ty, (r.YMax - r.YMin) / 2);
    render::TPath p;
    p.EvenOdd = true;
    p.MoveTo(r.XMin, r.YMin);
    p.LineTo(r.XMax, r.YMin);
    p.LineTo(r.XMax, r.YMax);
    p.LineTo(r.XMin, r.YMax);
    p.Close();
    p.MoveTo(r.XMin + tx, r.YMin + ty);
    p.LineTo(r.XMin + tx, r.YMax - ty);
    p.LineTo(r.XMax - tx, r.YMax - ty);
    p.LineTo(r.XMax - tx, r.YMin + ty);
    p.Close();
    ctx.FillPath(p, color);
}

void FillFieldBackground(render::TRenderContext& ctx, const TBounds& r, TRgba color) {
    if (!r.Valid()) return;
    const TMatrix& m = ctx.Matrix();
    if (AxisAligned(m)) {
        double x0 = Snap(m.A * r.XMin + m.Tx), x1 = Snap(m.A * r.XMax + m.Tx);
        double y0 = Snap(m.D * r.YMin + m.Ty), y1 = Snap(m.D * r.YMax + m.Ty);
        FillDeviceRects(ctx, {{x0, y0, x1, y1}}, color);
        return;
    }
    FillRect(ctx, r, color);
}

void DrawLayout(render::TRenderContext& ctx, const TTextLayout& layout, double dx, double dy) {
    for (const TLaidGlyph& g : layout.Glyphs) {
        if (g.Device) DrawGlyph(ctx, *g.Outline, g.X + dx, g.Baseline + dy, g.Scale, g.Color);
        else DrawGlyphOnGrid(ctx, *g.Outline, g.X + dx, g.Baseline + dy, g.Scale, g.Color);
    }
    for (const TUnderline& u : layout.Underlines)
        FillRect(ctx, {u.X0 + dx, u.Y + dy - u.Thickness / 2, u.X1 + dx, u.Y + dy + u.Thickness / 2}, u.Color);
}

void DrawSelection(render::TRenderContext& ctx, const TTextLayout& layout, size_t begin, size_t end, double dx,
                   double dy, TRgba color) {
    if (begin >= end || layout.Lines.empty()) return;
    size_t lastChar = layout.CharX.size() - 1;
    end = std::min(end, lastChar);
    for (size_t li = layout.LineOf(begin); li <= layout.LineOf(end) && li < layout.Lines.size(); ++li) {
        const TLaidLine& l = layout.Lines[li];
        size_t b = std::max(begin, l.Begin), e = std::min(end, l.End);
        if (b >= e) continue;
        double x0 = layout.CharX[b];
        double x1 = layout.CharX[e - 1] + layout.CharWidth[e - 1];
        if (x1 <= x0) x1 = x0 + 60; // a selected line end shows as a small block
        x0 += dx;
        x1 += dx;
        // The highlight's sides sit on the glyphs' grid, as the glyphs do.
        const TMatrix& m = ctx.Matrix();
        if (m.B == 0 && m.C == 0 && m.A != 0 && m.D != 0) {
            x0 = (OnGlyphGrid(m.A * x0 + m.Tx) - m.Tx) / m.A;
            x1 = (OnGlyphGrid(m.A * x1 + m.Tx) - m.Tx) / m.A;
        }
        FillRect(ctx, {x0, l.Top + dy, x1, l.Top + l.Ascent + l.Descent + dy}, color);
    }
}

void DrawCaret(render::TRenderContext& ctx, const TTextLayout& layout, size_t caret, double dx, double dy,
               TRgba color) {
    if (layout.Lines.empty()) return;
    caret = std::min(caret, layout.CharX.size() - 1);
    const TLaidLine& l = layout.Lines[layout.LineOf(caret)];
    double x = layout.CharX[caret] + dx;
    const TMatrix& m = ctx.Matrix();
    if (AxisAligned(m)) {
        // One whole device column, the one the caret's position falls in.
        double px = std::floor(m.A * x + m.Tx);
        double y0 = m.D * (l.Top + dy) + m.Ty, y1 = m.D * (l.Top + l.Ascent + l.Descent + dy) + m.Ty;
        FillDeviceRects(ctx, {{px, y0, px + 1, y1}}, color);
        return;
    }
    double sx = std::hypot(m.A, m.B);
    double w = sx > 0 ? 1 / sx : 20;
    FillRect(ctx, {x, l.Top + dy, x + w, l.Top + l.Ascent + l.Descent + dy}, color);
}

} // namespace sonavel::text
