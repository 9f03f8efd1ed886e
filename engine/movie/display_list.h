#pragma once
// The children of a clip ordered by depth, lowest (drawn first) to highest.

#include <cstdint>
#include <map>
#include <memory>

namespace sonavel::movie {

class TDisplayObject;

using TDisplayList = std::map<int32_t, std::shared_ptr<TDisplayObject>>;

} // namespace sonavel::movie
