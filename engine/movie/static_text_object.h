#pragma once
// Fonts and static text in the movie: the font character (an embedded font with its info, name
// and alignment zones), the static text character (DefineText 1-2, with its CSM settings) and
// the display object that draws it, glyph outlines through the same path as shapes.
// RegisterTextDefinitions adds the handlers of every font and text tag, DefineEditText included.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/text_tags.h"
#include "engine/text/embedded_font.h"
#include "engine/text/static_text.h"

namespace sonavel::movie {

class TDefinitionRegistry;
class TLibrary;

class TFontCharacter final : public TCharacter {
public:
    TFontCharacter(uint16_t id, std::shared_ptr<text::TEmbeddedFont> font) : TCharacter(id), FFont(std::move(font)) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckFont; }

    // The font; its glyph outlines are built on first use (UI thread).
    text::TEmbeddedFont& Font() const { return *FFont; }
    std::shared_ptr<text::TEmbeddedFont> FontPtr() const { return FFont; }

    // DefineFontName and DefineFontAlignZones, kept as read.
    std::string FullName, Copyright;
    std::optional<swf::TFontAlignZones> AlignZones;

private:
    std::shared_ptr<text::TEmbeddedFont> FFont;
};

// The embedded font a character id names in `library` (null when it is not a font).
text::TEmbeddedFont* FindEmbeddedFont(const TLibrary& library, uint16_t id);

class TStaticTextCharacter final : public TCharacter {
public:
    TStaticTextCharacter(uint16_t id, swf::TStaticText text) : TCharacter(id), FText(std::move(text)) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckText; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const swf::TStaticText& Definition() const { return FText; }
    // The placed glyphs, built once from the library's fonts (UI thread).
    const text::TStaticTextLayout& Layout(const TLibrary& library) const;

    // CSMTextSettings of this text (advanced anti-aliasing is drawn as normal anti-aliasing).
    std::optional<swf::TCsmTextSettings> Settings;
    // The library of the movie that defined it, whose fonts it is set in (a movie loaded into a
    // clip or a level has its own).
    const TLibrary* Library = nullptr;

private:
    swf::TStaticText FText;
    mutable std::unique_ptr<text::TStaticTextLayout> FLayout;
};

class TStaticTextObject final : public TDisplayObject {
public:
    TStaticTextObject(TStage& stage, std::shared_ptr<const TStaticTextCharacter> text);
    TDisplayKind Kind() const override { return TDisplayKind::dkText; }
    TBounds LocalBounds() const override;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;
    const text::TStaticTextLayout& Layout() const { return FLayout; }
    // TextSnapshot's selection of this text's characters (Layout().Chars() indices) and the
    // colour it is shown in.
    bool Selected(size_t index) const { return index < FSelected.size() && FSelected[index]; }
    void SetSelected(size_t begin, size_t end, bool selected);
    uint32_t SelectColor() const { return FSelectColor; }
    void SetSelectColor(uint32_t rgb) { FSelectColor = rgb; }

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<const TStaticTextCharacter> FText;
    const text::TStaticTextLayout& FLayout;
    std::vector<bool> FSelected;
    uint32_t FSelectColor = 0xFFFF00;
};

// Handlers for DefineFont 1-3, DefineFontInfo 1-2, DefineFontName, DefineFontAlignZones,
// CSMTextSettings, DefineText 1-2 and DefineEditText.
void RegisterTextDefinitions(TDefinitionRegistry& registry);

} // namespace sonavel::movie
