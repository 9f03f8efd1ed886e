#pragma once
// The text tags parsed into plain structs: DefineText 1-2 (static text: glyph runs of embedded
// fonts) and DefineEditText (a text field with its flags, layout and initial text).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

struct TGlyphEntry {
    uint32_t Index = 0;  // into the font's glyphs
    int32_t Advance = 0; // twips to the next glyph's origin
};

// A run of glyphs; what a record does not set, it keeps from the record before it.
struct TTextRecord {
    std::optional<uint16_t> FontId;
    std::optional<TRgba> Color;
    std::optional<int16_t> XOffset, YOffset; // twips, absolute in the text's space
    std::optional<uint16_t> Height;          // twips; set together with the font
    std::vector<TGlyphEntry> Glyphs;
};

struct TStaticText {
    uint16_t Id = 0;
    uint8_t Version = 1; // 1 DefineText (RGB colours), 2 DefineText2 (RGBA)
    TRect Bounds;
    TMatrix Matrix;
    std::vector<TTextRecord> Records;
};

enum class TTextAlign : uint8_t { taLeft = 0, taRight = 1, taCenter = 2, taJustify = 3 };

struct TEditText {
    uint16_t Id = 0;
    TRect Bounds;
    bool WordWrap = false, Multiline = false, Password = false, ReadOnly = false;
    bool AutoSize = false, NoSelect = false, Border = false, WasStatic = false, Html = false;
    bool UseOutlines = false;
    std::optional<uint16_t> FontId;
    std::string FontClass; // a font named by its exported class
    uint16_t FontHeight = 240; // twips (12 px unless the tag says otherwise)
    bool HasFontHeight = false;
    std::optional<TRgba> Color;
    std::optional<uint16_t> MaxLength;
    bool HasLayout = false;
    TTextAlign Align = TTextAlign::taLeft;
    uint16_t LeftMargin = 0, RightMargin = 0; // twips
    int16_t Indent = 0, Leading = 0;          // twips
    std::string VariableName;
    std::optional<std::string> InitialText; // bytes as stored
};

// DefineText and DefineText2 (by tag code). Records cut short keep what was whole.
TResult<TStaticText> ParseDefineText(const TTag& tag);
TResult<TEditText> ParseDefineEditText(const TTag& tag);

} // namespace sonavel::swf
