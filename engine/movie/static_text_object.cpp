/*
 * Turns font and text tags into library characters, and draws and hit-tests static text. Each
 * handler parses its tag, then either adds a new character under its id or looks up one added
 * earlier and attaches more data to it, so the defining tag has to come first. A text character
 * remembers the library it was defined in, and its glyphs are laid out when the first object is
 * made from it. Objects made from the same character share that layout and keep only their own
 * selection.
 */
#include "engine/movie/static_text_object.h"

#include <algorithm>

#include "engine/movie/definition_registry.h"
#include "engine/movie/edit_text_object.h"
#include "engine/movie/library.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/stage.h"
#include "engine/swf/tag_codes.h"
#include "engine/text/text_decode.h"

namespace sonavel::movie {
namespace {

// Shared by the font, text and edit-text handlers, so that a repeated id is reported against the
// tag that repeats it.
TResult<void> AddCharacter(const swf::TTag& tag, TLoadContext& ctx, std::shared_ptr<TCharacter> c) {
    if (!ctx.Movie.Library.Add(std::move(c)))
        return swf::TagError(tag, Corrupt("character id already defined; the first definition is kept"));
    return {};
}

// Null means either that nothing has this id or that it belongs to another kind of character. The
// kind check is what makes the downcast valid.
TFontCharacter* FontCharacter(TLoadContext& ctx, uint16_t id) {
    auto c = ctx.Movie.Library.GetMutable(id);
    if (!c || c->Kind() != TCharacterKind::ckFont) return nullptr;
    return static_cast<TFontCharacter*>(c.get());
}

TResult<void> DefineFont(const swf::TTag& tag, TLoadContext& ctx) {
    // Only DefineFont has its own parser; the other font codes registered for this handler go
    // through the DefineFont2 one.
    auto f = tag.Code == swf::tcDefineFont ? swf::ParseDefineFont(tag) : swf::ParseDefineFont2(tag);
    if (!f) return f.Error();
    // Read before the parsed value is moved into the font. For the same reason the name below
    // comes from the font's own definition and not from `f`.
    uint16_t id = f->Id;
    auto font = std::make_shared<text::TEmbeddedFont>(std::move(f.Value()));
    font->SetFamilyName(text::FontNameFromMovie(font->Definition().Name, ctx.Version()));
    return AddCharacter(tag, ctx, std::make_shared<TFontCharacter>(id, std::move(font)));
}

// Replaces the family name DefineFont set with the one in the info tag. An unknown font is an
// error here, while the name and alignment-zone handlers let it pass.
TResult<void> DefineFontInfo(const swf::TTag& tag, TLoadContext& ctx) {
    auto info = swf::ParseDefineFontInfo(tag);
    if (!info) return info.Error();
    TFontCharacter* c = FontCharacter(ctx, info->FontId);
    if (!c) return swf::TagError(tag, Corrupt("font info for a font that is not defined"));
    c->Font().ApplyInfo(*info);
    c->Font().SetFamilyName(text::FontNameFromMovie(info->Name, ctx.Version()));
    return {};
}

TResult<void> DefineFontName(const swf::TTag& tag, TLoadContext& ctx) {
    auto n = swf::ParseDefineFontName(tag);
    if (!n) return n.Error();
    // With no such font the names are dropped and the tag still succeeds.
    if (TFontCharacter* c = FontCharacter(ctx, n->FontId)) {
        c->FullName = text::DecodeMovieString(n->Name, ctx.Version());
        c->Copyright = text::DecodeMovieString(n->Copyright, ctx.Version());
    }
    return {};
}

TResult<void> DefineFontAlignZones(const swf::TTag& tag, TLoadContext& ctx) {
    auto z = swf::ParseDefineFontAlignZones(tag);
    if (!z) return z.Error();
    if (TFontCharacter* c = FontCharacter(ctx, z->FontId)) c->AlignZones = std::move(z.Value());
    return {};
}

// The id may name static text or an edit field, two unrelated classes with a `Settings` member
// each, so the kind picks the cast. Settings for anything else are ignored.
TResult<void> CsmTextSettings(const swf::TTag& tag, TLoadContext& ctx) {
    auto s = swf::ParseCsmTextSettings(tag);
    if (!s) return s.Error();
    auto c = ctx.Movie.Library.GetMutable(s->TextId);
    if (c && c->Kind() == TCharacterKind::ckText) static_cast<TStaticTextCharacter*>(c.get())->Settings = *s;
    if (c && c->Kind() == TCharacterKind::ckEditText) static_cast<TEditTextCharacter*>(c.get())->Settings = *s;
    return {};
}

TResult<void> DefineText(const swf::TTag& tag, TLoadContext& ctx) {
    auto t = swf::ParseDefineText(tag);
    if (!t) return t.Error();
    uint16_t id = t->Id;
    auto text = std::make_shared<TStaticTextCharacter>(id, std::move(t.Value()));
    // Not an owning pointer: the library has to be alive when Layout runs. It is set before the
    // character is added, so nobody can find the character without it.
    text->Library = &ctx.Movie.Library;
    return AddCharacter(tag, ctx, std::move(text));
}

TResult<void> DefineEditText(const swf::TTag& tag, TLoadContext& ctx) {
    auto e = swf::ParseDefineEditText(tag);
    if (!e) return e.Error();
    uint16_t id = e->Id;
    auto field = std::make_shared<TEditTextCharacter>(id, std::move(e.Value()), ctx.Version());
    field->Library = &ctx.Movie.Library;
    return AddCharacter(tag, ctx, std::move(field));
}

// An inverted rectangle returns the bounds with nothing included. The comparison is strict, so a
// rectangle of zero width or height still gets both its corners.
TBounds RectBounds(const TRect& r) {
    TBounds b;
    if (r.XMax < r.XMin || r.YMax < r.YMin) return b;
    b.Include(r.XMin, r.YMin);
    b.Include(r.XMax, r.YMax);
    return b;
}

} // namespace

// The caller gets a mutable font even from a const library, because Font() is const but returns a
// plain reference. The pointer owns nothing and lasts only as long as something holds the font.
text::TEmbeddedFont* FindEmbeddedFont(const TLibrary& library, uint16_t id) {
    auto c = library.Get(id);
    if (!c || c->Kind() != TCharacterKind::ckFont) return nullptr;
    return &static_cast<const TFontCharacter*>(c.get())->Font();
}

const text::TStaticTextLayout& TStaticTextCharacter::Layout(const TLibrary& stageLibrary) const {
    const TLibrary& library = Library ? *Library : stageLibrary;
    // Only the first call builds the layout. Later calls return the same one whatever library they
    // pass, so the argument matters only for a character without a `Library`, and only once.
    if (!FLayout)
        FLayout = std::make_unique<text::TStaticTextLayout>(
            FText, [&library](uint16_t id) { return FindEmbeddedFont(library, id); });
    return *FLayout;
}

std::shared_ptr<TDisplayObject> TStaticTextCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TStaticTextObject>(
        stage, std::static_pointer_cast<const TStaticTextCharacter>(shared_from_this()));
}

