/*
 * Collects drawing calls as style and edge records, then writes them as SWF shape data. Style
 * selections and moves gather in one pending record, which the next LineTo or CurveTo stores ahead
 * of its own edge, so they must be made before the edges they affect. Callers give absolute
 * points; the pen position turns them into deltas, and each edge widens the bounds. Encode writes
 * the first style arrays and derives the index widths from them, while EncodeRecords takes the
 * widths from its caller. Neither changes the builder.
 */
#include "tools/swfwriter/shape_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sonavel::swfwriter {

TFill TFill::Solid(TColor c) {
    TFill f;
    f.Color = c;
    return f;
}

static TFill Gradient(TFillType type, const TSwfMatrix& m, std::vector<TGradientStop> stops, TSpread s,
                      TInterpolation i) {
    TFill f;
    f.Type = type;
    f.Matrix = m;
    f.Stops = std::move(stops);
    f.Spread = s;
    f.Interpolation = i;
    return f;
}

TFill TFill::Linear(const TSwfMatrix& m, std::vector<TGradientStop> stops, TSpread s, TInterpolation i) {
    return Gradient(TFillType::ftLinear, m, std::move(stops), s, i);
}
TFill TFill::Radial(const TSwfMatrix& m, std::vector<TGradientStop> stops, TSpread s, TInterpolation i) {
    return Gradient(TFillType::ftRadial, m, std::move(stops), s, i);
}
TFill TFill::Focal(const TSwfMatrix& m, std::vector<TGradientStop> stops, double focal, TSpread s,
                   TInterpolation i) {
    TFill f = Gradient(TFillType::ftFocal, m, std::move(stops), s, i);
    // The focal point is 8.8 fixed, so 0.5 is stored as 128.
    f.FocalPoint = Fixed8(focal);
    return f;
}
TFill TFill::Bitmap(uint16_t id, const TSwfMatrix& m, bool repeat, bool smooth) {
    TFill f;
    f.Type = repeat ? (smooth ? TFillType::ftRepeatingBitmap : TFillType::ftRepeatingBitmapHard)
                    : (smooth ? TFillType::ftClippedBitmap : TFillType::ftClippedBitmapHard);
    f.BitmapId = id;
    f.Matrix = m;
    return f;
}

// Alpha is written from version 3 on; earlier versions drop it, and a reader would lose its place
// if it were there.
static void Colour(TBitWriter& w, TColor c, int version) {
    if (version >= 3)
        w.Rgba(c);
    else
        w.Rgb(c);
}

void EncodeFill(TBitWriter& w, const TFill& f, int version) {
    w.U8(uint8_t(f.Type));
    switch (f.Type) {
    case TFillType::ftSolid:
        Colour(w, f.Color, version);
        break;
    case TFillType::ftLinear:
    case TFillType::ftRadial:
    case TFillType::ftFocal:
        w.Matrix(f.Matrix);
        w.UBits(uint8_t(f.Spread), 2);
        w.UBits(uint8_t(f.Interpolation), 2);
        // Four bits count at most 15 stops. The loop has the same cap, so count and data agree: of
        // 20 stops the first 15 are written.
        w.UBits(uint32_t(std::min<size_t>(f.Stops.size(), 15)), 4);
        for (size_t i = 0; i < f.Stops.size() && i < 15; ++i) {
            w.U8(f.Stops[i].Ratio);
            Colour(w, f.Stops[i].Color, version);
        }
        if (f.Type == TFillType::ftFocal) w.S16(f.FocalPoint);
        break;
    // The four bitmap types share this layout; repeat and smoothing are carried by the type byte
    // alone.
    default:
        w.U16(f.BitmapId);
        w.Matrix(f.Matrix);
        break;
    }
}

void EncodeLine(TBitWriter& w, const TLine& l, int version) {
    w.U16(l.Width);
    if (version < 4) {
        Colour(w, l.Color, version);
        return;
    }
    // From here the flags form two full bytes, 2+2+1+1+1+1 bits and 5+1+2 bits. The miter limit
    // and the fill are read according to the join and fill flags, so those conditions must match
    // the bits written.
    w.UBits(uint8_t(l.StartCap), 2);
    w.UBits(uint8_t(l.Join), 2);
    w.Bit(l.Fill.has_value());
    w.Bit(l.NoHScale);
    w.Bit(l.NoVScale);
    w.Bit(l.PixelHinting);
    w.UBits(0, 5);
    w.Bit(l.NoClose);
    w.UBits(uint8_t(l.EndCap), 2);
    if (l.Join == TJoin::jnMiter) w.S16(l.MiterLimit);
    if (l.Fill)
        EncodeFill(w, *l.Fill, version);
    else
        w.Rgba(l.Color);
}

