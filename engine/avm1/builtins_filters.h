#pragma once
// flash.filters objects and the file's filter records, for the host's MovieClip.filters.

#include "engine/avm1/builtins.h"
#include "engine/swf/filter_list.h"

namespace sonavel::avm1 {

// A new script filter object (of the matching flash.filters class) showing `filter`.
TObject* FilterToObject(TVm& vm, const swf::TFilterData& filter);
// The record a script filter object stands for; false when `object` is no drawable filter.
bool ObjectToFilter(TObject* object, swf::TFilterData& filter);

} // namespace sonavel::avm1
