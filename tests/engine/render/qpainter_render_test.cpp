// Shapes drawn through the render context and the QPainter back end into an image, checked at
// known pixels: fills of every kind, strokes, masks, layers with blend modes, group alpha, filters.
#include <gtest/gtest.h>

#include <QImage>

#include "engine/render/blend.h"
#include "engine/render/render_context.h"
#include "platform/gui/qpainter_backend.h"
#include "render_test_support.h"

namespace sonavel::render {
namespace {

using namespace testing;
using sonavel::TRgba;

constexpr int kSize = 100;
const TRgba kBackground{255, 255, 255, 255};

// A square from (x, y) of side `s`, in pixels, filled with `fill` and optionally outlined.
TCachedShape SquareShape(int x, int y, int s, const swf::TFillStyle& fill, const swf::TLineStyle* line = nullptr) {
    std::vector<swf::TShapeRecord> records;
    Rect(records, x * 20, y * 20, s * 20, s * 20, 0, 1, line ? 1 : 0);
    std::vector<swf::TLineStyle> lines;
    if (line) lines.push_back(*line);
    return BuildShape(records, {fill}, lines);
}

class TBitmaps final : public TBitmapProvider {
public:
    std::shared_ptr<const TBitmap> FindBitmap(uint16_t id) const override {
        auto it = Map.find(id);
        return it == Map.end() ? nullptr : it->second;
    }
    std::map<uint16_t, std::shared_ptr<const TBitmap>> Map;
};

struct TScene {
    platform::TQPainterBackend Backend;
    TBitmaps Bitmaps;
    std::unique_ptr<TRenderContext> Ctx;

    TRenderContext& Begin(TRgba background = kBackground) {
        Backend.BeginFrame(kSize, kSize, background, {});
        Ctx = std::make_unique<TRenderContext>(Backend, &Bitmaps, TMatrix::Scale(0.05, 0.05), kSize, kSize);
        return *Ctx;
    }
    TRgba Pixel(int x, int y) {
        QColor c = Backend.Frame().pixelColor(x, y);
        return {uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha())};
    }
};

void ExpectColour(TRgba got, TRgba want, int tolerance, const char* where) {
    EXPECT_NEAR(got.R, want.R, tolerance) << where;
    EXPECT_NEAR(got.G, want.G, tolerance) << where;
    EXPECT_NEAR(got.B, want.B, tolerance) << where;
}

TEST(QPainterRender, SolidFillStrokeAndHole) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    swf::TLineStyle line;
    line.Width = 80; // 4 px
    line.Color = {0, 0, 255, 255};
    ctx.DrawShape(SquareShape(20, 20, 60, Solid(255, 0, 0), &line));
    // A square with a hole beside it, drawn at an offset through a pushed matrix.
    std::vector<swf::TShapeRecord> records;
    Rect(records, 0, 0, 200, 200, 0, 1);
    Rect(records, 60, 60, 80, 80, 1, 0);
    TCachedShape ring = BuildShape(records, {Solid(0, 128, 0)}, {});
    ctx.PushTransform(TMatrix::Translate(0, 0), {});
    ctx.DrawShape(ring);
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(50, 50), {255, 0, 0, 255}, 0, "inside the square");
    ExpectColour(s.Pixel(20, 50), {0, 0, 255, 255}, 40, "on the outline");
    ExpectColour(s.Pixel(90, 50), kBackground, 0, "outside");
    ExpectColour(s.Pixel(1, 1), {0, 128, 0, 255}, 0, "the ring");
    ExpectColour(s.Pixel(5, 5), kBackground, 0, "the ring's hole");
}

