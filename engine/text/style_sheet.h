#pragma once
// A text field's style sheet (TextField.StyleSheet): CSS rules by selector ("p", "a:hover",
// ".title") holding the properties Flash Player reads, turned into text formats for HTML tags.

#include <map>
#include <string>
#include <string_view>

#include "engine/text/text_format.h"

namespace sonavel::text {

struct TStyle {
    TTextFormat Format;
    enum TDisplay : uint8_t { dsInline, dsBlock, dsNone } Display = dsInline;
    bool HasDisplay = false;
};

class TStyleSheet {
public:
    // Parses CSS text and adds its rules; false (nothing added) when it is not CSS.
    bool ParseCss(std::string_view css);
    // Sets one selector's properties from name/value pairs ("fontSize" or "font-size").
    void SetStyle(const std::string& selector, const std::map<std::string, std::string>& properties);
    void Clear() { FStyles.clear(); FRaw.clear(); }
    // Selectors are compared without regard to case.
    const TStyle* Find(std::string_view selector) const;
    // The properties of a selector as given (names in CSS form), for StyleSheet.getStyle.
    const std::map<std::string, std::string>* Properties(std::string_view selector) const;
    std::vector<std::string> Selectors() const;

private:
    std::map<std::string, TStyle> FStyles;                           // lower-cased selector
    std::map<std::string, std::map<std::string, std::string>> FRaw; // lower-cased selector
};

} // namespace sonavel::text
