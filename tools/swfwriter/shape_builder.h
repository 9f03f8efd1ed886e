#pragma once
// Shapes from drawing calls: fill and line styles, then MoveTo/LineTo/CurveTo in twips (absolute
// coordinates), with rectangles and ellipses as shortcuts. The builder keeps records; Encode
// writes SHAPEWITHSTYLE for a DefineShape version, EncodeGlyph the bare SHAPE of a font glyph.

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/swfwriter/bit_writer.h"

namespace sonavel::swfwriter {

enum class TFillType : uint8_t {
    ftSolid = 0x00,
    ftLinear = 0x10,
    ftRadial = 0x12,
    ftFocal = 0x13,
    ftRepeatingBitmap = 0x40,
    ftClippedBitmap = 0x41,
    ftRepeatingBitmapHard = 0x42, // not smoothed
    ftClippedBitmapHard = 0x43,   // not smoothed
};

enum class TSpread : uint8_t { spPad = 0, spReflect = 1, spRepeat = 2 };
enum class TInterpolation : uint8_t { ipRgb = 0, ipLinearRgb = 1 };

struct TGradientStop {
    uint8_t Ratio = 0;
    TColor Color;
};

struct TFill {
    TFillType Type = TFillType::ftSolid;
    TColor Color;
    TSwfMatrix Matrix;
    TSpread Spread = TSpread::spPad;
    TInterpolation Interpolation = TInterpolation::ipRgb;
    std::vector<TGradientStop> Stops;
    int16_t FocalPoint = 0; // 8.8 fixed, -256..256
    uint16_t BitmapId = 0;

    static TFill Solid(TColor c);
    static TFill Linear(const TSwfMatrix& m, std::vector<TGradientStop> stops, TSpread s = TSpread::spPad,
                        TInterpolation i = TInterpolation::ipRgb);
    static TFill Radial(const TSwfMatrix& m, std::vector<TGradientStop> stops, TSpread s = TSpread::spPad,
                        TInterpolation i = TInterpolation::ipRgb);
    static TFill Focal(const TSwfMatrix& m, std::vector<TGradientStop> stops, double focal,
                       TSpread s = TSpread::spPad, TInterpolation i = TInterpolation::ipRgb);
    static TFill Bitmap(uint16_t id, const TSwfMatrix& m, bool repeat = true, bool smooth = true);
};

enum class TCap : uint8_t { cpRound = 0, cpNone = 1, cpSquare = 2 };
enum class TJoin : uint8_t { jnRound = 0, jnBevel = 1, jnMiter = 2 };

struct TLine {
    uint16_t Width = 20; // twips
    TColor Color;
    // LINESTYLE2 only (DefineShape4):
    TCap StartCap = TCap::cpRound, EndCap = TCap::cpRound;
    TJoin Join = TJoin::jnRound;
    int16_t MiterLimit = 3 * 256; // 8.8 fixed, written for miter joins
    bool NoHScale = false, NoVScale = false, PixelHinting = false, NoClose = false;
    std::optional<TFill> Fill; // stroke painted with a fill style

    static TLine Solid(uint16_t widthTwips, TColor c) {
        TLine l;
        l.Width = widthTwips;
        l.Color = c;
        return l;
    }
};

void EncodeFill(TBitWriter& w, const TFill& f, int shapeVersion);
void EncodeLine(TBitWriter& w, const TLine& l, int shapeVersion);

class TShapeBuilder {
public:
    // Styles of the array in force; the return value is the 1-based index to select them with.
    uint32_t AddFill(const TFill& f);
    uint32_t AddLine(const TLine& l);
    // Starts a new style array from here on (DefineShape2 and later); indices restart at 1.
    void NewStyles();

    // Style selection takes effect at the next edge or move; 0 selects none.
    void SetFill0(uint32_t index);
    void SetFill1(uint32_t index);
    void SetLine(uint32_t index);

    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
    // Closed outlines; the current style selection applies. Rectangles run clockwise on screen.
    void Rectangle(int32_t x, int32_t y, int32_t w, int32_t h);
    void Ellipse(int32_t cx, int32_t cy, int32_t rx, int32_t ry); // eight quadratic curves
    void Circle(int32_t cx, int32_t cy, int32_t r) { Ellipse(cx, cy, r, r); }
    // A rectangle with quarter-circle corners of radius r (two quadratic curves each).
    void RoundRectangle(int32_t x, int32_t y, int32_t w, int32_t h, int32_t r);

    // Bounds: computed from the outline (with half the widest line) unless set.
    void SetBounds(const TSwfRect& r) { FBounds = r; }
    TSwfRect Bounds() const;
    TSwfRect EdgeBounds() const; // the outline alone
    bool Empty() const { return FRecords.empty(); }
    int32_t PenX() const { return FPenX; }
    int32_t PenY() const { return FPenY; }

    // SHAPEWITHSTYLE for DefineShape `version` (1..4): the first style arrays, the records, the end.
    void Encode(TBitWriter& w, int version) const;
    // SHAPE with one fill bit and no line bits, for glyphs and morph shapes. `fillBits` and
    // `lineBits` set the style index widths (glyphs: 1 and 0).
    // With `edgesOnly` style selections are left out (the end shape of a morph).
    void EncodeRecords(TBitWriter& w, int version, int fillBits, int lineBits, bool writeBitCounts = true,
                       bool edgesOnly = false) const;
    size_t FillCount(size_t array = 0) const { return array < FFills.size() ? FFills[array].size() : 0; }
    size_t LineCount(size_t array = 0) const { return array < FLines.size() ? FLines[array].size() : 0; }

private:
    struct TRecord {
        enum TKind : uint8_t { rkStyle, rkLine, rkCurve } Kind = rkStyle;
        bool HasMove = false;
        int32_t X = 0, Y = 0;   // move target, or edge delta
        int32_t CX = 0, CY = 0; // curve control delta
        std::optional<uint32_t> Fill0, Fill1, Line;
        int NewStyles = -1; // index into FFills/FLines when this record starts new arrays
    };
    TRecord& PendingStyle();
    void FlushPending();
    void IncludePoint(int32_t x, int32_t y);
    void EncodeStyles(TBitWriter& w, size_t array, int version, int& fillBits, int& lineBits) const;
    void EncodeRecordList(TBitWriter& w, int version, int fillBits, int lineBits,
                          bool edgesOnly = false) const;

    std::vector<std::vector<TFill>> FFills{{}};
    std::vector<std::vector<TLine>> FLines{{}};
    std::vector<TRecord> FRecords;
    std::optional<TRecord> FPending;
    int32_t FPenX = 0, FPenY = 0;
    bool FHasPoint = false;
    int32_t FMinX = 0, FMaxX = 0, FMinY = 0, FMaxY = 0;
    uint16_t FMaxLine = 0;
    std::optional<TSwfRect> FBounds;
};

} // namespace sonavel::swfwriter
