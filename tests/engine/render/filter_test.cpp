// The filters on small pixel buffers: where they paint, how far they reach, what they keep.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/filter.h"

namespace sonavel::render {
namespace {

// A w x h buffer with an opaque square of `color` from (x0,y0) to (x1,y1) exclusive.
TBitmap Square(int w, int h, int x0, int y0, int x1, int y1, TRgba color = {255, 0, 0, 255}) {
    TBitmap b = TBitmap::Make(w, h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint8_t* p = b.Row(y) + x * 4;
            p[0] = uint8_t(color.R * color.A / 255);
            p[1] = uint8_t(color.G * color.A / 255);
            p[2] = uint8_t(color.B * color.A / 255);
            p[3] = color.A;
        }
    return b;
}

TRgba At(const TBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(Filters, BlurSpreadsAndKeepsTotalAlpha) {
    TBitmap b = Square(40, 40, 16, 16, 24, 24);
    TFilter blur;
    blur.Kind = TFilterKind::fkBlur;
    blur.BlurX = blur.BlurY = 8; // 7 whole taps and a half at each end
    blur.Passes = 2;
    auto total = [](const TBitmap& x) {
        double s = 0;
        for (size_t i = 3; i < x.Pixels.size(); i += 4) s += x.Pixels[i];
        return s;
    };
    double before = total(b);
    ApplyFilter(b, blur);
    EXPECT_NEAR(total(b), before, before * 0.02);
    EXPECT_LT(At(b, 20, 20).A, 255);     // the centre has lost some
    EXPECT_GT(At(b, 12, 20).A, 0);       // and the outside gained
    EXPECT_EQ(At(b, 2, 20).A, 0);        // but not beyond the blur's reach
    EXPECT_EQ(At(b, 20, 20).G, 0);       // colour stays red
    EXPECT_LE(At(b, 12, 20).R, At(b, 12, 20).A);
    // Two passes of that box reach 2 * 4 pixels beyond the edge.
    TFilterMargin m = FilterMargin(blur);
    EXPECT_EQ(m.Left, 8);
    EXPECT_EQ(m.Bottom, 8);
    // A blur of one pixel or less changes nothing.
    TBitmap c = Square(10, 10, 3, 3, 6, 6);
    TBitmap copy = c;
    blur.BlurX = blur.BlurY = 1;
    ApplyFilter(c, blur);
    EXPECT_EQ(c.Pixels, copy.Pixels);
}

// A box of 2 weighs a pixel and its neighbours 1/4 1/2 1/4, for the blur filter and for a glow's
// alpha alike; a larger view widens the box beyond its centre pixel.
TEST(Filters, BoxOfTwoAndScaledBoxes) {
    TFilter blur;
    blur.Kind = TFilterKind::fkBlur;
    blur.BlurX = blur.BlurY = 2;
    blur.Passes = 1;
    TBitmap b = Square(11, 11, 5, 0, 6, 11);
    ApplyFilter(b, blur);
    EXPECT_EQ(At(b, 5, 5), (TRgba{128, 0, 0, 128}));
    EXPECT_EQ(At(b, 4, 5), (TRgba{64, 0, 0, 64}));
    EXPECT_EQ(At(b, 3, 5).A, 0);

    TFilter glow;
    glow.Kind = TFilterKind::fkGlow;
    glow.BlurX = glow.BlurY = 2;
    glow.Passes = 1;
    glow.Color = {0, 255, 0, 255};
    glow.Strength = 1;
    TBitmap g = Square(11, 11, 5, 0, 6, 11);
    ApplyFilter(g, glow);
    EXPECT_EQ(At(g, 5, 5), (TRgba{255, 0, 0, 255}));
    EXPECT_EQ(At(g, 4, 5), (TRgba{0, 64, 0, 64}));
    EXPECT_EQ(At(g, 6, 5), (TRgba{0, 64, 0, 64}));
    EXPECT_EQ(At(g, 3, 5).A, 0);
    EXPECT_EQ(FilterMargin(glow).Left, 1);

    blur.BlurX = 10;
    blur.BlurY = 0.5;
    TFilter scaled = ScaledFilter(blur, 2, 2);
    EXPECT_DOUBLE_EQ(scaled.BlurX, 19);
    EXPECT_LE(scaled.BlurY, 1); // no blur stays no blur
}

TEST(Filters, DropShadowFallsAtItsAngleAndDistance) {
    TFilter shadow;
    shadow.Kind = TFilterKind::fkDropShadow;
    shadow.BlurX = shadow.BlurY = 0;
    shadow.Distance = 5;
    shadow.Angle = 0; // to the right
    shadow.Color = {0, 0, 255, 255};
    shadow.Strength = 1;
    struct TCase {
        const char* Name;
        bool Inner, Knockout, Composite;
        int X, Y;
        TRgba Expected;
    };
    std::vector<TCase> cases = {
        {"object kept", false, false, true, 12, 15, {255, 0, 0, 255}},
        {"shadow beside it", false, false, true, 23, 15, {0, 0, 255, 255}},
        {"nothing on the other side", false, false, true, 7, 15, {0, 0, 0, 0}},
        {"knockout hides the object", false, true, true, 12, 15, {0, 0, 0, 0}},
        {"knockout keeps the shadow", false, true, true, 23, 15, {0, 0, 255, 255}},
        {"hidden object", false, false, false, 23, 15, {0, 0, 255, 255}},
        {"inner shadow on the lit side", true, false, true, 11, 15, {0, 0, 255, 255}},
        {"inner shadow leaves the rest", true, false, true, 18, 15, {255, 0, 0, 255}},
        {"inner shadow stays inside", true, false, true, 23, 15, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap b = Square(40, 30, 10, 10, 20, 20);
        TFilter f = shadow;
        f.Inner = c.Inner;
        f.Knockout = c.Knockout;
        f.CompositeSource = c.Composite;
        ApplyFilter(b, f);
        EXPECT_EQ(At(b, c.X, c.Y), c.Expected);
    }
    TFilterMargin m = FilterMargin(shadow);
    EXPECT_EQ(m.Right, 5);
    EXPECT_EQ(m.Left, 0);
}

TEST(Filters, GlowSurroundsAndBevelLightsOneSide) {
    TBitmap b = Square(40, 40, 15, 15, 25, 25);
    TFilter glow;
    glow.Kind = TFilterKind::fkGlow;
    glow.BlurX = glow.BlurY = 6;
    glow.Color = {0, 255, 0, 255};
    glow.Strength = 2;
    ApplyFilter(b, glow);
    for (auto [x, y] : {std::pair{14, 20}, {25, 20}, {20, 14}, {20, 25}}) {
        TRgba c = At(b, x, y);
        EXPECT_GT(c.G, 0) << x << "," << y;
        EXPECT_EQ(c.R, 0);
    }
    EXPECT_EQ(At(b, 20, 20), (TRgba{255, 0, 0, 255}));

    TBitmap v = Square(40, 40, 10, 10, 30, 30, {128, 128, 128, 255});
    TFilter bevel;
    bevel.Kind = TFilterKind::fkBevel;
    bevel.BlurX = bevel.BlurY = 4;
    bevel.Distance = 3;
    bevel.Angle = M_PI / 4; // light from the top left
    bevel.Inner = true;
    bevel.Color = {0, 0, 0, 255};
    bevel.HighlightColor = {255, 255, 255, 255};
    ApplyFilter(v, bevel);
    EXPECT_GT(At(v, 11, 11).R, 200); // highlight at the top-left edge
    EXPECT_LT(At(v, 28, 28).R, 60);  // shadow at the bottom-right edge
    EXPECT_EQ(At(v, 20, 20).R, 128); // the middle is untouched
    EXPECT_EQ(At(v, 5, 5).A, 0);     // an inner bevel stays inside
}

TEST(Filters, ColorMatrixAndConvolution) {
    TBitmap b = Square(3, 1, 0, 0, 3, 1, {200, 100, 50, 255});
    TFilter swap;
    swap.Kind = TFilterKind::fkColorMatrix;
    // Red and blue exchanged, green halved, plus 10.
    swap.ColorMatrix = {0, 0, 1, 0, 0, 0, 0.5f, 0, 0, 10, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    ApplyFilter(b, swap);
    EXPECT_EQ(At(b, 1, 0), (TRgba{50, 60, 200, 255}));

    // A 3x3 edge kernel on a one-pixel dot, with clamped and default-colour borders.
    TBitmap d = Square(5, 5, 2, 2, 3, 3, {255, 255, 255, 255});
    for (size_t i = 0; i < d.Pixels.size(); i += 4)
        if (d.Pixels[i + 3] == 0) d.Pixels[i + 3] = 255; // opaque black background
    TFilter conv;
    conv.Kind = TFilterKind::fkConvolution;
    conv.MatrixX = conv.MatrixY = 3;
    conv.Matrix = {0, 1, 0, 1, 1, 1, 0, 1, 0};
    conv.Divisor = 5;
    conv.PreserveAlpha = true;
    ApplyFilter(d, conv);
    EXPECT_EQ(At(d, 2, 2).R, 51);
    EXPECT_EQ(At(d, 2, 1).R, 51);
    EXPECT_EQ(At(d, 1, 1).R, 0);
    TBitmap e = Square(3, 3, 0, 0, 3, 3, {100, 100, 100, 255});
    conv.Clamp = false;
    conv.DefaultColor = {0, 0, 0, 255};
    conv.Divisor = 1;
    conv.Matrix = {1, 0, 0, 0, 0, 0, 0, 0, 0}; // the top-left neighbour
    ApplyFilter(e, conv);
    EXPECT_EQ(At(e, 0, 0).R, 0);   // outside: the default colour
    EXPECT_EQ(At(e, 1, 1).R, 100);
    EXPECT_EQ(FilterMargin(conv).Left, 0);
}

TEST(Filters, HugeParametersAreBounded) {
    TBitmap b = Square(8, 8, 2, 2, 6, 6);
    TFilter f;
    f.Kind = TFilterKind::fkDropShadow;
    f.BlurX = 1e9;
    f.BlurY = NAN;
    f.Passes = 1000;
    f.Distance = 1e12;
    TFilterMargin m = FilterMargin(f);
    EXPECT_LT(m.Left + m.Right, 20000);
    ApplyFilter(b, f); // must finish quickly and not crash
    TFilter conv;
    conv.Kind = TFilterKind::fkConvolution;
    conv.MatrixX = 3;
    conv.MatrixY = 3; // but no matrix values: ignored
    TBitmap before = b;
    ApplyFilter(b, conv);
    EXPECT_EQ(b.Pixels, before.Pixels);
    conv.MatrixX = conv.MatrixY = 200; // larger than any Flash kernel: ignored, not ground through
    conv.Matrix.assign(200 * 200, 1.f);
    ApplyFilter(b, conv);
    EXPECT_EQ(b.Pixels, before.Pixels);
    // However many filters a file lists, the margin and the work stay bounded.
    std::vector<TFilter> many(100, f);
    TFilterMargin total = FilterMargin(many);
    EXPECT_LE(total.Left, 256);
    EXPECT_LE(total.Bottom, 256);
    ApplyFilters(b, many);
}

} // namespace
} // namespace sonavel::render
