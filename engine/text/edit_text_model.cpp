/*
 * Holds the state of one text field: its formatted text, selection, scroll position and box, and
 * turns keys, mouse points and script calls into changes of them. Layout is lazy: edits call
 * Invalidate(), and the next Bounds() or Layout() lays the text out again and, with auto-size on,
 * resizes the box. Edits therefore follow one order: change FText, set caret and anchor,
 * Invalidate(), ClampScroll(), and ScrollToCaret() for typed input. Text positions count code
 * points, scroll lines count from 0 inside and from 1 outside, and lengths are in twips.
 */
#include "engine/text/edit_text_model.h"

#include <algorithm>
#include <cmath>

#include "engine/text/text_decode.h"
#include "engine/text/text_draw.h"

namespace sonavel::text {

// Margins, indent and leading count just when the tag has a layout block; otherwise the
// TCharFormat defaults stay.
TCharFormat TEditTextModel::InitialFormat(const swf::TEditText& tag, const std::string& fontName, bool bold,
                                          bool italic) {
    TCharFormat f;
    f.Font = fontName.empty() ? "Times New Roman" : fontName;
    f.Bold = bold;
    f.Italic = italic;
    f.Size = tag.FontHeight;
    if (tag.Color) f.Color = *tag.Color;
    if (tag.HasLayout) {
        f.Align = tag.Html ? TTextAlign::taLeft : tag.Align; // HTML fields take alignment from their markup
        f.LeftMargin = tag.LeftMargin;
        f.RightMargin = tag.RightMargin;
        f.Indent = tag.Indent;
        f.Leading = tag.Leading;
    }
    return f;
}

// The initial text goes in last, because SetHtmlText reads FHtml, FMultiline, FVersion and the
// default format, which must be set by then.
TEditTextModel::TEditTextModel(const swf::TEditText& tag, uint8_t swfVersion, const TCharFormat& format,
                               TFontResolver& fonts)
    : FFonts(fonts), FVersion(swfVersion) {
    FBounds = {double(tag.Bounds.XMin), double(tag.Bounds.YMin), double(tag.Bounds.XMax), double(tag.Bounds.YMax)};
    FText.SetDefaultFormat(format);
    FHtml = tag.Html;
    FWordWrap = tag.WordWrap;
    FMultiline = tag.Multiline;
    FPassword = tag.Password;
    FEditable = !tag.ReadOnly;
    FSelectable = !tag.NoSelect;
    FBorder = tag.Border;
    FBackground = tag.Border; // the tag's border flag brings the white background with it
    FEmbedFonts = tag.UseOutlines;
    FMaxChars = tag.MaxLength;
    FAutoSize = tag.AutoSize ? TAutoSize::asLeft : TAutoSize::asNone;
    FVariable = DecodeMovieString(tag.VariableName, swfVersion);
    if (tag.InitialText) {
        std::string initial = DecodeMovieString(*tag.InitialText, swfVersion);
        if (FHtml) {
            SetHtmlText(initial);
            // The field's text format is what its initial markup ends with.
            if (Length() > 0) FText.SetDefaultFormat(FText.FormatAt(Length() - 1));
        } else {
            SetText(initial);
        }
    }
}

// --- text

std::string TEditTextModel::Text() const { return Utf32ToUtf8(FText.Text()); }

// Together with SetHtmlText this cannot loop: this one hands over only when there is a style
// sheet, the other only when there is none.
void TEditTextModel::SetText(const std::string& utf8) {
    // A field with a style sheet reads all the text it is given as HTML.
    if (FStyleSheet) {
        SetHtmlText(utf8);
        return;
    }
    FText.Clear();
    FText.Append(NormaliseNewlines(Utf8ToUtf32(utf8)), FText.DefaultFormat());
    FLastHtmlSource.clear();
    // The new text may be shorter, and a caret past its end would index outside it.
    FAnchor = std::min(FAnchor, Length());
    FCaret = std::min(FCaret, Length());
    // Must precede ClampScroll, which measures through Layout() and would otherwise use the lines
    // of the old text.
    Invalidate();
    ClampScroll();
}

// A plain field gives its text without markup. A styled one gives back the source it was set from,
// since the rules are applied on top of it; with no source kept, markup is built from the formats.
std::string TEditTextModel::HtmlText() const {
    if (!FHtml && !FStyleSheet) return Text();
    if (FStyleSheet && !FLastHtmlSource.empty()) return FLastHtmlSource;
    return ToHtml(FText);
}

void TEditTextModel::SetHtmlText(const std::string& utf8) {
    if (!FHtml && !FStyleSheet) {
        SetText(utf8);
        return;
    }
    FText.Clear();
    if (FVersion <= 7) {
        // Flash Player 7 starts HTML from left-aligned paragraphs, whatever the field's format
        // said, and the field's format keeps that.
        TCharFormat base = FText.DefaultFormat();
        base.Align = TTextAlign::taLeft;
        FText.SetDefaultFormat(base);
    }
    THtmlOptions options;
    options.StyleSheet = FStyleSheet.get();
    options.CondenseWhite = FCondenseWhite;
    options.Multiline = FMultiline;
    options.DropBlankRuns = FVersion <= 7;
    options.ReadKerning = FVersion >= 8;
    ParseHtml(utf8, FText.DefaultFormat(), options, FText);
    FLastHtmlSource = utf8;
    FAnchor = std::min(FAnchor, Length());
    FCaret = std::min(FCaret, Length());
    Invalidate();
    ClampScroll();
}

// Out-of-range positions are clamped, and an end before begin becomes an insertion: (5, 2) inserts
// at 5. The new text takes the format of the character at begin, else of the last character, else
// the default.
void TEditTextModel::ReplaceText(size_t begin, size_t end, const std::string& utf8) {
    begin = std::min(begin, Length());
    end = std::clamp(end, begin, Length());
    const TCharFormat& f = begin < Length() ? FText.FormatAt(begin) : (Length() ? FText.FormatAt(Length() - 1)
                                                                                : FText.DefaultFormat());
    // Copied because f refers into FText, which Replace is about to change.
    TCharFormat format = f;
    std::u32string t = NormaliseNewlines(Utf8ToUtf32(utf8));
    FText.Replace(begin, end, t, format);
    // Uses the length after conversion and newline handling, not the byte length of utf8.
    FCaret = FAnchor = begin + t.size();
    Invalidate();
    ClampScroll();
}

void TEditTextModel::ReplaceSelection(const std::string& utf8) { ReplaceText(SelectionBegin(), SelectionEnd(), utf8); }

// --- formats

void TEditTextModel::SetTextFormat(size_t begin, size_t end, const TTextFormat& format) {
    FText.ApplyFormat(begin, end, format);
    Invalidate();
}

// Changes what SetText and HTML parsing start from. Typing into text that is not empty takes a
// neighbour's format instead.
void TEditTextModel::SetNewTextFormat(const TTextFormat& format) {
    TCharFormat f = FText.DefaultFormat();
    format.ApplyTo(f);
    FText.SetDefaultFormat(f);
}

void TEditTextModel::SetStyleSheet(std::shared_ptr<const TStyleSheet> sheet) {
    // Has to be worked out before the move below, which empties sheet.
    bool restyle = FStyleSheet && sheet; // new rules for a field already styled
    FStyleSheet = std::move(sheet);
    if (FStyleSheet) FEditable = false; // a styled field cannot be typed into
    if (restyle && !FLastHtmlSource.empty()) {
        // A copy, as SetHtmlText overwrites FLastHtmlSource while its argument is in use.
        std::string source = FLastHtmlSource;
        SetHtmlText(source);
        return;
    }
    // A sheet's first rules leave the text as it is; htmlText is made from it until new text
    // comes in under the sheet.
    if (FStyleSheet) FLastHtmlSource.clear();
}

// Sets the default format too, so that text set later has the same colour.
void TEditTextModel::SetTextColor(TRgba c) {
    TTextFormat f;
    f.Color = c;
    FText.ApplyFormat(0, Length(), f);
    TCharFormat d = FText.DefaultFormat();
    d.Color = c;
    FText.SetDefaultFormat(d);
    Invalidate();
}

// --- geometry

void TEditTextModel::Relayout() const {
    TLayoutParams p;
    p.Width = FBounds.XMax - FBounds.XMin;
    p.WordWrap = FWordWrap;
    p.Password = FPassword;
    FLayout = LayoutText(FText, p, FFonts);
    // Set before ApplyAutoSize, which may call FShiftHandler; a handler that asks for Bounds()
    // would otherwise start another layout from inside this one.
    FLayoutValid = true;
    if (FAutoSize != TAutoSize::asNone) {
        double oldWidth = p.Width;
        ApplyAutoSize();
        double newWidth = FBounds.XMax - FBounds.XMin;
        // Alignment inside the field depends on its width: lay out again at the new one.
        if (newWidth != oldWidth) {
            p.Width = newWidth;
            FLayout = LayoutText(FText, p, FFonts);
        }
    }
}

// The height follows the text in every auto-size mode, the width just without word wrap. Going
// from 2000 to 1200 wide shifts the left edge by 800 for right, 400 for centre and 0 for left, so
// the matching edge or the middle stays in place.
void TEditTextModel::ApplyAutoSize() const {
    double h = std::round(FLayout.TextHeight) + 2 * kGutter;
    FBounds.YMax = FBounds.YMin + h;
    if (FWordWrap) return;
    double w = std::ceil(FLayout.TextWidth) + 2 * kGutter;
    double oldW = FBounds.XMax - FBounds.XMin;
    double shift = FAutoSize == TAutoSize::asRight ? oldW - w : FAutoSize == TAutoSize::asCenter ? (oldW - w) / 2 : 0;
    // With a handler the box keeps its XMin and the handler is given the shift; without one the
    // box itself moves.
    if (FShiftHandler) {
        FBounds.XMax = FBounds.XMin + w;
        if (shift != 0) FShiftHandler(shift);
    } else {
        FBounds.XMin += shift;
        FBounds.XMax = FBounds.XMin + w;
    }
}

// Auto-size can alter FBounds during layout, so even the box cannot be read before the layout is
// valid.
const TBounds& TEditTextModel::Bounds() const {
    if (!FLayoutValid) Relayout();
    return FBounds;
}

const TTextLayout& TEditTextModel::Layout() const {
    if (!FLayoutValid) Relayout();
    return FLayout;
}

// Negative widths become 0. In an auto-sized field without word wrap, the next layout replaces
// this width with the text's own.
void TEditTextModel::SetWidth(double twips) {
    FBounds.XMax = FBounds.XMin + std::max(0.0, twips);
    Invalidate();
}

void TEditTextModel::SetHeight(double twips) {
    FBounds.YMax = FBounds.YMin + std::max(0.0, twips);
    Invalidate();
}

// --- scrolling

double TEditTextModel::ScrollOffsetY() const {
    const TTextLayout& l = Layout();
    // FScroll may point past the last line after the text shrinks. This relies on the layout
    // holding at least one line.
    size_t top = std::min(FScroll, l.Lines.size() - 1);
    return l.Lines[top].Top - l.Lines[0].Top;
}

int TEditTextModel::Scroll() const { return int(FScroll) + 1; }

int TEditTextModel::MaxScroll() const {
    const TTextLayout& l = Layout();
    const TBounds& b = Bounds();
    double h = b.YMax - b.YMin;
    size_t lines = l.Lines.size();
    // Movies from SWF 8 on do not scroll to the empty line a final '\r' opens; older ones do.
    if (FVersion >= 8 && lines > 1 && l.Lines.back().Begin == l.Lines.back().End && l.Lines.back().Begin == Length())
        --lines;
    // Finds the first top line from which all the rest fit. With ten equal lines and four visible,
    // s = 6 is the first with 6 + 4 >= 10, so the result is 7.
    for (size_t s = 0; s < lines; ++s)
        if (s + l.VisibleLines(s, h) >= lines) return int(s) + 1;
    // Reached when not even the last line fits whole; it can then still be scrolled to the top.
    return int(lines);
}

int TEditTextModel::BottomScroll() const {
    const TBounds& b = Bounds();
    return int(FScroll + Layout().VisibleLines(FScroll, b.YMax - b.YMin));
}

void TEditTextModel::SetScroll(int line) {
    FScroll = size_t(std::clamp(line, 1, MaxScroll()) - 1);
}

void TEditTextModel::ClampScroll() {
    int maxScroll = MaxScroll();
    if (int(FScroll) + 1 > maxScroll) FScroll = size_t(maxScroll - 1);
    FHScroll = std::clamp(FHScroll, 0.0, MaxHScroll());
}

double TEditTextModel::MaxHScroll() const {
    if (FWordWrap) return 0;
    const TBounds& b = Bounds();
    // Text 3000 wide in a box 2000 wide inside its gutters can scroll by 1000; text that fits
    // gives 0.
    return std::max(0.0, Layout().TextWidth - (b.XMax - b.XMin - 2 * kGutter));
}

void TEditTextModel::SetHScroll(double twips) {
    // Scripts scroll by whole pixels; the pixel that stands for the end (as maxhscroll reads it)
    // scrolls to the end itself, so the last glyph ends at the field's inner edge.
    double max = MaxHScroll();
    // With 20 twips to the pixel and a max of 1007, the end rounds to pixel 50, so 1000 or more
    // goes to 1007 while 980 stays 980.
    FHScroll = max > 0 && twips >= std::round(max / kTwipsPerPixel) * kTwipsPerPixel ? max : std::clamp(twips, 0.0, max);
}

void TEditTextModel::ScrollToCaret() {
    const TTextLayout& l = Layout();
    size_t line = l.LineOf(FCaret);
    // Going up, the caret's line becomes the top line at once. Going down advances line by line,
    // as lines may differ in height and the number that fits changes with the top one.
    if (line < FScroll) FScroll = line;
    const TBounds& b = Bounds();
    while (FScroll < line && FScroll + l.VisibleLines(FScroll, b.YMax - b.YMin) <= line) ++FScroll;
    if (!FWordWrap) {
        // CharX includes the gutter while FHScroll does not, hence the subtraction. The index is
        // limited to the last entry of CharX.
        double x = l.CharX[std::min(FCaret, l.CharX.size() - 1)] - kGutter;
        double visible = b.XMax - b.XMin - 2 * kGutter;
        if (x < FHScroll) FHScroll = x;
        else if (x > FHScroll + visible) FHScroll = x - visible;
        FHScroll = std::clamp(FHScroll, 0.0, MaxHScroll());
    }
}

// --- selection

void TEditTextModel::SetSelection(size_t begin, size_t end) {
    // The order is kept: with begin after end, the caret stands before the anchor, and a later
    // Shift+arrow moves the caret end.
    FAnchor = std::min(begin, Length());
    FCaret = std::min(end, Length());
}

void TEditTextModel::SetFocused(bool f) {
    FFocused = f;
    // Without this, a drag begun before the focus was lost would go on selecting.
    if (!f) FDragging = false;
}

size_t TEditTextModel::CharAt(TPoint local) const {
    const TBounds& b = Bounds();
    // Turns a field point into a layout point by removing the box origin and adding the scroll,
    // the reverse of the dx and dy used in Draw.
    return Layout().HitTest(local.X - b.XMin + FHScroll, local.Y - b.YMin + ScrollOffsetY());
}

// HitTest serves just to pick the line. The point must then lie within that line's height and
// inside a character's box, so empty space beside the text gives null. The pointer refers into
// FText and must not be kept across an edit.
const TCharFormat* TEditTextModel::FormatUnder(TPoint local) const {
    const TBounds& b = Bounds();
    const TTextLayout& l = Layout();
    double x = local.X - b.XMin + FHScroll, y = local.Y - b.YMin + ScrollOffsetY();
    size_t line = l.LineOf(l.HitTest(x, y));
    if (line >= l.Lines.size()) return nullptr;
    const TLaidLine& ln = l.Lines[line];
    if (y < ln.Top || y >= ln.Top + ln.Height()) return nullptr;
    for (size_t k = ln.Begin; k < ln.End && k < Length(); ++k)
        if (x >= l.CharX[k] && x < l.CharX[k] + l.CharWidth[k]) return &FText.FormatAt(k);
    return nullptr;
}

std::string TEditTextModel::LinkAt(TPoint local) const {
    const TCharFormat* f = FormatUnder(local);
    return f ? f->Url : std::string();
}

bool TEditTextModel::HasLinks() const {
    for (size_t i = 0; i < Length(); ++i)
        if (!FText.FormatAt(i).Url.empty()) return true;
    return false;
}

// --- input

bool TEditTextModel::Accepts(char32_t c) const {
    if (FRestrict.empty()) return true;
    // Flash Player's reading of restrict: `\` escapes the next character (a lone one at the end
    // is dropped); `^` switches between allowing and refusing; `x-y` is a range, just `x` when
    // reversed; a `-` with no character before it (at the start, after `^` or after a range)
    // starts from code 0; runs of `-` count as one and a trailing one is ignored.
    std::u32string r = Utf8ToUtf32(FRestrict);
    // The whole pattern is read and the last part that matches c decides. In "a-z^q", 'q' is
    // allowed by the range and then refused, while 'b' stays allowed.
    bool allowed = false, any = false, negate = false, dash = false;
    std::optional<char32_t> last;
    auto apply = [&](char32_t lo, char32_t hi) {
        if (!negate) any = true;
        if (c >= lo && c <= hi) allowed = !negate;
    };
    for (size_t i = 0; i < r.size(); ++i) {
        char32_t ch = r[i];
        if (ch == U'^') {
            negate = !negate;
            if (!any) allowed = true; // "^abc" alone allows everything else
            last.reset();
            dash = false;
            continue;
        }
        if (ch == U'-') {
            dash = true;
            continue;
        }
        if (ch == U'\\') {
            if (i + 1 >= r.size()) break;
            ch = r[++i];
        }
        if (dash) {
            // In "a-f" the 'a' has already been applied alone and remembered in last, so 'f' now
            // adds the range from it.
            char32_t lo = last.value_or(0);
            apply(lo, ch >= lo ? ch : lo);
            last.reset();
            dash = false;
        } else {
            apply(ch, ch);
            last = ch;
        }
    }
    return allowed;
}

// Prepares typed or pasted text: newlines first, then control characters and the restriction, and
// the length limit last, so that dropped characters use up no room.
std::u32string TEditTextModel::Filtered(std::u32string_view text) const {
    std::u32string out;
    for (char32_t c : NormaliseNewlines(text)) {
        if (c == U'\r' && !FMultiline) continue;
        if (c != U'\r' && (c < 0x20 && c != U'\t')) continue;
        if (c != U'\r' && !Accepts(c)) {
            // A letter the restriction leaves out may come in as its other case (ASCII only).
            char32_t other = c >= U'a' && c <= U'z' ? c - 32 : c >= U'A' && c <= U'Z' ? c + 32 : 0;
            if (!other || !Accepts(other)) continue;
            // With a restriction of "A-Z", a typed 'b' comes in as 'B'.
            c = other;
        }
        out.push_back(c);
    }
    if (FMaxChars && *FMaxChars > 0) {
        // Selected characters are about to be replaced, so they free their places: 10 characters
        // with 3 selected and a limit of 12 leave room for 5. A limit of 0 means none.
        size_t room = Length() - (SelectionEnd() - SelectionBegin());
        room = room >= *FMaxChars ? 0 : *FMaxChars - room;
        if (out.size() > room) out.resize(room);
    }
    return out;
}

bool TEditTextModel::TypeChar(char32_t c) {
    if (!FEditable) return false;
    if (c == U'\n') c = U'\r';
    std::u32string t = Filtered(std::u32string(1, c));
    // A refused character leaves the selection as it is.
    if (t.empty()) return false;
    size_t b = SelectionBegin(), e = SelectionEnd();
    // Takes the format of the character before the insertion point, or of the first one at the
    // start of the text, so typing continues the style to its left.
    TCharFormat f = b > 0 && b <= Length() ? FText.FormatAt(b - 1) : (Length() ? FText.FormatAt(0) : FText.DefaultFormat());
    FText.Replace(b, e, t, f);
    FCaret = FAnchor = b + t.size();
    Invalidate();
    ClampScroll();
    ScrollToCaret();
    return true;
}

// Returns true just when the text was changed; moving the caret, selecting and copying give false.
// Control combinations not handled in the first switch go on to the second, which is how Ctrl+Home
// and Ctrl+End arrive there.
bool TEditTextModel::KeyDown(uint32_t key, bool shift, bool control, TClipboard* clipboard) {
    size_t len = Length();
    auto moveTo = [&](size_t pos) {
        FCaret = std::min(pos, len);
        // Without Shift the anchor follows and the selection collapses; with Shift it stays and
        // the selection grows or shrinks.
        if (!shift) FAnchor = FCaret;
        ScrollToCaret();
    };
    if (control) {
        switch (key) {
        case 'A': if (FSelectable) SelectAll(); return false;
        case 'C':
        case 'X':
            if (FSelectable && !FPassword && clipboard && SelectionEnd() > SelectionBegin())
                clipboard->SetText(Utf32ToUtf8(FText.Text().substr(SelectionBegin(), SelectionEnd() - SelectionBegin())));
            // A password field neither gives its text away nor loses it to a cut.
            if (key == 'X' && FEditable && !FPassword && SelectionEnd() > SelectionBegin()) {
                FText.Replace(SelectionBegin(), SelectionEnd(), U"", FText.DefaultFormat());
                // The anchor and caret still hold their old values while SelectionBegin() is
                // worked out, so both land where the cut began.
                FCaret = FAnchor = SelectionBegin();
                Invalidate();
                ClampScroll();
                return true;
            }
            return false;
        case 'V': {
            // Pasting an empty clipboard leaves the selection alone.
            if (!FEditable || !clipboard || clipboard->Text().empty()) return false;
            std::u32string t = Filtered(Utf8ToUtf32(clipboard->Text()));
            size_t b = SelectionBegin(), e = SelectionEnd();
            // Text that is filtered away completely still deletes a selection, unlike a refused
            // typed character.
            if (t.empty() && b == e) return false;
            TCharFormat f = b > 0 ? FText.FormatAt(b - 1) : (len ? FText.FormatAt(0) : FText.DefaultFormat());
            FText.Replace(b, e, t, f);
            FCaret = FAnchor = b + t.size();
            Invalidate();
            ClampScroll();
            ScrollToCaret();
            return true;
        }
        default: break;
        }
    }
    switch (key) {
    // With 3..7 selected and no Shift, Left goes to 3 and Right to 7 rather than one step from the
    // caret.
    case fkLeft: moveTo(!shift && SelectionEnd() > SelectionBegin() ? SelectionBegin() : (FCaret > 0 ? FCaret - 1 : 0)); return false;
    case fkRight: moveTo(!shift && SelectionEnd() > SelectionBegin() ? SelectionEnd() : FCaret + 1); return false;
    case fkHome: moveTo(control ? 0 : Layout().Lines[Layout().LineOf(FCaret)].Begin); return false;
    case fkEnd: {
        if (control) {
            moveTo(len);
            return false;
        }
        const TLaidLine& l = Layout().Lines[Layout().LineOf(FCaret)];
        size_t end = l.End;
        // A position after the '\r' belongs to the next line, so the caret stops before it.
        if (end > l.Begin && end <= len && FText.Text()[end - 1] == U'\r') --end;
        moveTo(end);
        return false;
    }
    case fkUp:
    case fkDown: {
        const TTextLayout& l = Layout();
        size_t line = l.LineOf(FCaret);
        if ((key == fkUp && line == 0) || (key == fkDown && line + 1 >= l.Lines.size())) {
            moveTo(key == fkUp ? 0 : len);
            return false;
        }
        const TLaidLine& target = l.Lines[key == fkUp ? line - 1 : line + 1];
        // One twip below the line's top makes the hit test fall in that line, at the caret's
        // present x.
        moveTo(l.HitTest(l.CharX[FCaret], target.Top + 1));
        return false;
    }
    case fkBackspace:
    case fkDelete: {
        if (!FEditable) return false;
        size_t b = SelectionBegin(), e = SelectionEnd();
        // With nothing selected, the range grows by one character, before the caret for Backspace
        // or after it for Delete; at the edge of the text nothing happens.
        if (b == e) {
            if (key == fkBackspace) {
                if (b == 0) return false;
                --b;
            } else {
                if (e >= len) return false;
                ++e;
            }
        }
        FText.Replace(b, e, U"", FText.DefaultFormat());
        FCaret = FAnchor = b;
        Invalidate();
        ClampScroll();
        ScrollToCaret();
        return true;
    }
    default: return false;
    }
}

void TEditTextModel::MouseDown(TPoint local, bool shift) {
    if (!FSelectable) return;
    size_t i = CharAt(local);
    FCaret = i;
    if (!shift) FAnchor = i;
    FDragging = true;
}

void TEditTextModel::MouseDrag(TPoint local) {
    if (!FDragging || !FSelectable) return;
    FCaret = CharAt(local);
    ScrollToCaret();
}

// --- drawing

void TEditTextModel::Draw(render::TRenderContext& ctx, bool caretOn) const {
    // Either call may lay the text out and resize the box, so both come before the drawing
    // measurements are taken.
    const TBounds& b = Bounds();
    const TTextLayout& l = Layout();
    if (FBackground) FillFieldBackground(ctx, b, FBackgroundColor);
    if (FBorder) FrameRect(ctx, b, FBorderColor, FBorderCorner);
    double dx = b.XMin - FHScroll, dy = b.YMin - ScrollOffsetY();
    double w = b.XMax - b.XMin, h = b.YMax - b.YMin;
    // The spare twip absorbs rounding: auto-size turns a text height of 100.4 into 100, and that
    // 0.4 must not turn clipping on.
    bool overflow = FScroll > 0 || FHScroll > 0 || l.TextWidth + 2 * kGutter > w + 1 || l.TextHeight + 2 * kGutter > h + 1;
    // Glyphs whose boxes reach past the field are clipped to it, inside the gutter, as Flash
    // Player clips fields; not when the field is a mask, which masks with all its glyphs.
    if (ctx.DrawingMaskShape()) overflow = false;
    if (overflow) {
        ctx.PushMask();
        // This rectangle goes into the mask and sets the visible area. The same overflow flag
        // guards PopMask below, so pushes and pops stay paired.
        FillRect(ctx, {b.XMin + kGutter, b.YMin + kGutter, b.XMax - kGutter, b.YMax - kGutter}, {0, 0, 0, 255});
        ctx.BeginMaskedContent();
    }
    size_t sb = SelectionBegin(), se = SelectionEnd();
    bool showSelection = FFocused && FSelectable && se > sb;
    // Drawn before the glyphs, which then appear in white on the black selection.
    if (showSelection) DrawSelection(ctx, l, sb, se, dx, dy, {0, 0, 0, 255});
    for (const TLaidGlyph& g : l.Glyphs) {
        TRgba color = showSelection && g.Char >= sb && g.Char < se ? TRgba{255, 255, 255, 255} : g.Color;
        // Glyphs of embedded fonts start on the glyph grid; device text as the system places it.
        if (g.Device) DrawGlyph(ctx, *g.Outline, g.X + dx, g.Baseline + dy, g.Scale, color);
        else DrawGlyphOnGrid(ctx, *g.Outline, g.X + dx, g.Baseline + dy, g.Scale, color);
    }
    for (const TUnderline& u : l.Underlines)
        FillRect(ctx, {u.X0 + dx, u.Y + dy - u.Thickness / 2, u.X1 + dx, u.Y + dy + u.Thickness / 2}, u.Color);
    if (FFocused && FEditable && caretOn && se == sb) DrawCaret(ctx, l, FCaret, dx, dy, {0, 0, 0, 255});
    if (overflow) ctx.PopMask();
}

} // namespace sonavel::text
