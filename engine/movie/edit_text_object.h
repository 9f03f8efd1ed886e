#pragma once
// Text fields (DefineEditText) on the display list. The character keeps the parsed tag; each
// display object owns a TEditTextModel, gives it fonts (the movie's embedded fonts when the field
// uses outlines, else the host's device fonts) and routes the pointer and keys to it. Scripts
// (TextField, TextFormat, variable binding) use the API below. UI thread only.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/text_tags.h"
#include "engine/text/edit_text_model.h"

namespace sonavel::text {
class TClipboard;
}

namespace sonavel::movie {

class TLibrary;

class TEditTextCharacter final : public TCharacter {
public:
    TEditTextCharacter(uint16_t id, swf::TEditText tag, uint8_t swfVersion)
        : TCharacter(id), FTag(std::move(tag)), FVersion(swfVersion) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckEditText; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const swf::TEditText& Definition() const { return FTag; }
    uint8_t SwfVersion() const { return FVersion; }
    // CSMTextSettings of this field, kept as read.
    std::optional<swf::TCsmTextSettings> Settings;
    // The library of the movie that defined it (its fonts), while that movie is being placed from.
    const TLibrary* Library = nullptr;

private:
    swf::TEditText FTag;
    uint8_t FVersion;
};

class TEditTextObject final : public TDisplayObject, private text::TFontResolver {
public:
    // `character` may be null for a field a script creates (createTextField): then `bounds`
    // (twips) gives its box and everything else takes Flash Player's defaults.
    TEditTextObject(TStage& stage, std::shared_ptr<const TEditTextCharacter> character,
                    std::optional<TBounds> bounds = std::nullopt);
    ~TEditTextObject() override;
    // A copy as duplicateMovieClip makes of a field a script created: a fresh field with an empty
    // box and Flash Player's defaults, of the same type (input or dynamic). Placing, the matrix and
    // the colour transform are the caller's.
    std::shared_ptr<TEditTextObject> DuplicateCreated() const;

    TDisplayKind Kind() const override { return TDisplayKind::dkEditText; }
    TBounds LocalBounds() const override { return FModel->Bounds(); }
    TBounds RenderBounds() const override;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;

    // The whole state: flags, formats, scrolling, selection (TextField's properties map here).
    text::TEditTextModel& Model() { return *FModel; }
    const text::TEditTextModel& Model() const { return *FModel; }

    // Conveniences scripts use most.
    std::string Text() const { return FModel->Text(); }
    void SetText(const std::string& utf8);
    std::string HtmlText() const { return FModel->HtmlText(); }
    void SetHtmlText(const std::string& utf8);
    const std::string& VariableName() const { return FModel->VariableName(); }
    void SetVariableName(const std::string& name) { FModel->SetVariableName(name); }
    // TextField.type: "input" or "dynamic".
    bool IsInput() const { return FModel->Editable(); }
    void SetInput(bool input) { FModel->SetEditable(input); }
    // Whole pixels, as scripts see them (Flash Player truncates).
    double TextWidthPixels() const { return std::floor(FModel->TextWidth() / kTwipsPerPixel + 1e-9); }
    double TextHeightPixels() const { return std::floor(FModel->TextHeight() / kTwipsPerPixel + 1e-9); }
    // _width/_height set the field's box (twips), not a scale.
    void SetFieldSize(double widthTwips, double heightTwips);

    // Called after the user changed the text (typing, paste, cut, delete): TextField.onChanged
    // and the bound variable. And after the scroll position changed: onScroller.
    void SetOnChanged(std::function<void()> f) { FOnChanged = std::move(f); }
    void SetOnScroller(std::function<void()> f) { FOnScroller = std::move(f); }
    // Called when the user clicks a link (press and release on the same `a href`): the address
    // and target as the text gives them ("asfunction:f,arg" included). The script bridge opens
    // web addresses or calls the function; nothing happens without it.
    void SetOnLink(std::function<void(const std::string& url, const std::string& target)> f) { FOnLink = std::move(f); }
    // Called before the field is drawn (the script bridge brings a changed style sheet in here),
    // with the stamp of the style rules the field was last styled from.
    void SetBeforeDraw(std::function<void()> f) { FBeforeDraw = std::move(f); }
    double StyleStamp() const { return FStyleStamp; }
    void SetStyleStamp(double stamp) { FStyleStamp = stamp; }
    // Called when the field gains or loses the keyboard focus (after the stage's focus changed).
    void SetOnFocusChanged(std::function<void()> f) { FOnFocus = std::move(f); }
    // Focus: a press on the field takes it; scripts call Selection.setFocus.
    void SetFocused(bool focused);
    bool Focused() const { return FModel->Focused(); }

    // A key pressed while the field has focus (Flash key and character codes).
    void HandleKey(uint32_t keyCode, uint32_t charCode, bool shift, bool control);
    // An editing command of the desktop's (its menu or shortcut) for the focused field: "Copy",
    // "Cut", "Paste" or "SelectAll", through the field's clipboard. False for other names.
    bool EditCommand(std::string_view command);
    // The stage's focus and keys.
    void KeyInput(bool down, uint32_t keyCode, uint32_t charCode) override;
    void FocusChanged(bool focused) override;
    bool TabStop() const override { return FModel->Editable() && Visible(); }
    // Pointer in stage twips.
    void PointerDown(TPoint stage, bool shift);
    void PointerMove(TPoint stage);
    void PointerUp();
    // The link (a href) under a stage point, empty when none.
    std::string LinkAt(TPoint stage) const;

    // The clipboard copy and paste go through (default: the stage's; null: none).
    void SetClipboard(text::TClipboard* clipboard) { FClipboard = clipboard; }

    void RunFrame() override;
    bool HandlesMouse() const override;
    void MouseEvent(TMouseEventKind kind) override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    text::TLayoutFont* Resolve(const text::TCharFormat& format) override;
    TPoint ToLocal(TPoint stage) const;
    void NotifyChanged(int oldScroll, double oldHScroll);

    std::shared_ptr<const TEditTextCharacter> FEdit;
    std::unique_ptr<text::TEditTextModel> FModel;
    std::optional<uint16_t> FTagFontId;
    std::map<std::tuple<std::string, bool, bool, bool>, text::TLayoutFont*> FResolved;
    std::map<std::tuple<std::string, bool, bool>, std::shared_ptr<text::TDeviceFace>> FDeviceFaces;
    text::TClipboard* FClipboard = nullptr;
    std::function<void()> FOnChanged, FOnScroller, FBeforeDraw, FOnFocus;
    double FStyleStamp = -1;
    std::function<void(const std::string&, const std::string&)> FOnLink;
    std::string FPressedLink, FPressedTarget;
    uint32_t FBlink = 0;
    bool FShift = false, FControl = false;
};

} // namespace sonavel::movie
