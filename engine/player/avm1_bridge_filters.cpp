// MovieClip.filters on the display side: the object's render filters read back as the file's
// records, and records from script turned into render filters.

#include "engine/movie/display_object.h"
#include "engine/movie/filter_convert.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

namespace {

swf::TFilterData FromRenderFilter(const render::TFilter& r) {
    swf::TFilterData f;
    f.Id = swf::TFilterId(uint8_t(r.Kind));
    f.BlurX = r.BlurX;
    f.BlurY = r.BlurY;
    f.Passes = r.Passes;
    f.Angle = r.Angle;
    f.Distance = r.Distance;
    f.Strength = r.Strength;
    f.Inner = r.Inner;
    f.Knockout = r.Knockout;
    f.CompositeSource = r.CompositeSource;
    f.OnTop = r.OnTop;
    f.Color = r.Color;
    f.HighlightColor = r.HighlightColor;
    f.Gradient = r.Gradient;
    f.MatrixX = uint8_t(r.MatrixX);
    f.MatrixY = uint8_t(r.MatrixY);
    f.Matrix = r.Matrix;
    f.Divisor = r.Divisor;
    f.Bias = r.Bias;
    f.Clamp = r.Clamp;
    f.PreserveAlpha = r.PreserveAlpha;
    f.DefaultColor = r.DefaultColor;
    f.ColorMatrix = r.ColorMatrix;
    return f;
}

} // namespace

std::vector<swf::TFilterData> TClipAdapter::Filters() {
    std::vector<swf::TFilterData> out;
    if (movie::TDisplayObject* o = Get())
        for (const auto& f : o->Filters()) out.push_back(FromRenderFilter(f));
    return out;
}

void TClipAdapter::SetFilters(const std::vector<swf::TFilterData>& filters) {
    if (movie::TDisplayObject* o = Get()) o->SetFilters(movie::ToRenderFilters(filters));
}

} // namespace sonavel::player
