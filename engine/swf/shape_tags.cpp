/*
 * Decodes shape and morph shape tags into the structs of shape.h. A tag is read strictly in order:
 * bounds, fill styles, line styles, two 4-bit index widths, then the records that use those
 * widths. The shape version travels through every reader because it decides colour size, count
 * format and line style layout. ReadShapeRecords calls back into the style array readers when a
 * record brings new styles. Failures collect in the shared bit reader; the parsers make them an
 * error up to the index widths, and after that keep the records already read.
 */
#include "engine/swf/shape_tags.h"

#include <algorithm>
#include <string>

#include "engine/base/diagnostics.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

namespace {

// Each record holds at least a few bits; anything claiming more records than that is broken.
constexpr size_t kMaxStyles = 65535;
// Records kept per shape. Each costs about a hundred bytes parsed and as much again as a path, so
// a few megabytes of edges in a hostile movie would otherwise cost gigabytes; real artwork stays
// far below this.
constexpr size_t kMaxShapeRecords = size_t(1) << 20;

// Versions 1 and 2 store no alpha. The wrong choice here would shift everything read after the
// colour.
TRgba ReadColor(TBitReader& r, int shapeVersion) { return shapeVersion >= 3 ? r.Rgba() : r.Rgb(); }

void ReadGradient(TBitReader& r, TGradient& g, int shapeVersion, bool focal) {
    // The matrix before this is bit-packed and may end inside a byte. Spread, interpolation and
    // stop count then share one byte (2 + 2 + 4 bits), so there are at most 15 stops.
    r.Align();
    g.Spread = TSpreadMode(r.UBits(2));
    if (uint8_t(g.Spread) > 2) g.Spread = TSpreadMode::smPad; // reserved value
    // The mask folds the values 2 and 3 onto the two defined modes.
    g.Interpolation = TInterpolation(r.UBits(2) & 1);
    uint32_t n = r.UBits(4);
    g.Stops.resize(n);
    for (auto& s : g.Stops) {
        s.Ratio = r.U8();
        s.Color = ReadColor(r, shapeVersion);
    }
    // Present for type 0x13 only; reading it for other gradients would eat into the next style.
    if (focal) g.FocalPoint = r.Fixed8_8();
}

// The type byte decides which fields follow and how long they are. Gradients store the matrix
// first, bitmaps the id before the matrix.
TFillStyle ReadFillStyle(TBitReader& r, int shapeVersion) {
    TFillStyle f;
    uint8_t type = r.U8();
    f.Kind = TFillKind(type);
    switch (type) {
    case 0x00: f.Color = ReadColor(r, shapeVersion); break;
    case 0x10:
    case 0x12:
    case 0x13:
        f.Matrix = r.Matrix();
        ReadGradient(r, f.Gradient, shapeVersion, type == 0x13);
        break;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        f.BitmapId = r.U16();
        f.Matrix = r.Matrix();
        break;
    // Skipping one byte more than is left puts the reader into its failed state, which ends the
    // loops of the style array readers.
    default:
        // Unknown fill type: its size is unknown, nothing after it can be trusted.
        r.Skip(r.Remaining() + 1);
        break;
    }
    return f;
}

// Below version 4 a line is just a width and a colour. Version 4 puts 16 bits of flags between
// them, then an optional miter limit, then either a fill style or an RGBA colour.
TLineStyle ReadLineStyle(TBitReader& r, int shapeVersion) {
    TLineStyle l;
    l.Width = r.U16();
    if (shapeVersion < 4) {
        l.Color = ReadColor(r, shapeVersion);
        return l;
    }
    // Caps and joins have two bits but three defined values, so a stored 3 is lowered to 2 to stay
    // within the enum.
    l.StartCap = TCapStyle(std::min<uint32_t>(r.UBits(2), 2));
    l.Join = TJoinStyle(std::min<uint32_t>(r.UBits(2), 2));
    bool hasFill = r.Bit();
    l.NoHScale = r.Bit();
    l.NoVScale = r.Bit();
    l.PixelHinting = r.Bit();
    r.UBits(5);
    l.NoClose = r.Bit();
    l.EndCap = TCapStyle(std::min<uint32_t>(r.UBits(2), 2));
    // The limit is stored only for miter joins; other joins keep the default of 3.
    if (l.Join == TJoinStyle::jsMiter) l.MiterLimit = r.Fixed8_8();
    if (hasFill) {
        l.Fill = ReadFillStyle(r, shapeVersion);
        // A solid fill is folded into Color, so Fill is set only when the stroke needs something
        // other than a plain colour.
        if (l.Fill->Kind == TFillKind::fkSolid) {
            l.Color = l.Fill->Color;
            l.Fill.reset();
        }
    } else {
        l.Color = r.Rgba();
    }
    return l;
}

// With `extended`, 0xff is an escape and the real count follows in 16 bits, which allows 300
// styles, for example. Without it, 0xff simply means 255.
uint32_t ReadStyleCount(TBitReader& r, bool extended) {
    uint32_t n = r.U8();
    if (n == 0xff && extended) n = r.U16();
    return n;
}

} // namespace

