// Edges to paths: the fill0/fill1 edge model, edges out of order, both sides, holes, layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/render/shape_cache.h"
#include "render_test_support.h"

namespace sonavel::render {
namespace {

using namespace testing;

struct TProbe {
    double X, Y;
    int Fill; // which fill style (1-based) covers the point, 0 = none
};

struct TEdgeCase {
    const char* Name;
    std::vector<swf::TShapeRecord> Records;
    size_t FillCount;
    std::vector<TProbe> Probes;
    int Contours; // total over all fills, -1 = do not check
};

int FillAt(const TCachedShape& shape, double x, double y) {
    int found = 0;
    for (const TShapeLayer& layer : shape.Layers)
        for (const TFillPath& f : layer.Fills)
            if (Inside(f.Path, x, y)) {
                EXPECT_EQ(found, 0) << "two fills cover " << x << "," << y;
                found = int(f.Style.Color.R); // tests tag each style by its red channel = index
            }
    return found;
}

std::vector<TEdgeCase> EdgeCases() {
    std::vector<TEdgeCase> cases;
    {
        TEdgeCase c{"square on the right side", {}, 1, {{50, 50, 1}, {150, 50, 0}, {-5, 50, 0}}, 1};
        Rect(c.Records, 0, 0, 100, 100, {}, 1);
        cases.push_back(c);
    }
    {
        TEdgeCase c{"square on the left side", {}, 1, {{50, 50, 1}, {150, 50, 0}}, 1};
        Rect(c.Records, 0, 0, 100, 100, 1, {});
        cases.push_back(c);
    }
    {
        // Each edge of the square in its own record with a move, in a scrambled order and mixed directions.
        TEdgeCase c{"edges out of order", {}, 1, {{50, 50, 1}, {150, 50, 0}, {50, 150, 0}}, 1};
        c.Records = {Move(100, 100, {}, 1), Line(-100, 0), Move(0, 0, {}, 1), Line(100, 0),
                     Move(0, 0, 1, 0), Line(0, 100), Move(100, 0, 0, 1), Line(0, 100)};
        cases.push_back(c);
    }
    {
        // Two squares side by side sharing the middle edge, which has a fill on each side.
        TEdgeCase c{"both fill sides", {}, 2, {{50, 50, 1}, {150, 50, 2}, {250, 50, 0}}, 2};
        c.Records = {Move(0, 0, 0, 1), Line(100, 0), Move(100, 0, 2, 1), Line(0, 100), Move(100, 100, 0, 1),
                     Line(-100, 0), Line(0, -100), Move(100, 0, 0, 2), Line(100, 0), Line(0, 100), Line(-100, 0)};
        cases.push_back(c);
    }
    {
        // An outer square and an inner one wound the other way: the inner is a hole.
        TEdgeCase c{"hole", {}, 1, {{10, 10, 1}, {50, 50, 0}, {90, 50, 1}}, 2};
        Rect(c.Records, 0, 0, 100, 100, {}, 1);
        Rect(c.Records, 25, 25, 50, 50, 1, 0);
        cases.push_back(c);
    }
    {
        // A hole filled by a second style: the inner edges carry fill 1 outside and fill 2 inside.
        TEdgeCase c{"island of another fill", {}, 2, {{10, 10, 1}, {50, 50, 2}, {200, 200, 0}}, 3};
        Rect(c.Records, 0, 0, 100, 100, {}, 1);
        Rect(c.Records, 25, 25, 50, 50, 1, 2);
        cases.push_back(c);
    }
    {
        // A curved edge bulging out of the square's right side.
        TEdgeCase c{"curve", {}, 1, {{50, 50, 1}, {120, 50, 1}, {120, 5, 0}}, 1};
        c.Records = {Move(0, 0, {}, 1), Line(100, 0), Curve(50, 50, -50, 50), Line(-100, 0), Line(0, -100)};
        cases.push_back(c);
    }
    {
        // The same fill on both sides of an edge draws no seam across the fill.
        TEdgeCase c{"same fill on both sides", {}, 1, {{50, 50, 1}, {100, 50, 1}, {150, 50, 1}}, -1};
        Rect(c.Records, 0, 0, 200, 100, {}, 1);
        c.Records.push_back(Move(100, 0, 1, 1));
        c.Records.push_back(Line(0, 100));
        cases.push_back(c);
    }
    return cases;
}

TEST(ShapePaths, EdgeModelCases) {
    for (const TEdgeCase& c : EdgeCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<swf::TFillStyle> fills;
        for (size_t i = 0; i < c.FillCount; ++i) fills.push_back(Solid(uint8_t(i + 1), 0, 0));
        TCachedShape shape = BuildShape(c.Records, fills, {});
        int contours = 0;
        for (const TShapeLayer& layer : shape.Layers)
            for (const TFillPath& f : layer.Fills) {
                EXPECT_TRUE(AllClosed(f.Path));
                contours += Contours(f.Path);
            }
        if (c.Contours >= 0) { EXPECT_EQ(contours, c.Contours); }
        for (const TProbe& p : c.Probes) EXPECT_EQ(FillAt(shape, p.X, p.Y), p.Fill) << "at " << p.X << "," << p.Y;
    }
}

TEST(ShapePaths, ScrambledRecordOrderGivesTheSameCoverage) {
    // A 3x3 grid of cells with two alternating fills, each cell edge written separately, in random order.
    std::vector<std::vector<swf::TShapeRecord>> edges;
    auto fillOf = [](int cx, int cy) -> uint32_t {
        if (cx < 0 || cy < 0 || cx > 2 || cy > 2) return 0;
        return uint32_t(1 + (cx + cy) % 2);
    };
    for (int y = 0; y <= 3; ++y)
        for (int x = 0; x < 3; ++x) // horizontal edges, left to right: below is fill1 side (right of direction)
            edges.push_back({Move(x * 100, y * 100, fillOf(x, y - 1), fillOf(x, y)), Line(100, 0)});
    for (int x = 0; x <= 3; ++x)
        for (int y = 0; y < 3; ++y) // vertical edges, top to bottom: left is fill1 side
            edges.push_back({Move(x * 100, y * 100, fillOf(x, y), fillOf(x - 1, y)), Line(0, 100)});
    std::mt19937 rng(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(edges.begin(), edges.end(), rng);
        std::vector<swf::TShapeRecord> records;
        for (auto& e : edges) records.insert(records.end(), e.begin(), e.end());
        TCachedShape shape = BuildShape(records, {Solid(1, 0, 0), Solid(2, 0, 0)}, {});
        for (int cy = 0; cy < 3; ++cy)
            for (int cx = 0; cx < 3; ++cx)
                EXPECT_EQ(FillAt(shape, cx * 100 + 50, cy * 100 + 50), int(fillOf(cx, cy))) << cx << "," << cy;
        EXPECT_EQ(FillAt(shape, 350, 50), 0);
    }
}

TEST(ShapePaths, NewStylesStartALayerAndLinesFollowTheirStyle) {
    std::vector<swf::TShapeRecord> records;
    Rect(records, 0, 0, 100, 100, {}, 1, 1);
    swf::TShapeRecord change = Move(200, 0, {}, 1, 1);
    change.HasNewStyles = true;
    change.NewFillStyles = {Solid(9, 0, 0)};
    swf::TLineStyle thick;
    thick.Width = 40;
    change.NewLineStyles = {thick};
    records.push_back(change);
    records.push_back(Line(100, 0));
    records.push_back(Line(0, 100));
    records.push_back(Line(-100, 0));
    records.push_back(Line(0, -100));
    swf::TLineStyle thin;
    thin.Width = 20;
    TCachedShape shape = BuildShape(records, {Solid(1, 0, 0)}, {thin});
    ASSERT_EQ(shape.Layers.size(), 2u);
    ASSERT_EQ(shape.Layers[1].Fills.size(), 1u);
    EXPECT_EQ(shape.Layers[1].Fills[0].Style.Color.R, 9);
    EXPECT_TRUE(Inside(shape.Layers[1].Fills[0].Path, 250, 50));
    ASSERT_EQ(shape.Layers[0].Strokes.size(), 1u);
    ASSERT_EQ(shape.Layers[1].Strokes.size(), 1u);
    EXPECT_EQ(shape.Layers[1].Strokes[0].Style.Width, 40);
    // A stroke that returns to its start is closed, so it joins instead of showing two caps.
    EXPECT_EQ(shape.Layers[0].Strokes[0].Path.Verbs.back(), TPathVerb::pvClose);
}

TEST(ShapePaths, OpenLinesBreakAtMoves) {
    std::vector<swf::TShapeRecord> records = {Move(0, 0, {}, {}, 1), Line(100, 0), Move(0, 50), Line(100, 0)};
    TCachedShape shape = BuildShape(records, {}, {swf::TLineStyle{}});
    ASSERT_EQ(shape.Layers.size(), 1u);
    const TPath& p = shape.Layers[0].Strokes[0].Path;
    EXPECT_EQ(Contours(p), 2);
    EXPECT_NE(p.Verbs.back(), TPathVerb::pvClose);
}

TEST(ShapePaths, BrokenIndicesAndOpenContoursDoNotCrash) {
    // Style indices beyond the arrays draw nothing; an unclosed outline is closed.
    std::vector<swf::TShapeRecord> records = {Move(0, 0, 7, 1, 9), Line(100, 0), Line(0, 100)};
    TCachedShape shape = BuildShape(records, {Solid(1, 0, 0)}, {});
    ASSERT_EQ(shape.Layers.size(), 1u);
    EXPECT_TRUE(AllClosed(shape.Layers[0].Fills[0].Path));
    EXPECT_TRUE(shape.Layers[0].Strokes.empty());
}

TEST(ShapePaths, GlyphOutlineWithCounter) {
    // An "O": outer contour on fill side 1, the counter wound the other way.
    std::vector<swf::TShapeRecord> records;
    Rect(records, 0, 0, 1000, 1000, {}, 1);
    records.push_back(Move(300, 300));
    records.push_back(Line(0, 400));
    records.push_back(Line(400, 0));
    records.push_back(Line(0, -400));
    records.push_back(Line(-400, 0));
    TPath glyph = BuildGlyphPath(records);
    EXPECT_TRUE(Inside(glyph, 100, 100));
    EXPECT_FALSE(Inside(glyph, 500, 500));
    EXPECT_FALSE(Inside(glyph, 1100, 500));
}

TEST(ShapePaths, MorphInterpolatesEdgesAndStyles) {
    swf::TMorphShape morph;
    morph.FillStyles.push_back({Solid(0, 0, 0), Solid(200, 100, 50)});
    Rect(morph.StartRecords, 0, 0, 100, 100, {}, 1);
    // The end shape is twice as wide; its first edge is a curve.
    morph.EndRecords = {Move(0, 0), Curve(100, -40, 100, 40), Line(0, 100), Line(-200, 0), Line(0, -100)};
    swf::TShape half = InterpolateMorph(morph, 32768);
    ASSERT_EQ(half.FillStyles.size(), 1u);
    EXPECT_NEAR(half.FillStyles[0].Color.R, 100, 1);
    EXPECT_NEAR(half.FillStyles[0].Color.G, 50, 1);
    TCachedShape shape = BuildShape(half);
    ASSERT_EQ(shape.Layers.size(), 1u);
    const TPath& p = shape.Layers[0].Fills[0].Path;
    EXPECT_TRUE(AllClosed(p));
    EXPECT_TRUE(Inside(p, 140, 50));  // halfway between 100 and 200 wide
    EXPECT_FALSE(Inside(p, 160, 50));
    EXPECT_TRUE(Inside(p, 75, -5));   // the curve's bulge, half as high
    TCachedMorph cached(std::make_shared<swf::TMorphShape>(morph));
    EXPECT_TRUE(Inside(cached.AtRatio(0).Layers[0].Fills[0].Path, 90, 50));
    EXPECT_FALSE(Inside(cached.AtRatio(0).Layers[0].Fills[0].Path, 110, 50));
    EXPECT_TRUE(Inside(cached.AtRatio(65535).Layers[0].Fills[0].Path, 190, 50));
}

} // namespace
} // namespace sonavel::render
