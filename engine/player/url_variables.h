#pragma once
// Variables as addresses and loaded text carry them: "name=value&name=value", URL-encoded ('+'
// is a space, %XX a byte). Pure functions; any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonavel::player {

// The pairs of `text` in order; a pair without '=' is skipped.
std::vector<std::pair<std::string, std::string>> ParseUrlVariables(std::string_view text);
// The part of `url` after its first '?' (up to a '#'), or "".
std::string_view UrlQuery(std::string_view url);
// `text` for a query: letters, digits and "-_.*" as they are, a space as '+', the rest %XX.
std::string UrlEncodeComponent(std::string_view text);

} // namespace sonavel::player
