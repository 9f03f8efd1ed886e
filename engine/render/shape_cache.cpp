/*
 * Turns shape records into fill and stroke paths, and keeps recently built morph shapes.
 * BuildShape walks the records with an absolute pen and three current style indices and hands each
 * edge to a TLayerBuilder, which sorts edges by style. When flushed, the builder joins each fill's
 * edges with JoinContours and emits a layer. BuildGlyphPath makes a similar walk but gathers its
 * edges in one list. Joining relies on orientation: edges are reversed where needed, so that the
 * fill lies on the same side of them all.
 */
#include "engine/render/shape_cache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sonavel::render {
namespace {

// One edge in absolute twips; a straight edge has no control point.
struct TEdge {
    TPoint From, To, Control;
    bool Curved = false;
    // A quadratic run backwards keeps its control point; just the ends swap.
    TEdge Reversed() const { return {To, From, Control, Curved}; }
};

// Rounds to whole twips and packs x into the high half, y into the low. The cast through int32_t
// keeps negatives distinct: (-1, 2) gives 0xFFFFFFFF00000002. Keys are used for equality and
// grouping, so their order among negative coordinates does not matter.
uint64_t PointKey(TPoint p) {
    auto x = uint32_t(int32_t(std::lround(p.X)));
    auto y = uint32_t(int32_t(std::lround(p.Y)));
    return (uint64_t(x) << 32) | y;
}

bool SamePoint(TPoint a, TPoint b) { return PointKey(a) == PointKey(b); }

void AppendEdge(TPath& path, const TEdge& e) {
    if (e.Curved)
        path.QuadTo(e.Control.X, e.Control.Y, e.To.X, e.To.Y);
    else
        path.LineTo(e.To.X, e.To.Y);
}

// Joins edges that all have their fill on the same side into closed contours. Edges may arrive
// in any order: each contour follows, from its end point, the earliest unused edge starting there.
TPath JoinContours(const std::vector<TEdge>& edges) {
    TPath path;
    if (edges.empty()) return path;
    // Edges sorted by start point (then index), with a cursor per point past the used ones:
    // finding the earliest unused edge at a point stays cheap even when thousands of edges share
    // one point.
    std::vector<std::pair<uint64_t, size_t>> byStart(edges.size());
    for (size_t i = 0; i < edges.size(); ++i) byStart[i] = {PointKey(edges[i].From), i};
    std::sort(byStart.begin(), byStart.end());
    std::vector<size_t> cursor(edges.size());
    // A group's cursor is the slot at its first position in byStart, and it starts out pointing at
    // itself.
    for (size_t i = 0; i < cursor.size(); ++i) cursor[i] = i;
    std::vector<bool> used(edges.size(), false);

    auto takeFrom = [&](TPoint p) -> long {
        uint64_t key = PointKey(p);
        // Index 0 is the lowest a pair can hold, so the search lands on the group's first entry.
        auto group = std::lower_bound(byStart.begin(), byStart.end(), std::make_pair(key, size_t(0)));
        if (group == byStart.end() || group->first != key) return -1;
        // A reference, so the advance lasts between calls. The skip below is needed because the
        // outer loop marks a contour's first edge as used without moving any cursor.
        size_t& at = cursor[size_t(group - byStart.begin())];
        while (at < byStart.size() && byStart[at].first == key && used[byStart[at].second]) ++at;
        if (at == byStart.size() || byStart[at].first != key) return -1;
        size_t best = byStart[at++].second;
        used[best] = true;
        return long(best);
    };

    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first]) continue;
        used[first] = true;
        TPoint start = edges[first].From;
        path.MoveTo(start.X, start.Y);
        AppendEdge(path, edges[first]);
        TPoint at = edges[first].To;
        // An edge whose two ends round to the same twip, such as a closed curve, makes a contour
        // by itself.
        while (!SamePoint(at, start)) {
            long next = takeFrom(at);
            if (next < 0) break; // an open contour: closing it is the best a broken shape allows
            AppendEdge(path, edges[size_t(next)]);
            at = edges[size_t(next)].To;
        }
        path.Close();
    }
    return path;
}

// Collects the edges of one style layer. Reset must run before AddEdge, since it sizes the
// per-style lists that AddEdge checks indices against; after Flush these are empty, and edges are
// dropped until the next Reset.
struct TLayerBuilder {
    std::vector<swf::TFillStyle> Fills;
    std::vector<swf::TLineStyle> Lines;
    std::vector<std::vector<TEdge>> FillEdges;
    std::vector<TPath> LinePaths;
    std::vector<TPoint> LinePen; // where each line path's pen is
    std::vector<TPoint> LineStart;

