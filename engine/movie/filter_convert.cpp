/*
 * Copies parsed filter records into the renderer's filter type, field by field, singly or as a
 * list in the same order.
 */
#include "engine/movie/filter_convert.h"

namespace sonavel::movie {

render::TFilter ToRenderFilter(const swf::TFilterData& f) {
    render::TFilter r;
    // The kind is carried over by number, so both enums must give the same filter the same value.
    r.Kind = render::TFilterKind(uint8_t(f.Id));
    r.BlurX = f.BlurX;
    r.BlurY = f.BlurY;
    r.Passes = f.Passes;
    r.Angle = f.Angle;
    r.Distance = f.Distance;
    r.Strength = f.Strength;
    r.Inner = f.Inner;
    r.Knockout = f.Knockout;
    r.CompositeSource = f.CompositeSource;
    r.OnTop = f.OnTop;
    r.Color = f.Color;
    r.HighlightColor = f.HighlightColor;
    r.Gradient = f.Gradient;
    r.MatrixX = f.MatrixX;
    r.MatrixY = f.MatrixY;
    r.Matrix = f.Matrix;
    r.Divisor = f.Divisor;
    r.Bias = f.Bias;
    r.Clamp = f.Clamp;
    r.PreserveAlpha = f.PreserveAlpha;
    r.DefaultColor = f.DefaultColor;
    r.ColorMatrix = f.ColorMatrix;
    return r;
}

std::vector<render::TFilter> ToRenderFilters(const std::vector<swf::TFilterData>& filters) {
    std::vector<render::TFilter> out;
    out.reserve(filters.size());
    // The result can be shorter than the input: blur, displacement map, glow gives two entries, so
    // indexes need not match.
    for (const auto& f : filters)
        if (f.Id != swf::TFilterId::fiDisplacementMap) out.push_back(ToRenderFilter(f)); // not drawn
    return out;
}

} // namespace sonavel::movie
