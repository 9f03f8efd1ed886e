#pragma once
// Feeds arbitrary bytes as a shape, morph shape or font tag body and turns what parses into paths:
// fills joined into closed contours, strokes, morphs at several ratios, glyph outlines, gradient
// ramps. Shared by the libFuzzer target and the regression replay test.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/render/gradient.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::fuzz {

inline void FeedShapePaths(std::span<const uint8_t> data) {
    using namespace swf;
    if (data.size() < 1) return;
    static constexpr uint16_t kCodes[] = {tcDefineShape, tcDefineShape2, tcDefineShape3, tcDefineShape4,
                                          tcDefineMorphShape, tcDefineMorphShape2, tcDefineFont, tcDefineFont2,
                                          tcDefineFont3};
    TTag tag;
    tag.Code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
    tag.BodyOffset = 1;
    tag.Body = data.subspan(1);
    tag.DeclaredLength = uint32_t(tag.Body.size());
    switch (tag.Code) {
    case tcDefineMorphShape: case tcDefineMorphShape2: {
        auto morph = ParseDefineMorphShape(tag);
        if (!morph) return;
        render::TCachedMorph cached(std::make_shared<TMorphShape>(morph->Morph));
        for (uint16_t ratio : {uint16_t(0), uint16_t(21845), uint16_t(65535)}) (void)cached.AtRatio(ratio);
        break;
    }
    case tcDefineFont: case tcDefineFont2: case tcDefineFont3: {
        auto font = tag.Code == tcDefineFont ? ParseDefineFont(tag) : ParseDefineFont2(tag);
        if (!font) return;
        for (const auto& glyph : font->Glyphs) (void)render::BuildGlyphPath(glyph.Records);
        break;
    }
    default: {
        auto shape = ParseDefineShape(tag);
        if (!shape) return;
        (void)render::BuildShape(shape->Shape);
        for (const auto& fill : shape->Shape.FillStyles)
            (void)render::BuildGradientRamp(fill.Gradient.Stops, fill.Gradient.Interpolation);
        break;
    }
    }
}

} // namespace sonavel::fuzz