std::vector<TFillStyle> ReadFillStyles(TBitReader& r, int shapeVersion) {
    std::vector<TFillStyle> out;
    uint32_t n = ReadStyleCount(r, shapeVersion >= 2);
    // Every style is at least two bytes; a count beyond what remains is a broken file.
    if (n > r.Remaining() / 2 + 1) n = uint32_t(std::min<size_t>(r.Remaining() / 2 + 1, kMaxStyles));
    out.reserve(n);
    // The style being read when the data ran out is still appended, so callers must check
    // r.Failed() before relying on the last entry.
    for (uint32_t i = 0; i < n && !r.Failed(); ++i) out.push_back(ReadFillStyle(r, shapeVersion));
    return out;
}

std::vector<TLineStyle> ReadLineStyles(TBitReader& r, int shapeVersion) {
    std::vector<TLineStyle> out;
    // Line counts use the 16-bit escape in every version, while fill counts do so only from
    // version 2.
    uint32_t n = ReadStyleCount(r, true);
    // Limits what reserve allocates to what the data could hold: with 40 bytes left, any count
    // above 21 becomes 21.
    if (n > r.Remaining() / 2 + 1) n = uint32_t(std::min<size_t>(r.Remaining() / 2 + 1, kMaxStyles));
    out.reserve(n);
    for (uint32_t i = 0; i < n && !r.Failed(); ++i) out.push_back(ReadLineStyle(r, shapeVersion));
    return out;
}

// Reads until the end record, the end of the data or the record limit. The widths are taken by
// value and change along the way, so the caller's copies hold only the initial ones.
std::vector<TShapeRecord> ReadShapeRecords(TBitReader& r, int shapeVersion, uint32_t fillBits, uint32_t lineBits) {
    std::vector<TShapeRecord> records;
    for (;;) {
        bool isEdge = r.Bit();
        if (r.Failed()) break;
        TShapeRecord rec;
        if (!isEdge) {
            uint32_t flags = r.UBits(5);
            if (r.Failed() || flags == 0) break; // end of shape
            rec.Kind = TShapeRecord::rkStyleChange;
            if (flags & 0x01) {
                int bits = int(r.UBits(5));
                rec.HasMove = true;
                rec.MoveX = r.SBits(bits);
                rec.MoveY = r.SBits(bits);
            }
            // Indices come in the order fill 0, fill 1, line, after the move. They use the widths
            // in force before this record, even if it also brings new styles.
            if (flags & 0x02) rec.FillStyle0 = r.UBits(int(fillBits));
            if (flags & 0x04) rec.FillStyle1 = r.UBits(int(fillBits));
            if (flags & 0x08) rec.LineStyle = r.UBits(int(lineBits));
            // Version 1 has no style arrays inside the records, so there the flag is ignored and
            // nothing is read for it.
            if ((flags & 0x10) && shapeVersion >= 2) {
                rec.HasNewStyles = true;
                rec.NewFillStyles = ReadFillStyles(r, shapeVersion);
                rec.NewLineStyles = ReadLineStyles(r, shapeVersion);
                // New arrays come with new index widths, which apply from the next record on.
                // Keeping the old ones would misread every later index.
                fillBits = r.UBits(4);
                lineBits = r.UBits(4);
            }
        } else {
            bool straight = r.Bit();
            // Deltas take 2 to 17 bits: the stored 4-bit value plus 2.
            int bits = int(r.UBits(4)) + 2;
            if (straight) {
                rec.Kind = TShapeRecord::rkStraightEdge;
                if (r.Bit()) {
                    rec.AnchorDX = r.SBits(bits);
                    rec.AnchorDY = r.SBits(bits);
                } else if (r.Bit()) {
                    rec.AnchorDY = r.SBits(bits);
                } else {
                    rec.AnchorDX = r.SBits(bits);
                }
            } else {
                rec.Kind = TShapeRecord::rkCurvedEdge;
                rec.ControlDX = r.SBits(bits);
                rec.ControlDY = r.SBits(bits);
                rec.AnchorDX = r.SBits(bits);
                rec.AnchorDY = r.SBits(bits);
            }
        }
        // The record in progress is incomplete here, including any style arrays it was reading, so
        // it is dropped.
        if (r.Failed()) break;
        // Reaching the limit does not fail the reader; the caller gets a shortened shape as a
        // normal result.
        if (records.size() == kMaxShapeRecords) {
            ReportOnce("shape-records-limit", "shape trimmed to its first " + std::to_string(kMaxShapeRecords) +
                                                  " edge and style records");
            break;
        }
        records.push_back(std::move(rec));
    }
    return records;
}

