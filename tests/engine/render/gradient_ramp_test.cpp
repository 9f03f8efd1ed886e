#include <gtest/gtest.h>

#include "engine/render/gradient.h"

using namespace sonavel;
using namespace sonavel::render;
using swf::TInterpolation;

namespace {

const std::vector<swf::TGradientStop> kRedToBlue = {{0, {255, 19, 25, 255}}, {255, {14, 20, 255, 255}}};

} // namespace

// Linear light is kept in eight bits, so dark channels lose their shade even at the stops; an
// sRGB ramp keeps the stops' colours exactly.
TEST(GradientRamp, LinearRgbQuantisesStopColours) {
    struct TCase {
        TInterpolation Interpolation;
        TRgba First, Last;
    } cases[] = {
        {TInterpolation::inLinearRgb, {255, 13, 22, 255}, {13, 13, 255, 255}},
        {TInterpolation::inRgb, {255, 19, 25, 255}, {14, 20, 255, 255}},
    };
    for (const TCase& c : cases) {
        TGradientRamp ramp = BuildGradientRamp(kRedToBlue, c.Interpolation);
        EXPECT_EQ(ramp[0], c.First);
        EXPECT_EQ(ramp[255], c.Last);
    }
    // Pad entries outside the stops are quantised the same way.
    TGradientRamp padded = BuildGradientRamp({{60, {14, 20, 255, 255}}, {200, {255, 19, 25, 255}}},
                                             TInterpolation::inLinearRgb);
    EXPECT_EQ(padded[10], (TRgba{13, 13, 255, 255}));
    EXPECT_EQ(padded[250], (TRgba{255, 13, 22, 255}));
}

// A focal point nearer the circle than Flash allows is drawn from its limit; one inside it is kept.
TEST(GradientRamp, FocalPointNearTheCircleIsHeldBack) {
    for (double x : {-16000.0, -3000.0, 500.0, 9000.0}) {
        double limit = GradientPosition(TGradientPaint::gkFocal, x, 2000, 0.98);
        EXPECT_DOUBLE_EQ(GradientPosition(TGradientPaint::gkFocal, x, 2000, 0.995), limit);
        EXPECT_DOUBLE_EQ(GradientPosition(TGradientPaint::gkFocal, -x, 2000, -0.995),
                         GradientPosition(TGradientPaint::gkFocal, -x, 2000, -0.98));
        EXPECT_NE(GradientPosition(TGradientPaint::gkFocal, x, 2000, 250.0 / 256), limit);
    }
}

// Translucent stops in linear RGB come out darker in their bright channels (Flash divides the
// alpha out in linear light); opaque and sRGB ramps are untouched by this.
TEST(GradientRamp, LinearRgbDimsTranslucentStops) {
    struct TCase {
        uint8_t Alpha;
        TRgba Expected;
    } cases[] = {
        {204, {13, 13, 225, 204}},
        {140, {13, 13, 184, 140}},
        {255, {13, 13, 255, 255}},
    };
    for (const TCase& c : cases) {
        TGradientRamp ramp = BuildGradientRamp({{0, {255, 19, 25, 255}}, {255, {14, 20, 255, c.Alpha}}},
                                               TInterpolation::inLinearRgb);
        EXPECT_EQ(ramp[255], c.Expected) << int(c.Alpha);
        TGradientRamp srgb = BuildGradientRamp({{0, {14, 20, 255, c.Alpha}}}, TInterpolation::inRgb);
        EXPECT_EQ(srgb[0], (TRgba{14, 20, 255, c.Alpha}));
    }
}
