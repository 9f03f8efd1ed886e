#pragma once
// Flash Player's case mapping of single UTF-16 code units (String.toLowerCase, toUpperCase).

namespace sonavel::avm1 {

char16_t CaseToLower(char16_t c);
char16_t CaseToUpper(char16_t c);

} // namespace sonavel::avm1
