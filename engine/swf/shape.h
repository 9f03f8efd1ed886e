#pragma once
// Shapes as the file stores them: style arrays and a record list. Parsing fills these plain
// structs; engine/render turns them into paths once per character. Glyphs of embedded fonts
// use the same TShapeRecords (with a single implicit fill style).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/geom.h"

namespace sonavel::swf {

enum class TFillKind : uint8_t {
    fkSolid = 0x00,
    fkLinearGradient = 0x10,
    fkRadialGradient = 0x12,
    fkFocalGradient = 0x13,
    fkRepeatingBitmap = 0x40,
    fkClippedBitmap = 0x41,
    fkRepeatingBitmapHard = 0x42, // not smoothed
    fkClippedBitmapHard = 0x43,   // not smoothed
};

enum class TSpreadMode : uint8_t { smPad = 0, smReflect = 1, smRepeat = 2 };
enum class TInterpolation : uint8_t { inRgb = 0, inLinearRgb = 1 };

struct TGradientStop {
    uint8_t Ratio = 0; // 0..255 along the gradient square
    TRgba Color;
};

struct TGradient {
    TSpreadMode Spread = TSpreadMode::smPad;
    TInterpolation Interpolation = TInterpolation::inRgb;
    std::vector<TGradientStop> Stops;
    double FocalPoint = 0; // -1..1, focal gradients only
};

struct TFillStyle {
    TFillKind Kind = TFillKind::fkSolid;
    TRgba Color;               // solid
    TMatrix Matrix;            // gradient square (-16384..16384 twips) or bitmap space
    TGradient Gradient;        // gradients
    uint16_t BitmapId = 0;     // bitmaps; 0xFFFF means no bitmap
    bool IsBitmap() const { return (uint8_t(Kind) & 0x40) != 0; }
    bool IsGradient() const { return (uint8_t(Kind) & 0x10) != 0; }
    bool BitmapSmoothed() const { return Kind == TFillKind::fkRepeatingBitmap || Kind == TFillKind::fkClippedBitmap; }
    bool BitmapRepeats() const { return Kind == TFillKind::fkRepeatingBitmap || Kind == TFillKind::fkRepeatingBitmapHard; }
};

enum class TCapStyle : uint8_t { csRound = 0, csNone = 1, csSquare = 2 };
enum class TJoinStyle : uint8_t { jsRound = 0, jsBevel = 1, jsMiter = 2 };

struct TLineStyle {
    uint16_t Width = 0; // twips
    TRgba Color;
    // LINESTYLE2 (DefineShape4); defaults are LINESTYLE's behaviour.
    TCapStyle StartCap = TCapStyle::csRound;
    TCapStyle EndCap = TCapStyle::csRound;
    TJoinStyle Join = TJoinStyle::jsRound;
    double MiterLimit = 3;
    bool NoHScale = false;
    bool NoVScale = false;
    bool PixelHinting = false;
    bool NoClose = false;
    std::optional<TFillStyle> Fill; // a fill-styled stroke
};

// One shape record. A style-change record may carry new style arrays; indices are 1-based into
// the arrays in force, 0 meaning none.
struct TShapeRecord {
    enum TKind : uint8_t { rkStyleChange, rkStraightEdge, rkCurvedEdge } Kind = rkStyleChange;
    // style change
    bool HasMove = false;
    int32_t MoveX = 0, MoveY = 0; // absolute, twips
    std::optional<uint32_t> FillStyle0, FillStyle1, LineStyle;
    bool HasNewStyles = false;
    std::vector<TFillStyle> NewFillStyles;
    std::vector<TLineStyle> NewLineStyles;
    // edges: deltas in twips; a curve has its control point at (ControlDX, ControlDY) from the start
    int32_t ControlDX = 0, ControlDY = 0;
    int32_t AnchorDX = 0, AnchorDY = 0; // straight edges use these as the delta
};

struct TShape {
    uint16_t Version = 1; // 1..4 = DefineShape..DefineShape4 (glyphs: 1)
    TRect Bounds;
    TRect EdgeBounds;     // DefineShape4
    bool UsesFillWindingRule = false;
    bool UsesNonScalingStrokes = false;
    bool UsesScalingStrokes = false;
    std::vector<TFillStyle> FillStyles;
    std::vector<TLineStyle> LineStyles;
    std::vector<TShapeRecord> Records;
};

// DefineMorphShape 1-2: the start and end shapes share their record structure; styles come in
// start/end pairs and are interpolated at a ratio 0..65535.
struct TMorphFillStyle {
    TFillStyle Start, End;
};
struct TMorphLineStyle {
    TLineStyle Start, End;
};
struct TMorphShape {
    uint16_t Version = 1;
    TRect StartBounds, EndBounds;
    TRect StartEdgeBounds, EndEdgeBounds;
    bool UsesNonScalingStrokes = false;
    bool UsesScalingStrokes = false;
    std::vector<TMorphFillStyle> FillStyles;
    std::vector<TMorphLineStyle> LineStyles;
    std::vector<TShapeRecord> StartRecords; // styles in these index FillStyles/LineStyles
    std::vector<TShapeRecord> EndRecords;   // edges (and moves) only
};

} // namespace sonavel::swf
