#pragma once
// Trace lines against a case's output.txt: exact after CRLF to LF, or within the case's number
// approximations where it states them.

#include <string>
#include <vector>

#include "tools/swfrun/toml_lite.h"

namespace sonavel::swfrun {

std::vector<std::string> SplitLines(const std::string& text);
// Empty when they match; otherwise what differs first.
std::string CompareTrace(const std::vector<std::string>& actual, const std::vector<std::string>& expected,
                         const TTomlValue* approximations);

} // namespace sonavel::swfrun
