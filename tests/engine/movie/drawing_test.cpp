// The drawing API's shape: fills closing back to their start, contours, line styles, bounds
// and hit testing, as scripts build them.

#include <gtest/gtest.h>

#include "engine/movie/drawing.h"
#include "engine/movie/shape_object.h"

namespace sonavel::movie {
namespace {

constexpr double T = 20; // twips per pixel

TPoint Px(double x, double y) { return {x * T, y * T}; }

swf::TFillStyle Solid(uint8_t r, uint8_t g, uint8_t b) {
    swf::TFillStyle f;
    f.Color = {r, g, b, 255};
    return f;
}

swf::TLineStyle Line(double widthPx) {
    swf::TLineStyle l;
    // Widths are held in whole twips, so the cast drops any fraction: 4 px becomes 80, and 0 stays
    // a style of width zero, which is not the same as having no style.
    l.Width = uint16_t(widthPx * T);
    return l;
}

bool Hit(const TDrawing& d, double x, double y) { return d.Contains(Px(x, y)); }

TEST(Drawing, AFillLeftOpenIsClosedBackToItsStartAndThatEdgeIsStroked) {
    TDrawing d;
    d.BeginFill(Solid(0, 255, 0));
    d.SetLineStyle(Line(4));
    d.MoveTo(Px(100, 100));
    d.LineTo(Px(200, 100));
    d.LineTo(Px(200, 200));
    // There is no EndFill before this: asking for the shape is enough to close the open fill from
    // (200, 200) back to (100, 100).
    const render::TCachedShape& s = d.Shape();
    ASSERT_EQ(s.Layers.size(), 1u);
    ASSERT_EQ(s.Layers[0].Fills.size(), 1u);
    ASSERT_EQ(s.Layers[0].Strokes.size(), 1u);
    EXPECT_TRUE(Hit(d, 190, 120));  // inside the triangle
    EXPECT_FALSE(Hit(d, 110, 190)); // the other half of the square
    EXPECT_TRUE(Hit(d, 150, 150));  // on the closing edge's line
    // The closing edge counts for the bounds too, widened by half the line.
    TBounds b = d.Bounds();
    // The 4 px line reaches 2 px past the path: 100 - 2 on the left and 200 + 2 at the bottom.
    EXPECT_DOUBLE_EQ(b.XMin, 98 * T);
    EXPECT_DOUBLE_EQ(b.YMax, 202 * T);
}

TEST(Drawing, AMoveInsideAFillStartsAnotherContourOfIt) {
    TDrawing d;
    d.SetLineStyle(Line(10));
    d.BeginFill(Solid(0, 0, 255));
    d.MoveTo(Px(300, -50));
    d.LineTo(Px(300, -150));
    d.LineTo(Px(400, -150));
    // The pen jumps while the fill is open, so the first contour must close to (300, -50), not run
    // on to the new start.
    d.MoveTo(Px(0, 0));
    d.LineTo(Px(50, 0));
    d.LineTo(Px(50, 50));
    d.EndFill();
    EXPECT_TRUE(Hit(d, 330, -128));
    // The closing edge runs along x + y = 250. This point sums to 252.5, about 1.8 px off the edge
    // and within the line's half width of 5 px.
    EXPECT_TRUE(Hit(d, 352.5, -100)); // just outside, on the line closing the first contour
    EXPECT_TRUE(Hit(d, 45, 10));
    EXPECT_FALSE(Hit(d, 200, -100));
}

TEST(Drawing, OverlappingContoursOfOneFillCancelOut) {
    TDrawing d;
    d.BeginFill(Solid(255, 0, 0));
    // Both squares are drawn in the same direction, so a nonzero winding rule would fill the
    // middle. The inner one spans 25 to 75, which puts (50, 50) inside both and (10, 10) inside
    // the outer one alone.
    for (double inset : {0.0, 25.0}) {
        d.MoveTo(Px(inset, inset));
        d.LineTo(Px(100 - inset, inset));
        d.LineTo(Px(100 - inset, 100 - inset));
        d.LineTo(Px(inset, 100 - inset));
        d.LineTo(Px(inset, inset));
    }
    d.EndFill();
    EXPECT_TRUE(Hit(d, 10, 10));
    EXPECT_FALSE(Hit(d, 50, 50)); // even-odd: the hole
}

TEST(Drawing, LinesWithoutAStyleOnlyMoveThePen) {
    TDrawing d;
    d.LineTo(Px(100, 100));
    EXPECT_TRUE(d.Empty());
    EXPECT_FALSE(d.Bounds().Valid());
    d.SetLineStyle(Line(0)); // a hairline
    d.LineTo(Px(200, 100));
    EXPECT_TRUE(Hit(d, 150, 100));
    TBounds b = d.Bounds();
    // The unstyled line drew nothing but left the pen at (100, 100), where the hairline starts. A
    // zero width adds no margin to the bounds.
    EXPECT_DOUBLE_EQ(b.XMin, 100 * T);
    EXPECT_DOUBLE_EQ(b.XMax, 200 * T);
    d.SetLineStyle(std::nullopt);
    d.LineTo(Px(300, 300));
    EXPECT_DOUBLE_EQ(d.Bounds().YMax, 100 * T);
    d.Clear();
    EXPECT_TRUE(d.Empty());
    EXPECT_FALSE(d.Bounds().Valid());
}

TEST(Drawing, FillsDrawBeneathEveryLineAndKeepTheirOrder) {
    TDrawing d;
    d.SetLineStyle(Line(2));
    d.LineTo(Px(10, 10));
    d.BeginFill(Solid(1, 0, 0));
    d.LineTo(Px(20, 10));
    d.LineTo(Px(20, 20));
    // Beginning a second fill ends the first without an EndFill, and the new one starts at the
    // pen, (20, 20).
    d.BeginFill(Solid(2, 0, 0));
    d.LineTo(Px(30, 30));
    d.LineTo(Px(30, 40));
    d.EndFill();
    const render::TCachedShape& s = d.Shape();
    ASSERT_EQ(s.Layers.size(), 1u);
    ASSERT_EQ(s.Layers[0].Fills.size(), 2u);
    EXPECT_EQ(s.Layers[0].Fills[0].Style.Color.R, 1);
    EXPECT_EQ(s.Layers[0].Fills[1].Style.Color.R, 2);
    // The line style never changes, so the line drawn before the fills and the edges of both fills
    // share one stroke entry.
    EXPECT_EQ(s.Layers[0].Strokes.size(), 1u);
}

TEST(Drawing, ALineGradientAppliesFromWhereItIsSet) {
    TDrawing d;
    d.SetLineStyle(Line(3));
    d.LineTo(Px(10, 0));
    swf::TFillStyle g;
    g.Kind = swf::TFillKind::fkLinearGradient;
    g.Gradient.Stops = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
    d.SetLineFill(g);
    d.LineTo(Px(20, 0));
    const auto& strokes = d.Shape().Layers.at(0).Strokes;
    ASSERT_EQ(strokes.size(), 2u);
    // Setting the gradient starts a new stroke entry and leaves the earlier one plain; the new
    // entry keeps the 3 px width, 3 * 20 = 60 twips.
    EXPECT_FALSE(strokes[0].Style.Fill.has_value());
    ASSERT_TRUE(strokes[1].Style.Fill.has_value());
    EXPECT_EQ(strokes[1].Style.Width, 60);
    TDrawing none;
    none.SetLineFill(g); // no line style: nothing to give it to
    EXPECT_TRUE(none.Empty());
}

} // namespace
} // namespace sonavel::movie
