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

bool SameDrawn(const swf::TFilterData& a, const swf::TFilterData& b) {
    return a.Id == b.Id && a.BlurX == b.BlurX && a.BlurY == b.BlurY && a.Passes == b.Passes &&
           a.Distance == b.Distance && a.Angle == b.Angle && a.Strength == b.Strength &&
           a.Color.R == b.Color.R && a.Color.G == b.Color.G && a.Color.B == b.Color.B && a.Color.A == b.Color.A;
}

} // namespace

// What script set comes back whole (with the filters not drawn) while the display still has
// what it drew of it; once the timeline has changed the filters, the display's own.
std::vector<swf::TFilterData> TClipAdapter::Filters() {
    std::vector<swf::TFilterData> out;
    movie::TDisplayObject* o = Get();
    if (!o) return out;
    for (const auto& f : o->Filters()) out.push_back(FromRenderFilter(f));
    std::vector<const swf::TFilterData*> drawn;
    for (const auto& f : FScriptFilters)
        if (f.Id != swf::TFilterId::fiDisplacementMap) drawn.push_back(&f);
    bool same = drawn.size() == out.size() && drawn.size() < FScriptFilters.size();
    for (size_t i = 0; same && i < out.size(); ++i) same = SameDrawn(*drawn[i], out[i]);
    return same ? FScriptFilters : out;
}

void TClipAdapter::SetFilters(const std::vector<swf::TFilterData>& filters) {
    movie::TDisplayObject* o = Get();
    if (!o) return;
    o->SetFilters(movie::ToRenderFilters(filters));
    FScriptFilters = filters;
}

} // namespace sonavel::player