    void Reset(const std::vector<swf::TFillStyle>& fills, const std::vector<swf::TLineStyle>& lines) {
        Fills = fills;
        Lines = lines;
        FillEdges.assign(fills.size(), {});
        LinePaths.assign(lines.size(), {});
        LinePen.assign(lines.size(), {});
        LineStart.assign(lines.size(), {});
    }

    // Closes the current subpath if its pen is back at its start. This is checked when the line
    // breaks off or the layer ends, not after each edge, so a line that passes through its start
    // and goes on stays one subpath.
    void CloseLineIfLoop(size_t i) {
        TPath& p = LinePaths[i];
        if (!p.Empty() && p.Verbs.back() != TPathVerb::pvClose && p.Verbs.back() != TPathVerb::pvMove &&
            SamePoint(LinePen[i], LineStart[i]))
            p.Close();
    }

    void AddEdge(const TEdge& e, uint32_t fill0, uint32_t fill1, uint32_t line) {
        if (fill0 == fill1) fill0 = fill1 = 0; // same style both sides: the edge bounds nothing
        // Style indices count from 1, and 0 means none. With fill0 = 1 and fill1 = 2, the edge
        // goes to FillEdges[1] as drawn and to FillEdges[0] reversed.
        if (fill1 > 0 && fill1 <= FillEdges.size()) FillEdges[fill1 - 1].push_back(e);
        if (fill0 > 0 && fill0 <= FillEdges.size()) FillEdges[fill0 - 1].push_back(e.Reversed());
        if (line > 0 && line <= LinePaths.size()) {
            size_t i = line - 1;
            TPath& p = LinePaths[i];
            if (p.Empty() || !SamePoint(LinePen[i], e.From) || p.Verbs.back() == TPathVerb::pvClose) {
                // Must come before MoveTo and the new LineStart, while the pen and start still
                // describe the old subpath.
                CloseLineIfLoop(i);
                p.MoveTo(e.From.X, e.From.Y);
                LineStart[i] = e.From;
            }
            AppendEdge(p, e);
            LinePen[i] = e.To;
        }
    }

    void Flush(TCachedShape& out, bool windingRule) {
        TShapeLayer layer;
        for (size_t i = 0; i < FillEdges.size(); ++i) {
            if (FillEdges[i].empty()) continue;
            TFillPath fp;
            fp.Path = JoinContours(FillEdges[i]);
            fp.Path.EvenOdd = !windingRule;
            fp.Style = Fills[i];
            out.Bounds.Include(fp.Path.Bounds);
            layer.Fills.push_back(std::move(fp));
        }
        for (size_t i = 0; i < LinePaths.size(); ++i) {
            if (LinePaths[i].Empty()) continue;
            CloseLineIfLoop(i);
            TStrokePath sp;
            sp.Path = std::move(LinePaths[i]);
            sp.Style = Lines[i];
            // A stroke reaches half its width to each side: a width of 20 twips widens the bounds
            // by 10 all round.
            double half = Lines[i].Width / 2.0;
            if (sp.Path.Bounds.Valid()) {
                TBounds b = sp.Path.Bounds;
                out.Bounds.Include(b.XMin - half, b.YMin - half);
                out.Bounds.Include(b.XMax + half, b.YMax + half);
            }
            layer.Strokes.push_back(std::move(sp));
        }
        // Style arrays that no edge used leave no empty layer behind.
        if (!layer.Fills.empty() || !layer.Strokes.empty()) out.Layers.push_back(std::move(layer));
        FillEdges.clear();
        LinePaths.clear();
    }
};

} // namespace