// FLayout refers to an object owned by the character, so FText must hold the character for as long
// as this object lives. `text` is copied, not moved, because the layout call still needs it.
TStaticTextObject::TStaticTextObject(TStage& stage, std::shared_ptr<const TStaticTextCharacter> text)
    : TDisplayObject(stage, text), FText(text), FLayout(text->Layout(stage.Library())) {}

// The box is the one the tag declares, not one measured from the glyphs.
TBounds TStaticTextObject::LocalBounds() const { return RectBounds(FText->Definition().Bounds); }

bool TStaticTextObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    // The plain test has to pass first even when the shape is asked for, so a glyph reaching
    // outside that area is not hit there.
    if (!TDisplayObject::HitTestLocal(local, false)) return false;
    return !shapeFlag || FLayout.HitGlyph(local);
}

void TStaticTextObject::SetSelected(size_t begin, size_t end, bool selected) {
    // The range is half-open and cut to the text. With 5 characters, SetSelected(3, 9, true)
    // lowers `end` to 5, sizes the vector to 5 and marks 3 and 4. Until the first such call the
    // vector is empty, which Selected() reads as nothing selected.
    end = std::min(end, FLayout.Chars().size());
    if (begin >= end) return;
    if (FSelected.size() < end) FSelected.resize(FLayout.Chars().size(), false);
    for (size_t i = begin; i < end; ++i) FSelected[i] = selected;
}

void TStaticTextObject::RenderSelf(render::TRenderContext& ctx) { FLayout.Draw(ctx); }

void RegisterTextDefinitions(TDefinitionRegistry& registry) {
    for (uint16_t code : {swf::tcDefineFont, swf::tcDefineFont2, swf::tcDefineFont3}) registry.Register(code, DefineFont);
    registry.Register(swf::tcDefineFontInfo, DefineFontInfo);
    registry.Register(swf::tcDefineFontInfo2, DefineFontInfo);
    registry.Register(swf::tcDefineFontName, DefineFontName);
    registry.Register(swf::tcDefineFontAlignZones, DefineFontAlignZones);
    registry.Register(swf::tcCsmTextSettings, CsmTextSettings);
    registry.Register(swf::tcDefineText, DefineText);
    registry.Register(swf::tcDefineText2, DefineText);
    registry.Register(swf::tcDefineEditText, DefineEditText);
}

} // namespace sonavel::movie
