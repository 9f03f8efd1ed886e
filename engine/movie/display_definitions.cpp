// Definition handlers of the display family: shapes, morph shapes, bitmaps, sprites, JPEG
// tables, export names and scaling grids.
#include "engine/movie/bitmap_object.h"
#include "engine/movie/definition_registry.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/shape_object.h"
#include "engine/movie/sprite_character.h"
#include "engine/movie/stage.h"
#include "engine/swf/bitmap_tags.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

namespace {

// Sprites inside sprites are rare; deeper nesting than this is a broken or hostile file.
constexpr int kMaxSpriteNesting = 16;

// Last step of the shape, morph, bitmap and sprite handlers. A false answer from the library's Add
// becomes an error on this tag, so a second definition under id 7, say, is reported to the caller
// instead of passing silently.
TResult<void> AddCharacter(const swf::TTag& tag, TLoadContext& ctx, std::shared_ptr<TCharacter> c) {
    if (!ctx.Movie.Library.Add(std::move(c)))
        return swf::TagError(tag, Corrupt("character id already defined; the first definition is kept"));
    return {};
}

TResult<void> DefineShape(const swf::TTag& tag, TLoadContext& ctx) {
    auto d = swf::ParseDefineShape(tag);
    if (!d) return d.Error();
    return AddCharacter(tag, ctx, std::make_shared<TShapeCharacter>(d->CharacterId, std::move(d->Shape)));
}

TResult<void> DefineMorph(const swf::TTag& tag, TLoadContext& ctx) {
    auto d = swf::ParseDefineMorphShape(tag);
    if (!d) return d.Error();
    return AddCharacter(tag, ctx, std::make_shared<TMorphCharacter>(d->CharacterId, std::move(d->Morph)));
}

TResult<void> DefineBitmap(const swf::TTag& tag, TLoadContext& ctx) {
    auto d = swf::ParseDefineBitmap(tag);
    if (!d) return d.Error();
    // The switch below has no default: a format added to the parser's enum needs its own case
    // here, or Kind keeps whatever value TBitmapTagData starts with.
    render::TBitmapTagData data;
    switch (d->Format) {
    case swf::TBitmapFormat::bfBits: data.Kind = render::TBitmapTagKind::bkBits; break;
    case swf::TBitmapFormat::bfJpeg2: data.Kind = render::TBitmapTagKind::bkJpeg2; break;
    case swf::TBitmapFormat::bfJpeg3: data.Kind = render::TBitmapTagKind::bkJpeg3; break;
    case swf::TBitmapFormat::bfJpeg4: data.Kind = render::TBitmapTagKind::bkJpeg4; break;
    case swf::TBitmapFormat::bfLossless: data.Kind = render::TBitmapTagKind::bkLossless; break;
    case swf::TBitmapFormat::bfLossless2: data.Kind = render::TBitmapTagKind::bkLossless2; break;
    }
    data.CharacterId = d->CharacterId;
    // The character gets its own copy of the bytes, so it does not depend on how long the parse
    // result lives. This handler does no decoding; it passes the data on with the fields that
    // describe it.
    data.ImageData.assign(d->ImageData.begin(), d->ImageData.end());
    data.AlphaData.assign(d->AlphaData.begin(), d->AlphaData.end());
    data.Deblocking = d->Deblocking;
    data.Format = d->LosslessFormat;
    data.Width = d->Width;
    data.Height = d->Height;
    data.ColorTableSize = d->ColorTableSize;
    return AddCharacter(tag, ctx, std::make_shared<TBitmapCharacter>(d->CharacterId, std::move(data)));
}

// The first table with any bytes wins and later ones are ignored without an error. An empty tag
// leaves the library's table empty, so a later tag can still fill it.
TResult<void> JpegTables(const swf::TTag& tag, TLoadContext& ctx) {
    if (ctx.Movie.Library.JpegTables().empty())
        ctx.Movie.Library.SetJpegTables(std::vector<uint8_t>(tag.Body.begin(), tag.Body.end()));
    return {};
}

// A sprite's tags are read into a timeline of its own, but against the same movie, so what they
// define goes into the shared library. Reading them with the same registry can lead back here for
// a sprite within the sprite.
TResult<void> DefineSprite(const swf::TTag& tag, TLoadContext& ctx) {
    auto h = swf::ParseDefineSpriteHeader(tag);
    if (!h) return h.Error();
    // Checked before the nested tags are read, which is what bounds the recursion. A sprite tag
    // met at depth 15 is still read, its contents at depth 16, where a further sprite tag is an
    // error.
    if (ctx.SpriteDepth >= kMaxSpriteNesting) return swf::TagError(tag, LimitExceeded("sprites nested too deeply"));
    auto timeline = std::make_shared<TTimeline>();
    timeline->DeclaredFrames = h->FrameCount;
    ReadTimelineTags(h->Tags, h->TagsOffset, *timeline, ctx.Movie, ctx.Registry, ctx.SpriteDepth + 1);
    // The sprite joins the library only after its own tags have been read, so they cannot find it
    // there by its id.
    return AddCharacter(tag, ctx, std::make_shared<TSpriteCharacter>(h->CharacterId, std::move(timeline)));
}

// The pairs are handed on in the tag's order. Whether an id is already defined is not checked
// here.
TResult<void> ExportAssets(const swf::TTag& tag, TLoadContext& ctx) {
    auto e = swf::ParseExportAssets(tag);
    if (!e) return e.Error();
    for (const auto& [id, name] : e->Assets) ctx.Movie.Library.Export(id, name);
    return {};
}

TResult<void> ScalingGrid(const swf::TTag& tag, TLoadContext& ctx) {
    auto g = swf::ParseDefineScalingGrid(tag);
    if (!g) return g.Error();
    // The character must already be in the library when this tag is read. A grid for an unknown id
    // is dropped and the tag still succeeds.
    if (auto c = ctx.Movie.Library.GetMutable(g->CharacterId)) c->SetScale9Grid(g->Splitter);
    return {};
}

} // namespace

// Each clip made from this character shares the one timeline. shared_from_this needs the character
// to be held by a shared_ptr, as DefineSprite makes it.
std::shared_ptr<TDisplayObject> TSpriteCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TMovieClip>(stage, shared_from_this(), FTimeline);
}

// Related tag codes share a handler because the parser receives the whole tag. A bitmap's variant,
// for instance, comes back as the parsed Format.
void RegisterDisplayDefinitions(TDefinitionRegistry& registry) {
    for (uint16_t code : {swf::tcDefineShape, swf::tcDefineShape2, swf::tcDefineShape3, swf::tcDefineShape4})
        registry.Register(code, DefineShape);
    registry.Register(swf::tcDefineMorphShape, DefineMorph);
    registry.Register(swf::tcDefineMorphShape2, DefineMorph);
    for (uint16_t code : {swf::tcDefineBits, swf::tcDefineBitsJpeg2, swf::tcDefineBitsJpeg3, swf::tcDefineBitsJpeg4,
                          swf::tcDefineBitsLossless, swf::tcDefineBitsLossless2})
        registry.Register(code, DefineBitmap);
    registry.Register(swf::tcJpegTables, JpegTables);
    registry.Register(swf::tcDefineSprite, DefineSprite);
    registry.Register(swf::tcExportAssets, ExportAssets);
    registry.Register(swf::tcDefineScalingGrid, ScalingGrid);
}

} // namespace sonavel::movie
