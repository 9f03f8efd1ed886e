#pragma once
// Shapes turned into paths once per character. A shape's records become, per style layer (a new
// layer starts wherever a style-change record brings new style arrays), one closed fill path per
// fill style and one open path per line style. Glyphs use the same code with one implicit fill.

#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/path.h"
#include "engine/swf/shape.h"

namespace sonavel::render {

struct TFillPath {
    TPath Path; // closed contours, in twips
    swf::TFillStyle Style;
};

struct TStrokePath {
    TPath Path; // open or closed polylines and curves, in twips
    swf::TLineStyle Style;
};

struct TShapeLayer {
    std::vector<TFillPath> Fills;     // in fill-style order
    std::vector<TStrokePath> Strokes; // in line-style order, drawn over the fills
};

struct TCachedShape {
    std::vector<TShapeLayer> Layers;
    TBounds Bounds; // twips: the declared bounds, or the edges' when none were declared
};

// Builds the paths of a shape. Pure; never fails (a style index out of range draws nothing).
TCachedShape BuildShape(const swf::TShape& shape);
TCachedShape BuildShape(const std::vector<swf::TShapeRecord>& records, const std::vector<swf::TFillStyle>& fills,
                        const std::vector<swf::TLineStyle>& lines, bool windingRule = false);

// The outline of a glyph: every edge bounding the implicit fill, joined into closed contours.
TPath BuildGlyphPath(const std::vector<swf::TShapeRecord>& records);

// The shape of a morph at a ratio (0 = start, 65535 = end): records and styles interpolated.
swf::TShape InterpolateMorph(const swf::TMorphShape& morph, uint16_t ratio);

// A morph character's paths, kept for the few ratios most recently drawn. UI thread only.
class TCachedMorph {
public:
    explicit TCachedMorph(std::shared_ptr<const swf::TMorphShape> morph) : FMorph(std::move(morph)) {}
    // The paths at `ratio`, built on first use and kept while that ratio stays recent.
    const TCachedShape& AtRatio(uint16_t ratio);
    const swf::TMorphShape& Morph() const { return *FMorph; }

private:
    static constexpr size_t kKept = 8;
    std::shared_ptr<const swf::TMorphShape> FMorph;
    std::list<std::pair<uint16_t, TCachedShape>> FRecent; // most recent first
};

} // namespace sonavel::render