// The version comes from the tag code alone and steers all the reading below, so any other code is
// refused before the body is touched.
TResult<TDefineShape> ParseDefineShape(const TTag& tag) {
    int version = 1;
    switch (tag.Code) {
    case tcDefineShape: version = 1; break;
    case tcDefineShape2: version = 2; break;
    case tcDefineShape3: version = 3; break;
    case tcDefineShape4: version = 4; break;
    default: return TagError(tag, Corrupt("not a DefineShape tag"));
    }
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineShape d;
    d.CharacterId = r.U16();
    TShape& s = d.Shape;
    s.Version = uint16_t(version);
    s.Bounds = r.Rect();
    if (version == 4) {
        s.EdgeBounds = r.Rect();
        // Five unused bits and three flags make up one byte.
        r.UBits(5);
        s.UsesFillWindingRule = r.Bit();
        s.UsesNonScalingStrokes = r.Bit();
        s.UsesScalingStrokes = r.Bit();
    }
    s.FillStyles = ReadFillStyles(r, version);
    s.LineStyles = ReadLineStyles(r, version);
    uint32_t fillBits = r.UBits(4);
    uint32_t lineBits = r.UBits(4);
    // The last point where a cut is an error: without complete styles and widths the records could
    // not be read.
    if (r.Failed()) return TagError(tag, Corrupt("shape styles cut short"));
    s.Records = ReadShapeRecords(r, version, fillBits, lineBits);
    // A missing end record is common in files cut short; the edges read so far are kept.
    return d;
}

namespace {

// Start and end values alternate field by field, so both ends are filled in one pass. The type,
// spread, interpolation and bitmap id are stored once and copied to both.
TMorphFillStyle ReadMorphFill(TBitReader& r) {
    TMorphFillStyle m;
    uint8_t type = r.U8();
    m.Start.Kind = m.End.Kind = TFillKind(type);
    switch (type) {
    case 0x00:
        m.Start.Color = r.Rgba();
        m.End.Color = r.Rgba();
        break;
    case 0x10:
    case 0x12:
    case 0x13: {
        m.Start.Matrix = r.Matrix();
        m.End.Matrix = r.Matrix();
        r.Align();
        auto spread = TSpreadMode(r.UBits(2));
        if (uint8_t(spread) > 2) spread = TSpreadMode::smPad;
        auto interp = TInterpolation(r.UBits(2) & 1);
        uint32_t n = r.UBits(4);
        m.Start.Gradient.Spread = m.End.Gradient.Spread = spread;
        m.Start.Gradient.Interpolation = m.End.Gradient.Interpolation = interp;
        // Stops are stored in start/end pairs, so both gradients get the same number and stop i of
        // one belongs to stop i of the other.
        for (uint32_t i = 0; i < n; ++i) {
            TGradientStop a, b;
            a.Ratio = r.U8();
            a.Color = r.Rgba();
            b.Ratio = r.U8();
            b.Color = r.Rgba();
            m.Start.Gradient.Stops.push_back(a);
            m.End.Gradient.Stops.push_back(b);
        }
        if (type == 0x13) {
            m.Start.Gradient.FocalPoint = r.Fixed8_8();
            m.End.Gradient.FocalPoint = r.Fixed8_8();
        }
        break;
    }
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        m.Start.BitmapId = m.End.BitmapId = r.U16();
        m.Start.Matrix = r.Matrix();
        m.End.Matrix = r.Matrix();
        break;
    default: r.Skip(r.Remaining() + 1); break;
    }
    return m;
}

// Version 1 has only two widths and two colours. In version 2 the cap, join and scaling flags are
// stored once and hold for both ends.
TMorphLineStyle ReadMorphLine(TBitReader& r, int version) {
    TMorphLineStyle m;
    m.Start.Width = r.U16();
    m.End.Width = r.U16();
    if (version == 1) {
        m.Start.Color = r.Rgba();
        m.End.Color = r.Rgba();
        return m;
    }
    TLineStyle& s = m.Start;
    s.StartCap = TCapStyle(std::min<uint32_t>(r.UBits(2), 2));
    s.Join = TJoinStyle(std::min<uint32_t>(r.UBits(2), 2));
    bool hasFill = r.Bit();
    s.NoHScale = r.Bit();
    s.NoVScale = r.Bit();
    s.PixelHinting = r.Bit();
    r.UBits(5);
    s.NoClose = r.Bit();
    s.EndCap = TCapStyle(std::min<uint32_t>(r.UBits(2), 2));
    if (s.Join == TJoinStyle::jsMiter) s.MiterLimit = r.Fixed8_8();
    // Copying the start style over the end also overwrites its width, so that is saved and put
    // back: with widths 20 and 60 the end stays 60. Colours and fills are read after the copy
    // because they differ between the ends.
    uint16_t endWidth = m.End.Width;
    m.End = s;
    m.End.Width = endWidth;
    if (hasFill) {
        TMorphFillStyle f = ReadMorphFill(r);
        // As in ReadLineStyle, a solid fill becomes a plain colour, here one for each end.
        if (f.Start.Kind == TFillKind::fkSolid) {
            m.Start.Color = f.Start.Color;
            m.End.Color = f.End.Color;
        } else {
            m.Start.Fill = f.Start;
            m.End.Fill = f.End;
        }
    } else {
        m.Start.Color = r.Rgba();
        m.End.Color = r.Rgba();
    }
    return m;
}

} // namespace

