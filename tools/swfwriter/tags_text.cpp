/*
 * Turns font and text descriptions into the bodies of SWF tags, each returned under its tag
 * number. The builders write through a TBitWriter in the field order of the format, so swapping
 * two writes breaks the tag. The font builders that store offsets encode the glyph shapes first,
 * as the offsets depend on their sizes. Glyphs are known by position: the index in a text record
 * counts into the glyph list given to the font builder.
 */
#include "tools/swfwriter/tags_text.h"

#include <algorithm>

namespace sonavel::swfwriter {

TTag DefineFont2(uint16_t id, const TFontDesc& font, const std::vector<TGlyph>& glyphs, int version) {
    std::vector<TBytes> shapes;
    size_t glyphBytes = 0;
    for (const auto& g : glyphs) {
        TBitWriter s;
        g.Outline.EncodeRecords(s, 1, 1, 0);
        shapes.push_back(s.Take());
        glyphBytes += shapes.back().size();
    }
    size_t n = glyphs.size();
    // The largest offset is the last one, to the code table: n + 1 entries of 2 bytes plus all the
    // shapes. If that exceeds 0xFFFF, every offset takes 4 bytes.
    bool wideOffsets = (n + 1) * 2 + glyphBytes > 0xFFFF;
    size_t offsetSize = wideOffsets ? 4 : 2;

    TBitWriter w;
    w.U16(id);
    uint8_t flags = 0x04; // wide codes
    if (font.HasLayout) flags |= 0x80;
    if (font.ShiftJis) flags |= 0x40;
    if (font.SmallText) flags |= 0x20;
    if (font.Ansi) flags |= 0x10;
    if (wideOffsets) flags |= 0x08;
    if (font.Italic) flags |= 0x02;
    if (font.Bold) flags |= 0x01;
    w.U8(flags);
    w.U8(font.Language);
    w.U8(uint8_t(std::min<size_t>(font.Name.size(), 255)));
    w.Bytes(std::string_view(font.Name).substr(0, 255));
    w.U16(uint16_t(n));
    auto offset = [&](size_t v) {
        if (wideOffsets)
            w.U32(uint32_t(v));
        else
            w.U16(uint16_t(v));
    };
    // Offsets count from the start of the offset table. Two glyphs of 10 and 12 bytes give 6, 16
    // and, for the code table, 28.
    size_t at = (n + 1) * offsetSize;
    for (const auto& s : shapes) {
        offset(at);
        at += s.size();
    }
    offset(at); // the code table follows the glyphs
    for (const auto& s : shapes)
        w.Bytes(s);
    // Codes, advances and bounds keep the glyph order of the shapes, since a reader matches them
    // by position.
    for (const auto& g : glyphs)
        w.U16(g.Code);
    if (font.HasLayout) {
        w.U16(font.Ascent);
        w.U16(font.Descent);
        w.S16(font.Leading);
        for (const auto& g : glyphs)
            w.S16(g.Advance);
        for (const auto& g : glyphs)
            w.Rect(g.Bounds ? *g.Bounds : g.Outline.EdgeBounds());
        w.U16(uint16_t(font.Kerning.size()));
        for (const auto& k : font.Kerning) {
            w.U16(k.Left);
            w.U16(k.Right);
            w.S16(k.Adjustment);
        }
    }
    return TTag{uint16_t(version == 3 ? 75 : 48), w.Take(), true};
}

TTag DefineFontName(uint16_t id, const std::string& name, const std::string& copyright) {
    TBitWriter w;
    w.U16(id);
    w.String(name);
    w.String(copyright);
    return TTag{88, w.Take()};
}

TTag DefineFont1(uint16_t id, const std::vector<TGlyph>& glyphs) {
    std::vector<TBytes> shapes;
    for (const auto& g : glyphs) {
        TBitWriter s;
        g.Outline.EncodeRecords(s, 1, 1, 0);
        shapes.push_back(s.Take());
    }
    TBitWriter w;
    w.U16(id);
    // There is no code table entry here, so the first offset is twice the glyph count, which is
    // how a reader learns the count.
    size_t at = shapes.size() * 2;
    for (const auto& s : shapes) {
        w.U16(uint16_t(at));
        at += s.size();
    }
    for (const auto& s : shapes)
        w.Bytes(s);
    return TTag{10, w.Take()};
}

TTag DefineFontInfo(uint16_t fontId, const TFontDesc& font, const std::vector<uint16_t>& codes, int version,
                    bool wideCodes) {
    if (version >= 2) wideCodes = true;
    TBitWriter w;
    w.U16(fontId);
    w.U8(uint8_t(std::min<size_t>(font.Name.size(), 255)));
    w.Bytes(std::string_view(font.Name).substr(0, 255));
    w.UBits(0, 2);
    w.Bit(font.SmallText);
    w.Bit(font.ShiftJis);
    w.Bit(font.Ansi);
    w.Bit(font.Italic);
    w.Bit(font.Bold);
    w.Bit(wideCodes);
    if (version >= 2) w.U8(font.Language);
    for (uint16_t c : codes) {
        if (wideCodes)
            w.U16(c);
        else
            w.U8(uint8_t(c));
    }
    return TTag{uint16_t(version >= 2 ? 62 : 13), w.Take()};
}

TTag DefineText(uint16_t id, const TSwfRect& bounds, const TSwfMatrix& m,
                const std::vector<TTextRecord>& records, int version) {
    // One bit width serves all records, so the widest index and advance are found before anything
    // is written. Without glyphs both stay 0.
    int glyphBits = 0, advanceBits = 0;
    for (const auto& r : records) {
        for (const auto& g : r.Glyphs) {
            glyphBits = std::max(glyphBits, UBitCount(g.Index));
            advanceBits = std::max(advanceBits, SBitCount(g.Advance));
        }
    }
    TBitWriter w;
    w.U16(id);
    w.Rect(bounds);
    w.Matrix(m);
    w.U8(uint8_t(glyphBits));
    w.U8(uint8_t(advanceBits));
    for (const auto& r : records) {
        // A record starts with a 1 bit and three zeros; with only a font and an X offset the byte
        // is 1000 1001, or 0x89.
        w.UBits(1, 1);
        w.UBits(0, 3);
        w.Bit(r.FontId.has_value());
        w.Bit(r.Color.has_value());
        w.Bit(r.YOffset.has_value());
        w.Bit(r.XOffset.has_value());
        if (r.FontId) w.U16(*r.FontId);
        if (r.Color) {
            if (version >= 2)
                w.Rgba(*r.Color);
            else
                w.Rgb(*r.Color);
        }
        // X goes before Y here, though the Y flag comes first.
        if (r.XOffset) w.S16(*r.XOffset);
        if (r.YOffset) w.S16(*r.YOffset);
        if (r.FontId) w.U16(r.Height);
        w.U8(uint8_t(r.Glyphs.size()));
        for (const auto& g : r.Glyphs) {
            w.UBits(g.Index, glyphBits);
            w.SBits(g.Advance, advanceBits);
        }
        // Glyph entries are packed bits, but the next record has to start on a whole byte.
        w.Align();
    }
    // A zero byte ends the list; no record can begin with one, as its first bit is 1.
    w.U8(0);
    return TTag{uint16_t(version >= 2 ? 33 : 11), w.Take()};
}

TTag DefineEditText(uint16_t id, const TEditText& t) {
    TBitWriter w;
    w.U16(id);
    w.Rect(t.Bounds);
    // Sixteen flags fill two bytes. The optional fields after them follow an order of their own,
    // not that of the flags.
    w.Bit(t.InitialText.has_value());
    w.Bit(t.WordWrap);
    w.Bit(t.Multiline);
    w.Bit(t.Password);
    w.Bit(t.ReadOnly);
    w.Bit(t.Color.has_value());
    w.Bit(t.MaxLength.has_value());
    w.Bit(t.FontId.has_value());
    w.Bit(t.FontClass.has_value());
    w.Bit(t.AutoSize);
    w.Bit(t.HasLayout);
    w.Bit(t.NoSelect);
    w.Bit(t.Border);
    w.Bit(t.WasStatic);
    w.Bit(t.Html);
    w.Bit(t.UseOutlines);
    if (t.FontId) w.U16(*t.FontId);
    if (t.FontClass) w.String(*t.FontClass);
    if (t.FontId || t.FontClass) w.U16(t.FontHeight);
    if (t.Color) w.Rgba(*t.Color);
    if (t.MaxLength) w.U16(*t.MaxLength);
    if (t.HasLayout) {
        w.U8(uint8_t(t.Align));
        w.U16(t.LeftMargin);
        w.U16(t.RightMargin);
        w.U16(t.Indent);
        w.S16(t.Leading);
    }
    // Written even when empty, as no flag announces it.
    w.String(t.VariableName);
    if (t.InitialText) w.String(*t.InitialText);
    return TTag{37, w.Take()};
}

} // namespace sonavel::swfwriter
