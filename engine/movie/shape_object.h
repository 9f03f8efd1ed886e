#pragma once
// Shapes and morph shapes: their characters (the parsed tag with its paths, built once) and the
// display objects that draw them.

#include <memory>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/shape.h"

namespace sonavel::movie {

class TShapeCharacter final : public TCharacter {
public:
    TShapeCharacter(uint16_t id, swf::TShape shape);
    TCharacterKind Kind() const override { return TCharacterKind::ckShape; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const swf::TShape& Shape() const { return FShape; }
    // The paths, built on first use (UI thread).
    const render::TCachedShape& Paths() const;

private:
    swf::TShape FShape;
    mutable std::unique_ptr<render::TCachedShape> FPaths;
};

class TShapeObject final : public TDisplayObject {
public:
    TShapeObject(TStage& stage, std::shared_ptr<const TShapeCharacter> shape);
    TDisplayKind Kind() const override { return TDisplayKind::dkShape; }
    TBounds LocalBounds() const override;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<const TShapeCharacter> FShape;
};

class TMorphCharacter final : public TCharacter {
public:
    TMorphCharacter(uint16_t id, swf::TMorphShape morph);
    TCharacterKind Kind() const override { return TCharacterKind::ckMorphShape; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const swf::TMorphShape& Morph() const { return *FMorph; }
    // The paths at a ratio, kept for the few ratios drawn most recently (UI thread).
    render::TCachedMorph& Cache() const { return FCache; }

private:
    std::shared_ptr<const swf::TMorphShape> FMorph;
    mutable render::TCachedMorph FCache;
};

class TMorphObject final : public TDisplayObject {
public:
    TMorphObject(TStage& stage, std::shared_ptr<const TMorphCharacter> morph);
    TDisplayKind Kind() const override { return TDisplayKind::dkMorphShape; }
    TBounds LocalBounds() const override;
    bool HitTestLocal(TPoint local, bool shapeFlag) const override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<const TMorphCharacter> FMorph;
};

// Whether `p` (twips) lies inside any fill of `shape` (non-zero rule, curves flattened) or on
// one of its lines.
bool ShapeContainsPoint(const render::TCachedShape& shape, TPoint p);

} // namespace sonavel::movie