// The size after the push is the 1-based index, which leaves 0 free to mean no fill.
uint32_t TShapeBuilder::AddFill(const TFill& f) {
    FFills.back().push_back(f);
    return uint32_t(FFills.back().size());
}

uint32_t TShapeBuilder::AddLine(const TLine& l) {
    FLines.back().push_back(l);
    // Kept over all style arrays, because Bounds needs the widest line of the whole shape.
    FMaxLine = std::max(FMaxLine, l.Width);
    return uint32_t(FLines.back().size());
}

// Returns the record that collects style and move calls until the next edge. Repeated calls
// overwrite just the field they set, so several selections and a move end up in one record.
TShapeBuilder::TRecord& TShapeBuilder::PendingStyle() {
    if (!FPending) FPending = TRecord{};
    return *FPending;
}

void TShapeBuilder::NewStyles() {
    FFills.emplace_back();
    FLines.emplace_back();
    // Both lists grow together, so one index finds the fills and the lines of the same array.
    PendingStyle().NewStyles = int(FFills.size() - 1);
}

void TShapeBuilder::SetFill0(uint32_t index) {
    PendingStyle().Fill0 = index;
}
void TShapeBuilder::SetFill1(uint32_t index) {
    PendingStyle().Fill1 = index;
}
void TShapeBuilder::SetLine(uint32_t index) {
    PendingStyle().Line = index;
}

void TShapeBuilder::FlushPending() {
    if (FPending) {
        FRecords.push_back(*FPending);
        FPending.reset();
    }
}

void TShapeBuilder::IncludePoint(int32_t x, int32_t y) {
    // The first point sets the box itself; merging it with the zero defaults would pull the origin
    // into the bounds.
    if (!FHasPoint) {
        FMinX = FMaxX = x;
        FMinY = FMaxY = y;
        FHasPoint = true;
        return;
    }
    FMinX = std::min(FMinX, x);
    FMaxX = std::max(FMaxX, x);
    FMinY = std::min(FMinY, y);
    FMaxY = std::max(FMaxY, y);
}

// Two moves in a row keep the later one. The target does not count towards the bounds until an
// edge starts from it.
void TShapeBuilder::MoveTo(int32_t x, int32_t y) {
    TRecord& r = PendingStyle();
    r.HasMove = true;
    r.X = x;
    r.Y = y;
    FPenX = x;
    FPenY = y;
}

void TShapeBuilder::LineTo(int32_t x, int32_t y) {
    // If styles were selected but no move was made before the first edge, a move to the pen, still
    // at (0, 0), is added to the same record.
    if (FPending && !FPending->HasMove && FRecords.empty()) MoveTo(FPenX, FPenY);
    FlushPending();
    IncludePoint(FPenX, FPenY);
    IncludePoint(x, y);
    TRecord r;
    r.Kind = TRecord::rkLine;
    r.X = x - FPenX;
    r.Y = y - FPenY;
    FRecords.push_back(r);
    FPenX = x;
    FPenY = y;
}

void TShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    if (FPending && !FPending->HasMove && FRecords.empty()) MoveTo(FPenX, FPenY);
    FlushPending();
    IncludePoint(FPenX, FPenY);
    // A quadratic curve stays inside the triangle of its three points, so including the control
    // point gives a box that holds the curve, though it may be larger than needed.
    IncludePoint(cx, cy);
    IncludePoint(x, y);
    TRecord r;
    r.Kind = TRecord::rkCurve;
    // The control is relative to the pen, but the end point is relative to the control. From (0,
    // 0), CurveTo(100, 0, 100, 100) stores (100, 0) and (0, 100).
    r.CX = cx - FPenX;
    r.CY = cy - FPenY;
    r.X = x - cx;
    r.Y = y - cy;
    FRecords.push_back(r);
    FPenX = x;
    FPenY = y;
}

void TShapeBuilder::Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
    MoveTo(x, y);
    LineTo(x + w, y);
    LineTo(x + w, y + h);
    LineTo(x, y + h);
    LineTo(x, y);
}

void TShapeBuilder::Ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    const double pi = 3.14159265358979323846;
    // Each curve spans 45 degrees, and its control lies where the tangents at both ends meet,
    // 1/cos(22.5°) = 1.082 radii out. With rx = ry = 1000 around (0, 0), the first control is
    // (1000, 414) and the first end (707, 707). Points are rounded from the centre, so errors do
    // not add up and the last curve closes on the start.
    const double k = 1.0 / std::cos(pi / 8);
    MoveTo(cx + rx, cy);
    for (int i = 1; i <= 8; ++i) {
        double mid = (i - 0.5) * pi / 4, end = i * pi / 4;
        int32_t qx = cx + int32_t(std::lround(rx * k * std::cos(mid)));
        int32_t qy = cy + int32_t(std::lround(ry * k * std::sin(mid)));
        int32_t ex = cx + int32_t(std::lround(rx * std::cos(end)));
        int32_t ey = cy + int32_t(std::lround(ry * std::sin(end)));
        CurveTo(qx, qy, ex, ey);
    }
}

