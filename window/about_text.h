#pragma once
// The fixed texts of the window: the About box's fifteen lines and the product page address.

#include <string>
#include <vector>

namespace sonavel {

// The fifteen lines of the About text, UTF-8, without line ends.
const std::vector<std::string>& AboutLines();
// The About box's text as the hidden memo holds it: every line followed by CR LF.
std::string AboutText();

// The download page of the course named by the bottom-bar link.
inline constexpr const char* ProductPageUrl = "https://verbalto.example.com/download.html";

} // namespace sonavel