TResult<TDefineMorphShape> ParseDefineMorphShape(const TTag& tag) {
    int version = tag.Code == tcDefineMorphShape2 ? 2 : 1;
    if (tag.Code != tcDefineMorphShape && tag.Code != tcDefineMorphShape2)
        return TagError(tag, Corrupt("not a DefineMorphShape tag"));
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineMorphShape d;
    d.CharacterId = r.U16();
    TMorphShape& m = d.Morph;
    m.Version = uint16_t(version);
    m.StartBounds = r.Rect();
    m.EndBounds = r.Rect();
    if (version == 2) {
        m.StartEdgeBounds = r.Rect();
        m.EndEdgeBounds = r.Rect();
        r.UBits(6);
        m.UsesNonScalingStrokes = r.Bit();
        m.UsesScalingStrokes = r.Bit();
    }
    uint32_t endOffset = r.U32();
    // The offset counts from just after its own field, so the position must be taken before
    // anything else is read. At position 40, an offset of 100 puts the end shape at 140.
    size_t endStart = r.Position() + endOffset;
    uint32_t nFills = ReadStyleCount(r, true);
    // The count can be as high as 65535, so the loop also stops once the data is used up.
    for (uint32_t i = 0; i < nFills && !r.Failed() && !r.AtEnd(); ++i) m.FillStyles.push_back(ReadMorphFill(r));
    uint32_t nLines = ReadStyleCount(r, true);
    for (uint32_t i = 0; i < nLines && !r.Failed() && !r.AtEnd(); ++i)
        m.LineStyles.push_back(ReadMorphLine(r, version));
    uint32_t fillBits = r.UBits(4);
    uint32_t lineBits = r.UBits(4);
    if (r.Failed()) return TagError(tag, Corrupt("morph shape styles cut short"));
    // Version 3 is passed whatever the morph version, so style arrays inside the records would be
    // read with RGBA colours and simple line styles.
    m.StartRecords = ReadShapeRecords(r, 3, fillBits, lineBits);
    // The end shape has its own reader and does not depend on where the start records stopped. If
    // the offset lies outside the body, EndRecords stays empty and the tag still parses.
    if (endStart < tag.Body.size()) {
        TBitReader e(tag.Body.subspan(endStart), tag.BodyOffset + endStart);
        // The end records have index widths of their own, stored right before them.
        uint32_t ef = e.UBits(4);
        uint32_t el = e.UBits(4);
        m.EndRecords = ReadShapeRecords(e, 3, ef, el);
    }
    return d;
}

} // namespace sonavel::swf
