/*
 * Splits and decodes name=value text, encodes single components for a query and cuts the query out
 * of an address. The functions share no state.
 */
#include "engine/player/url_variables.h"

#include <cctype>

namespace sonavel::player {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Decode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
                   HexDigit(s[i + 2]) >= 0) {
            // Both digits have been checked, so %41 gives 4 << 4 | 1 = 0x41, an 'A'. A malformed
            // or cut-off escape takes the last branch and stays as literal text.
            out += char(HexDigit(s[i + 1]) << 4 | HexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ParseUrlVariables(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string_view::npos) amp = text.size();
        std::string_view pair = text.substr(start, amp - start);
        size_t eq = pair.find('=');
        // Decoding comes after the split, so an escaped %26 or %3D stays inside its value. Only
        // the first '=' divides: a=b=c gives a and b=c.
        if (eq != std::string_view::npos) out.emplace_back(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
        start = amp + 1;
    }
    return out;
}

std::string UrlEncodeComponent(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 within what std::isalnum accepts and within the
    // bounds of kHex.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '*') out += char(c);
        else if (c == ' ') out += '+';
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string_view UrlQuery(std::string_view url) {
    size_t q = url.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view rest = url.substr(q + 1);
    // Without a '#', find returns npos and substr keeps the whole rest.
    return rest.substr(0, rest.find('#'));
}

} // namespace sonavel::player
