#pragma once
// The shape a clip's drawing methods build (beginFill, lineStyle, moveTo, lineTo, curveTo,
// endFill, clear), drawn beneath the clip's children. Coordinates are the clip's local twips.
//
// Flash Player's rules, kept here: a fill starts at the pen and each of its contours is closed
// back to its start when it ends (endFill, a new fill, a move, or simply being drawn while still
// open), and that closing edge is stroked with the line style in force; a move inside a fill
// starts a new contour of the same fill; fills use the even-odd rule; all fills are drawn first, then all lines, in the order they
// were made. A plain value: copying it (duplicateMovieClip) copies the drawing. UI thread only.

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/avm1/host.h"
#include "engine/base/geom.h"
#include "engine/render/bitmap.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/shape.h"

namespace sonavel::movie {

class TDrawing;

// The bitmaps a drawing's bitmap fills name, then whatever `Outer` has. UI thread.
class TDrawingBitmaps final : public render::TBitmapProvider {
public:
    explicit TDrawingBitmaps(const TDrawing& drawing) : FDrawing(drawing) {}
    std::shared_ptr<const render::TBitmap> FindBitmap(uint16_t id) const override;
    const render::TBitmapProvider* Outer = nullptr;

private:
    const TDrawing& FDrawing;
};

class TDrawing {
public:
    // Forgets everything drawn; the pen goes back to (0, 0) and no line style is set.
    void Clear();
    // Closes the fill in progress, then starts `fill` at the pen (nullopt: no new fill).
    void BeginFill(std::optional<swf::TFillStyle> fill);
    void EndFill() { BeginFill(std::nullopt); }
    // A fill of a script's bitmap (beginBitmapFill); `matrix` maps bitmap pixels (as twips) here.
    void BeginBitmapFill(std::shared_ptr<avm1::IBitmapPixels> pixels, const TMatrix& matrix, bool repeat, bool smooth);
    // The bitmaps bitmap fills draw, by the ids their fill styles carry (see BitmapFillId).
    const std::vector<std::shared_ptr<avm1::IBitmapPixels>>& FillBitmaps() const { return FFillBitmaps; }
    // Fill styles name script bitmaps by ids counted down from here; no library uses them.
    static constexpr uint16_t kFirstBitmapId = 0xFFFE;
    // The pixels of the bitmap fill `id` as the renderer takes them (converted again only after
    // they changed), or null when `id` is none of this drawing's.
    std::shared_ptr<const render::TBitmap> FillBitmap(uint16_t id) const;
    // The style of the lines drawn from now on; nullopt draws none.
    void SetLineStyle(std::optional<swf::TLineStyle> style);
    // Gives the line style in force a fill (lineGradientStyle); nothing without a line style.
    void SetLineFill(const swf::TFillStyle& fill);
    void MoveTo(TPoint to);
    void LineTo(TPoint to);
    void CurveTo(TPoint control, TPoint to);

    bool Empty() const { return FFills.empty() && FLines.empty(); }
    // The paths to draw, rebuilt after a change.
    const render::TCachedShape& Shape() const;
    // What the drawing covers: its edges, widened by half of each line's width.
    TBounds Bounds() const;
    // Whether `local` lies inside one of the fills (the shape flag of hitTest).
    bool Contains(TPoint local) const;

private:
    struct TFillRun {
        swf::TFillStyle Style;
        render::TPath Path;
        bool ContourOpen = false; // edges added since the last move or close
    };
    struct TLineRun {
        swf::TLineStyle Style;
        render::TPath Path;
        TPoint Pen;
        bool HasPen = false;
    };
    struct TEdge {
        TPoint From, Control, To;
        bool Curved = false;
        double HalfWidth = -1; // < 0: not stroked
    };
    void AddEdge(TPoint control, TPoint to, bool curved);
    void AddToLine(TLineRun& line, const TEdge& e) const;
    void CloseFill();
    void Changed() { FDirty = true; }

    std::vector<TFillRun> FFills;
    std::vector<TLineRun> FLines;
    std::vector<TEdge> FEdges; // everything drawn, for bounds
    std::vector<std::shared_ptr<avm1::IBitmapPixels>> FFillBitmaps;
    struct TConverted {
        uint64_t Version = ~uint64_t(0);
        std::shared_ptr<const render::TBitmap> Bitmap;
    };
    mutable std::vector<TConverted> FConverted;
    bool FFillOpen = false;    // the last of FFills is still being drawn
    bool FLineSet = false;     // the last of FLines is the style in force
    TPoint FPen, FFillStart;
    mutable bool FDirty = true;
    mutable render::TCachedShape FShape;
};

} // namespace sonavel::movie