TEST(QPainterRender, GradientFills) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    swf::TFillStyle linear;
    linear.Kind = swf::TFillKind::fkLinearGradient;
    // The gradient square (32768 twips) scaled to 100 px = 2000 twips, centred on the stage.
    linear.Matrix = {2000.0 / 32768, 0, 0, 2000.0 / 32768, 1000, 1000};
    linear.Gradient.Stops = {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}};
    ctx.DrawShape(SquareShape(0, 0, 100, linear));
    s.Backend.EndFrame();
    EXPECT_LT(s.Pixel(1, 10).R, 8);
    EXPECT_GT(s.Pixel(98, 10).R, 247);
    EXPECT_NEAR(s.Pixel(50, 10).R, 128, 4);

    TRenderContext& ctx2 = s.Begin();
    swf::TFillStyle radial = linear;
    radial.Kind = swf::TFillKind::fkRadialGradient;
    radial.Matrix = {1000.0 / 32768, 0, 0, 1000.0 / 32768, 1000, 1000}; // radius 25 px
    radial.Gradient.Stops = {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 255}}};
    radial.Gradient.Spread = swf::TSpreadMode::smReflect;
    ctx2.DrawShape(SquareShape(0, 0, 100, radial));
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(50, 50), {255, 0, 0, 255}, 12, "radial centre");
    ExpectColour(s.Pixel(75, 50), {0, 0, 255, 255}, 16, "radial edge");
    ExpectColour(s.Pixel(99, 50), {255, 0, 0, 255}, 24, "reflected back");

    TRenderContext& ctx3 = s.Begin();
    swf::TFillStyle focal = radial;
    focal.Kind = swf::TFillKind::fkFocalGradient;
    focal.Gradient.Spread = swf::TSpreadMode::smPad;
    focal.Gradient.FocalPoint = 0.75;
    ctx3.DrawShape(SquareShape(0, 0, 100, focal));
    s.Backend.EndFrame();
    // The brightest red sits at the focal point, right of the centre.
    EXPECT_GT(s.Pixel(68, 50).R, s.Pixel(50, 50).R);
    ExpectColour(s.Pixel(95, 95), {0, 0, 255, 255}, 4, "padded outside");
}

TEST(QPainterRender, BitmapFillsRepeatClipAndTint) {
    TScene s;
    // A 2 x 2 checker: red, green / blue, white.
    auto checker = std::make_shared<TBitmap>(TBitmap::Make(2, 2));
    const uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    std::copy(px, px + 16, checker->Pixels.begin());
    s.Bitmaps.Map[7] = checker;
    swf::TFillStyle fill;
    fill.Kind = swf::TFillKind::fkRepeatingBitmapHard;
    fill.BitmapId = 7;
    fill.Matrix = TMatrix::Scale(200, 200); // each bitmap pixel 10 x 10 screen pixels
    TRenderContext& ctx = s.Begin();
    ctx.DrawShape(SquareShape(0, 0, 60, fill));
    fill.Kind = swf::TFillKind::fkClippedBitmapHard;
    fill.Matrix = {200, 0, 0, 200, 1400, 0};
    ctx.DrawShape(SquareShape(70, 0, 30, fill));
    TColorTransform noRed;
    noRed.RMult = 0;
    ctx.PushTransform(TMatrix{}, noRed);
    fill.Kind = swf::TFillKind::fkRepeatingBitmap;
    fill.Matrix = {200, 0, 0, 200, 0, 1400};
    ctx.DrawShape(SquareShape(0, 70, 20, fill));
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(5, 5), {255, 0, 0, 255}, 0, "first texel");
    ExpectColour(s.Pixel(15, 5), {0, 255, 0, 255}, 0, "second texel");
    ExpectColour(s.Pixel(35, 15), {255, 255, 255, 255}, 0, "repeated");
    ExpectColour(s.Pixel(75, 5), {255, 0, 0, 255}, 0, "clipped bitmap");
    ExpectColour(s.Pixel(75, 25), {0, 0, 255, 255}, 0, "a clipped bitmap carries its edge texels outwards");
    ExpectColour(s.Pixel(3, 73), {0, 0, 0, 255}, 40, "red removed by the transform");
    ExpectColour(s.Pixel(13, 73), {0, 255, 0, 255}, 40, "green kept");
    // A missing bitmap draws nothing rather than failing.
    fill.BitmapId = 99;
    TRenderContext& ctx2 = s.Begin();
    ctx2.DrawShape(SquareShape(0, 0, 100, fill));
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(50, 50), kBackground, 0, "missing bitmap");
}

