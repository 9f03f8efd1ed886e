/*
 * Reads CSS text into styles that are looked up by selector. ParseCss gathers the whole sheet into
 * a local map and hands each rule to SetStyle, which stores it twice under one key: as a TStyle
 * with converted values and as the raw property strings. Keys are lower-cased on both storing and
 * lookup, so selectors match in any case.
 */
#include "engine/text/style_sheet.h"

#include <cctype>
#include <cstdlib>

namespace sonavel::text {
namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative char values, which UTF-8 bytes can be
    // where char is signed.
    for (char& c : out) c = char(std::tolower(uint8_t(c)));
    return out;
}

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(uint8_t(s[b]))) ++b;
    while (e > b && std::isspace(uint8_t(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// "fontSize" -> "font-size".
std::string CssName(std::string_view name) {
    // Names already in hyphenated lower case pass through unchanged, so both spellings end up as
    // the same property.
    std::string out;
    for (char c : name) {
        if (std::isupper(uint8_t(c))) {
            out.push_back('-');
            out.push_back(char(std::tolower(uint8_t(c))));
        } else {
            out.push_back(c);
        }
    }
    return Lower(out);
}

// Leaves `color` untouched when it returns false. "#FF8000" is read as one hex number and split by
// shifts into 255, 128, 0, with alpha fixed at 255.
bool ParseColor(std::string_view v, TRgba& color) {
    std::string s = Trim(v);
    if (s.empty() || s[0] != '#') return false;
    char* end = nullptr;
    unsigned long n = std::strtoul(s.c_str() + 1, &end, 16);
    // No digit was consumed after the '#'.
    if (end == s.c_str() + 1) return false;
    color = {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n), 255};
    return true;
}

void ApplyProperty(TStyle& style, const std::string& name, const std::string& rawValue) {
    std::string value = Trim(rawValue);
    std::string low = Lower(value);
    // atof reads the leading number and ignores the unit, so "12px" gives 12; text without a
    // number gives 0.
    double px = std::atof(value.c_str());
    if (name == "color") {
        TRgba c;
        if (ParseColor(value, c)) style.Format.Color = c;
    } else if (name == "display") {
        style.HasDisplay = true;
        // Unrecognised values fall back to inline, and HasDisplay is set even then.
        style.Display = low == "block" ? TStyle::dsBlock : low == "none" ? TStyle::dsNone : TStyle::dsInline;
    } else if (name == "font-family") {
        style.Format.Font = value;
    } else if (name == "font-size") {
        // Zero, negative or non-numeric sizes are ignored, whereas margins, indent and letter
        // spacing accept them.
        if (px > 0) style.Format.Size = px * kTwipsPerPixel;
    } else if (name == "font-style") {
        style.Format.Italic = low == "italic";
    } else if (name == "font-weight") {
        style.Format.Bold = low == "bold";
    } else if (name == "kerning") {
        style.Format.Kerning = low == "true";
    } else if (name == "letter-spacing") {
        style.Format.LetterSpacing = px * kTwipsPerPixel;
    } else if (name == "margin-left") {
        style.Format.LeftMargin = px * kTwipsPerPixel;
    } else if (name == "margin-right") {
        style.Format.RightMargin = px * kTwipsPerPixel;
    } else if (name == "text-align") {
        style.Format.Align = low == "right"     ? TTextAlign::taRight
                             : low == "center"  ? TTextAlign::taCenter
                             : low == "justify" ? TTextAlign::taJustify
                                                : TTextAlign::taLeft;
    } else if (name == "text-decoration") {
        style.Format.Underline = low == "underline";
    } else if (name == "text-indent") {
        style.Format.Indent = px * kTwipsPerPixel;
    }
}

} // namespace

void TStyleSheet::SetStyle(const std::string& selector, const std::map<std::string, std::string>& properties) {
    std::string key = Lower(Trim(selector));
    if (key.empty()) return;
    // Starts from an empty style, so setting a selector again replaces its earlier style instead
    // of merging with it.
    TStyle style;
    std::map<std::string, std::string> raw;
    for (const auto& [name, value] : properties) {
        std::string css = CssName(Trim(name));
        // If both spellings are given, the later in map order wins: "font-size" sorts before
        // "fontSize", so the latter's value is kept. Names ApplyProperty does not know are still
        // stored here.
        raw[css] = value;
        ApplyProperty(style, css, value);
    }
    FStyles[key] = style;
    FRaw[key] = std::move(raw);
}

bool TStyleSheet::ParseCss(std::string_view css) {
    // Nothing reaches the sheet until the whole text has parsed, so a false return leaves existing
    // styles as they were.
    std::map<std::string, std::map<std::string, std::string>> rules;
    size_t i = 0;
    while (i < css.size()) {
        size_t open = css.find('{', i);
        if (open == std::string_view::npos) {
            // Trailing white space is fine, but other text with no '{' after it fails the parse.
            if (!Trim(css.substr(i)).empty()) return false;
            break;
        }
        size_t close = css.find('}', open);
        if (close == std::string_view::npos) return false;
        std::string selectors = Trim(css.substr(i, open - i));
        std::string_view body = css.substr(open + 1, close - open - 1);
        std::map<std::string, std::string> props;
        size_t p = 0;
        while (p < body.size()) {
            size_t semi = body.find(';', p);
            std::string_view decl = body.substr(p, semi == std::string_view::npos ? body.size() - p : semi - p);
            // Splits at the first colon, so a value may contain more of them; a declaration
            // without a colon is skipped.
            size_t colon = decl.find(':');
            if (colon != std::string_view::npos)
                props[Trim(decl.substr(0, colon))] = Trim(decl.substr(colon + 1));
            if (semi == std::string_view::npos) break;
            p = semi + 1;
        }
        // "h1, h2 { ... }" gives each selector the rule.
        size_t s = 0;
        while (s <= selectors.size()) {
            size_t comma = selectors.find(',', s);
            std::string one = Trim(selectors.substr(s, comma == std::string::npos ? std::string::npos : comma - s));
            // Selectors repeated with the same spelling merge within one sheet, later values
            // winning. A rule without declarations creates no entry.
            if (!one.empty()) for (auto& [k, v] : props) rules[one][k] = v;
            if (comma == std::string::npos) break;
            s = comma + 1;
        }
        i = close + 1;
    }
    for (auto& [sel, props] : rules) SetStyle(sel, props);
    return true;
}

// Returns null for an unknown selector. The pointer refers to the stored style, so a later
// SetStyle for that selector changes what it shows. The argument is not trimmed, unlike in
// SetStyle.
const TStyle* TStyleSheet::Find(std::string_view selector) const {
    auto it = FStyles.find(Lower(selector));
    return it == FStyles.end() ? nullptr : &it->second;
}

const std::map<std::string, std::string>* TStyleSheet::Properties(std::string_view selector) const {
    auto it = FRaw.find(Lower(selector));
    return it == FRaw.end() ? nullptr : &it->second;
}

std::vector<std::string> TStyleSheet::Selectors() const {
    std::vector<std::string> out;
    // Gives the lower-cased keys in sorted order, not the order of the source.
    for (const auto& [k, v] : FStyles) out.push_back(k);
    return out;
}

} // namespace sonavel::text
