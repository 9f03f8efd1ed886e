#pragma once
// A font embedded in a lesson movie: glyph outlines taken from an installed font file with Qt's
// QRawFont, kept for the characters the movie uses, and written as DefineFont3 (20480 units per
// em). Text lines become DefineText records with the font's own advances.

#include <map>
#include <string>

#include <QRawFont>

#include "tools/swfwriter/swfwriter.h"

namespace sonavel::lessons {

class TEmbeddedFont {
public:
    TEmbeddedFont(const std::string& fontPath, std::string swfName);
    bool Valid() const { return FFont.isValid(); }

    // Characters must all be used before Tag() and Line() are called.
    void Use(const std::string& utf8);
    swfwriter::TTag Tag(uint16_t id) const;

    // One line of text starting at (x, baseline y) in twips, `height` twips high.
    swfwriter::TTextRecord Line(uint16_t fontId, const std::string& utf8, uint16_t height,
                                swfwriter::TColor color, int16_t x, int16_t y) const;
    int32_t Width(const std::string& utf8, uint16_t height) const; // twips
    int32_t Ascent(uint16_t height) const;

private:
    struct TGlyphData {
        swfwriter::TGlyph Glyph;
        uint32_t Index = 0; // position in the tag's glyph table
    };
    const TGlyphData* Find(char32_t c) const;
    QRawFont FFont;
    std::string FName;
    std::map<char32_t, TGlyphData> FGlyphs; // ordered by code, so the table is the same every run
};

std::u32string Utf32(const std::string& utf8);

} // namespace sonavel::lessons
