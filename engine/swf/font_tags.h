#pragma once
// The font tags parsed into plain structs: DefineFont (glyph outlines only), DefineFontInfo 1-2
// (name, style and the code table for a DefineFont), DefineFont2/3 (everything in one tag, with
// optional layout), DefineFontName, DefineFontAlignZones and CSMTextSettings. Glyph outlines are
// the same shape records as shapes, with one implicit fill (fill style 1).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"
#include "engine/swf/shape.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

struct TFontGlyph {
    std::vector<TShapeRecord> Records; // in the font's em square (1024 units; DefineFont3: 20480)
    uint16_t Code = 0;                 // character code (UCS-2 for wide codes and SWF 6+)
    int16_t Advance = 0;               // em units; layout fonts only
    TRect Bounds;                      // em units; layout fonts only
};

struct TKerningPair {
    uint16_t Left = 0, Right = 0; // character codes
    int16_t Adjustment = 0;       // em units
};

struct TFont {
    uint16_t Id = 0;
    uint8_t Version = 1; // 1 DefineFont, 2 DefineFont2, 3 DefineFont3
    std::string Name;    // bytes as stored, trailing NULs removed
    bool Bold = false, Italic = false, SmallText = false, ShiftJis = false, Ansi = false;
    bool WideCodes = false;
    uint8_t LanguageCode = 0;
    std::vector<TFontGlyph> Glyphs;
    bool HasLayout = false;
    uint16_t Ascent = 0, Descent = 0; // em units
    int16_t Leading = 0;
    std::vector<TKerningPair> Kerning;
    bool HasCodes = false; // DefineFont carries none until a DefineFontInfo arrives

    // The em square of the glyph outlines: DefineFont3 stores twentieths.
    double EmSquare() const { return Version >= 3 ? 20480.0 : 1024.0; }
};

struct TFontInfo {
    uint16_t FontId = 0;
    uint8_t Version = 1; // 1 DefineFontInfo, 2 DefineFontInfo2
    std::string Name;
    bool Bold = false, Italic = false, SmallText = false, ShiftJis = false, Ansi = false, WideCodes = false;
    uint8_t LanguageCode = 0;
    std::vector<uint16_t> Codes; // one per glyph, in glyph order
};

struct TFontName {
    uint16_t FontId = 0;
    std::string Name, Copyright;
};

struct TAlignZone {
    float Coordinate[2] = {0, 0}; // x and y alignment coordinates (when present)
    float Range[2] = {0, 0};
    bool MaskX = false, MaskY = false;
};

struct TFontAlignZones {
    uint16_t FontId = 0;
    uint8_t CsmTableHint = 0; // 0 thin, 1 medium, 2 thick
    std::vector<TAlignZone> Zones; // one per glyph
};

struct TCsmTextSettings {
    uint16_t TextId = 0;
    uint8_t UseFlashType = 0; // 0 normal renderer, 1 advanced anti-aliasing (drawn as normal here)
    uint8_t GridFit = 0;      // 0 none, 1 pixel, 2 sub-pixel
    float Thickness = 0, Sharpness = 0;
};

// DefineFont. Its glyphs have no codes yet (HasCodes false).
TResult<TFont> ParseDefineFont(const TTag& tag);
// DefineFont2 and DefineFont3 (by tag code). A cut-short layout block keeps the glyphs.
TResult<TFont> ParseDefineFont2(const TTag& tag);
// DefineFontInfo and DefineFontInfo2 (by tag code).
TResult<TFontInfo> ParseDefineFontInfo(const TTag& tag);
TResult<TFontName> ParseDefineFontName(const TTag& tag);
TResult<TFontAlignZones> ParseDefineFontAlignZones(const TTag& tag);
TResult<TCsmTextSettings> ParseCsmTextSettings(const TTag& tag);

// Gives a DefineFont the name, style and codes of its DefineFontInfo (extra codes are dropped,
// missing ones are 0).
void ApplyFontInfo(TFont& font, const TFontInfo& info);

// Reads one SHAPE (bit counts, then records up to the end record) as a glyph outline; records
// that would bring new styles are not allowed in glyphs and end the outline. Stops at `limit`
// records so a broken outline cannot grow without bound.
std::vector<TShapeRecord> ReadGlyphShape(TBitReader& reader, size_t limit = 1u << 16);

} // namespace sonavel::swf
