#pragma once
// A text field's state and behaviour, apart from the display list: its text and formats, flags,
// layout, scrolling, selection, caret and editing. The edit-text display object owns one and
// gives it fonts and a clipboard; scripts reach it through that object. UI thread only.
//
// Distances are twips in the field's local space; the field's box is Bounds(). Character
// positions count code points; lines end with '\r'.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/render/render_context.h"
#include "engine/swf/text_tags.h"
#include "engine/text/clipboard.h"
#include "engine/text/html_text.h"
#include "engine/text/style_sheet.h"
#include "engine/text/text_layout.h"

namespace sonavel::text {

enum class TAutoSize : uint8_t { asNone, asLeft, asCenter, asRight };

// Flash key codes the field acts on.
enum TFieldKey : uint32_t {
    fkBackspace = 8, fkTab = 9, fkEnter = 13, fkShift = 16, fkControl = 17, fkEnd = 35, fkHome = 36,
    fkLeft = 37, fkUp = 38, fkRight = 39, fkDown = 40, fkDelete = 46,
};

class TEditTextModel {
public:
    // `fonts` must outlive the model. `format` is the field's text format as the tag gives it
    // (font name, size, colour, paragraph layout; see InitialFormat). The initial text is decoded
    // by the movie's version.
    TEditTextModel(const swf::TEditText& tag, uint8_t swfVersion, const TCharFormat& format, TFontResolver& fonts);

    // The text format a DefineEditText gives its text, with the font named `fontName`.
    static TCharFormat InitialFormat(const swf::TEditText& tag, const std::string& fontName, bool bold, bool italic);

    // --- text
    std::string Text() const;                 // UTF-8, paragraphs separated by '\r'
    void SetText(const std::string& utf8);    // plain text in the field's text format
    std::string HtmlText() const;             // Flash's htmlText form (the plain text when not HTML)
    void SetHtmlText(const std::string& utf8);
    void ReplaceText(size_t begin, size_t end, const std::string& utf8);
    void ReplaceSelection(const std::string& utf8);
    size_t Length() const { return FText.Length(); }
    const TFormattedText& Formatted() const { return FText; }

    // --- formats (TextField.setTextFormat / getTextFormat / setNewTextFormat)
    void SetTextFormat(size_t begin, size_t end, const TTextFormat& format);
    void SetTextFormat(const TTextFormat& format) { SetTextFormat(0, Length(), format); }
    TTextFormat GetTextFormat(size_t begin, size_t end) const { return FText.CommonFormat(begin, end); }
    TTextFormat NewTextFormat() const { return TTextFormat::From(FText.DefaultFormat()); }
    void SetNewTextFormat(const TTextFormat& format);
    void SetStyleSheet(std::shared_ptr<const TStyleSheet> sheet);
    const std::shared_ptr<const TStyleSheet>& StyleSheet() const { return FStyleSheet; }

    // --- flags and look
    bool Html() const { return FHtml; }
    void SetHtml(bool v) { FHtml = v; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool v) { FWordWrap = v; Invalidate(); }
    bool Multiline() const { return FMultiline; }
    void SetMultiline(bool v) { FMultiline = v; }
    bool Password() const { return FPassword; }
    void SetPassword(bool v) { FPassword = v; Invalidate(); }
    bool Editable() const { return FEditable; } // type "input"
    void SetEditable(bool v) { FEditable = v; }
    bool Selectable() const { return FSelectable; }
    void SetSelectable(bool v) { FSelectable = v; }
    bool EmbedFonts() const { return FEmbedFonts; }
    void SetEmbedFonts(bool v) { FEmbedFonts = v; Invalidate(); }
    bool MouseWheelEnabled() const { return FMouseWheel; } // the wheel scrolls the field
    void SetMouseWheelEnabled(bool v) { FMouseWheel = v; }
    bool CondenseWhite() const { return FCondenseWhite; }
    void SetCondenseWhite(bool v) { FCondenseWhite = v; }
    std::optional<uint16_t> MaxChars() const { return FMaxChars; }
    void SetMaxChars(std::optional<uint16_t> n) { FMaxChars = n; }
    const std::string& Restrict() const { return FRestrict; } // UTF-8; empty: anything goes
    void SetRestrict(const std::string& r) { FRestrict = r; }
    TAutoSize AutoSize() const { return FAutoSize; }
    void SetAutoSize(TAutoSize a) { FAutoSize = a; Invalidate(); }
    bool Border() const { return FBorder; }
    void SetBorder(bool v) { FBorder = v; }
    TRgba BorderColor() const { return FBorderColor; }
    // Whether the border's far corner pixel is drawn (half covered when anti-aliased). Flash
    // Player draws it for fields with a font and leaves it out for fontless ones.
    void SetBorderCornerPixel(bool v) { FBorderCorner = v; }
    void SetBorderColor(TRgba c) { FBorderColor = c; }
    bool Background() const { return FBackground; }
    void SetBackground(bool v) { FBackground = v; }
    TRgba BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TRgba c) { FBackgroundColor = c; }
    TRgba TextColor() const { return FText.DefaultFormat().Color; }
    void SetTextColor(TRgba c); // the whole text and the new-text format
    // Anti-aliasing settings scripts see (antiAliasType, gridFitType, sharpness, thickness); the
    // field is drawn with normal anti-aliasing whatever they say.
    bool AdvancedAntiAlias() const { return FAdvancedAntiAlias; }
    void SetAdvancedAntiAlias(bool v) { FAdvancedAntiAlias = v; }
    uint8_t GridFit() const { return FGridFit; } // 0 none, 1 pixel, 2 sub-pixel
    void SetGridFit(uint8_t v) { FGridFit = v; }
    double Sharpness() const { return FSharpness; }
    void SetSharpness(double v) { FSharpness = v; }
    double Thickness() const { return FThickness; }
    void SetThickness(double v) { FThickness = v; }
    const std::string& VariableName() const { return FVariable; }
    void SetVariableName(const std::string& v) { FVariable = v; }

