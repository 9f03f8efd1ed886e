#pragma once
// Strings as UTF-16 code units the way Flash Player handles them: its case mapping of single
// units (String.toLowerCase, toUpperCase), and text made of units where a surrogate without its
// partner (a pair cut in two, a lone one from fromCharCode) becomes U+FFFD.

#include <string>
#include <string_view>

namespace sonavel::avm1 {

char16_t CaseToLower(char16_t c);
char16_t CaseToUpper(char16_t c);
std::string FromUtf16Units(std::u16string_view units);

} // namespace sonavel::avm1
