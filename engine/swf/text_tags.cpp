/*
 * Parses static text and edit fields into structs. Static text is a list of records, each a
 * byte-aligned set of optional changes followed by bit-packed glyphs, and it tolerates damage
 * after its header. An edit field is a block of flags that decides which fields follow, so both
 * must be read in exactly this order; damage before its strings is an error.
 */
#include "engine/swf/text_tags.h"

#include "engine/swf/bit_reader.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

TResult<TStaticText> ParseDefineText(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TStaticText text;
    text.Version = tag.Code == tcDefineText2 ? 2 : 1;
    text.Id = r.U16();
    text.Bounds = r.Rect();
    text.Matrix = r.Matrix();
    int glyphBits = r.U8();
    int advanceBits = r.U8();
    if (r.Failed()) return TagError(tag, Corrupt("text header cut short"));
    // Index and Advance hold 32 bits each, so wider fields could not be stored.
    if (glyphBits > 32 || advanceBits > 32) return TagError(tag, Corrupt("glyph field wider than 32 bits"));
    while (!r.AtEnd()) {
        // Glyph entries are bit-packed and may stop inside a byte, while the next record starts on
        // a whole one.
        r.Align();
        uint8_t flags = r.U8();
        if (flags == 0 || r.Failed()) break; // end of records
        TTextRecord rec;
        if (flags & 0x08) rec.FontId = r.U16();
        if (flags & 0x04) rec.Color = text.Version == 2 ? r.Rgba() : r.Rgb();
        if (flags & 0x01) rec.XOffset = r.S16();
        if (flags & 0x02) rec.YOffset = r.S16();
        // The font flag covers the height as well, but the height is stored after the colour and
        // offsets.
        if (flags & 0x08) rec.Height = r.U16();
        uint8_t count = r.U8();
        for (uint8_t i = 0; i < count; ++i) {
            TGlyphEntry g;
            g.Index = r.UBits(glyphBits);
            g.Advance = r.SBits(advanceBits);
            // Leaves before the push, so a half-read glyph is not kept.
            if (r.Failed()) break;
            rec.Glyphs.push_back(g);
        }
        if (r.Failed()) {
            // A run cut short keeps its whole glyphs.
            if (!rec.Glyphs.empty()) text.Records.push_back(std::move(rec));
            break;
        }
        text.Records.push_back(std::move(rec));
    }
    return text;
}

TResult<TEditText> ParseDefineEditText(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TEditText e;
    e.Id = r.U16();
    e.Bounds = r.Rect();
    bool hasText = r.Bit();
    e.WordWrap = r.Bit();
    e.Multiline = r.Bit();
    e.Password = r.Bit();
    e.ReadOnly = r.Bit();
    bool hasColor = r.Bit();
    bool hasMaxLength = r.Bit();
    bool hasFont = r.Bit();
    bool hasFontClass = r.Bit();
    e.AutoSize = r.Bit();
    e.HasLayout = r.Bit();
    e.NoSelect = r.Bit();
    e.Border = r.Bit();
    e.WasStatic = r.Bit();
    e.Html = r.Bit();
    e.UseOutlines = r.Bit();
    if (r.Failed()) return TagError(tag, Corrupt("edit text header cut short"));
    if (hasFont) e.FontId = r.U16();
    if (hasFontClass) e.FontClass = r.String();
    if (hasFont || hasFontClass) {
        e.FontHeight = r.U16();
        e.HasFontHeight = true;
    }
    if (hasColor) e.Color = r.Rgba();
    if (hasMaxLength) e.MaxLength = r.U16();
    if (e.HasLayout) {
        uint8_t align = r.U8();
        // Values above 3 have no enumerator, so a stored 7 becomes left.
        e.Align = align <= 3 ? TTextAlign(align) : TTextAlign::taLeft;
        e.LeftMargin = r.U16();
        e.RightMargin = r.U16();
        e.Indent = r.S16();
        e.Leading = r.S16();
    }
    if (r.Failed()) return TagError(tag, Corrupt("edit text fields cut short"));
    // The name and text may lack their final NUL in files in the wild; what is there is kept.
    e.VariableName = r.String();
    // If the name already ran off the end, the text is set but empty, which still differs from a
    // field with no text flag.
    if (hasText) e.InitialText = r.AtEnd() && r.Failed() ? std::string() : r.String();
    return e;
}

} // namespace sonavel::swf