    // --- geometry
    const TBounds& Bounds() const; // after auto size
    void SetWidth(double twips);
    void SetHeight(double twips);
    void SetBounds(const TBounds& b) { FBounds = b; Invalidate(); }
    const TTextLayout& Layout() const; // laid out on demand
    double TextWidth() const { return Layout().TextWidth; }
    double TextHeight() const { return Layout().TextHeight; }
    // The text or a format changed: laid out again on demand, at once for auto-sized fields (their
    // box, and the field's position for centred and right auto size, change with the text).
    void Invalidate() {
        FLayoutValid = false;
        if (FAutoSize != TAutoSize::asNone && FShiftHandler) Relayout();
    }
    // Centred and right auto size keep the field's left edge in its own space and move the
    // field instead: `handler` gets the distance (twips, local x) to move it by. Without one
    // the box itself moves.
    void SetAutoSizeShiftHandler(std::function<void(double)> handler) { FShiftHandler = std::move(handler); }

    // --- scrolling (1-based lines, as scripts see them; horizontal in twips)
    int Scroll() const;
    void SetScroll(int line);
    int MaxScroll() const;
    int BottomScroll() const;
    double HScroll() const { return FHScroll; }
    void SetHScroll(double twips);
    double MaxHScroll() const;

    // --- selection, caret, focus
    size_t SelectionBegin() const { return std::min(FAnchor, FCaret); }
    size_t SelectionEnd() const { return std::max(FAnchor, FCaret); }
    size_t Caret() const { return FCaret; }
    void SetSelection(size_t begin, size_t end);
    bool Focused() const { return FFocused; }
    void SetFocused(bool f);
    // The format of the character under a local point (null between characters or past the
    // text); its Url and Target are the link there.
    const TCharFormat* FormatUnder(TPoint local) const;
    // The link under a local point (the `a href` of the character there), empty when none.
    std::string LinkAt(TPoint local) const;
    bool HasLinks() const;
    // The character index under a local point.
    size_t CharAt(TPoint local) const;

    // --- input; each returns true when the text changed (the object then fires onChanged)
    bool TypeChar(char32_t c);
    bool KeyDown(uint32_t keyCode, bool shift, bool control, TClipboard* clipboard);
    void MouseDown(TPoint local, bool shift);
    void MouseDrag(TPoint local);
    void MouseUp() { FDragging = false; }
    bool Dragging() const { return FDragging; }
    void SelectAll() { SetSelection(0, Length()); }

    // Draws the field (background, border, text, selection, caret) in local coordinates.
    void Draw(render::TRenderContext& ctx, bool caretOn) const;

private:
    void Relayout() const;
    void ApplyAutoSize() const;
    bool Accepts(char32_t c) const;
    void ClampScroll();
    void ScrollToCaret();
    double ScrollOffsetY() const;
    std::u32string Filtered(std::u32string_view text) const;

    TFontResolver& FFonts;
    uint8_t FVersion;
    TFormattedText FText;
    std::shared_ptr<const TStyleSheet> FStyleSheet;
    bool FHtml = false, FWordWrap = false, FMultiline = false, FPassword = false, FEditable = false;
    bool FSelectable = true, FEmbedFonts = false, FCondenseWhite = false, FMouseWheel = true;
    bool FBorder = false, FBackground = false, FBorderCorner = true;
    TRgba FBorderColor{0, 0, 0, 255}, FBackgroundColor{255, 255, 255, 255};
    std::optional<uint16_t> FMaxChars;
    std::string FRestrict;
    TAutoSize FAutoSize = TAutoSize::asNone;
    std::string FVariable;
    bool FAdvancedAntiAlias = false;
    uint8_t FGridFit = 1;
    double FSharpness = 0, FThickness = 0;
    std::string FLastHtmlSource; // what scripts set, kept while a style sheet is in force
    std::function<void(double)> FShiftHandler;
    mutable TBounds FBounds;
    mutable TTextLayout FLayout;
    mutable bool FLayoutValid = false;
    size_t FScroll = 0; // 0-based top line
    double FHScroll = 0;
    size_t FAnchor = 0, FCaret = 0;
    bool FFocused = false, FDragging = false;
};

} // namespace sonavel::text