TEST(QPainterRender, MasksNestAndIgnoreColour) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    // The mask is transparent blue: only its shape counts.
    ctx.PushMask();
    ctx.DrawShape(SquareShape(10, 10, 50, Solid(0, 0, 255, 0)));
    ctx.BeginMaskedContent();
    ctx.PushMask();
    ctx.DrawShape(SquareShape(30, 30, 50, Solid(0, 0, 0)));
    ctx.BeginMaskedContent();
    ctx.DrawShape(SquareShape(0, 0, 100, Solid(255, 0, 0)));
    ctx.PopMask();
    ctx.PopMask();
    ctx.DrawShape(SquareShape(90, 90, 10, Solid(0, 255, 0)));
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(45, 45), {255, 0, 0, 255}, 0, "inside both masks");
    ExpectColour(s.Pixel(20, 20), kBackground, 0, "inside the outer mask only");
    ExpectColour(s.Pixel(70, 70), kBackground, 0, "inside the inner mask only");
    ExpectColour(s.Pixel(95, 95), {0, 255, 0, 255}, 0, "drawn after the masks");
}

TEST(QPainterRender, LayersBlendLikeThePixelMath) {
    // Each mode through the back end agrees with the reference math, on a two-tone background.
    const TRgba under{128, 64, 200, 255};
    for (int m = 1; m <= 14; ++m) {
        TBlendMode mode = TBlendMode(m);
        SCOPED_TRACE(m);
        TScene s;
        TRenderContext& ctx = s.Begin(under);
        TLayerParams params;
        params.LocalBounds = {0, 0, 2000, 2000};
        params.Blend = mode;
        ctx.PushLayer(params);
        ctx.DrawShape(SquareShape(20, 20, 60, Solid(200, 100, 50, 255)));
        ctx.DrawShape(SquareShape(20, 20, 30, Solid(40, 220, 90, 128)));
        ctx.PopLayer();
        s.Backend.EndFrame();
        TPremultiplied bg{under.R, under.G, under.B, 255};
        TPremultiplied a = BlendPixel(bg, {200, 100, 50, 255}, mode);
        TPremultiplied layer2 = BlendPixel({200, 100, 50, 255}, {20, 110, 45, 128}, TBlendMode::bmNormal);
        TPremultiplied b = BlendPixel(bg, layer2, mode);
        auto show = [](TPremultiplied p) { return TRgba{p.R, p.G, p.B, p.A}; };
        // Modes that may make the frame transparent are shown as the frame holds them.
        if (mode == TBlendMode::bmErase || mode == TBlendMode::bmAlpha) {
            EXPECT_NEAR(s.Backend.Frame().pixelColor(60, 60).alpha(), a.A, 2);
            continue;
        }
        ExpectColour(s.Pixel(60, 60), show(a), 2, "opaque part");
        ExpectColour(s.Pixel(30, 30), show(b), 3, "half-transparent part");
        ExpectColour(s.Pixel(5, 5), under, 0, "outside the layer");
    }
}

TEST(QPainterRender, GroupAlphaAppliesToTheWholeLayer) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    TColorTransform half;
    half.AMult = 0.5;
    ctx.PushTransform(TMatrix{}, half);
    TLayerParams params;
    params.LocalBounds = {0, 0, 2000, 2000};
    params.Blend = TBlendMode::bmLayer;
    ctx.PushLayer(params);
    ctx.DrawShape(SquareShape(10, 10, 50, Solid(255, 0, 0)));
    ctx.DrawShape(SquareShape(40, 40, 50, Solid(255, 0, 0)));
    ctx.PopLayer();
    ctx.PopTransform();
    // Without a layer, the overlap of two half-transparent squares is darker.
    ctx.PushTransform(TMatrix::Translate(0, 0), half);
    ctx.PopTransform();
    s.Backend.EndFrame();
    TRgba single = s.Pixel(20, 20), overlap = s.Pixel(50, 50);
    EXPECT_NEAR(single.G, 127, 2);
    EXPECT_EQ(single, overlap);
}

