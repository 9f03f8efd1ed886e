#include "engine/movie/edit_text_object.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/movie/library.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/stage.h"
#include "engine/movie/static_text_object.h"
#include "engine/text/device_fonts.h"

namespace sonavel::movie {
namespace {

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(uint8_t(x)) == std::tolower(uint8_t(y)); });
}

swf::TEditText DefaultTag(const TBounds& b) {
    swf::TEditText t;
    // Script-given sizes may be anything; a plain cast of a huge or infinite one is undefined.
    auto twips = [](double v) { return int32_t(std::clamp(v == v ? v : 0.0, -1e9, 1e9)); };
    t.Bounds = {twips(b.XMin), twips(b.XMax), twips(b.YMin), twips(b.YMax)};
    t.ReadOnly = true; // createTextField makes a dynamic field
    return t;
}

} // namespace

std::shared_ptr<TDisplayObject> TEditTextCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TEditTextObject>(stage, std::static_pointer_cast<const TEditTextCharacter>(shared_from_this()));
}

TEditTextObject::TEditTextObject(TStage& stage, std::shared_ptr<const TEditTextCharacter> character,
                                 std::optional<TBounds> bounds)
    : TDisplayObject(stage, character), FEdit(std::move(character)), FClipboard(stage.Services().Clipboard) {
    swf::TEditText tag = FEdit ? FEdit->Definition() : DefaultTag(bounds.value_or(TBounds{0, 0, 2000, 2000}));
    uint8_t version = FEdit ? FEdit->SwfVersion() : stage.Movie().Version();
    std::string fontName;
    bool bold = false, italic = false;
    if (tag.FontId) {
        const TLibrary& fonts = FEdit && FEdit->Library ? *FEdit->Library : stage.Library();
        if (text::TEmbeddedFont* f = FindEmbeddedFont(fonts, *tag.FontId)) {
            // A plain field's text takes the font's style; an HTML field's comes from its markup.
            fontName = f->FamilyName();
            bold = !tag.Html && f->Bold();
            italic = !tag.Html && f->Italic();
            FTagFontId = tag.FontId;
        }
    } else if (!tag.FontClass.empty()) {
        fontName = tag.FontClass;
    }
    text::TCharFormat format = text::TEditTextModel::InitialFormat(tag, fontName, bold, italic);
    FModel = std::make_unique<text::TEditTextModel>(tag, version, format, static_cast<text::TFontResolver&>(*this));
    FModel->SetBorderCornerPixel(!FEdit || tag.FontId || !tag.FontClass.empty());
    if (FEdit && FEdit->Settings) {
        FModel->SetAdvancedAntiAlias(FEdit->Settings->UseFlashType == 1);
        FModel->SetGridFit(std::min<uint8_t>(FEdit->Settings->GridFit, 2));
        FModel->SetSharpness(FEdit->Settings->Sharpness);
        FModel->SetThickness(FEdit->Settings->Thickness);
    }
    // Centred and right auto size move the field, as Flash Player does (its _x changes).
    FModel->SetAutoSizeShiftHandler([this](double dx) {
        TMatrix m = Matrix();
        TPoint d = m.ApplyVector({dx, 0});
        m.Tx += d.X;
        m.Ty += d.Y;
        SetMatrix(m);
    });
}

TEditTextObject::~TEditTextObject() = default;

std::shared_ptr<TEditTextObject> TEditTextObject::DuplicateCreated() const {
    auto copy = std::make_shared<TEditTextObject>(const_cast<TStage&>(Stage()), nullptr, TBounds{0, 0, 0, 0});
    copy->Model().SetEditable(FModel->Editable());
    return copy;
}

text::TLayoutFont* TEditTextObject::Resolve(const text::TCharFormat& f) {
    bool embed = FModel ? FModel->EmbedFonts() : (FEdit && FEdit->Definition().UseOutlines);
    auto key = std::make_tuple(f.Font, f.Bold, f.Italic, embed);
    auto it = FResolved.find(key);
    if (it != FResolved.end()) return it->second;
    text::TLayoutFont* found = nullptr;
    if (embed) {
        // The embedded font of that name with the closest style; among equals the tag's own.
        // The fonts of the movie the field is in (one loaded into a clip or a level has its own).
        const TLibrary& lib = OwnerMovie().Library;
        text::TEmbeddedFont* best = nullptr;
        int bestScore = -1;
        lib.ForEachCharacter([&](const TCharacter& c) {
            if (c.Kind() != TCharacterKind::ckFont) return;
            text::TEmbeddedFont& ef = static_cast<const TFontCharacter&>(c).Font();
            if (!ef.HasGlyphs() || !SameName(ef.FamilyName(), f.Font)) return;
            int score = (ef.Bold() == f.Bold) * 4 + (ef.Italic() == f.Italic) * 2 + (FTagFontId && c.Id() == *FTagFontId);
            if (score > bestScore || (score == bestScore && best && c.Id() < best->Id())) {
                best = &ef;
                bestScore = score;
            }
        });
        found = best;
        // A field that asks for outlines of a font the movie does not embed draws nothing, as in
        // Flash Player.
    } else if (text::TDeviceFonts* fonts = Stage().Services().Fonts) {
        auto dk = std::make_tuple(f.Font, f.Bold, f.Italic);
        auto& face = FDeviceFaces[dk];
        if (!face) face = fonts->Face(f.Font, f.Bold, f.Italic);
        found = face.get();
    }
    FResolved[key] = found;
    return found;
}

TBounds TEditTextObject::RenderBounds() const {
    TBounds b = FModel->Bounds();
    // The border's right and bottom edges lie on the pixel just past the box.
    b.XMax += kTwipsPerPixel;
    b.YMax += kTwipsPerPixel;
    return b;
}

