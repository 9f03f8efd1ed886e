#pragma once
// Typed tag builders for fonts and text: DefineFont2/3 from glyph outlines, DefineFontName,
// DefineText/DefineText2 and DefineEditText.

#include <optional>
#include <string>
#include <vector>

#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/tag_list.h"

namespace sonavel::swfwriter {

// One glyph: its outline (SetFill0(1) or SetFill1(1), then moves and edges) in the font's units
// (DefineFont2: 1024 per em; DefineFont3: 20480 per em, y down, baseline at 0), its character
// code, and its advance and bounds for the layout tables.
struct TGlyph {
    uint16_t Code = 0;
    TShapeBuilder Outline;
    int16_t Advance = 0;
    std::optional<TSwfRect> Bounds; // default: the outline's edge bounds
};

struct TKerning {
    uint16_t Left = 0, Right = 0;
    int16_t Adjustment = 0;
};

struct TFontDesc {
    std::string Name;
    bool Bold = false, Italic = false, SmallText = false, ShiftJis = false, Ansi = false;
    uint8_t Language = 0;
    bool HasLayout = true; // a device font (no glyphs) usually has none
    uint16_t Ascent = 0, Descent = 0;
    int16_t Leading = 0;
    std::vector<TKerning> Kerning;
};

// version 2: DefineFont2; version 3: DefineFont3. Codes are written 16 bits wide; offsets grow
// to 32 bits when the glyph table needs them.
TTag DefineFont2(uint16_t id, const TFontDesc& font, const std::vector<TGlyph>& glyphs, int version = 3);
TTag DefineFontName(uint16_t id, const std::string& name, const std::string& copyright = {});
// DefineFont (1): outlines only (1024 units per em); codes and names come from DefineFontInfo.
TTag DefineFont1(uint16_t id, const std::vector<TGlyph>& glyphs);
// DefineFontInfo (version 1, 8- or 16-bit codes) or DefineFontInfo2 (2, 16-bit codes, language).
TTag DefineFontInfo(uint16_t fontId, const TFontDesc& font, const std::vector<uint16_t>& codes,
                    int version = 1, bool wideCodes = true);

struct TTextGlyph {
    uint32_t Index = 0; // into the font's glyph table
    int32_t Advance = 0;
};
struct TTextRecord {
    std::optional<uint16_t> FontId; // with Height
    uint16_t Height = 240;          // twips
    std::optional<TColor> Color;
    std::optional<int16_t> XOffset, YOffset;
    std::vector<TTextGlyph> Glyphs;
};
// version 1: DefineText (RGB colours); 2: DefineText2 (RGBA).
TTag DefineText(uint16_t id, const TSwfRect& bounds, const TSwfMatrix& m,
                const std::vector<TTextRecord>& records, int version = 2);

enum class TTextAlign : uint8_t { taLeft = 0, taRight = 1, taCenter = 2, taJustify = 3 };
struct TEditText {
    TSwfRect Bounds;
    std::optional<uint16_t> FontId;       // with FontHeight
    std::optional<std::string> FontClass; // with FontHeight
    uint16_t FontHeight = 240;            // twips
    std::optional<TColor> Color;
    std::optional<uint16_t> MaxLength;
    bool HasLayout = false;
    TTextAlign Align = TTextAlign::taLeft;
    uint16_t LeftMargin = 0, RightMargin = 0, Indent = 0;
    int16_t Leading = 0;
    std::string VariableName;
    std::optional<std::string> InitialText; // UTF-8 (SWF 6+)
    bool WordWrap = false, Multiline = false, Password = false, ReadOnly = false;
    bool AutoSize = false, NoSelect = false, Border = false, WasStatic = false, Html = false,
         UseOutlines = false;
};
TTag DefineEditText(uint16_t id, const TEditText& t);

} // namespace sonavel::swfwriter
