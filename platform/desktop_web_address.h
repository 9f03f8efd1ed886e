#pragma once
// Which addresses the desktop may be asked to open: web and mail addresses only, never a file or
// a program. Plain C++.

#include <string>

namespace sonavel {

// True for an address that starts with "http://", "https://" or "mailto:" (scheme in any case)
// and holds no control characters.
bool IsWebAddress(const std::string& address);

} // namespace sonavel
