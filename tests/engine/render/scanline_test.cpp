// Aliased coverage: pixel centres, the top-left rule on ties, fill rules, curves, clipping.
#include <gtest/gtest.h>

#include "engine/render/scanline.h"

namespace sonavel::render {
namespace {

std::vector<TSpan> Rect(double x0, double y0, double x1, double y1, int w = 10, int h = 10) {
    return RasterizeAliased({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, false, w, h);
}

TEST(Scanline, PixelCentresAndTies) {
    struct TCase {
        const char* Name;
        double X0, Y0, X1, Y1;
        std::vector<TSpan> Expected;
    };
    std::vector<TCase> cases = {
        {"on pixel edges", 1, 1, 3, 2, {{1, 1, 3}}},
        {"centres on the edges go right and down", 1.5, 1.5, 3.5, 2.5, {{1, 1, 3}}},
        {"a twip short of a centre", 1.55, 1, 3.45, 2, {{1, 2, 3}}},
        {"a 1/200 pixel short of a centre", 1.505, 1, 3.495, 2, {{1, 2, 3}}},
        {"positions snap to 1/256 pixel", 1.501, 1, 3.499, 2, {{1, 1, 3}}},
        {"thinner than a pixel between centres", 1.6, 1, 2.4, 2, {}},
        {"a hairline on a pixel boundary", 2.5, 0, 3.5, 3, {{0, 2, 3}, {1, 2, 3}, {2, 2, 3}}},
        {"clipped to the device", -5, -5, 2, 1, {{0, 0, 2}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Rect(c.X0, c.Y0, c.X1, c.Y1), c.Expected);
    }
}

TEST(Scanline, FillRulesCurvesAndIntersection) {
    // Two overlapping squares wound the same way: non-zero fills the overlap, even-odd does not.
    std::vector<TPolygon> two = {{{0, 0}, {4, 0}, {4, 1}, {0, 1}}, {{2, 0}, {6, 0}, {6, 1}, {2, 1}}};
    EXPECT_EQ(RasterizeAliased(two, false, 10, 10), (std::vector<TSpan>{{0, 0, 6}}));
    EXPECT_EQ(RasterizeAliased(two, true, 10, 10), (std::vector<TSpan>{{0, 0, 2}, {0, 4, 6}}));

    // A curve bulging right reaches further in the middle row than at the top and bottom.
    TPath path;
    path.MoveTo(0, 0);
    path.QuadTo(16, 5, 0, 10);
    path.Close();
    std::vector<TSpan> spans = RasterizeAliased(FlattenPath(path, TMatrix{}), false, 20, 10);
    ASSERT_EQ(spans.size(), 10u);
    EXPECT_EQ(spans[4].X1, 8);  // x(t) at y = 4.5 is a little under 8
    EXPECT_LT(spans[0].X1, 3);

    // The point between a curve's two chords lands on whole device twips, halves rounded up:
    // the middle of this one lies at y = 5.5 twips and is placed at 6.
    TPath bend;
    bend.MoveTo(0, 0);
    bend.QuadTo(10, 11, 20, 0);
    std::vector<TPolygon> chords = FlattenPath(bend, TMatrix::Scale(0.05, 0.05));
    ASSERT_EQ(chords.size(), 1u);
    ASSERT_EQ(chords[0].size(), 3u);
    EXPECT_DOUBLE_EQ(chords[0][1].X, 0.5);
    EXPECT_DOUBLE_EQ(chords[0][1].Y, 0.3);
    EXPECT_DOUBLE_EQ(chords[0][2].X, 1);
    // A mask's chord points stay where the curve puts them.
    std::vector<TPolygon> maskChords = FlattenPath(bend, TMatrix::Scale(0.05, 0.05), false);
    ASSERT_EQ(maskChords.size(), 1u);
    ASSERT_EQ(maskChords[0].size(), 3u);
    EXPECT_DOUBLE_EQ(maskChords[0][1].Y, 0.275);

    std::vector<TSpan> a = {{0, 0, 5}, {1, 2, 8}, {3, 0, 9}}, b = {{0, 3, 9}, {1, 0, 3}, {1, 5, 6}, {2, 0, 9}};
    EXPECT_EQ(IntersectSpans(a, b), (std::vector<TSpan>{{0, 3, 5}, {1, 2, 3}, {1, 5, 6}}));
    // Union: any order in, overlapping and touching spans of a row merged, empty ones dropped.
    EXPECT_EQ(UnionSpans({{1, 5, 6}, {0, 3, 9}, {1, 0, 3}, {0, 0, 5}, {1, 3, 4}, {2, 4, 4}}),
              (std::vector<TSpan>{{0, 0, 9}, {1, 0, 4}, {1, 5, 6}}));
}

} // namespace
} // namespace sonavel::render
