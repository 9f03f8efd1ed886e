#pragma once
// Static text (DefineText 1-2) ready to draw: every glyph of every run placed with its font's
// outline, size and colour. Built once per character; drawing fills each outline through the
// render context under the text's own matrix.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/render_context.h"
#include "engine/swf/text_tags.h"
#include "engine/text/embedded_font.h"

namespace sonavel::text {

struct TPlacedGlyph {
    const render::TPath* Outline = nullptr;
    double X = 0, Y = 0; // twips in the text's space
    double Scale = 0;    // font units to twips
    TRgba Color;
    char32_t Code = 0;   // the character the glyph stands for (0 when the font has no codes)
};

// One character of the text as TextSnapshot sees it, in the text's own space (before Matrix()).
struct TTextChar {
    char32_t Code = 0;
    double X = 0, Y = 0; // the glyph's origin on the baseline, twips
    double Advance = 0, Height = 0;
    TRgba Color;
    const TEmbeddedFont* Font = nullptr;
    bool NewLine = false; // the first character of a line after the first
};

class TStaticTextLayout {
public:
    // `fonts` finds an embedded font by character id (null when the movie has none by that id).
    TStaticTextLayout(const swf::TStaticText& text, const std::function<TEmbeddedFont*(uint16_t)>& fonts);

    const std::vector<TPlacedGlyph>& Glyphs() const { return FGlyphs; }
    const TMatrix& Matrix() const { return FMatrix; }
    const TBounds& Bounds() const { return FBounds; } // the tag's bounds, in the object's space
    // Draws the glyphs in the current coordinates (the object's; the text matrix is applied here).
    void Draw(render::TRenderContext& ctx) const;
    // Whether `local` (object space) falls on a glyph's box.
    bool HitGlyph(TPoint local) const;
    // The characters of the text in run order (TextSnapshot), UTF-8.
    const std::string& Text() const { return FText; }
    // The same characters with their places.
    const std::vector<TTextChar>& Chars() const { return FChars; }

private:
    std::vector<TPlacedGlyph> FGlyphs;
    TMatrix FMatrix;
    TBounds FBounds;
    std::string FText;
    std::vector<TTextChar> FChars;
};

} // namespace sonavel::text
