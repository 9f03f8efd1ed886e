#pragma once
// A font embedded in a movie (DefineFont 1-3, with its DefineFontInfo), as a TLayoutFont: glyph
// outlines built once per glyph from the font's shape records, looked up by glyph index (static
// text) or by code point (edit text). A missing glyph draws nothing and is reported once.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/swf/font_tags.h"
#include "engine/text/device_fonts.h"

namespace sonavel::text {

class TEmbeddedFont final : public TLayoutFont {
public:
    explicit TEmbeddedFont(swf::TFont font);

    const swf::TFont& Definition() const { return FFont; }
    uint16_t Id() const { return FFont.Id; }
    // The family name as a string of this system (decoded from the movie's bytes).
    std::string FamilyName() const override { return FName; }
    void SetFamilyName(std::string name) { FName = std::move(name); }
    bool Bold() const { return FFont.Bold; }
    bool Italic() const { return FFont.Italic; }
    size_t GlyphCount() const { return FFont.Glyphs.size(); }
    // Whether the font carries outlines (a DefineFont2 without glyphs names a device font).
    bool HasGlyphs() const { return !FFont.Glyphs.empty(); }

    // Late DefineFontInfo: name, style and codes.
    void ApplyInfo(const swf::TFontInfo& info);

    // The outline of glyph `index` (font units), built on first use; null past the table.
    const render::TPath* GlyphPath(uint32_t index);
    // The advance of glyph `index` (font units): the layout table's, else the outline's width.
    double GlyphAdvance(uint32_t index) const;
    std::optional<uint32_t> IndexOf(char32_t codePoint) const;

    double UnitsPerEm() const override { return FFont.EmSquare(); }
    double Ascent() const override;
    double Descent() const override;
    double Leading() const override;
    bool Glyph(char32_t codePoint, TGlyphRef& glyph) override;
    double Kerning(char32_t left, char32_t right) const override;

private:
    void IndexCodes();

    swf::TFont FFont;
    std::string FName;
    std::vector<std::unique_ptr<render::TPath>> FPaths; // per glyph, built lazily
    std::unordered_map<char32_t, uint32_t> FByCode;
    std::unordered_map<uint32_t, int16_t> FKerning; // (left << 16 | right) -> adjustment
};

// Decodes a font name as the movie stores it (see text_decode.h).
std::string FontNameFromMovie(const std::string& bytes, uint8_t swfVersion);

} // namespace sonavel::text
