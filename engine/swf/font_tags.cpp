/*
 * Decodes font tag bodies into the plain structs of font_tags.h. Every parser lays a bit reader
 * over the tag body, takes the fields in stored order, and turns a failed reader into a tag error
 * only where the result would be unusable. Outlines go from an offset table through GlyphAt to
 * ReadGlyphShape, with one record budget shared by the whole font. A DefineFont leaves
 * ParseDefineFont without character codes; ApplyFontInfo later adds them by glyph index from the
 * result of ParseDefineFontInfo.
 */
#include "engine/swf/font_tags.h"

#include <algorithm>
#include <string>

#include "engine/base/diagnostics.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::swf {
namespace {

// Only trailing NULs go; one in the middle stays, so "A\0B\0\0" becomes "A\0B".
std::string TrimNuls(std::string s) {
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// The length is a single byte, so a name has at most 255 bytes. Nothing is checked here: callers
// must test r.Failed() before they use the name.
std::string ReadCountedName(TBitReader& r) {
    uint8_t len = r.U8();
    auto bytes = r.Bytes(len);
    return TrimNuls(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Records all the glyphs of one font may hold together. Outlines that do not overlap hold far
// fewer than this (every record takes several bits of its own); glyphs whose offsets all point at
// the same long outline would otherwise multiply one tag's bytes into gigabytes of records.
size_t FontRecordBudget(std::span<const uint8_t> body) { return 4 * body.size() + (size_t(1) << 16); }

// A glyph's outline starting at `offset` in the tag body; the outline may run to the end of the
// body (offset tables do not bound each glyph reliably in files in the wild). Takes what it reads
// from `budget`; an exhausted budget leaves the glyph empty.
std::vector<TShapeRecord> GlyphAt(std::span<const uint8_t> body, size_t offset, size_t& budget) {
    // An offset outside the table gives an empty glyph, not an error, so one bad entry does not
    // cost the whole font. It also keeps subspan below in range.
    if (offset >= body.size()) return {};
    // The glyph that uses up the budget keeps a shortened outline; only those after it come out
    // empty.
    if (budget == 0) {
        ReportOnce("font-records-limit", "font glyphs beyond the outline limit are left empty");
        return {};
    }
    TBitReader r(body.subspan(offset));
    // One glyph gets at most 65536 records, even when the font's budget is larger.
    auto records = ReadGlyphShape(r, std::min<size_t>(budget, size_t(1) << 16));
    budget -= std::min(budget, records.size());
    return records;
}

} // namespace

// The index widths hold for the whole outline, because a record with new styles ends it. When the
// data ends early the complete records are returned, and GlyphAt does not treat that as an error.
std::vector<TShapeRecord> ReadGlyphShape(TBitReader& r, size_t limit) {
    std::vector<TShapeRecord> records;
    r.Align();
    int fillBits = int(r.UBits(4));
    int lineBits = int(r.UBits(4));
    while (!r.Failed() && records.size() < limit) {
        TShapeRecord rec;
        if (!r.Bit()) {
            uint32_t flags = r.UBits(5);
            if (flags == 0 || r.Failed()) break; // end record
            bool newStyles = flags & 0x10, lineStyle = flags & 0x08, fill1 = flags & 0x04, fill0 = flags & 0x02,
                 move = flags & 0x01;
            rec.Kind = TShapeRecord::rkStyleChange;
            // The fields follow in the order move, fill 0, fill 1, line, each present only if its
            // flag is set. Flags 0x05, for example, mean a move and then a fill 1 index. Reading
            // them in another order would misplace every later bit.
            if (move) {
                int bits = int(r.UBits(5));
                rec.HasMove = true;
                rec.MoveX = r.SBits(bits);
                rec.MoveY = r.SBits(bits);
            }
            // An index whose flag is clear stays unset, which differs from a stored 0, meaning no
            // style.
            if (fill0) rec.FillStyle0 = r.UBits(fillBits);
            if (fill1) rec.FillStyle1 = r.UBits(fillBits);
            if (lineStyle) rec.LineStyle = r.UBits(lineBits);
            // This leaves before push_back, so the move and indices read for this record are
            // dropped as well.
            if (newStyles) break; // not allowed in a glyph: what follows cannot be read
        } else if (r.Bit()) {
            // The stored width is two less than the real one: 0 means 2 bits and 15 means 17.
            int bits = int(r.UBits(4)) + 2;
            rec.Kind = TShapeRecord::rkStraightEdge;
            // A set bit means both deltas follow. Otherwise one more bit picks vertical (1) or
            // horizontal (0), and the delta not stored stays 0.
            if (r.Bit()) {
                rec.AnchorDX = r.SBits(bits);
                rec.AnchorDY = r.SBits(bits);
            } else if (r.Bit()) {
                rec.AnchorDY = r.SBits(bits);
            } else {
                rec.AnchorDX = r.SBits(bits);
            }
        } else {
            int bits = int(r.UBits(4)) + 2;
            rec.Kind = TShapeRecord::rkCurvedEdge;
            rec.ControlDX = r.SBits(bits);
            rec.ControlDY = r.SBits(bits);
            rec.AnchorDX = r.SBits(bits);
            rec.AnchorDY = r.SBits(bits);
        }
        // A record that ran past the data is discarded, so callers see whole records only.
        if (r.Failed()) break;
        records.push_back(std::move(rec));
    }
    return records;
}

// The tag stores no glyph count. The outlines start right after the offset table, so the first
// offset is also the table's size in bytes: 6 means three two-byte entries, hence three glyphs.
TResult<TFont> ParseDefineFont(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFont font;
    font.Version = 1;
    font.Id = r.U16();
    if (r.Failed()) return TagError(tag, Corrupt("no font id"));
    // Offsets count from the table, which follows the two-byte id. The check above ensures those
    // two bytes exist.
    auto table = tag.Body.subspan(2);
    TBitReader t(table);
    uint16_t first = t.U16();
    if (t.Failed() || first == 0) return font; // a font without glyphs (device text uses it)
    size_t count = first / 2;
    std::vector<uint16_t> offsets{first};
    for (size_t i = 1; i < count; ++i) offsets.push_back(t.U16());
    if (t.Failed()) return TagError(tag, Corrupt("offset table runs past the tag"));
    // For a table of 10000 bytes this is 4 * 10000 + 65536 = 105536 records, used up in glyph
    // order.
    size_t budget = FontRecordBudget(table);
    for (uint16_t off : offsets) {
        TFontGlyph g;
        g.Records = GlyphAt(table, off, budget);
        font.Glyphs.push_back(std::move(g));
    }
    return font;
}

TResult<TFont> ParseDefineFont2(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFont font;
    font.Version = tag.Code == tcDefineFont3 ? 3 : 2;
    font.HasCodes = true;
    font.Id = r.U16();
    // These eight flags fill one byte and are read in stored order; wideOffsets sets the size of
    // the table entries below, WideCodes that of the character codes.
    bool hasLayout = r.Bit();
    font.ShiftJis = r.Bit();
    font.SmallText = r.Bit();
    font.Ansi = r.Bit();
    bool wideOffsets = r.Bit();
    font.WideCodes = r.Bit();
    font.Italic = r.Bit();
    font.Bold = r.Bit();
    font.LanguageCode = r.U8();
    font.Name = ReadCountedName(r);
    uint16_t count = r.U16();
    if (r.Failed()) return TagError(tag, Corrupt("font header cut short"));
    // Offsets count from the start of the offset table.
    size_t tableStart = r.Position();
    auto table = tag.Body.subspan(tableStart);
    std::vector<uint32_t> offsets(count);
    for (auto& off : offsets) off = wideOffsets ? r.U32() : r.U16();
    // A font without glyphs may end before this field, so it is read only if enough bytes are
    // left.
    uint32_t codeTableOffset = count > 0 || r.Remaining() >= (wideOffsets ? 4u : 2u)
                                   ? (wideOffsets ? r.U32() : r.U16())
                                   : 0;
    if (r.Failed()) return TagError(tag, Corrupt("offset table runs past the tag"));
    font.Glyphs.resize(count);
    size_t budget = FontRecordBudget(table);
    for (size_t i = 0; i < count; ++i) font.Glyphs[i].Records = GlyphAt(table, offsets[i], budget);
    // Without glyphs the code table and layout are not read, even if the layout flag is set.
    if (count == 0) return font;
    // GlyphAt used readers of its own, so r still stands just after the offset table and has to
    // jump over the outlines.
    r.Seek(tableStart + codeTableOffset);
    for (auto& g : font.Glyphs) g.Code = font.WideCodes ? r.U16() : r.U8();
    if (r.Failed()) return TagError(tag, Corrupt("code table runs past the tag"));
    if (!hasLayout) return font;
    // The layout block: kept only when it is whole up to the bounds; kerning may be cut short.
    TBitReader lay = r;
    // Everything goes into locals first, so a layout cut before the end of the bounds leaves
    // HasLayout false and no half-filled metrics in the font.
    uint16_t ascent = lay.U16(), descent = lay.U16();
    int16_t leading = lay.S16();
    std::vector<int16_t> advances(count);
    for (auto& a : advances) a = lay.S16();
    std::vector<TRect> bounds(count);
    for (auto& b : bounds) b = lay.Rect();
    if (lay.Failed()) return font;
    font.HasLayout = true;
    font.Ascent = ascent;
    font.Descent = descent;
    font.Leading = leading;
    for (size_t i = 0; i < count; ++i) {
        font.Glyphs[i].Advance = advances[i];
        font.Glyphs[i].Bounds = bounds[i];
    }
    // Rectangles are bit-packed and may end inside a byte; the pair count starts on the next whole
    // one.
    lay.Align();
    uint16_t pairs = lay.U16();
    for (uint16_t i = 0; i < pairs && !lay.Failed(); ++i) {
        TKerningPair k;
        k.Left = font.WideCodes ? lay.U16() : lay.U8();
        k.Right = font.WideCodes ? lay.U16() : lay.U8();
        k.Adjustment = lay.S16();
        // Only complete pairs are stored: if five are declared but the data holds three, three are
        // kept.
        if (!lay.Failed()) font.Kerning.push_back(k);
    }
    return font;
}

// No code count is stored: codes fill the rest of the tag, and an odd last byte of a wide table is
// ignored, so 5 bytes give two codes.
TResult<TFontInfo> ParseDefineFontInfo(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFontInfo info;
    info.Version = tag.Code == tcDefineFontInfo2 ? 2 : 1;
    info.FontId = r.U16();
    info.Name = ReadCountedName(r);
    r.UBits(2);
    info.SmallText = r.Bit();
    info.ShiftJis = r.Bit();
    info.Ansi = r.Bit();
    info.Italic = r.Bit();
    info.Bold = r.Bit();
    info.WideCodes = r.Bit();
    // Version 2 codes are wide whatever the flag bit says.
    if (info.Version == 2) {
        info.LanguageCode = r.U8();
        info.WideCodes = true;
    }
    if (r.Failed()) return TagError(tag, Corrupt("font info header cut short"));
    while (r.Remaining() >= (info.WideCodes ? 2u : 1u)) info.Codes.push_back(info.WideCodes ? r.U16() : r.U8());
    return info;
}

// Codes are matched to glyphs by position alone. The ids are not compared, so the caller must pair
// the info with the right font.
void ApplyFontInfo(TFont& font, const TFontInfo& info) {
    font.Name = info.Name;
    font.Bold = info.Bold;
    font.Italic = info.Italic;
    font.SmallText = info.SmallText;
    font.ShiftJis = info.ShiftJis;
    font.Ansi = info.Ansi;
    font.WideCodes = info.WideCodes;
    font.LanguageCode = info.LanguageCode;
    for (size_t i = 0; i < font.Glyphs.size(); ++i) font.Glyphs[i].Code = i < info.Codes.size() ? info.Codes[i] : 0;
    font.HasCodes = true;
}

TResult<TFontName> ParseDefineFontName(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFontName name;
    name.FontId = r.U16();
    name.Name = r.String();
    if (r.Failed()) return TagError(tag, Corrupt("font name cut short"));
    name.Copyright = r.AtEnd() ? std::string() : r.String();
    return name;
}

// Zones run to the end of the tag, as no count is stored. A zone cut short is dropped and the
// earlier ones are kept.
TResult<TFontAlignZones> ParseDefineFontAlignZones(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TFontAlignZones zones;
    zones.FontId = r.U16();
    zones.CsmTableHint = uint8_t(r.UBits(2));
    r.UBits(6);
    if (r.Failed()) return TagError(tag, Corrupt("no font id"));
    while (!r.AtEnd()) {
        TAlignZone z;
        uint8_t n = r.U8();
        for (uint8_t i = 0; i < n; ++i) {
            float coord = r.Float16(), range = r.Float16();
            // Pairs beyond the second are read to stay in step with the data but not stored, since
            // a zone has room for two.
            if (i < 2) {
                z.Coordinate[i] = coord;
                z.Range[i] = range;
            }
        }
        r.UBits(6);
        z.MaskY = r.Bit();
        z.MaskX = r.Bit();
        if (r.Failed()) break;
        zones.Zones.push_back(z);
    }
    return zones;
}

TResult<TCsmTextSettings> ParseCsmTextSettings(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TCsmTextSettings s;
    s.TextId = r.U16();
    s.UseFlashType = uint8_t(r.UBits(2));
    s.GridFit = uint8_t(r.UBits(3));
    // Skipping these three bits completes the byte (2 + 3 + 3), so the floats start on a byte
    // boundary.
    r.UBits(3);
    s.Thickness = r.Float32();
    s.Sharpness = r.Float32();
    if (r.Failed()) return TagError(tag, Corrupt("text settings cut short"));
    return s;
}

} // namespace sonavel::swf
