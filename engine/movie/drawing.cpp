/*
 * Records a clip's drawing calls and turns them into a paintable shape when one is asked for.
 * AddEdge gives each new edge to the open fill and to the line style in force, and keeps it in a
 * separate edge list from which Bounds is computed. FFillOpen and FLineSet each vouch for the last
 * element of their vector, so runs are appended at the end and the flags must change along with
 * the vectors. Changes only mark the shape dirty; Shape() rebuilds it on the next request, working
 * on copies so that drawing can go on afterwards.
 */
#include "engine/movie/drawing.h"

#include <cmath>

#include "engine/movie/shape_object.h"

namespace sonavel::movie {

namespace {
// Exact comparison is enough, because the pen and the start points are copied from one another and
// not recomputed.
bool Same(TPoint a, TPoint b) { return a.X == b.X && a.Y == b.Y; }
} // namespace

void TDrawing::Clear() {
    FFills.clear();
    FLines.clear();
    FEdges.clear();
    FFillBitmaps.clear();
    FFillOpen = FLineSet = false;
    FPen = FFillStart = TPoint{};
    Changed();
}

// Closes the contour but leaves the fill open, so MoveTo can start another contour in the same
// run. After (0,0), (100,0), (100,100), the edge back to (0,0) is added to the fill, to the line
// if one is set, and to the edge list.
void TDrawing::CloseFill() {
    if (!FFillOpen) return;
    TFillRun& fill = FFills.back();
    if (fill.ContourOpen && !Same(FPen, FFillStart)) {
        // The closing edge belongs to the fill and to the line in force.
        TEdge e{FPen, {}, FFillStart, false, -1};
        fill.Path.LineTo(FFillStart.X, FFillStart.Y);
        if (FLineSet) {
            e.HalfWidth = FLines.back().Style.Width / 2.0;
            AddToLine(FLines.back(), e);
        }
        FEdges.push_back(e);
        // The pen ends where the contour began, so whatever is drawn next without a move continues
        // from there.
        FPen = FFillStart;
    }
    if (fill.ContourOpen) fill.Path.Close();
    fill.ContourOpen = false;
}

void TDrawing::BeginFill(std::optional<swf::TFillStyle> fill) {
    // Must run while FFillOpen is still true, or the old contour would not be closed.
    CloseFill();
    FFillOpen = false;
    if (fill) {
        TFillRun run;
        run.Style = std::move(*fill);
        run.Path.EvenOdd = true;
        FFills.push_back(std::move(run));
        FFillOpen = true;
        FFillStart = FPen;
    }
    Changed();
}

void TDrawing::BeginBitmapFill(std::shared_ptr<avm1::IBitmapPixels> pixels, const TMatrix& matrix, bool repeat,
                               bool smooth) {
    // The same bitmap filled again keeps its id; a drawing names at most a few thousand.
    size_t index = 0;
    while (index < FFillBitmaps.size() && FFillBitmaps[index] != pixels) ++index;
    if (index == FFillBitmaps.size()) {
        // Past 4096 different bitmaps the call does nothing, and a fill in progress stays open.
        // The limit keeps the ids between 61439 and 65534.
        if (FFillBitmaps.size() >= 4096) return;
        FFillBitmaps.push_back(std::move(pixels));
    }
    swf::TFillStyle fill;
    fill.Kind = repeat ? (smooth ? swf::TFillKind::fkRepeatingBitmap : swf::TFillKind::fkRepeatingBitmapHard)
                       : (smooth ? swf::TFillKind::fkClippedBitmap : swf::TFillKind::fkClippedBitmapHard);
    fill.Matrix = matrix;
    // Ids count down from 0xFFFE, so the third bitmap, index 2, gets 0xFFFC. FillBitmap reverses
    // this subtraction.
    fill.BitmapId = uint16_t(kFirstBitmapId - index);
    BeginFill(fill);
}

// Each style starts a new run, so lines already drawn keep theirs. A run that never gets a line
// has an empty path, which Shape() skips.
void TDrawing::SetLineStyle(std::optional<swf::TLineStyle> style) {
    FLineSet = false;
    if (style) {
        TLineRun run;
        run.Style = std::move(*style);
        FLines.push_back(std::move(run));
        FLineSet = true;
    }
    Changed();
}

void TDrawing::SetLineFill(const swf::TFillStyle& fill) {
    if (!FLineSet) return;
    TLineRun& line = FLines.back();
    if (!line.Path.Empty()) {
        // Lines already drawn keep their look; the new fill applies from here on.
        TLineRun next;
        next.Style = line.Style;
        FLines.push_back(std::move(next));
    }
    // Fetched again from the vector, because the push above may have moved the runs and left
    // `line` dangling.
    FLines.back().Style.Fill = fill;
    Changed();
}

void TDrawing::MoveTo(TPoint to) {
    // A move inside a fill closes its contour, as ending the fill would, and starts another.
    if (FFillOpen) {
        // CloseFill sends the pen back to the contour's start, so the pen can be set to the target
        // only afterwards.
        CloseFill();
        FFillStart = to;
    }
    FPen = to;
    Changed();
}

void TDrawing::LineTo(TPoint to) { AddEdge({}, to, false); }

void TDrawing::CurveTo(TPoint control, TPoint to) { AddEdge(control, to, true); }

void TDrawing::AddToLine(TLineRun& line, const TEdge& e) const {
    // A new subpath begins only where the edge does not continue from the line's last point.
    // Connected edges thus stay one path, and a line that first gets a style midway starts at the
    // right place.
    if (!line.HasPen || !Same(line.Pen, e.From)) line.Path.MoveTo(e.From.X, e.From.Y);
    if (e.Curved) line.Path.QuadTo(e.Control.X, e.Control.Y, e.To.X, e.To.Y);
    else line.Path.LineTo(e.To.X, e.To.Y);
    line.Pen = e.To;
    line.HasPen = true;
}

void TDrawing::AddEdge(TPoint control, TPoint to, bool curved) {
    TEdge e{FPen, control, to, curved, -1};
    bool drawn = false;
    if (FFillOpen) {
        TFillRun& fill = FFills.back();
        // The contour is opened by its first edge, not by BeginFill or MoveTo, so moves alone
        // leave nothing in the path.
        if (!fill.ContourOpen) {
            fill.Path.MoveTo(FPen.X, FPen.Y);
            fill.ContourOpen = true;
            FFillStart = FPen;
        }
        if (curved) fill.Path.QuadTo(control.X, control.Y, to.X, to.Y);
        else fill.Path.LineTo(to.X, to.Y);
        drawn = true;
    }
    if (FLineSet) {
        e.HalfWidth = FLines.back().Style.Width / 2.0;
        AddToLine(FLines.back(), e);
        drawn = true;
    }
    // With neither a fill nor a line style the edge only moves the pen and does not count towards
    // the bounds.
    if (drawn) FEdges.push_back(e);
    FPen = to;
    Changed();
}

// The returned reference is to the cached member, so its contents change at the next rebuild.
const render::TCachedShape& TDrawing::Shape() const {
    if (!FDirty) return FShape;
    FDirty = false;
    FShape = {};
    render::TShapeLayer layer;
    for (size_t i = 0; i < FFills.size(); ++i) {
        const TFillRun& run = FFills[i];
        render::TFillPath fp;
        fp.Style = run.Style;
        fp.Path = run.Path;
        // Only the last fill can still be open; earlier ones were closed when the next began.
        bool open = FFillOpen && i + 1 == FFills.size() && run.ContourOpen;
        if (open) {
            // Drawn while still open: closed for the picture, as endFill would close it.
            fp.Path.LineTo(FFillStart.X, FFillStart.Y);
            fp.Path.Close();
        }
        if (!fp.Path.Empty()) layer.Fills.push_back(std::move(fp));
    }
    for (size_t i = 0; i < FLines.size(); ++i) {
        // A copy, since the closing edge added below is for the picture only. Stored in the run
        // itself, it would remain as a stray line once drawing went on.
        TLineRun run = FLines[i];
        bool current = FLineSet && i + 1 == FLines.size();
        if (current && FFillOpen && FFills.back().ContourOpen && !Same(FPen, FFillStart))
            AddToLine(run, TEdge{FPen, {}, FFillStart, false, 0});
        if (run.Path.Empty()) continue;
        render::TStrokePath sp;
        sp.Style = run.Style;
        sp.Path = std::move(run.Path);
        layer.Strokes.push_back(std::move(sp));
    }
    FShape.Bounds = Bounds();
    if (!layer.Fills.empty() || !layer.Strokes.empty()) FShape.Layers.push_back(std::move(layer));
    return FShape;
}

TBounds TDrawing::Bounds() const {
    TBounds b;
    auto include = [&](TPoint p, double half) {
        half = std::max(half, 0.0);
        b.Include(p.X - half, p.Y - half);
        b.Include(p.X + half, p.Y + half);
    };
    for (const TEdge& e : FEdges) {
        include(e.From, e.HalfWidth);
        // The curve lies within the hull of its three points, so including the control point can
        // only make the box too large. From (0,0) by (50,100) to (100,0) the curve peaks at 50,
        // but the box reaches 100.
        if (e.Curved) include(e.Control, e.HalfWidth);
        include(e.To, e.HalfWidth);
    }
    // The open fill's closing edge counts as drawn.
    if (FFillOpen && FFills.back().ContourOpen && !Same(FPen, FFillStart)) {
        double half = FLineSet ? FLines.back().Style.Width / 2.0 : 0;
        include(FPen, half);
        include(FFillStart, half);
    }
    return b;
}

std::shared_ptr<const render::TBitmap> TDrawing::FillBitmap(uint16_t id) const {
    // Ids above the first are refused before the subtraction is used as an index. 0xFFFF is
    // refused, while 0xFFFD asks for index 1.
    if (id > kFirstBitmapId || size_t(kFirstBitmapId - id) >= FFillBitmaps.size()) return nullptr;
    size_t index = kFirstBitmapId - id;
    const avm1::IBitmapPixels& pixels = *FFillBitmaps[index];
    const uint32_t* argb = pixels.Argb();
    if (!argb || pixels.Width() <= 0 || pixels.Height() <= 0) return nullptr; // disposed
    if (FConverted.size() < FFillBitmaps.size()) FConverted.resize(FFillBitmaps.size());
    TConverted& c = FConverted[index];
    if (!c.Bitmap || c.Version != pixels.Version() || c.Bitmap->Width != pixels.Width() ||
        c.Bitmap->Height != pixels.Height()) {
        auto copy = std::make_shared<render::TBitmap>(render::TBitmap::Make(pixels.Width(), pixels.Height()));
        for (int32_t y = 0; y < copy->Height; ++y) {
            uint8_t* out = copy->Row(y);
            // Source rows follow one another without padding, so row y starts at y times the
            // width.
            const uint32_t* in = argb + size_t(y) * size_t(copy->Width);
            for (int32_t x = 0; x < copy->Width; ++x, out += 4) {
                uint32_t p = in[x];
                // Reorders each ARGB word into R, G, B, A bytes: 0x80FF4020 is stored as FF 40 20
                // 80. The colours are not scaled by alpha here.
                out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p), out[3] = uint8_t(p >> 24);
            }
        }
        c.Bitmap = std::move(copy);
        c.Version = pixels.Version();
    }
    return c.Bitmap;
}

// The drawing's own bitmaps come first. A null from them, which includes a disposed bitmap, passes
// the id on to Outer if there is one.
std::shared_ptr<const render::TBitmap> TDrawingBitmaps::FindBitmap(uint16_t id) const {
    if (auto b = FDrawing.FillBitmap(id)) return b;
    return Outer ? Outer->FindBitmap(id) : nullptr;
}

// Goes through Shape(), so a fill still being drawn is tested as if it were already closed.
bool TDrawing::Contains(TPoint local) const { return ShapeContainsPoint(Shape(), local); }

} // namespace sonavel::movie
