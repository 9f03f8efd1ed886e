/*
 * Turns characters of a font file into the glyph table and text records of a Flash movie. Use()
 * collects outlines and advances in a map ordered by character code, Tag() writes that map as the
 * font tag, and Line() refers to glyphs by their position in it. Those positions shift whenever a
 * character is added, so collecting has to be finished before the other two run. Outlines and
 * advances are stored in 20480 units per em, and text sizes are in twips.
 */
#include "tools/lessons/embedded_font.h"

#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace sonavel::lessons {

using namespace swfwriter;

namespace {

constexpr double kUnitsPerEm = 1024;     // the size the outlines are read at
constexpr double kSwfUnitsPerEm = 20480; // DefineFont3
// 20480 / 1024 = 20, so one unit of the outline as read becomes 20 units in the movie.
constexpr double kScale = kSwfUnitsPerEm / kUnitsPerEm;

// Rounds to the nearest unit after scaling: 1.53 becomes 30.6 and then 31. Points that are equal
// before the call stay equal after it, which keeps joined curves joined.
int32_t R(double v) {
    return int32_t(std::lround(v * kScale));
}

// Qt hands TrueType's quadratic curves over as cubics; a cubic that came from a quadratic has
// its quadratic control point at (3*c1 - p0) / 2, and the same from the other end. Other cubics
// are split in halves until each half is close to one quadratic.
void AddCubic(TShapeBuilder& s, QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth = 0) {
    QPointF q1 = (3 * c1 - p0) / 2, q2 = (3 * c2 - p3) / 2;
    // q1 and q2 are the control point as estimated from each end. When they lie less than 2 movie
    // units apart, their midpoint serves for both. The depth limit ends the recursion for stubborn
    // curves, so one cubic gives at most 2^4 = 16 quadratics.
    if (depth >= 4 || QLineF(q1, q2).length() * kScale < 2) {
        QPointF q = (q1 + q2) / 2;
        s.CurveTo(R(q.x()), R(q.y()), R(p3.x()), R(p3.y()));
        return;
    }
    // Halves the cubic at its middle by repeated midpoints (de Casteljau). m lies on the curve and
    // is both the end of the first half and the start of the second. The halves must be added in
    // this order, because CurveTo continues from the current pen position.
    QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    AddCubic(s, p0, a, d, m, depth + 1);
    AddCubic(s, m, e, c, p3, depth + 1);
}

TShapeBuilder Outline(const QPainterPath& path) {
    TShapeBuilder s;
    bool first = true;
    QPointF start, pen;
    // Closes a contour with a line only if its ends differ after rounding, so no zero-length edge
    // is written. Before the first move there is nothing to close.
    auto close = [&]() {
        if (!first && (R(pen.x()) != R(start.x()) || R(pen.y()) != R(start.y())))
            s.LineTo(R(start.x()), R(start.y()));
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            close();
            // A glyph shape has no fill table of its own; fill 1 marks the inside and the text
            // record supplies the colour. It is selected once, ahead of the first contour, and
            // stays in force for the others.
            if (first) s.SetFill0(1);
            s.MoveTo(R(e.x), R(e.y));
            start = pen = QPointF(e.x, e.y);
            first = false;
            break;
        case QPainterPath::LineToElement:
            s.LineTo(R(e.x), R(e.y));
            pen = QPointF(e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            // Qt stores a cubic as three elements, the first control point followed by two data
            // elements. All three are read here, and the loop index then skips the two extra ones.
            if (i + 2 >= path.elementCount()) break;
            QPointF c1(e.x, e.y), c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y),
                p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            AddCubic(s, pen, c1, c2, p3);
            pen = p3;
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    // The last contour has no MoveTo after it, so it is closed here.
    close();
    return s;
}

} // namespace

// The lead byte tells the length and gives the top bits, and each following byte adds six more.
// For "ɪ", bytes C9 AA: 0xC9 & 0x1F is 9, and (9 << 6) | 0x2A is U+026A.
std::u32string Utf32(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = utf8[i];
        char32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6)
            cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14)
            cp = c & 0x0F, n = 3;
        else
            cp = c & 0x07, n = 4;
        for (int k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (utf8[i + k] & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

TEmbeddedFont::TEmbeddedFont(const std::string& fontPath, std::string swfName)
    : FFont(QString::fromStdString(fontPath), kUnitsPerEm, QFont::PreferNoHinting),
      FName(std::move(swfName)) {}

// May be called repeatedly with overlapping texts, since known characters are skipped. A character
// the font lacks is reported and not stored, so Find() returns null for it, and Line() and Width()
// both pass over it.
void TEmbeddedFont::Use(const std::string& utf8) {
    for (char32_t c : Utf32(utf8)) {
        if (FGlyphs.count(c) || !FFont.isValid()) continue;
        char32_t one[1] = {c};
        QString s = QString::fromUcs4(one, 1);
        QList<quint32> indexes = FFont.glyphIndexesForString(s);
        // Glyph 0 is the font's "missing glyph" box, which counts as not found.
        if (indexes.isEmpty() || indexes[0] == 0) {
            std::fprintf(stderr, "lesson_builder: %s has no glyph for U+%04X\n", FName.c_str(), unsigned(c));
            continue;
        }
        QList<QPointF> advances = FFont.advancesForGlyphIndexes(indexes);
        TGlyphData d;
        d.Glyph.Code = uint16_t(c);
        d.Glyph.Outline = Outline(FFont.pathForGlyph(indexes[0]));
        d.Glyph.Advance = int16_t(R(advances.isEmpty() ? 0 : advances[0].x()));
        FGlyphs.emplace(c, std::move(d));
    }
    // Renumbers everything, because a new character can land in the middle of the map. Adding "a"
    // when only "b" is stored moves "b" from 0 to 1.
    uint32_t i = 0;
    for (auto& [code, d] : FGlyphs)
        d.Index = i++;
}

TTag TEmbeddedFont::Tag(uint16_t id) const {
    TFontDesc desc;
    desc.Name = FName;
    desc.HasLayout = true;
    desc.Ascent = uint16_t(R(FFont.ascent()));
    desc.Descent = uint16_t(R(FFont.descent()));
    desc.Leading = int16_t(R(FFont.leading()));
    std::vector<TGlyph> glyphs;
    // The map order here is the order used to assign Index, which is what makes the indexes in
    // Line() match the tag.
    for (const auto& [code, d] : FGlyphs)
        glyphs.push_back(d.Glyph);
    return DefineFont2(id, desc, glyphs, 3);
}

const TEmbeddedFont::TGlyphData* TEmbeddedFont::Find(char32_t c) const {
    auto it = FGlyphs.find(c);
    return it == FGlyphs.end() ? nullptr : &it->second;
}

TTextRecord TEmbeddedFont::Line(uint16_t fontId, const std::string& utf8, uint16_t height, TColor color,
                                int16_t x, int16_t y) const {
    TTextRecord r;
    r.FontId = fontId;
    r.Height = height;
    r.Color = color;
    r.XOffset = x;
    r.YOffset = y;
    for (char32_t c : Utf32(utf8)) {
        const TGlyphData* d = Find(c);
        if (!d) continue;
        // Each advance is rounded on its own, exactly as in Width(), so a measured width equals
        // the sum of the advances written. An advance of 10240 at a height of 520 twips gives 260.
        r.Glyphs.push_back(
            {d->Index, int32_t(std::lround(double(d->Glyph.Advance) * height / kSwfUnitsPerEm))});
    }
    return r;
}

int32_t TEmbeddedFont::Width(const std::string& utf8, uint16_t height) const {
    int32_t w = 0;
    for (char32_t c : Utf32(utf8))
        if (const TGlyphData* d = Find(c))
            w += int32_t(std::lround(double(d->Glyph.Advance) * height / kSwfUnitsPerEm));
    return w;
}

// The raw font is loaded at a size of 1024, so its ascent divided by 1024 is a fraction of the em,
// which the height turns into twips.
int32_t TEmbeddedFont::Ascent(uint16_t height) const {
    return int32_t(std::lround(FFont.ascent() * height / kUnitsPerEm));
}

} // namespace sonavel::lessons
