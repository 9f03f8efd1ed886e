// Gradient ramps and spreads, colour transforms on paints and pixels, blend-mode pixel math.
#include <gtest/gtest.h>

#include "engine/render/blend.h"
#include "engine/render/gradient.h"
#include "engine/render/render_context.h"
#include "render_test_support.h"

namespace sonavel::render {
namespace {

using swf::TInterpolation;
using swf::TSpreadMode;

// The stops span the whole ratio range, so in plain RGB ramp entry i is simply the grey i.
std::vector<swf::TGradientStop> BlackToWhite() { return {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}; }

TEST(Gradient, ColourAtPositions) {
    struct TCase {
        const char* Name;
        std::vector<swf::TGradientStop> Stops;
        TInterpolation Interp;
        TSpreadMode Spread;
        // Position along the gradient before the spread mode is applied: 0 is the start, 1 the
        // end, and values outside that range test the spread.
        double T;
        TRgba Expected;
    };
    // Stops sharing a ratio take one entry each, one after the other; past the end they drop out.
    std::vector<swf::TGradientStop> steps = {
        {0, {1, 0, 0, 255}}, {0, {2, 0, 0, 255}}, {255, {3, 0, 0, 255}}, {255, {4, 0, 0, 255}}};
    // The run at 70 takes entries 70 and 71, the run at 140 takes 140 and 141. So 71.5 / 256, the
    // middle of entry 71, shows the second stop of the first run.
    std::vector<swf::TGradientStop> inner = {
        {70, {10, 0, 0, 255}}, {70, {20, 0, 0, 255}}, {140, {30, 0, 0, 255}}, {140, {40, 0, 0, 255}}};
    // Neither end of the range has a stop, so entries below 64 repeat the first colour and those
    // above 192 the last. Alpha is interpolated like the colours: 160 is halfway from 128 to 192
    // and gives (255 + 128) / 2, about 192.
    std::vector<swf::TGradientStop> three = {{64, {255, 0, 0, 255}}, {128, {0, 255, 0, 255}}, {192, {0, 0, 255, 128}}};
    // Repeat takes 1.25 back to 0.25, grey 64; reflect folds it to 0.75, grey 191, and folds -0.25
    // to 0.25. In the run at the end, the second stop at 255 would need an entry 256, so position
    // 1 shows the first of the two, with red 3.
    std::vector<TCase> cases = {
        {"start", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smPad, 0, {0, 0, 0, 255}},
        {"middle", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smPad, 128 / 255.0, {128, 128, 128, 255}},
        {"pad past the end", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smPad, 1.7, {255, 255, 255, 255}},
        {"pad before the start", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smPad, -0.5, {0, 0, 0, 255}},
        {"repeat", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smRepeat, 1.25, {64, 64, 64, 255}},
        {"reflect", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smReflect, 1.25, {191, 191, 191, 255}},
        {"reflect below zero", BlackToWhite(), TInterpolation::inRgb, TSpreadMode::smReflect, -0.25, {64, 64, 64, 255}},
        // Halfway in linear light is brighter than halfway in sRGB numbers.
        {"linear RGB", BlackToWhite(), TInterpolation::inLinearRgb, TSpreadMode::smPad, 128 / 255.0, {188, 188, 188, 255}},
        {"before the first stop", three, TInterpolation::inRgb, TSpreadMode::smPad, 10 / 255.0, {255, 0, 0, 255}},
        {"between stops", three, TInterpolation::inRgb, TSpreadMode::smPad, 96 / 255.0, {128, 128, 0, 255}},
        {"alpha between stops", three, TInterpolation::inRgb, TSpreadMode::smPad, 160 / 255.0, {0, 128, 128, 192}},
        {"a run of stops at the start", steps, TInterpolation::inRgb, TSpreadMode::smPad, 0, {1, 0, 0, 255}},
        {"the run's second stop", steps, TInterpolation::inRgb, TSpreadMode::smPad, 1.5 / 256, {2, 0, 0, 255}},
        {"a run of stops at the end", steps, TInterpolation::inRgb, TSpreadMode::smPad, 1, {3, 0, 0, 255}},
        {"before an inner run", inner, TInterpolation::inRgb, TSpreadMode::smPad, 60 / 255.0, {10, 0, 0, 255}},
        {"inside an inner run", inner, TInterpolation::inRgb, TSpreadMode::smPad, 71.5 / 256, {20, 0, 0, 255}},
        {"after an inner run", inner, TInterpolation::inRgb, TSpreadMode::smPad, 200 / 255.0, {40, 0, 0, 255}},
        {"after the last stop", three, TInterpolation::inRgb, TSpreadMode::smPad, 1, {0, 0, 255, 128}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRgba got = GradientColorAt(c.Stops, c.Interp, c.Spread, c.T);
        // One step of tolerance leaves room for rounding in the interpolation.
        EXPECT_NEAR(got.R, c.Expected.R, 1);
        EXPECT_NEAR(got.G, c.Expected.G, 1);
        EXPECT_NEAR(got.B, c.Expected.B, 1);
        EXPECT_NEAR(got.A, c.Expected.A, 1);
    }
}

TEST(Gradient, UnsortedAndSingleStopsStayInRange) {
    // A lone stop fills the whole ramp, on both sides of its ratio.
    TGradientRamp one = BuildGradientRamp({{100, {10, 20, 30, 40}}}, TInterpolation::inRgb);
    for (const TRgba& c : one) EXPECT_EQ(c, (TRgba{10, 20, 30, 40}));
    // Without stops there is no colour to repeat, and the ramp starts out transparent.
    TGradientRamp none = BuildGradientRamp({}, TInterpolation::inRgb);
    EXPECT_EQ(none[0].A, 0);
    // Stops out of order: no crash, every entry one of the stop colours or between them.
    TGradientRamp odd = BuildGradientRamp({{200, {255, 0, 0, 255}}, {50, {0, 0, 255, 255}}}, TInterpolation::inRgb);
    // Entry 0 takes the stop listed first, red at 200. Had the stops been sorted by ratio, it
    // would be the blue one at 50.
    EXPECT_EQ(odd[0], (TRgba{255, 0, 0, 255}));
}

TEST(ColorTransform, AppliedToPixelsAndPaints) {
    // Premultiplied pixels: half-transparent red, then a transform that halves red and adds green.
    uint8_t px[8] = {128, 0, 0, 128, 0, 0, 0, 0};
    // Fields left unset keep their channel as it is, so only red and green change here.
    TColorTransform ct;
    ct.RMult = 0.5;
    ct.GAdd = 100;
    // The count is in pixels, not bytes. The offset applies to the straight colour, so alpha has
    // to be divided out first and multiplied back in after: green ends at 100 * 128 / 255, about
    // 50, where adding to the stored bytes would give 100.
    ApplyColorTransform(px, 2, ct);
    EXPECT_NEAR(px[0], 64, 1);  // straight red 255 -> 127, times alpha 0.5
    EXPECT_NEAR(px[1], 50, 1);  // straight green 100, times alpha 0.5
    EXPECT_EQ(px[3], 128);
    EXPECT_EQ(px[7], 0); // transparent stays transparent without an alpha offset

    // Through the render context: solid colours and gradient stops come out transformed.
    TNullDrawBackend backend;
    TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    TColorTransform tint;
    tint.RMult = 0;
    tint.RAdd = 255;
    tint.AMult = 0.5;
    ctx.PushTransform(TMatrix{}, tint);
    TPaint paint;
    ASSERT_TRUE(ctx.ResolvePaint(testing::Solid(0, 10, 20), paint));
    // Red is 0 * 0 + 255, whatever the fill's red was. Alpha 255 * 0.5 = 127.5 is cut to 127, not
    // rounded up.
    EXPECT_EQ(paint.Color, (TRgba{255, 10, 20, 127}));
    swf::TFillStyle gradient;
    gradient.Kind = swf::TFillKind::fkRadialGradient;
    gradient.Gradient.Stops = BlackToWhite();
    ASSERT_TRUE(ctx.ResolvePaint(gradient, paint));
    EXPECT_EQ(paint.Kind, TPaint::pkGradient);
    // The transform reaches the stops themselves, before any ramp is built from them: white keeps
    // its colour at half alpha, while black turns red through the offset.
    EXPECT_EQ(paint.Gradient.Stops[1].Color, (TRgba{255, 255, 255, 127}));
    EXPECT_EQ(paint.Gradient.Stops[0].Color, (TRgba{255, 0, 0, 127}));
    // Nested transforms concatenate: the inner one applies first.
    TColorTransform dark;
    dark.RMult = dark.GMult = dark.BMult = 0.5;
    // The tint is still pushed, so the two combine. Halving first gives 50, 50, 50, then the tint
    // sets red to 255. In the opposite order red would be halved last and come out at about 127.
    ctx.PushTransform(TMatrix{}, dark);
    ASSERT_TRUE(ctx.ResolvePaint(testing::Solid(100, 100, 100), paint));
    EXPECT_EQ(paint.Color, (TRgba{255, 50, 50, 127}));
}

TEST(Blend, PixelMath) {
    // Premultiplied values: halfWhite is white at alpha 128, not a grey.
    const TPremultiplied grey{128, 128, 128, 255}, red{255, 0, 0, 255}, halfWhite{128, 128, 128, 128};
    const TPremultiplied clear{0, 0, 0, 0};
    struct TCase {
        TBlendMode Mode;
        // Dst is the background already there, Src is what is laid over it.
        TPremultiplied Dst, Src, Expected;
    };
    // Normal with halfWhite over grey gives 128 + 128 * 127 / 255, about 192. Add and subtract
    // clamp at 255 and 0. Invert uses only the source's alpha, not its colour: over grey, opaque
    // red gives 255 - 128 = 127 in all three channels. Alpha scales the background by the source's
    // alpha, 128 * 128 / 255 = 64, and erase by what that alpha leaves, so an opaque source clears
    // the pixel.
    std::vector<TCase> cases = {
        {TBlendMode::bmNormal, grey, red, red},
        {TBlendMode::bmNormal, grey, halfWhite, {192, 192, 192, 255}},
        {TBlendMode::bmLayer, grey, halfWhite, {192, 192, 192, 255}},
        {TBlendMode::bmMultiply, grey, red, {128, 0, 0, 255}},
        {TBlendMode::bmScreen, grey, red, {255, 128, 128, 255}},
        {TBlendMode::bmLighten, grey, red, {255, 128, 128, 255}},
        {TBlendMode::bmDarken, grey, red, {128, 0, 0, 255}},
        {TBlendMode::bmDifference, grey, red, {127, 128, 128, 255}},
        {TBlendMode::bmAdd, grey, red, {255, 128, 128, 255}},
        {TBlendMode::bmAdd, grey, grey, {255, 255, 255, 255}},
        {TBlendMode::bmSubtract, grey, red, {0, 128, 128, 255}},
        {TBlendMode::bmInvert, grey, red, {127, 127, 127, 255}},
        {TBlendMode::bmInvert, {255, 0, 0, 255}, halfWhite, {128, 128, 128, 255}},
        {TBlendMode::bmAlpha, grey, halfWhite, {64, 64, 64, 128}},
        {TBlendMode::bmErase, grey, halfWhite, {64, 64, 64, 127}},
        {TBlendMode::bmErase, grey, red, clear},
        {TBlendMode::bmOverlay, grey, red, {255, 0, 0, 255}},       // background >= half: screen-like
        {TBlendMode::bmOverlay, {64, 64, 64, 255}, red, {128, 0, 0, 255}}, // dark background: multiply-like
        {TBlendMode::bmHardLight, grey, red, {255, 0, 0, 255}}, // per channel: red screens, green and blue multiply
        {TBlendMode::bmHardLight, {200, 200, 200, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
        // Over a transparent background every separable mode shows the source as it is.
        {TBlendMode::bmMultiply, clear, red, red},
        {TBlendMode::bmDifference, clear, halfWhite, halfWhite},
    };
    for (const TCase& c : cases) {
        // Several cases share a mode, so a failure shows the mode's number, not which case it was.
        SCOPED_TRACE(int(c.Mode));
        TPremultiplied got = BlendPixel(c.Dst, c.Src, c.Mode);
        EXPECT_NEAR(got.R, c.Expected.R, 1);
        EXPECT_NEAR(got.G, c.Expected.G, 1);
        EXPECT_NEAR(got.B, c.Expected.B, 1);
        EXPECT_NEAR(got.A, c.Expected.A, 1);
    }
    // Mode numbers read from a file: 0 is normal, 14 is hard light, and a number that stands for
    // no mode, such as 200, falls back to normal instead of failing.
    EXPECT_EQ(BlendModeFromFile(0), TBlendMode::bmNormal);
    EXPECT_EQ(BlendModeFromFile(14), TBlendMode::bmHardLight);
    EXPECT_EQ(BlendModeFromFile(200), TBlendMode::bmNormal);
}

} // namespace
} // namespace sonavel::render
