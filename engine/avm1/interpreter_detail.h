#pragma once
// Helpers shared by the interpreter's files. Internal to engine/avm1.

#include <cstring>
#include <string>
#include <string_view>

#include "engine/avm1/value.h"

namespace sonavel::avm1 {
class TVm;
}

namespace sonavel::avm1::detail {

// Strings a script builds by concatenation are held to this size: a loop doubling one would take
// all memory within a second, long before the time limit stops it.
inline constexpr size_t kMaxStringBytes = size_t(64) << 20;
inline const char* const kStringLimitMessage = "script stopped: a string grew past 64 MB";

enum : uint16_t {
    kPreloadThis = 0x0001, kSuppressThis = 0x0002, kPreloadArguments = 0x0004, kSuppressArguments = 0x0008,
    kPreloadSuper = 0x0010, kSuppressSuper = 0x0020, kPreloadRoot = 0x0040, kPreloadParent = 0x0080,
    kPreloadGlobal = 0x0100,
};

struct TPayloadReader {
    const uint8_t* P;
    size_t N;
    size_t I = 0;
    bool Ok() const { return I <= N; }
    uint8_t U8() { return I < N ? P[I++] : (I++, 0); }
    uint16_t U16() {
        uint16_t v = uint16_t(U8());
        return uint16_t(v | U8() << 8);
    }
    uint32_t U32() {
        uint32_t v = U16();
        return v | uint32_t(U16()) << 16;
    }
    std::string Str() {
        std::string s;
        while (I < N && P[I]) s += char(P[I++]);
        I++;
        return s;
    }
    bool AtEnd() const { return I >= N; }
};

// Strings of SWF 5 and older files are in the author's code page; text that is not UTF-8 is
// read as Windows Latin-1.
inline std::string FileString(std::string s, int version) {
    if (version >= 6) return s;
    size_t i = 0;
    bool utf8 = true;
    while (i < s.size() && utf8) {
        unsigned char c = (unsigned char)s[i];
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!len || i + len > s.size()) utf8 = false;
        for (size_t k = 1; utf8 && k < len; ++k) utf8 = ((unsigned char)s[i + k] & 0xC0) == 0x80;
        i += len ? len : 1;
    }
    if (utf8) return s;
    std::string out;
    for (unsigned char c : s) out += CodePointToUtf8(c);
    return out;
}

inline bool NameIs(std::string_view a, const char* b, bool caseSensitive) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (!caseSensitive) x = char(std::tolower((unsigned char)x)), y = char(std::tolower((unsigned char)y));
        if (x != y) return false;
    }
    return true;
}

// Operators of SWF 5 and later (operators.cpp).
bool StrictEquals(const TValue& a, const TValue& b);
bool LooseEquals(TVm& vm, const TValue& a, const TValue& b, int depth = 0);
// a < b: a boolean, or undefined when either side is NaN.
TValue LessThan(TVm& vm, const TValue& a, const TValue& b);
TValue AddValues(TVm& vm, const TValue& a, const TValue& b);

} // namespace sonavel::avm1::detail