void TShapeBuilder::RoundRectangle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r) {
    // The radius is limited to half the shorter side, so opposite corners cannot overlap, and a
    // negative radius counts as 0.
    r = std::max(0, std::min({r, w / 2, h / 2}));
    if (r == 0) {
        Rectangle(x, y, w, h);
        return;
    }
    // Each corner: two curves through the 45-degree point, controls on the tangent lines.
    const double t = std::tan(3.14159265358979323846 / 8), c = std::sqrt(0.5);
    // k is the distance from an arc's end to its control, d the inset of the arc's middle from the
    // corner on both axes. For r = 100, k = 41 and d = 29, so the controls sit 59 from the corner.
    int32_t k = int32_t(std::lround(r * t)), d = int32_t(std::lround(r * (1 - c)));
    // (px, py) is the corner; hx and vy point from it along the two edges that meet there.
    auto corner = [&](int32_t px, int32_t py, int hx, int vy, bool horizontalFirst) {
        // The path arrives along the horizontal edge here and leaves along the vertical one; the
        // other branch is the reverse. The flag alternates around the outline so that each corner
        // starts where the line before it ended.
        if (horizontalFirst) {
            CurveTo(px + hx * (r - k), py, px + hx * d, py + vy * d);
            CurveTo(px, py + vy * (r - k), px, py + vy * r);
        } else {
            CurveTo(px, py + vy * (r - k), px + hx * d, py + vy * d);
            CurveTo(px + hx * (r - k), py, px + hx * r, py);
        }
    };
    MoveTo(x + r, y);
    LineTo(x + w - r, y);
    corner(x + w, y, -1, 1, true);
    LineTo(x + w, y + h - r);
    corner(x + w, y + h, -1, -1, false);
    LineTo(x + r, y + h);
    corner(x, y + h, 1, -1, true);
    LineTo(x, y + r);
    corner(x, y, 1, 1, false);
}

TSwfRect TShapeBuilder::EdgeBounds() const {
    if (!FHasPoint) return {};
    return {FMinX, FMaxX, FMinY, FMaxY};
}

TSwfRect TShapeBuilder::Bounds() const {
    if (FBounds) return *FBounds;
    TSwfRect r = EdgeBounds();
    // A stroke is centred on its edge, so half its width lies outside: a 20-twip line adds 10 on
    // each side.
    int32_t half = FMaxLine / 2;
    return {r.XMin - half, r.XMax + half, r.YMin - half, r.YMax + half};
}

void TShapeBuilder::EncodeStyles(TBitWriter& w, size_t array, int version, int& fillBits,
                                 int& lineBits) const {
    const auto& fills = FFills[array];
    const auto& lines = FLines[array];
    auto count = [&](size_t n) {
        // A byte of 255 announces a 16-bit count, so exactly 255 styles already need the long
        // form, FF FF 00.
        if (n >= 0xFF && version >= 2) {
            w.U8(0xFF);
            w.U16(uint16_t(n));
        } else {
            w.U8(uint8_t(n));
        }
    };
    count(fills.size());
    for (const auto& f : fills)
        EncodeFill(w, f, version);
    count(lines.size());
    for (const auto& l : lines)
        EncodeLine(w, l, version);
    // The widest index equals the count, since indices start at 1: three fills need 2 bits, four
    // need 3, and none need 0.
    fillBits = UBitCount(uint32_t(fills.size()));
    lineBits = UBitCount(uint32_t(lines.size()));
    w.UBits(uint32_t(fillBits), 4);
    w.UBits(uint32_t(lineBits), 4);
}

// Edge deltas are at most 17 signed bits; longer edges are written in pieces.
static constexpr int32_t kEdgeLimit = 65535;

// Halves a long edge until both deltas fit. The second half takes the remainder, so the pieces add
// up exactly: 100001 becomes 50000 and 50001.
static void WriteLine(TBitWriter& w, int32_t dx, int32_t dy) {
    if (std::abs(dx) > kEdgeLimit || std::abs(dy) > kEdgeLimit) {
        int32_t hx = dx / 2, hy = dy / 2;
        WriteLine(w, hx, hy);
        WriteLine(w, dx - hx, dy - hy);
        return;
    }
    w.UBits(3, 2); // edge, straight
    if (dx != 0 && dy != 0) {
        int n = std::max(2, SBitCount({dx, dy}));
        w.UBits(uint32_t(n - 2), 4);
        w.Bit(true);
        w.SBits(dx, n);
        w.SBits(dy, n);
    } else {
        int32_t d = dx != 0 ? dx : dy;
        // The file stores n - 2, so n is at least 2 even for a delta of 0 or 1. A horizontal run
        // of 100 needs 8 bits and stores 6.
        int n = std::max(2, SBitCount(d));
        w.UBits(uint32_t(n - 2), 4);
        w.Bit(false);
        w.Bit(dx == 0); // vertical
        w.SBits(d, n);
    }
}

