#pragma once
// The file's filter records as the renderer's filters.

#include <vector>

#include "engine/render/filter.h"
#include "engine/swf/filter_list.h"

namespace sonavel::movie {

render::TFilter ToRenderFilter(const swf::TFilterData& f);
// Filters the renderer does not draw (displacement maps) are left out.
std::vector<render::TFilter> ToRenderFilters(const std::vector<swf::TFilterData>& filters);

} // namespace sonavel::movie
