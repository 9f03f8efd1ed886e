/*
 * Places the glyphs of a static text tag in one pass, filling one list to paint and one of
 * characters to report. The constructor does the font lookup and positioning; drawing and hit
 * testing then read the painted list through FMatrix. The lists hold plain pointers to outlines
 * and fonts, which must outlive the layout.
 */
#include "engine/text/static_text.h"

#include "engine/base/diagnostics.h"
#include "engine/text/text_decode.h"
#include "engine/text/text_draw.h"

namespace sonavel::text {

TStaticTextLayout::TStaticTextLayout(const swf::TStaticText& text,
                                     const std::function<TEmbeddedFont*(uint16_t)>& fonts) {
    FMatrix = text.Matrix;
    FBounds = {double(text.Bounds.XMin), double(text.Bounds.YMin), double(text.Bounds.XMax), double(text.Bounds.YMax)};
    TEmbeddedFont* font = nullptr;
    uint16_t fontId = 0;
    double height = 0;
    TRgba color{0, 0, 0, 255};
    double x = 0, y = 0;
    std::u32string codes;
    bool lineMoved = false;
    // Font, height, colour and pen position carry over between records, so a record states only
    // what changes.
    for (const swf::TTextRecord& rec : text.Records) {
        if (rec.FontId) {
            fontId = *rec.FontId;
            font = fonts ? fonts(fontId) : nullptr;
            if (!font)
                ReportOnce("static text font " + std::to_string(fontId),
                           "text: static text " + std::to_string(text.Id) + " uses font " + std::to_string(fontId) +
                               ", which the movie does not define; its glyphs are not drawn");
        }
        if (rec.Height) height = *rec.Height;
        if (rec.Color) color = *rec.Color;
        if (rec.XOffset) x = *rec.XOffset;
        if (rec.YOffset) {
            // Stays set until a character is stored, so a baseline move survives glyphs that have
            // no code. Moves before the first character do not count.
            lineMoved = lineMoved || (!FChars.empty() && *rec.YOffset != y);
            y = *rec.YOffset;
        }
        for (const swf::TGlyphEntry& g : rec.Glyphs) {
            if (font) {
                const render::TPath* path = font->GlyphPath(g.Index);
                if (!path) {
                    // Once per font: a broken table can name thousands of glyphs it lacks.
                    ReportOnce("font " + std::to_string(fontId) + " glyph index",
                               "text: static text " + std::to_string(text.Id) + " names glyph " +
                                   std::to_string(g.Index) + " of font " + std::to_string(fontId) + ", which has " +
                                   std::to_string(font->GlyphCount()) + "; nothing is drawn for it");
                } else {
                    const auto& defs = font->Definition();
                    char32_t code = defs.HasCodes ? defs.Glyphs[g.Index].Code : 0;
                    // A glyph without a code is painted but absent from FText and FChars; one with
                    // a code and an empty outline is the reverse.
                    if (code) {
                        codes.push_back(code);
                        FChars.push_back({code, x, y, double(g.Advance), height, color, font, lineMoved});
                        lineMoved = false;
                    }
                    // With a height of 240 and 1024 units per em, the scale is about 0.234.
                    if (!path->Empty()) FGlyphs.push_back({path, x, y, height / font->UnitsPerEm(), color, code});
                }
            }
            // Advances even when the font or glyph is not found, so later glyphs keep their
            // places.
            x += g.Advance;
        }
    }
    FText = Utf32ToUtf8(codes);
}

void TStaticTextLayout::Draw(render::TRenderContext& ctx) const {
    ctx.PushTransform(FMatrix, TColorTransform{});
    for (const TPlacedGlyph& g : FGlyphs) DrawGlyph(ctx, *g.Outline, g.X, g.Y, g.Scale, g.Color);
    ctx.PopTransform();
}

bool TStaticTextLayout::HitGlyph(TPoint local) const {
    // The boxes are in the text's space, so the point is moved there once. Edges count as hits,
    // and so do gaps inside a glyph's box.
    TPoint p = FMatrix.Inverted().Apply(local);
    for (const TPlacedGlyph& g : FGlyphs) {
        const TBounds& b = g.Outline->Bounds;
        if (!b.Valid()) continue;
        double x0 = g.X + b.XMin * g.Scale, x1 = g.X + b.XMax * g.Scale;
        double y0 = g.Y + b.YMin * g.Scale, y1 = g.Y + b.YMax * g.Scale;
        if (p.X >= x0 && p.X <= x1 && p.Y >= y0 && p.Y <= y1) return true;
    }
    return false;
}

} // namespace sonavel::text