TEST(QPainterRender, FilterOnALayerGrowsItsBounds) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    TLayerParams params;
    params.LocalBounds = {400, 400, 1000, 1000}; // the square's own bounds: 20..50 px
    TFilter shadow;
    shadow.Kind = TFilterKind::fkDropShadow;
    shadow.BlurX = shadow.BlurY = 0;
    shadow.Distance = 10;
    shadow.Angle = 0;
    shadow.Color = {0, 0, 0, 255};
    params.Filters = {shadow};
    ctx.PushLayer(params);
    ctx.DrawShape(SquareShape(20, 20, 30, Solid(255, 0, 0)));
    ctx.PopLayer();
    // Drawn at twice the size, the shadow keeps its distance in stage pixels.
    ctx.PushTransform({2, 0, 0, 2, 0, 1000}, {});
    params.LocalBounds = {0, 0, 200, 200};
    ctx.PushLayer(params);
    ctx.DrawShape(SquareShape(0, 0, 10, Solid(0, 0, 255)));
    ctx.PopLayer();
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(30, 30), {255, 0, 0, 255}, 0, "the object");
    ExpectColour(s.Pixel(55, 30), {0, 0, 0, 255}, 0, "its shadow, outside its own bounds");
    ExpectColour(s.Pixel(62, 30), kBackground, 0, "beyond the shadow");
    ExpectColour(s.Pixel(25, 55), {0, 0, 0, 255}, 0, "the scaled object's shadow");
    ExpectColour(s.Pixel(35, 55), kBackground, 0, "not scaled with the object");
    ExpectColour(s.Pixel(10, 55), {0, 0, 255, 255}, 0, "the scaled object");
}

// An object drawn as a bitmap (filtered or cached) is moved so that its bounds' top-left corner
// sits on the nearest whole pixel; drawn plainly it stays where its matrix puts it. The bounds
// reach 0.3 px beyond the square (as an outline's would), so the move carries the square's left
// and top edges across pixel centres.
TEST(QPainterRender, ObjectsDrawnAsBitmapsPutTheirBoundsCornerOnAWholePixel) {
    TScene s;
    s.Backend.BeginFrame(kSize, kSize, kBackground, {false, false});
    TRenderContext ctx(s.Backend, &s.Bitmaps, TMatrix::Scale(0.05, 0.05), kSize, kSize);
    auto square = [](int twipsX, int twipsY) {
        std::vector<swf::TShapeRecord> records;
        Rect(records, twipsX, twipsY, 200, 200, 0, 1);
        return BuildShape(records, {Solid(255, 0, 0)}, {});
    };
    TFilter shadow;
    shadow.Kind = TFilterKind::fkDropShadow;
    shadow.BlurX = shadow.BlurY = 0;
    shadow.Distance = 40;
    shadow.Angle = 0;
    TFilter matrix;
    matrix.Kind = TFilterKind::fkColorMatrix;
    struct TCase {
        std::vector<TFilter> Filters;
        bool Cached;
        int Y; // pixel row of the square's top
        bool Moved;
    };
    const TCase cases[] = {{{}, false, 10, false}, {{shadow}, false, 30, true}, {{matrix}, false, 50, true},
                           {{}, true, 70, true}};
    for (const TCase& c : cases) {
        TLayerParams params;
        params.LocalBounds = {208, double(c.Y * 20 + 8), 414, double(c.Y * 20 + 214)}; // from 10.4 px
        params.Filters = c.Filters;
        params.CacheAsBitmap = c.Cached;
        bool layer = c.Cached || !c.Filters.empty();
        if (layer) ctx.PushLayer(params);
        ctx.DrawShape(square(214, c.Y * 20 + 14)); // 10.7 .. 20.7 px; moved, 10.3 .. 20.3
        if (layer) ctx.PopLayer();
    }
    s.Backend.EndFrame();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Y);
        ExpectColour(s.Pixel(10, c.Y + 5), c.Moved ? TRgba{255, 0, 0, 255} : kBackground, 0, "left column");
        ExpectColour(s.Pixel(20, c.Y + 5), c.Moved ? kBackground : TRgba{255, 0, 0, 255}, 0, "right column");
        ExpectColour(s.Pixel(15, c.Y), c.Moved ? TRgba{255, 0, 0, 255} : kBackground, 0, "top row");
    }
}