static void WriteCurve(TBitWriter& w, int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
    if (std::abs(cx) > kEdgeLimit || std::abs(cy) > kEdgeLimit || std::abs(ax) > kEdgeLimit ||
        std::abs(ay) > kEdgeLimit) {
        // Split at t = 1/2 around the curve's midpoint (rounded to a twip).
        int32_t px = cx, py = cy, ex = cx + ax, ey = cy + ay; // relative to the start
        int32_t m1x = px / 2, m1y = py / 2;
        int32_t m2x = (px + ex) / 2, m2y = (py + ey) / 2;
        int32_t mx = (m1x + m2x) / 2, my = (m1y + m2y) / 2;
        // Each delta is a difference between successive points, so rounding the midpoint cannot
        // move the end. Control (80000, 0) and end (80000, 80000) split at (60000, 20000).
        WriteCurve(w, m1x, m1y, mx - m1x, my - m1y);
        WriteCurve(w, m2x - mx, m2y - my, ex - m2x, ey - m2y);
        return;
    }
    int n = std::max(2, SBitCount({cx, cy, ax, ay}));
    w.UBits(2, 2); // edge, curved
    w.UBits(uint32_t(n - 2), 4);
    w.SBits(cx, n);
    w.SBits(cy, n);
    w.SBits(ax, n);
    w.SBits(ay, n);
}

void TShapeBuilder::EncodeRecordList(TBitWriter& w, int version, int fillBits, int lineBits,
                                     bool edgesOnly) const {
    // Working on a copy lets a trailing pending record be written without storing it, so drawing
    // can go on after encoding.
    std::vector<TRecord> records = FRecords;
    if (FPending) records.push_back(*FPending);
    for (const TRecord& r : records) {
        if (r.Kind == TRecord::rkLine) {
            WriteLine(w, r.X, r.Y);
            continue;
        }
        if (r.Kind == TRecord::rkCurve) {
            WriteCurve(w, r.CX, r.CY, r.X, r.Y);
            continue;
        }
        bool newStyles = r.NewStyles >= 0 && version >= 2 && !edgesOnly;
        // These test whether a selection was made, not its value: index 0 is written too, because
        // it turns the style off.
        bool hasFill0 = r.Fill0 && !edgesOnly, hasFill1 = r.Fill1 && !edgesOnly,
             hasLine = r.Line && !edgesOnly;
        bool any = newStyles || r.HasMove || hasFill0 || hasFill1 || hasLine;
        // Six zero bits end the shape, and a record with no flag set would look just like that. It
        // can arise with `edgesOnly`, when a record holds nothing but style selections.
        if (!any) continue;
        w.Bit(false);
        w.Bit(newStyles);
        w.Bit(hasLine);
        w.Bit(hasFill1);
        w.Bit(hasFill0);
        w.Bit(r.HasMove);
        if (r.HasMove) {
            // A move stores its absolute target, unlike the edges. For (0, 0) the width is 0 and
            // no coordinate bits follow.
            int n = SBitCount({r.X, r.Y});
            w.UBits(uint32_t(n), 5);
            w.SBits(r.X, n);
            w.SBits(r.Y, n);
        }
        if (hasFill0) w.UBits(*r.Fill0, fillBits);
        if (hasFill1) w.UBits(*r.Fill1, fillBits);
        if (hasLine) w.UBits(*r.Line, lineBits);
        // The indices above were written with the old widths. This call replaces fillBits and
        // lineBits, so the records that follow use those of the new arrays.
        if (newStyles) EncodeStyles(w, size_t(r.NewStyles), version, fillBits, lineBits);
    }
    w.UBits(0, 6); // end of shape
    w.Align();
}

// Array 0 exists from construction, so a shape without styles still writes two zero counts and
// zero widths.
void TShapeBuilder::Encode(TBitWriter& w, int version) const {
    int fillBits = 0, lineBits = 0;
    EncodeStyles(w, 0, version, fillBits, lineBits);
    EncodeRecordList(w, version, fillBits, lineBits);
}

// The widths must be large enough for the indices selected in the records. Without
// `writeBitCounts` the records start right at the aligned position.
void TShapeBuilder::EncodeRecords(TBitWriter& w, int version, int fillBits, int lineBits, bool writeBitCounts,
                                  bool edgesOnly) const {
    w.Align();
    if (writeBitCounts) {
        w.UBits(uint32_t(fillBits), 4);
        w.UBits(uint32_t(lineBits), 4);
    }
    EncodeRecordList(w, version, fillBits, lineBits, edgesOnly);
}

} // namespace sonavel::swfwriter
