#pragma once
// Filter records of PlaceObject3 and DefineButton2, written field by field in file order.

#include <vector>

#include "tools/swfwriter/bit_writer.h"

namespace sonavel::swfwriter {

enum class TFilterKind : uint8_t {
    fkDropShadow = 0,
    fkBlur = 1,
    fkGlow = 2,
    fkBevel = 3,
    fkGradientGlow = 4,
    fkConvolution = 5,
    fkColorMatrix = 6,
    fkGradientBevel = 7,
};

struct TFilter {
    TFilterKind Kind = TFilterKind::fkBlur;
    // drop shadow, glow (Color), bevel (Color = shadow, Highlight; the file holds the highlight first)
    TColor Color{0, 0, 0, 255};
    TColor Highlight{255, 255, 255, 255};
    // gradient glow and gradient bevel
    std::vector<TColor> GradientColors;
    std::vector<uint8_t> GradientRatios;
    double BlurX = 4, BlurY = 4; // 16.16
    double Angle = 0.785398;     // radians, 16.16
    double Distance = 4;         // 16.16
    double Strength = 1;         // 8.8
    bool Inner = false, Knockout = false, CompositeSource = true, OnTop = false;
    uint8_t Passes = 1;
    // convolution
    uint8_t MatrixX = 3, MatrixY = 3;
    float Divisor = 1, Bias = 0;
    std::vector<float> Matrix; // convolution (X*Y) or colour matrix (20)
    TColor DefaultColor{0, 0, 0, 0};
    bool Clamp = true, PreserveAlpha = false;

    static TFilter Blur(double x, double y, uint8_t passes = 1);
    static TFilter DropShadow(TColor c, double blur, double angle, double distance, double strength = 1);
    static TFilter Glow(TColor c, double blur, double strength = 1);
    static TFilter Bevel(TColor shadow, TColor highlight, double blur, double angle, double distance);
    static TFilter ColorMatrix(std::vector<float> m20);
    static TFilter Convolution(uint8_t x, uint8_t y, std::vector<float> m, float divisor = 1, float bias = 0);
};

void EncodeFilter(TBitWriter& w, const TFilter& f);
void EncodeFilterList(TBitWriter& w, const std::vector<TFilter>& filters);

} // namespace sonavel::swfwriter