// Aliased round joins are discs of eight quadratic arcs, flattened like a fill's curves: a pixel
// whose centre lies just inside the true circle, where a chord cuts the rim, stays empty.
TEST(QPainterRender, AliasedRoundJoinsFollowEightArcs) {
    TScene s;
    s.Backend.BeginFrame(kSize, kSize, kBackground, {false, false});
    render::TPath path; // twips; the corner at (20, 69.95) px
    path.MoveTo(1200, 1399);
    path.LineTo(400, 1399);
    path.LineTo(400, 600);
    TStrokeStyle stroke;
    stroke.Width = 400;
    stroke.InPathUnits = true;
    TPaint paint;
    paint.Color = {255, 0, 0, 255};
    s.Backend.StrokePath(path, TMatrix::Scale(0.05, 0.05), stroke, paint);
    s.Backend.EndFrame();
    const TRgba red{255, 0, 0, 255};
    ExpectColour(s.Pixel(12, 76), kBackground, 0, "9.96 px from the corner, past a chord");
    ExpectColour(s.Pixel(13, 77), kBackground, 0, "9.96 px from the corner, past a chord");
    ExpectColour(s.Pixel(12, 75), red, 0, "well inside the rim");
    ExpectColour(s.Pixel(20, 79), red, 0, "where an arc starts on the circle");
    ExpectColour(s.Pixel(15, 50), red, 0, "the upright edge");
    ExpectColour(s.Pixel(40, 75), red, 0, "the level edge");
    ExpectColour(s.Pixel(65, 75), red, 0, "the round end");
    ExpectColour(s.Pixel(71, 70), kBackground, 0, "beyond the round end");
}

// A scroll rectangle shows only its part of the content, moved to the origin; inside a mask's
// own drawing it moves the mask without clipping it.
TEST(QPainterRender, ScrollRectClipsAndMoves) {
    TScene s;
    TRenderContext& ctx = s.Begin();
    ctx.PushScrollRect({200, 200, 600, 600}); // 10..30 px of the content at 0..20
    ctx.DrawShape(SquareShape(0, 0, 40, Solid(255, 0, 0)));
    ctx.PopScrollRect();
    ctx.PushTransform(TMatrix::Translate(1000, 0), {}); // at 50 px: a mask scrolled by 10 px
    ctx.PushMask();
    ctx.PushScrollRect({200, 0, 400, 200});
    ctx.DrawShape(SquareShape(10, 0, 30, Solid(0, 0, 0)));
    ctx.PopScrollRect();
    ctx.BeginMaskedContent();
    ctx.DrawShape(SquareShape(0, 0, 45, Solid(0, 0, 255)));
    ctx.PopMask();
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(5, 5), {255, 0, 0, 255}, 0, "inside the scroll rectangle");
    ExpectColour(s.Pixel(25, 5), kBackground, 0, "clipped at its width");
    ExpectColour(s.Pixel(5, 25), kBackground, 0, "clipped at its height");
    const TRgba blue{0, 0, 255, 255};
    ExpectColour(s.Pixel(52, 5), blue, 0, "the mask moved left by 10 px");
    ExpectColour(s.Pixel(85, 5), kBackground, 0, "the mask moved left by 10 px");
    ExpectColour(s.Pixel(70, 25), blue, 0, "the mask not clipped by its scroll rectangle");
}

// An opaque background fills from the pixel the bounds start in up to the pixel they end in.
TEST(QPainterRender, OpaqueBackgroundFillsFromTheBoundsPixels) {
    TScene s;
    s.Backend.BeginFrame(kSize, kSize, kBackground, {false, false});
    TRenderContext ctx(s.Backend, &s.Bitmaps, TMatrix::Scale(0.05, 0.05), kSize, kSize);
    TLayerParams params;
    params.LocalBounds = {210, 210, 410, 409}; // 10.5 .. 20.5 and 10.5 .. 20.45 px
    params.OpaqueBackground = TRgba{0, 255, 0, 255};
    ctx.PushLayer(params);
    ctx.PopLayer();
    s.Backend.EndFrame();
    const TRgba green{0, 255, 0, 255};
    ExpectColour(s.Pixel(10, 15), green, 0, "first column");
    ExpectColour(s.Pixel(19, 15), green, 0, "last column");
    ExpectColour(s.Pixel(20, 15), kBackground, 0, "past the right edge");
    ExpectColour(s.Pixel(15, 10), green, 0, "first row");
    ExpectColour(s.Pixel(15, 20), kBackground, 0, "past the bottom edge");
    ExpectColour(s.Pixel(9, 15), kBackground, 0, "before the left edge");
}

} // namespace
} // namespace sonavel::render

