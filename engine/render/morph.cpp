// Morph shapes at a ratio: the start and end record lists walk in step, edge for edge; a straight
// edge facing a curve becomes a curve with its control point halfway, and styles blend linearly.
#include <algorithm>
#include <cmath>

#include "engine/render/shape_cache.h"

namespace sonavel::render {
namespace {

double Mix(double a, double b, double t) { return a + (b - a) * t; }
int32_t MixI(double a, double b, double t) { return int32_t(std::lround(Mix(a, b, t))); }

// Colours blend in integers, truncated, as Flash blends them.
TRgba MixColor(TRgba a, TRgba b, double t) {
    uint32_t r = uint32_t(std::lround(std::clamp(t, 0.0, 1.0) * 65535.0));
    auto ch = [r](uint8_t x, uint8_t y) { return uint8_t((uint32_t(x) * (65535 - r) + uint32_t(y) * r) / 65535); };
    return {ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B), ch(a.A, b.A)};
}

TMatrix MixMatrix(const TMatrix& a, const TMatrix& b, double t) {
    return {Mix(a.A, b.A, t), Mix(a.B, b.B, t), Mix(a.C, b.C, t), Mix(a.D, b.D, t), Mix(a.Tx, b.Tx, t),
            Mix(a.Ty, b.Ty, t)};
}

swf::TFillStyle MixFill(const swf::TFillStyle& a, const swf::TFillStyle& b, double t) {
    swf::TFillStyle out = a;
    out.Color = MixColor(a.Color, b.Color, t);
    out.Matrix = MixMatrix(a.Matrix, b.Matrix, t);
    out.Gradient.FocalPoint = Mix(a.Gradient.FocalPoint, b.Gradient.FocalPoint, t);
    size_t n = std::min(a.Gradient.Stops.size(), b.Gradient.Stops.size());
    out.Gradient.Stops.resize(n);
    for (size_t i = 0; i < n; ++i) {
        out.Gradient.Stops[i].Ratio = uint8_t(MixI(a.Gradient.Stops[i].Ratio, b.Gradient.Stops[i].Ratio, t));
        out.Gradient.Stops[i].Color = MixColor(a.Gradient.Stops[i].Color, b.Gradient.Stops[i].Color, t);
    }
    return out;
}

swf::TLineStyle MixLine(const swf::TLineStyle& a, const swf::TLineStyle& b, double t) {
    swf::TLineStyle out = a;
    out.Width = uint16_t(MixI(a.Width, b.Width, t));
    out.Color = MixColor(a.Color, b.Color, t);
    if (a.Fill && b.Fill) out.Fill = MixFill(*a.Fill, *b.Fill, t);
    return out;
}

struct TEdgeDeltas {
    double CX, CY, AX, AY; // control from start, anchor from control
    bool Curved;
};

TEdgeDeltas Deltas(const swf::TShapeRecord& r) {
    if (r.Kind == swf::TShapeRecord::rkCurvedEdge)
        return {double(r.ControlDX), double(r.ControlDY), double(r.AnchorDX), double(r.AnchorDY), true};
    return {r.AnchorDX / 2.0, r.AnchorDY / 2.0, r.AnchorDX / 2.0, r.AnchorDY / 2.0, false};
}

} // namespace

swf::TShape InterpolateMorph(const swf::TMorphShape& morph, uint16_t ratio) {
    double t = ratio / 65535.0;
    swf::TShape out;
    out.Version = 3;
    for (const auto& f : morph.FillStyles) out.FillStyles.push_back(MixFill(f.Start, f.End, t));
    for (const auto& l : morph.LineStyles) out.LineStyles.push_back(MixLine(l.Start, l.End, t));
    auto mixRect = [&](const TRect& a, const TRect& b) {
        return TRect{MixI(a.XMin, b.XMin, t), MixI(a.XMax, b.XMax, t), MixI(a.YMin, b.YMin, t),
                     MixI(a.YMax, b.YMax, t)};
    };
    out.Bounds = mixRect(morph.StartBounds, morph.EndBounds);

    const auto& starts = morph.StartRecords;
    const auto& ends = morph.EndRecords;
    // Absolute pen positions of both shapes, so moves blend even when only one side has one.
    double sx = 0, sy = 0, ex = 0, ey = 0;
    double ox = 0, oy = 0; // pen of the output, accumulated from rounded deltas
    size_t j = 0;
    auto skipEndMoves = [&] {
        while (j < ends.size() && ends[j].Kind == swf::TShapeRecord::rkStyleChange) {
            if (ends[j].HasMove) {
                ex = ends[j].MoveX;
                ey = ends[j].MoveY;
            }
            ++j;
        }
    };
    for (const swf::TShapeRecord& s : starts) {
        if (s.Kind == swf::TShapeRecord::rkStyleChange) {
            swf::TShapeRecord r = s;
            if (s.HasMove) {
                sx = s.MoveX;
                sy = s.MoveY;
            }
            skipEndMoves();
            if (s.HasMove || r.HasMove) {
                r.HasMove = true;
                r.MoveX = MixI(sx, ex, t);
                r.MoveY = MixI(sy, ey, t);
                ox = r.MoveX;
                oy = r.MoveY;
            }
            out.Records.push_back(std::move(r));
            continue;
        }
        skipEndMoves();
        if (j >= ends.size()) break; // the end shape ran out of edges: the rest cannot blend
        const swf::TShapeRecord& e = ends[j++];
        TEdgeDeltas a = Deltas(s), b = Deltas(e);
        swf::TShapeRecord r;
        // Positions are blended absolutely, so rounding never drifts along a long contour.
        double sCx = sx + a.CX, sCy = sy + a.CY, sAx = sCx + a.AX, sAy = sCy + a.AY;
        double eCx = ex + b.CX, eCy = ey + b.CY, eAx = eCx + b.AX, eAy = eCy + b.AY;
        double cx = std::round(Mix(sCx, eCx, t)), cy = std::round(Mix(sCy, eCy, t));
        double ax = std::round(Mix(sAx, eAx, t)), ay = std::round(Mix(sAy, eAy, t));
        if (!a.Curved && !b.Curved) {
            r.Kind = swf::TShapeRecord::rkStraightEdge;
            r.AnchorDX = int32_t(ax - ox);
            r.AnchorDY = int32_t(ay - oy);
        } else {
            r.Kind = swf::TShapeRecord::rkCurvedEdge;
            r.ControlDX = int32_t(cx - ox);
            r.ControlDY = int32_t(cy - oy);
            r.AnchorDX = int32_t(ax - cx);
            r.AnchorDY = int32_t(ay - cy);
        }
        ox = ax;
        oy = ay;
        sx = sAx;
        sy = sAy;
        ex = eAx;
        ey = eAy;
        out.Records.push_back(r);
    }
    return out;
}

} // namespace sonavel::render
