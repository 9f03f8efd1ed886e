#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>

namespace sonavel::text {
namespace {

struct TMeasured {
    TLayoutFont* Font = nullptr;
    TGlyphRef Glyph;
    bool HasGlyph = false;
    double Scale = 0;
    double Advance = 0;
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

double DefaultTab(double size) { return size * 2.7; } // no tab stops: about four average character widths

} // namespace

bool IsIdeographic(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

size_t TTextLayout::LineOf(size_t index) const {
    if (CharLine.empty()) return 0;
    return CharLine[std::min(index, CharLine.size() - 1)];
}

size_t TTextLayout::HitTest(double x, double y) const {
    if (Lines.empty()) return 0;
    size_t line = 0;
    while (line + 1 < Lines.size() && y >= Lines[line].Top + Lines[line].Height()) ++line;
    const TLaidLine& l = Lines[line];
    size_t end = l.End;
    // The caret may not sit after a line's own '\r' or trailing break.
    size_t last = end;
    if (line + 1 < Lines.size() && last > l.Begin) --last;
    for (size_t i = l.Begin; i < last; ++i)
        if (x < CharX[i] + CharWidth[i] / 2) return i;
    return last;
}

size_t TTextLayout::VisibleLines(size_t first, double height) const {
    if (first >= Lines.size()) return 1;
    double top = Lines[first].Top;
    size_t n = 0;
    for (size_t i = first; i < Lines.size(); ++i) {
        double bottom = Lines[i].Top + Lines[i].Ascent + Lines[i].Descent;
        if (bottom - top > height - 2 * kGutter + 1 && n > 0) break;
        ++n;
    }
    return std::max<size_t>(n, 1);
}

TTextLayout LayoutText(const TFormattedText& text, const TLayoutParams& params, TFontResolver& fonts) {
    TTextLayout out;
    const std::u32string& t = text.Text();
    const size_t n = t.size();
    out.CharX.assign(n + 1, kGutter);
    out.CharLine.assign(n + 1, 0);
    out.CharWidth.assign(n + 1, 0);

    // Measure every character once.
    std::vector<TMeasured> m(n);
    TLayoutFont* lastFont = nullptr;
    const TCharFormat* lastFormat = nullptr;
    for (size_t i = 0; i < n; ++i) {
        const TCharFormat& f = text.FormatAt(i);
        if (&f != lastFormat && !(lastFormat && *lastFormat == f)) lastFont = fonts.Resolve(f);
        lastFormat = &f;
        TMeasured& mi = m[i];
        mi.Font = lastFont;
        char32_t c = params.Password && t[i] != U'\r' ? U'*' : t[i];
        if (c == U'\r') continue;
        if (!mi.Font) continue;
        mi.Scale = f.Size / mi.Font->UnitsPerEm();
        if (c == U'\t') {
            mi.Advance = 0; // resolved at placement
            continue;
        }
        mi.HasGlyph = mi.Font->Glyph(c, mi.Glyph);
        // Advances are whole twips, as Flash Player keeps them; device text advances by whole
        // pixels, as the system draws it.
        if (mi.HasGlyph)
            mi.Advance = mi.Font->IsDevice() ? std::round(mi.Glyph.Advance * mi.Scale / kTwipsPerPixel) * kTwipsPerPixel
                                             : std::floor(mi.Glyph.Advance * mi.Scale + 1e-6);
        mi.Advance += f.LetterSpacing;
        if (f.Kerning && i + 1 < n && !params.Password) mi.Advance += mi.Font->Kerning(c, t[i + 1]) * mi.Scale;
    }

    auto fontMetrics = [&](size_t i, const TCharFormat& f, double& asc, double& desc) {
        TLayoutFont* font = i < n ? m[i].Font : nullptr;
        if (!font) font = fonts.Resolve(f);
        if (font) {
            // Flash Player keeps line metrics in whole twips.
            double s = f.Size / font->UnitsPerEm();
            asc = std::floor(font->Ascent() * s);
            desc = std::floor(font->Descent() * s);
            // The system gives device faces an ascent of whole pixels, rounded up.
            if (font->IsDevice()) asc = std::ceil(asc / kTwipsPerPixel) * kTwipsPerPixel;
        } else {
            asc = desc = 0; // outlines of a font the movie lacks: the line has no height, as in Flash Player
        }
    };

    double top = kGutter;
    size_t pb = 0;
    while (true) {
        size_t pe = pb;
        while (pe < n && t[pe] != U'\r') ++pe;
        const TCharFormat& pf = pb < n ? text.FormatAt(pb) : (n > 0 ? text.FormatAt(n - 1) : text.DefaultFormat());
        double fieldInner = params.Width - 2 * kGutter;
        size_t i = pb;
        bool firstOfPara = true;
        do {
            // List items leave room for the bullet: every line of the item starts half an inch in.
            double indent = (firstOfPara ? pf.Indent : 0) + (pf.Bullet ? kBulletIndent : 0);
            double left = kGutter + pf.LeftMargin + pf.BlockIndent + indent;
            double avail = fieldInner - pf.LeftMargin - pf.RightMargin - pf.BlockIndent - indent;
            // Greedy fill of one line [i, end).
            size_t end = i, lastBreak = i;
            double x = 0;
            while (end < pe) {
                char32_t c = t[end];
                double adv = m[end].Advance;
                if (c == U'\t') {
                    // To the next tab stop; past the last custom stop a tab takes no room.
                    double pos = x, next = pos;
                    if (pf.TabStops.empty()) {
                        next = (std::floor(pos / DefaultTab(pf.Size)) + 1) * DefaultTab(pf.Size);
                    } else {
                        for (double stop : pf.TabStops)
                            if (stop - left + kGutter > pos + 0.5) {
                                next = stop - left + kGutter;
                                break;
                            }
                    }
                    adv = next - pos;
                    m[end].Advance = adv;
                }
                if (IsIdeographic(c) && end > i) lastBreak = end;
                if (params.WordWrap && end > i && !IsSpace(c) && x + adv > avail + 0.01) {
                    if (lastBreak > i) end = lastBreak;
                    break;
                }
                x += adv;
                ++end;
                if (IsSpace(c) || IsIdeographic(c)) lastBreak = end;
            }
            if (end < pe) {
                // Spaces at the break stay on this line.
                while (end < pe && IsSpace(t[end])) ++end;
            }
            bool lastOfPara = end >= pe;
            size_t lineEnd = lastOfPara ? std::min(pe + 1, n) : end;

            TLaidLine line;
            line.Begin = i;
            line.End = lineEnd;
            line.Leading = pf.Leading;
            double asc = 0, desc = 0;
            bool any = false;
            for (size_t k = i; k < end; ++k) {
                double a, d;
                fontMetrics(k, text.FormatAt(k), a, d);
                asc = std::max(asc, a);
                desc = std::max(desc, d);
                any = true;
            }
            if (!any) fontMetrics(pb < n ? std::min(pe, n - 1) : n, pe < n ? text.FormatAt(pe) : pf, asc, desc);
            line.Ascent = asc;
            line.Descent = desc;
            line.Top = top;
            // Width without trailing spaces.
            double width = 0, run = 0;
            for (size_t k = i; k < end; ++k) {
                run += m[k].Advance;
                if (!IsSpace(t[k])) width = run;
            }
            line.Width = width;
            double offset = 0;
            if (pf.Align == TTextAlign::taRight) offset = std::max(0.0, avail - width);
            else if (pf.Align == TTextAlign::taCenter) offset = std::max(0.0, (avail - width) / 2);
            line.Left = left + offset;
            // Place glyphs and record positions.
            size_t lineIndex = out.Lines.size();
            double gx = line.Left;
            for (size_t k = i; k < lineEnd; ++k) {
                out.CharX[k] = gx;
                out.CharLine[k] = uint32_t(lineIndex);
                out.CharWidth[k] = k < end ? m[k].Advance : 0;
                if (k < end && m[k].HasGlyph && m[k].Glyph.Outline && !m[k].Glyph.Outline->Empty()) {
                    const TCharFormat& f = text.FormatAt(k);
                    out.Glyphs.push_back({m[k].Glyph.Outline, gx, line.Baseline(), m[k].Scale, f.Color, uint32_t(k),
                                          m[k].Font->IsDevice()});
                }
                if (k < end) gx += m[k].Advance;
            }
            // A list item's first line shows a bullet in the item's font, in the room left for it.
            if (firstOfPara && pf.Bullet) {
                TGlyphRef bullet;
                TLayoutFont* font = fonts.Resolve(pf);
                if (font && font->Glyph(U'\u2022', bullet) && bullet.Outline && !bullet.Outline->Empty()) {
                    double scale = pf.Size / font->UnitsPerEm();
                    double bx = left - kBulletIndent + (kBulletIndent - bullet.Advance * scale) / 2;
                    out.Glyphs.push_back({bullet.Outline, bx, line.Baseline(), scale, pf.Color, kNoChar, font->IsDevice()});
                }
            }
            // Underlines, one per run of underlined characters of one colour.
            for (size_t k = i; k < end;) {
                const TCharFormat& f = text.FormatAt(k);
                if (!f.Underline) {
                    ++k;
                    continue;
                }
                size_t j = k;
                while (j < end && text.FormatAt(j).Underline && text.FormatAt(j).Color == f.Color) ++j;
                double x0 = out.CharX[k], x1 = out.CharX[j - 1] + m[j - 1].Advance;
                out.Underlines.push_back({x0, x1, line.Baseline() + std::max(20.0, f.Size / 12),
                                          std::max(20.0, f.Size / 16), f.Color});
                k = j;
            }
            // Margins and indents are not text; trailing spaces count on left-aligned lines only.
            bool leftish = pf.Align == TTextAlign::taLeft || pf.Align == TTextAlign::taJustify;
            out.TextWidth = std::max(out.TextWidth, leftish ? run : width);
            top += line.Height();
            out.Lines.push_back(line);
            firstOfPara = false;
            i = end;
            if (lastOfPara) break;
        } while (i < pe);
        if (pe >= n) break;
        pb = pe + 1;
        if (pb == n) {
            // A final '\r' opens one more, empty line.
            TLaidLine line;
            line.Begin = line.End = n;
            const TCharFormat& f = text.FormatAt(n - 1);
            fontMetrics(n, f, line.Ascent, line.Descent);
            line.Leading = f.Leading;
            line.Top = top;
            line.Left = kGutter + f.LeftMargin + f.BlockIndent + f.Indent + (f.Bullet ? kBulletIndent : 0);
            top += line.Height();
            out.Lines.push_back(line);
            break;
        }
    }
    const TLaidLine& last = out.Lines.back();
    out.CharLine[n] = uint32_t(out.Lines.size() - 1);
    out.CharX[n] = last.Begin == n ? last.Left : (n > 0 ? out.CharX[n - 1] + out.CharWidth[n - 1] : last.Left);
    if (n > 0 && t[n - 1] == U'\r') out.CharX[n] = last.Left;
    // Flash's textHeight leaves out the last line's leading, unless there is only one line.
    out.TextHeight = n == 0 ? 0 : std::max(0.0, top - kGutter - (out.Lines.size() > 1 ? last.Leading : 0));
    return out;
}

} // namespace sonavel::text
