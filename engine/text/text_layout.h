#pragma once
// Lays out a text field's formatted text as Flash Player does: a 2-pixel gutter on every side,
// paragraphs split at '\r', lines broken at spaces (and between Chinese characters) when word
// wrap is on, each line as high as its tallest font's ascent + descent plus the paragraph's
// leading, aligned left, right or centred within the margins. All in twips, relative to the
// field's top-left corner (before scrolling). Pure; UI thread (fonts build outlines lazily).

#include <cstdint>
#include <vector>

#include "engine/base/geom.h"
#include "engine/text/device_fonts.h"
#include "engine/text/text_format.h"

namespace sonavel::text {

constexpr double kGutter = 2 * kTwipsPerPixel; // Flash's 2-pixel inset around the text
constexpr double kBulletIndent = 36 * kTwipsPerPixel; // where the text of a list item starts
constexpr uint32_t kNoChar = 0xFFFFFFFF;               // a glyph that stands for no character

// Picks the font a character's format asks for; null when there is none (nothing is drawn).
class TFontResolver {
public:
    virtual ~TFontResolver() = default;
    virtual TLayoutFont* Resolve(const TCharFormat& format) = 0;
};

struct TLayoutParams {
    double Width = 2000;   // field width, twips
    bool WordWrap = false;
    bool Password = false; // every character shows as '*'
};

struct TLaidGlyph {
    const render::TPath* Outline = nullptr;
    double X = 0, Baseline = 0; // origin of the glyph, twips
    double Scale = 0;           // font units to twips
    TRgba Color;
    uint32_t Char = 0;          // index in the text; kNoChar for a list item's bullet
    bool Device = false;        // from a device face (the system places it; no glyph grid)
};

struct TLaidLine {
    size_t Begin = 0, End = 0; // characters [Begin, End), the line's '\r' included
    double Left = 0;           // x of the first character
    double Width = 0;          // of the visible characters (trailing spaces excluded)
    double Top = 0, Ascent = 0, Descent = 0, Leading = 0;
    double Baseline() const { return Top + Ascent; }
    double Height() const { return Ascent + Descent + Leading; }
};

struct TUnderline {
    double X0 = 0, X1 = 0, Y = 0, Thickness = 20;
    TRgba Color;
};

struct TTextLayout {
    std::vector<TLaidLine> Lines;     // at least one (an empty field has one empty line)
    std::vector<TLaidGlyph> Glyphs;
    std::vector<TUnderline> Underlines;
    std::vector<double> CharX;        // per character, then one past the end: caret x
    std::vector<uint32_t> CharLine;   // per character, then one past the end: its line
    std::vector<double> CharWidth;    // per character advance
    double TextWidth = 0, TextHeight = 0; // twips, without the gutter

    // The line a character (or the end, index == length) sits on.
    size_t LineOf(size_t index) const;
    // The character position nearest to `x, y` (field coordinates, unscrolled).
    size_t HitTest(double x, double y) const;
    // Lines, from `first` (0-based), that fit wholly in `height` (at least one).
    size_t VisibleLines(size_t first, double height) const;
};

TTextLayout LayoutText(const TFormattedText& text, const TLayoutParams& params, TFontResolver& fonts);

// Whether a break may fall before `c` or after it without a space (Chinese, Japanese, Korean).
bool IsIdeographic(char32_t c);

} // namespace sonavel::text
