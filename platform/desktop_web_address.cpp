#include "platform/desktop_web_address.h"

#include <algorithm>
#include <cctype>

namespace sonavel {

bool IsWebAddress(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = address.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const std::string rest = address.substr(colon + 1);
    const bool web = (scheme == "http" || scheme == "https") && rest.rfind("//", 0) == 0 && rest.size() > 2;
    const bool mail = scheme == "mailto" && !rest.empty();
    if (!web && !mail) return false;
    // A line break or other control character could smuggle a second command to a shell opener.
    return std::none_of(address.begin(), address.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7F; });
}

} // namespace sonavel
