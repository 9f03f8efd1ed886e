/*
 * Serves a movie font to text layout, which asks by code point, and to callers that already hold a
 * glyph index. Glyph() maps the code point through FByCode to an index, then fetches the cached
 * outline and the advance for it. The code index is derived from FFont, so it is rebuilt whenever
 * font info changes the codes.
 */
#include "engine/text/embedded_font.h"

#include <cstdio>

#include "engine/base/diagnostics.h"
#include "engine/render/shape_cache.h"
#include "engine/text/text_decode.h"

namespace sonavel::text {

TEmbeddedFont::TEmbeddedFont(swf::TFont font) : FFont(std::move(font)) {
    FName = FFont.Name;
    // GlyphPath checks its index against Glyphs but then reads FPaths, so the two must keep the
    // same length.
    FPaths.resize(FFont.Glyphs.size());
    IndexCodes();
    // Left 0x41 and right 0x56 give key 0x00410056; a repeated pair overwrites the earlier one.
    for (const auto& k : FFont.Kerning) FKerning[(uint32_t(k.Left) << 16) | k.Right] = k.Adjustment;
}

void TEmbeddedFont::IndexCodes() {
    FByCode.clear();
    if (!FFont.HasCodes) return;
    for (uint32_t i = 0; i < FFont.Glyphs.size(); ++i) FByCode.emplace(FFont.Glyphs[i].Code, i); // first wins
}

void TEmbeddedFont::ApplyInfo(const swf::TFontInfo& info) {
    swf::ApplyFontInfo(FFont, info);
    // Replaces a name set earlier through SetFamilyName.
    FName = FFont.Name;
    IndexCodes();
}

const render::TPath* TEmbeddedFont::GlyphPath(uint32_t index) {
    if (index >= FFont.Glyphs.size()) return nullptr;
    auto& slot = FPaths[index];
    if (!slot) slot = std::make_unique<render::TPath>(render::BuildGlyphPath(FFont.Glyphs[index].Records));
    return slot.get();
}

double TEmbeddedFont::GlyphAdvance(uint32_t index) const {
    if (index >= FFont.Glyphs.size()) return 0;
    const swf::TFontGlyph& g = FFont.Glyphs[index];
    if (FFont.HasLayout) return g.Advance;
    // Without a layout table the outline's extent stands in for the advance.
    int32_t x = 0, maxX = 0;
    // A move to 100, then edges of +200 and -80, put x at 100, 300 and 220, so the advance is 300.
    // An outline wholly left of the origin gives 0.
    for (const auto& r : g.Records) {
        if (r.Kind == swf::TShapeRecord::rkStyleChange) {
            if (r.HasMove) x = r.MoveX;
        } else {
            x += r.ControlDX + r.AnchorDX;
        }
        maxX = std::max(maxX, x);
    }
    return maxX;
}

std::optional<uint32_t> TEmbeddedFont::IndexOf(char32_t codePoint) const {
    auto it = FByCode.find(codePoint);
    if (it == FByCode.end()) return std::nullopt;
    return it->second;
}

double TEmbeddedFont::Ascent() const { return FFont.HasLayout ? FFont.Ascent : UnitsPerEm() * 0.8; }
double TEmbeddedFont::Descent() const { return FFont.HasLayout ? FFont.Descent : UnitsPerEm() * 0.2; }
double TEmbeddedFont::Leading() const { return FFont.HasLayout ? FFont.Leading : 0; }

bool TEmbeddedFont::Glyph(char32_t codePoint, TGlyphRef& glyph) {
    auto index = IndexOf(codePoint);
    if (!index) {
        // Control characters such as '\r' fail without a report.
        if (codePoint >= 0x20) {
            char cp[16], key[48];
            std::snprintf(cp, sizeof cp, "U+%04X", unsigned(codePoint));
            std::snprintf(key, sizeof key, "font %u %s", unsigned(FFont.Id), cp);
            ReportOnce(key, std::string("text: embedded font \"") + FName + "\" (id " + std::to_string(FFont.Id) +
                                ") has no glyph for " + cp + "; nothing is drawn for it");
        }
        return false;
    }
    glyph.Outline = GlyphPath(*index);
    glyph.Advance = GlyphAdvance(*index);
    return true;
}

double TEmbeddedFont::Kerning(char32_t left, char32_t right) const {
    // A larger code would lose its high bits in the key: left 0x10041 would match pairs of 0x0041.
    if (FKerning.empty() || left > 0xFFFF || right > 0xFFFF) return 0;
    auto it = FKerning.find((uint32_t(left) << 16) | uint32_t(right));
    return it == FKerning.end() ? 0 : it->second;
}

std::string FontNameFromMovie(const std::string& bytes, uint8_t swfVersion) {
    return DecodeMovieString(bytes, swfVersion);
}

} // namespace sonavel::text