bool TEditTextObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    TBounds b = FModel->Bounds();
    return local.X >= b.XMin && local.X <= b.XMax && local.Y >= b.YMin && local.Y <= b.YMax;
}

void TEditTextObject::SetText(const std::string& utf8) { FModel->SetText(utf8); }
void TEditTextObject::SetHtmlText(const std::string& utf8) { FModel->SetHtmlText(utf8); }

void TEditTextObject::SetFieldSize(double w, double h) {
    // The box is kept in whole twips, cut toward zero.
    FModel->SetWidth(std::trunc(w));
    FModel->SetHeight(std::trunc(h));
}

void TEditTextObject::SetFocused(bool focused) {
    TStage& stage = Stage();
    if (focused) stage.SetFocus(this);
    else if (stage.Focus() == this) stage.SetFocus(nullptr);
}

TPoint TEditTextObject::ToLocal(TPoint stage) const { return ConcatenatedMatrix().Inverted().Apply(stage); }

void TEditTextObject::NotifyChanged(int oldScroll, double oldHScroll) {
    if (FOnChanged) FOnChanged();
    if ((FModel->Scroll() != oldScroll || FModel->HScroll() != oldHScroll) && FOnScroller) FOnScroller();
}

void TEditTextObject::KeyInput(bool down, uint32_t keyCode, uint32_t charCode) {
    if (keyCode == 16) FShift = down;
    if (keyCode == 17) FControl = down;
    if (down) HandleKey(keyCode, charCode, FShift, FControl);
}

void TEditTextObject::FocusChanged(bool focused) {
    FModel->SetFocused(focused);
    FBlink = 0;
    if (focused) FModel->SelectAll(); // a field reached by Tab or a script shows all its text selected
    else FShift = FControl = false;
    if (FOnFocus) FOnFocus();
}

void TEditTextObject::HandleKey(uint32_t keyCode, uint32_t charCode, bool shift, bool control) {
    if (!FModel->Focused()) return;
    int oldScroll = FModel->Scroll();
    double oldH = FModel->HScroll();
    FBlink = 0;
    bool changed = FModel->KeyDown(keyCode, shift, control, FClipboard);
    if (!control && charCode >= 0x20 && charCode != 0x7F) changed |= FModel->TypeChar(char32_t(charCode));
    else if (!control && (charCode == '\r' || keyCode == text::fkEnter)) changed |= FModel->TypeChar(U'\r');
    if (changed) NotifyChanged(oldScroll, oldH);
    else if ((FModel->Scroll() != oldScroll || FModel->HScroll() != oldH) && FOnScroller) FOnScroller();
}

bool TEditTextObject::EditCommand(std::string_view command) {
    uint32_t key = command == "Copy" ? 'C' : command == "Cut" ? 'X' : command == "Paste" ? 'V' : command == "SelectAll" ? 'A' : 0;
    if (!key) return false;
    HandleKey(key, 0, false, true);
    return true;
}

void TEditTextObject::PointerDown(TPoint stage, bool shift) {
    if (FModel->Selectable()) SetFocused(true); // a field that cannot be selected takes no focus from the mouse
    FModel->MouseDown(ToLocal(stage), shift);
    FBlink = 0;
}

void TEditTextObject::PointerMove(TPoint stage) {
    if (FModel->Dragging()) FModel->MouseDrag(ToLocal(stage));
}

void TEditTextObject::PointerUp() { FModel->MouseUp(); }

std::string TEditTextObject::LinkAt(TPoint stage) const { return FModel->LinkAt(ToLocal(stage)); }

bool TEditTextObject::HandlesMouse() const {
    return FModel->Selectable() || FModel->Editable() || FModel->HasLinks();
}

void TEditTextObject::MouseEvent(TMouseEventKind kind) {
    TStage& stage = Stage();
    switch (kind) {
    case TMouseEventKind::mePress: {
        const text::TCharFormat* f = FModel->FormatUnder(ToLocal(stage.MousePosition()));
        FPressedLink = f ? f->Url : std::string();
        FPressedTarget = f ? f->Target : std::string();
        PointerDown(stage.MousePosition(), false);
        break;
    }
    case TMouseEventKind::meRelease:
    case TMouseEventKind::meReleaseOutside: {
        PointerMove(stage.MousePosition());
        PointerUp();
        std::string link = std::move(FPressedLink);
        FPressedLink.clear();
        // A link fires when the press and the release fall on the same link and nothing was
        // selected by dragging.
        if (!link.empty() && kind == TMouseEventKind::meRelease && LinkAt(stage.MousePosition()) == link &&
            FModel->SelectionBegin() == FModel->SelectionEnd() && FOnLink)
            FOnLink(link, FPressedTarget);
        break;
    }
    case TMouseEventKind::meDragOut:
    case TMouseEventKind::meDragOver: PointerMove(stage.MousePosition()); break;
    default: break;
    }
}

void TEditTextObject::RunFrame() {
    ++FBlink;
    if (FModel->Dragging()) {
        if (Stage().MouseIsDown())
            PointerMove(Stage().MousePosition());
        else
            PointerUp();
    }
}

void TEditTextObject::RenderSelf(render::TRenderContext& ctx) {
    if (FBeforeDraw) FBeforeDraw();
    // The caret blinks about twice a second whatever the frame rate; it shows at once after input.
    double rate = std::max(1.0, Stage().Movie().FrameRate());
    uint32_t half = std::max<uint32_t>(1, uint32_t(rate / 2 + 0.5));
    bool caretOn = (FBlink / half) % 2 == 0;
    FModel->Draw(ctx, caretOn);
}

} // namespace sonavel::movie
