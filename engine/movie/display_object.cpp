/*
 * Draws display objects, links them to script masks and works out their geometry, colour and
 * owning movie. Render chooses between a masked and an unmasked route, and both end in the
 * family's RenderSelf. Positions and colours are found by following Container() upwards, so
 * objects held by a button take part just as a clip's children do. A script mask is a pair of weak
 * links, one in each object, which SetScriptMask changes together. Transforms, scroll rectangles,
 * layers and masks go onto the render context as a stack, so pops must mirror the pushes.
 */
#include "engine/movie/display_object.h"

#include <cmath>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/render/render_context.h"

namespace sonavel::movie {

TDisplayObject::TDisplayObject(TStage& stage, std::shared_ptr<const TCharacter> character)
    : FStage(stage), FCharacter(std::move(character)), FInstanceId(stage.NextInstanceId()) {}

TDisplayObject::~TDisplayObject() = default;

// The cast is unchecked: it relies on dkMovieClip being answered only by TMovieClip or classes
// derived from it.
TMovieClip* TDisplayObject::AsMovieClip() {
    return Kind() == TDisplayKind::dkMovieClip ? static_cast<TMovieClip*>(this) : nullptr;
}

// The parent clip wins when both links are set.
TDisplayObject* TDisplayObject::Container() const {
    if (FParent) return FParent;
    return FButtonOwner;
}

const TMovieDefinition& TDisplayObject::OwnerMovie() const {
    if (const TMovieDefinition* m = LoadedMovie()) return *m;
    for (const TDisplayObject* p = Container(); p; p = p->Container())
        if (const TMovieDefinition* m = p->LoadedMovie()) return *m;
    return FStage.Movie();
}

namespace {
// Whether some ancestor draws into a layer of its own, which Alpha and Erase need to act on.
bool InsideLayer(const TDisplayObject& object) {
    // The walk starts at the container because the question is what lies beneath the object; its
    // own blend mode, filters and caching do not count.
    for (const TDisplayObject* p = object.Container(); p; p = p->Container())
        if (p->BlendMode() != render::TBlendMode::bmNormal || !p->Filters().empty() || p->CacheAsBitmap()) return true;
    return false;
}
} // namespace

// Giving an object itself as mask counts as giving it none. If A is masked by M and B is then
// given M, A loses its mask and M masks only B.
void TDisplayObject::SetScriptMask(TDisplayObject* mask) {
    if (mask == this) mask = nullptr;
    if (TDisplayObject* old = ScriptMask()) old->FMaskedBy.reset();
    FScriptMask.reset();
    if (!mask) return;
    // A clip masks one object at a time: it leaves the one it masked before.
    if (auto previous = mask->FMaskedBy.lock()) previous->FScriptMask.reset();
    // Both objects must be owned by a shared_ptr, since weak_from_this is empty otherwise and the
    // pair would not hold.
    FScriptMask = mask->weak_from_this();
    mask->FMaskedBy = weak_from_this();
}

// The lock ends on return, so the raw pointer is good only while something else keeps the mask
// alive. Callers use it at once and do not store it.
TDisplayObject* TDisplayObject::ScriptMask() const {
    auto mask = FScriptMask.lock();
    return mask && !mask->Removed() ? mask.get() : nullptr;
}

// The back link alone is not enough: the masked object must still be on display and must still
// name this one as its mask.
bool TDisplayObject::IsScriptMask() const {
    auto owner = FMaskedBy.lock();
    return owner && !owner->Removed() && owner->ScriptMask() == this;
}

void TDisplayObject::Render(render::TRenderContext& ctx) {
    if (!FVisible || IsScriptMask()) return; // a script's mask shows only through what it masks
    if (TDisplayObject* mask = ScriptMask()) {
        // The mask sits wherever it is on the display list: drawn from its own parent's space,
        // reached from this object's parent's.
        TMatrix here = Container() ? Container()->ConcatenatedMatrix() : TMatrix{};
        TMatrix there = mask->Container() ? mask->Container()->ConcatenatedMatrix() : TMatrix{};
        // A parent's space with no area cannot be inverted, so there is no way to reach the mask
        // from it and nothing is drawn.
        if (here.Determinant() == 0) return;
        ctx.PushMask();
        // The parent's transform is already in force, so it is undone first. With this parent
        // shifted by 100 and the mask's by 300, the pushed shift is 200, and 100 + 200 puts the
        // mask at 300.
        ctx.PushTransform(here.Inverted() * there, TColorTransform{});
        mask->RenderAsMask(ctx);
        ctx.PopTransform();
        ctx.BeginMaskedContent();
        RenderUnmasked(ctx);
        ctx.PopMask();
        return;
    }
    RenderUnmasked(ctx);
}

void TDisplayObject::RenderUnmasked(render::TRenderContext& ctx) {
    // Alpha and Erase act on the layer they are drawn into; with none beneath them Flash Player
    // draws nothing for the object.
    if ((FBlend == render::TBlendMode::bmAlpha || FBlend == render::TBlendMode::bmErase) && !InsideLayer(*this)) return;
    ctx.PushTransform(FMatrix, FColor);
    // Pushed after the matrix because the rectangle is in local twips, and before the layer, so
    // that it encloses the layer's result.
    if (FScrollRect) ctx.PushScrollRect(*FScrollRect);
    bool layer = (FBlend != render::TBlendMode::bmNormal) || !FFilters.empty() || FCacheAsBitmap ||
                 FOpaqueBackground.has_value();
    if (layer) {
        render::TLayerParams params;
        params.LocalBounds = RenderBounds();
        params.Blend = FBlend;
        params.Filters = FFilters;
        params.CacheAsBitmap = FCacheAsBitmap;
        params.OpaqueBackground = FOpaqueBackground;
        ctx.PushLayer(params);
        RenderSelf(ctx);
        ctx.PopLayer();
    } else {
        RenderSelf(ctx);
    }
    if (FScrollRect) ctx.PopScrollRect();
    ctx.PopTransform();
}

// No layer is pushed, which is why blend and filters have no effect here. A scroll rectangle with
// its corner at (40, 20) shifts the content by (-40, -20).
void TDisplayObject::RenderAsMask(render::TRenderContext& ctx) {
    ctx.PushTransform(FMatrix, FColor);
    // A mask takes a scroll rectangle's offset but not its clipping, as Flash Player draws it.
    if (FScrollRect) ctx.PushTransform(TMatrix::Translate(-FScrollRect->XMin, -FScrollRect->YMin), {});
    RenderSelf(ctx);
    if (FScrollRect) ctx.PopTransform();
    ctx.PopTransform();
}

bool TDisplayObject::HitTest(TPoint pointInParent, bool shapeFlag) const {
    TMatrix inv = FMatrix.Inverted();
    return HitTestLocal(inv.Apply(pointInParent), shapeFlag);
}

// The base ignores shapeFlag and tests the box, edges included. Invalid bounds are never hit.
bool TDisplayObject::HitTestLocal(TPoint local, bool shapeFlag) const {
    TBounds b = LocalBounds();
    return b.Valid() && local.X >= b.XMin && local.X <= b.XMax && local.Y >= b.YMin && local.Y <= b.YMax;
}

TMatrix TDisplayObject::ConcatenatedMatrix() const {
    TMatrix m = FMatrix;
    // The container's matrix goes on the left, so the object's own applies first. A child shifted
    // by 10 in a parent that scales by 2 and shifts by 100 has its origin at 10 * 2 + 100 = 120.
    for (const TDisplayObject* p = Container(); p; p = p->Container()) m = p->FMatrix * m;
    return m;
}

TMatrix FixedPointMatrix(const TMatrix& m) {
    // 0.3 becomes 19661 / 65536, about 0.300003. Infinite and NaN values become 0, so they cannot
    // spread through later products.
    auto fixed = [](double v) { return std::isfinite(v) ? std::round(v * 65536) / 65536 : 0.0; };
    auto twips = [](double v) { return std::isfinite(v) ? std::round(v) : 0.0; };
    return TMatrix{fixed(m.A), fixed(m.B), fixed(m.C), fixed(m.D), twips(m.Tx), twips(m.Ty)};
}

TMatrix TDisplayObject::FixedConcatenatedMatrix() const {
    const TDisplayObject* up = Container();
    return FixedPointMatrix(up ? up->FixedConcatenatedMatrix() * FMatrix : FMatrix);
}

TBounds TDisplayObject::BoundsUnder(const TMatrix& m) const { return RoundedBounds(m.Apply(LocalBounds())); }

TBounds RoundedBounds(const TBounds& b) {
    // Returned untouched, so that empty bounds stay empty.
    if (!b.Valid()) return b;
    return TBounds{std::round(b.XMin), std::round(b.YMin), std::round(b.XMax), std::round(b.YMax)};
}

TColorTransform TDisplayObject::ConcatenatedColorTransform() const {
    TColorTransform c = FColor;
    for (const TDisplayObject* p = Container(); p; p = p->Container()) c = p->FColor * c;
    return c;
}

void TDisplayObject::OnRemoved() {
    // Set before the script host is told, so Removed() and the mask lookups already treat the
    // object as gone during that call.
    FRemoved = true;
    FStage.Scripts().ObjectRemoved(*this);
}

TDisplayObject* TDisplayObject::MouseTarget(TPoint pointInParent) {
    // Visibility is tested here because HitTest answers for invisible objects too.
    if (!FVisible || !HandlesMouse()) return nullptr;
    return HitTest(pointInParent, true) ? this : nullptr;
}

} // namespace sonavel::movie
