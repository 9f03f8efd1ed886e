#pragma once
// The FILTERLIST of PlaceObject3 (and of buttons): the filters as the file stores them, converted
// to plain numbers (blur and distance in pixels, angle in radians).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/base/geom.h"
#include "engine/swf/bit_reader.h"
#include "engine/swf/shape.h"

namespace sonavel::swf {

enum class TFilterId : uint8_t {
    fiDropShadow = 0,
    fiBlur = 1,
    fiGlow = 2,
    fiBevel = 3,
    fiGradientGlow = 4,
    fiConvolution = 5,
    fiColorMatrix = 6,
    fiGradientBevel = 7,
    // Made by script only (flash.filters.DisplacementMapFilter): never in a file, not drawn.
    fiDisplacementMap = 100,
};

struct TFilterData {
    TFilterId Id = TFilterId::fiBlur;
    double BlurX = 0, BlurY = 0;
    double Angle = 0, Distance = 0;
    double Strength = 1;
    int Passes = 1;
    bool Inner = false, Knockout = false, CompositeSource = false, OnTop = false;
    TRgba Color{0, 0, 0, 255};        // drop shadow, glow; bevel's shadow colour
    TRgba HighlightColor{255, 255, 255, 255};
    std::vector<TGradientStop> Gradient; // gradient glow and gradient bevel
    uint8_t MatrixX = 0, MatrixY = 0;    // convolution
    std::vector<float> Matrix;
    float Divisor = 1, Bias = 0;
    bool Clamp = true, PreserveAlpha = false;
    TRgba DefaultColor{0, 0, 0, 0};
    std::array<float, 20> ColorMatrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // displacement map: where the map starts, the channel for each axis, the scales, the edge
    // mode (0 wrap, 1 clamp, 2 ignore, 3 color) and Color for the edge
    int32_t MapX = 0, MapY = 0;
    uint32_t ComponentX = 0, ComponentY = 0;
    double ScaleX = 0, ScaleY = 0;
    uint8_t DisplacementMode = 0;
};

// Reads a FILTERLIST (count byte first). An unknown filter id ends the list: its size is unknown.
// Sets r.Failed() when the list runs past the data.
std::vector<TFilterData> ReadFilterList(TBitReader& r);

} // namespace sonavel::swf
