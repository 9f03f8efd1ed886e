/*
 * Stores a field's text with one small index per character into a table of distinct formats, so
 * characters that look alike share an entry. Edits look up or add the format they need, write its
 * index, and drop unused entries from time to time. Partial formats are laid over full ones to
 * change a range, and narrowed down character by character to report what a range has in common.
 * The text and the index list must stay the same length through every edit.
 */
#include "engine/text/text_format.h"

#include <algorithm>

namespace sonavel::text {

// Tests whether a field is set, not its value, so Bold set to false does turn bold off. A field
// added to the formats also has to be added here, in From and in IntersectWith, and sorted into a
// character or paragraph field in ApplyFormat.
void TTextFormat::ApplyTo(TCharFormat& f) const {
    if (Font) f.Font = *Font;
    if (Size) f.Size = *Size;
    if (Color) f.Color = *Color;
    if (Bold) f.Bold = *Bold;
    if (Italic) f.Italic = *Italic;
    if (Underline) f.Underline = *Underline;
    if (Url) f.Url = *Url;
    if (Target) f.Target = *Target;
    if (Align) f.Align = *Align;
    if (LeftMargin) f.LeftMargin = *LeftMargin;
    if (RightMargin) f.RightMargin = *RightMargin;
    if (Indent) f.Indent = *Indent;
    if (BlockIndent) f.BlockIndent = *BlockIndent;
    if (Leading) f.Leading = *Leading;
    if (Bullet) f.Bullet = *Bullet;
    if (LetterSpacing) f.LetterSpacing = *LetterSpacing;
    if (Kerning) f.Kerning = *Kerning;
    if (TabStops) f.TabStops = *TabStops;
}

TTextFormat TTextFormat::From(const TCharFormat& f) {
    TTextFormat t;
    t.Font = f.Font;
    t.Size = f.Size;
    t.Color = f.Color;
    t.Bold = f.Bold;
    t.Italic = f.Italic;
    t.Underline = f.Underline;
    t.Url = f.Url;
    t.Target = f.Target;
    t.Align = f.Align;
    t.LeftMargin = f.LeftMargin;
    t.RightMargin = f.RightMargin;
    t.Indent = f.Indent;
    t.BlockIndent = f.BlockIndent;
    t.Leading = f.Leading;
    t.Bullet = f.Bullet;
    t.LetterSpacing = f.LetterSpacing;
    t.Kerning = f.Kerning;
    t.TabStops = f.TabStops;
    return t;
}

void TTextFormat::IntersectWith(const TCharFormat& f) {
    auto keep = [](auto& field, const auto& value) {
        // A field once cleared stays empty, so after a run of calls only values shared by all the
        // formats remain. Sizes 240 and 280 leave Size empty.
        if (field && !(*field == value)) field.reset();
    };
    keep(Font, f.Font);
    keep(Size, f.Size);
    keep(Color, f.Color);
    keep(Bold, f.Bold);
    keep(Italic, f.Italic);
    keep(Underline, f.Underline);
    keep(Url, f.Url);
    keep(Target, f.Target);
    keep(Align, f.Align);
    keep(LeftMargin, f.LeftMargin);
    keep(RightMargin, f.RightMargin);
    keep(Indent, f.Indent);
    keep(BlockIndent, f.BlockIndent);
    keep(Leading, f.Leading);
    keep(Bullet, f.Bullet);
    keep(LetterSpacing, f.LetterSpacing);
    keep(Kerning, f.Kerning);
    keep(TabStops, f.TabStops);
}

const TCharFormat& TFormattedText::FormatAt(size_t index) const {
    if (FText.empty()) return FDefault;
    // Past the end, the last character's format answers. The reference points into the table, so
    // it must not be held across an edit.
    if (index >= FText.size()) index = FText.size() - 1;
    return FFormats[FIndex[index]];
}

// Finds an equal format by linear search or adds it. Indices are 16 bits wide, hence the cap below
// their limit. Compact may renumber the table here, so an index kept from an earlier call can go
// stale, while those in FIndex are updated.
uint16_t TFormattedText::Intern(const TCharFormat& f) {
    for (size_t i = 0; i < FFormats.size(); ++i)
        if (FFormats[i] == f) return uint16_t(i);
    if (FFormats.size() >= 60000) Compact();
    if (FFormats.size() >= 60000) return 0; // pathological: reuse the first format
    FFormats.push_back(f);
    return uint16_t(FFormats.size() - 1);
}

// Renumbers formats in order of first use: indices 5, 2, 5 become 0, 1, 0, and the table keeps old
// entries 5 and 2 only.
void TFormattedText::Compact() {
    std::vector<TCharFormat> used;
    std::vector<int> map(FFormats.size(), -1);
    for (auto& idx : FIndex) {
        if (map[idx] < 0) {
            map[idx] = int(used.size());
            used.push_back(FFormats[idx]);
        }
        idx = uint16_t(map[idx]);
    }
    FFormats = std::move(used);
}

void TFormattedText::Append(std::u32string_view text, const TCharFormat& format) {
    Replace(FText.size(), FText.size(), text, format);
}

void TFormattedText::Replace(size_t begin, size_t end, std::u32string_view text, const TCharFormat& format) {
    begin = std::min(begin, FText.size());
    end = std::clamp(end, begin, FText.size());
    // With no text to insert, the 0 is never stored, so a plain deletion adds no format.
    uint16_t idx = text.empty() ? 0 : Intern(format);
    FText.replace(begin, end - begin, text);
    FIndex.erase(FIndex.begin() + begin, FIndex.begin() + end);
    FIndex.insert(FIndex.begin() + begin, text.size(), idx);
    // Replaced text can leave unused formats behind; they are tolerated until the table passes 64
    // entries, which spares small edits a full pass.
    if (FFormats.size() > 64) Compact();
}

size_t TFormattedText::ParagraphStart(size_t index) const {
    // An index on a '\r' belongs to the paragraph it ends. In "ab\rcd", index 2 gives 0 and index
    // 3 gives 3.
    index = std::min(index, FText.size());
    while (index > 0 && FText[index - 1] != U'\r') --index;
    return index;
}

size_t TFormattedText::ParagraphEnd(size_t index) const {
    while (index < FText.size() && FText[index] != U'\r') ++index;
    return std::min(index + 1, FText.size());
}

void TFormattedText::ApplyFormat(size_t begin, size_t end, const TTextFormat& format) {
    begin = std::min(begin, FText.size());
    end = std::clamp(end, begin, FText.size());
    TTextFormat charPart = format, paraPart;
    // Paragraph fields go to every character of the paragraphs the range touches.
    paraPart.Align = format.Align;
    paraPart.LeftMargin = format.LeftMargin;
    paraPart.RightMargin = format.RightMargin;
    paraPart.Indent = format.Indent;
    paraPart.BlockIndent = format.BlockIndent;
    paraPart.Leading = format.Leading;
    paraPart.Bullet = format.Bullet;
    paraPart.TabStops = format.TabStops;
    charPart.Align.reset();
    charPart.LeftMargin.reset();
    charPart.RightMargin.reset();
    charPart.Indent.reset();
    charPart.BlockIndent.reset();
    charPart.Leading.reset();
    charPart.Bullet.reset();
    charPart.TabStops.reset();
    auto applyRange = [&](size_t b, size_t e, const TTextFormat& part) {
        for (size_t i = b; i < e; ++i) {
            // Work on a copy: other characters may share the entry, and Intern can grow or rebuild
            // the table.
            TCharFormat f = FFormats[FIndex[i]];
            part.ApplyTo(f);
            FIndex[i] = Intern(f);
        }
    };
    applyRange(begin, end, charPart);
    if (!FText.empty()) {
        size_t pb = ParagraphStart(begin);
        // The last character inside the range picks the final paragraph. For [0, 3) of "ab\rcd",
        // using end itself would also change "cd". An empty range still formats the paragraph at
        // begin.
        size_t pe = ParagraphEnd(end > begin ? end - 1 : begin);
        applyRange(pb, pe, paraPart);
    }
    Compact();
}

TTextFormat TFormattedText::CommonFormat(size_t begin, size_t end) const {
    begin = std::min(begin, FText.size());
    end = std::clamp(end, begin, FText.size());
    if (begin == end) return TTextFormat::From(FormatAt(begin));
    TTextFormat t = TTextFormat::From(FormatAt(begin));
    for (size_t i = begin + 1; i < end; ++i) t.IntersectWith(FFormats[FIndex[i]]);
    return t;
}

// Length is unchanged, so positions still match the input. Replace does not call this, and a '\n'
// left in the text would not end a paragraph.
std::u32string NormaliseNewlines(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // "\r\n" is two line breaks to Flash Player, as each of its characters is one.
        char32_t c = text[i];
        out.push_back(c == U'\n' ? U'\r' : c);
    }
    return out;
}

} // namespace sonavel::text