TCachedShape BuildShape(const std::vector<swf::TShapeRecord>& records, const std::vector<swf::TFillStyle>& fills,
                        const std::vector<swf::TLineStyle>& lines, bool windingRule) {
    TCachedShape out;
    TLayerBuilder builder;
    builder.Reset(fills, lines);
    uint32_t fill0 = 0, fill1 = 0, line = 0;
    TPoint pen;
    for (const swf::TShapeRecord& r : records) {
        switch (r.Kind) {
        case swf::TShapeRecord::rkStyleChange:
            if (r.HasNewStyles) {
                // Flush before Reset, which overwrites the collected edges. The old indices
                // pointed into the old arrays, so they go to 0 before this same record may select
                // new ones below. The pen carries over.
                builder.Flush(out, windingRule);
                builder.Reset(r.NewFillStyles, r.NewLineStyles);
                fill0 = fill1 = line = 0;
            }
            if (r.HasMove) pen = {double(r.MoveX), double(r.MoveY)};
            if (r.FillStyle0) fill0 = *r.FillStyle0;
            if (r.FillStyle1) fill1 = *r.FillStyle1;
            if (r.LineStyle) line = *r.LineStyle;
            break;
        case swf::TShapeRecord::rkStraightEdge: {
            TEdge e;
            e.From = pen;
            e.To = {pen.X + r.AnchorDX, pen.Y + r.AnchorDY};
            builder.AddEdge(e, fill0, fill1, line);
            pen = e.To;
            break;
        }
        case swf::TShapeRecord::rkCurvedEdge: {
            TEdge e;
            e.From = pen;
            e.Curved = true;
            e.Control = {pen.X + r.ControlDX, pen.Y + r.ControlDY};
            // The anchor is relative to the control point, not the pen: from (100, 100), deltas
            // (10, 0) and (10, 10) give control (110, 100) and end (120, 110).
            e.To = {e.Control.X + r.AnchorDX, e.Control.Y + r.AnchorDY};
            builder.AddEdge(e, fill0, fill1, line);
            pen = e.To;
            break;
        }
        }
    }
    builder.Flush(out, windingRule);
    return out;
}

TCachedShape BuildShape(const swf::TShape& shape) {
    TCachedShape out = BuildShape(shape.Records, shape.FillStyles, shape.LineStyles, shape.UsesFillWindingRule);
    // Declared bounds replace those gathered from the edges, rather than being merged with them.
    if (!shape.Bounds.Empty()) {
        out.Bounds = {};
        out.Bounds.Include(shape.Bounds.XMin, shape.Bounds.YMin);
        out.Bounds.Include(shape.Bounds.XMax, shape.Bounds.YMax);
    }
    return out;
}

// Style numbers matter here just as zero or non-zero. An edge with both sides set lies inside the
// fill and is left out.
TPath BuildGlyphPath(const std::vector<swf::TShapeRecord>& records) {
    std::vector<TEdge> edges;
    uint32_t fill0 = 0, fill1 = 0;
    TPoint pen;
    for (const swf::TShapeRecord& r : records) {
        if (r.Kind == swf::TShapeRecord::rkStyleChange) {
            if (r.HasMove) pen = {double(r.MoveX), double(r.MoveY)};
            if (r.FillStyle0) fill0 = *r.FillStyle0;
            if (r.FillStyle1) fill1 = *r.FillStyle1;
            continue;
        }
        TEdge e;
        e.From = pen;
        if (r.Kind == swf::TShapeRecord::rkCurvedEdge) {
            e.Curved = true;
            e.Control = {pen.X + r.ControlDX, pen.Y + r.ControlDY};
            e.To = {e.Control.X + r.AnchorDX, e.Control.Y + r.AnchorDY};
        } else {
            e.To = {pen.X + r.AnchorDX, pen.Y + r.AnchorDY};
        }
        pen = e.To;
        // The one fill lies on whichever side names it; glyphs with neither side set still outline.
        if (fill1 != 0 && fill0 == 0)
            edges.push_back(e);
        else if (fill0 != 0 && fill1 == 0)
            edges.push_back(e.Reversed());
        else if (fill0 == 0 && fill1 == 0)
            edges.push_back(e);
    }
    TPath path = JoinContours(edges);
    path.EvenOdd = false;
    return path;
}

// Looks the ratio up in a short list ordered by last use. Splicing moves the node without copying
// the shape. The returned reference holds until enough other ratios have been asked for to push
// this entry off the end.
const TCachedShape& TCachedMorph::AtRatio(uint16_t ratio) {
    for (auto it = FRecent.begin(); it != FRecent.end(); ++it)
        if (it->first == ratio) {
            FRecent.splice(FRecent.begin(), FRecent, it);
            return FRecent.front().second;
        }
    FRecent.emplace_front(ratio, BuildShape(InterpolateMorph(*FMorph, ratio)));
    // The new entry is at the front, so the one dropped is the least recently used.
    if (FRecent.size() > kKept) FRecent.pop_back();
    return FRecent.front().second;
}

} // namespace sonavel::render