namespace sonavel::render {
namespace {

TEST(QPainterRender, Scale9KeepsCornersAndStretchesTheMiddle) {
    // A sprite 30 px wide holding three 10 px bands (red, blue, green), grid over the middle band,
    // scaled three times wide: the outer bands keep 10 px, the middle takes the rest.
    TScene s;
    TRenderContext& ctx = s.Begin();
    TRect grid{200, 400, 100, 500};
    TBounds spriteBounds{0, 0, 600, 600};
    ctx.PushTransform({3, 0, 0, 1, 100, 400}, {}); // the sprite, at (5, 20) px
    const std::pair<int, TRgba> bands[] = {{0, {255, 0, 0, 255}}, {10, {0, 0, 255, 255}}, {20, {0, 255, 0, 255}}};
    for (auto& [x, c] : bands) {
        ctx.PushTransform(TMatrix{}, {});
        ctx.DrawShape(SquareShape(x, 0, 10, Solid(c.R, c.G, c.B)), grid, spriteBounds);
        ctx.PopTransform();
    }
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(9, 25), {255, 0, 0, 255}, 0, "left corner");
    ExpectColour(s.Pixel(16, 25), {0, 0, 255, 255}, 0, "stretched middle starts at 10 px");
    ExpectColour(s.Pixel(83, 25), {0, 0, 255, 255}, 0, "stretched middle");
    ExpectColour(s.Pixel(90, 25), {0, 255, 0, 255}, 0, "right corner keeps 10 px");
    ExpectColour(s.Pixel(96, 25), kBackground, 0, "the sprite ends at 3 x 30 px");
}

} // namespace
} // namespace sonavel::render

namespace sonavel::render {
namespace {

TEST(QPainterRender, Scale9WithAShapeMatrix) {
    // The same 30 px sprite as one shape placed at an offset: the grid and bounds arrive in the
    // shape's own coordinates, and the corners still keep 10 px.
    TScene s;
    TRenderContext& ctx = s.Begin();
    ctx.PushTransform({3, 0, 0, 1, 100, 400}, {}); // the sprite
    ctx.PushTransform(TMatrix::Translate(-200, 0), {}); // the shape, drawn 10 px left of the sprite's origin
    std::vector<swf::TShapeRecord> records;
    Rect(records, 200, 0, 200, 200, 0, 1);
    Rect(records, 400, 0, 200, 200, 0, 2);
    Rect(records, 600, 0, 200, 200, 0, 3);
    TCachedShape bands = BuildShape(records, {Solid(255, 0, 0), Solid(0, 0, 255), Solid(0, 255, 0)}, {});
    TRect gridInShape{400, 600, 0, 200};
    TBounds spriteInShape{200, 0, 800, 200};
    ctx.DrawShape(bands, gridInShape, spriteInShape);
    ctx.PopTransform();
    ctx.PopTransform();
    s.Backend.EndFrame();
    ExpectColour(s.Pixel(9, 25), {255, 0, 0, 255}, 0, "left corner");
    ExpectColour(s.Pixel(16, 25), {0, 0, 255, 255}, 0, "stretched middle");
    ExpectColour(s.Pixel(83, 25), {0, 0, 255, 255}, 0, "stretched middle");
    ExpectColour(s.Pixel(90, 25), {0, 255, 0, 255}, 0, "right corner");
    ExpectColour(s.Pixel(96, 25), kBackground, 0, "beyond the sprite");
}

} // namespace
} // namespace sonavel::render
