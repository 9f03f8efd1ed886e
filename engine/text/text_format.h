#pragma once
// Character and paragraph formats of a text field, and the text itself with a format per
// character. TTextFormat is the partial form scripts and HTML tags use (a field left empty keeps
// what is there); TCharFormat is a character's full format. Sizes and distances are twips.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/geom.h"
#include "engine/swf/text_tags.h"

namespace sonavel::text {

using swf::TTextAlign;

struct TCharFormat {
    std::string Font = "Times New Roman";
    double Size = 240; // twips (12 px)
    TRgba Color{0, 0, 0, 255};
    bool Bold = false, Italic = false, Underline = false;
    std::string Url, Target;
    // Paragraph properties: the first character of a paragraph decides them.
    TTextAlign Align = TTextAlign::taLeft;
    double LeftMargin = 0, RightMargin = 0, Indent = 0, BlockIndent = 0, Leading = 0;
    bool Bullet = false;
    double LetterSpacing = 0;
    bool Kerning = false;
    std::vector<double> TabStops;
    bool operator==(const TCharFormat&) const = default;
};

struct TTextFormat {
    std::optional<std::string> Font;
    std::optional<double> Size;
    std::optional<TRgba> Color;
    std::optional<bool> Bold, Italic, Underline;
    std::optional<std::string> Url, Target;
    std::optional<TTextAlign> Align;
    std::optional<double> LeftMargin, RightMargin, Indent, BlockIndent, Leading;
    std::optional<bool> Bullet;
    std::optional<double> LetterSpacing;
    std::optional<bool> Kerning;
    std::optional<std::vector<double>> TabStops;

    // Writes the fields that are set into `format`.
    void ApplyTo(TCharFormat& format) const;
    // Everything set from a full format.
    static TTextFormat From(const TCharFormat& format);
    // Keeps only the fields on which this and `format` agree (TextField.getTextFormat of a range).
    void IntersectWith(const TCharFormat& format);
};

// The text of a field: code points, each with its format. Paragraphs end with '\r' (Flash's
// newline; '\n' is turned into it on the way in).
class TFormattedText {
public:
    const std::u32string& Text() const { return FText; }
    size_t Length() const { return FText.size(); }
    bool Empty() const { return FText.empty(); }
    const TCharFormat& FormatAt(size_t index) const;
    // The format new text takes (TextField's text format for typing and for replacing all text).
    const TCharFormat& DefaultFormat() const { return FDefault; }
    void SetDefaultFormat(const TCharFormat& f) { FDefault = f; }

    void Clear() { FText.clear(); FIndex.clear(); FFormats.clear(); }
    // Appends text in one format.
    void Append(std::u32string_view text, const TCharFormat& format);
    // Replaces [begin, end) with `text` in `format` (clamped to the text).
    void Replace(size_t begin, size_t end, std::u32string_view text, const TCharFormat& format);
    // Applies `format` to [begin, end); paragraph fields apply to whole paragraphs touched.
    void ApplyFormat(size_t begin, size_t end, const TTextFormat& format);
    // The formats of [begin, end) intersected (an empty range gives the format at begin).
    TTextFormat CommonFormat(size_t begin, size_t end) const;
    // Start and end (past the '\r') of the paragraph holding `index`.
    size_t ParagraphStart(size_t index) const;
    size_t ParagraphEnd(size_t index) const;

private:
    uint16_t Intern(const TCharFormat& f);
    void Compact();

    std::u32string FText;
    std::vector<uint16_t> FIndex; // per character into FFormats
    std::vector<TCharFormat> FFormats;
    TCharFormat FDefault;
};

// Normalises line ends for a field: every '\n' becomes '\r' (so "\r\n" is two breaks).
std::u32string NormaliseNewlines(std::u32string_view text);

} // namespace sonavel::text
