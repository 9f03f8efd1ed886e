/*
 * Converts numbers, strings and booleans into one another, and UTF-8 text to and from UTF-16, by
 * Flash Player's rules. The functions keep no state between calls; where the outcome depends on
 * the movie, the SWF version comes in as a parameter. Integer conversions all rest on ToUint32,
 * which wraps modulo 2^32, and both radix printing and octal strings go through it. Case folding
 * decodes to UTF-16, maps single code units and encodes again. Nothing here runs script: TVm tries
 * an object's valueOf or toString first and passes the primitive on.
 */
#include "engine/avm1/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace sonavel::avm1 {

std::string NumberToString(double n) {
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    // Also catches -0, which "%.0f" would print as "-0".
    if (n == 0) return "0";
    if (std::fabs(n) < 1e15 && n == std::trunc(n)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", n);
        return buf;
    }
    // 15 significant digits, correctly rounded by printf; then laid out the way Flash Player does.
    char buf[40];
    // Gives one digit, a point, 14 digits and an exponent. 1234.5 becomes "1.23450000000000e+03",
    // so digits ends up as "12345" and exponent as 3, and the last branch below prints "1234.5".
    std::snprintf(buf, sizeof buf, "%.14e", n);
    std::string s(buf);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t ePos = s.find('e');
    int exponent = std::atoi(s.c_str() + ePos + 1);
    std::string digits = s.substr(0, 1) + s.substr(2, ePos - 2);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string out = negative ? "-" : "";
    // The exponent is read after rounding, so 999999999999999.875, although below 1e15, rounds up
    // to exponent 15 and prints "1e+15".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0.";
        // For 0.00123 the exponent is -3: two zeros, then "123".
        out.append(size_t(-exponent - 1), '0');
        out += digits;
    } else {
        // A fraction can vanish in the rounding: 999.9999999999999 leaves digits "1" with exponent
        // 3, and the zeros lost with the trailing ones are put back to give "1000".
        if (digits.size() <= size_t(exponent) + 1) {
            out += digits;
            out.append(size_t(exponent) + 1 - digits.size(), '0');
        } else {
            out += digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
        }
    }
    return out;
}

std::string NumberToRadixString(double n, int radix) {
    if (radix == 10 || radix < 2 || radix > 36) return NumberToString(n);
    if (std::isnan(n)) return "NaN";
    if (std::isinf(n)) return n > 0 ? "Infinity" : "-Infinity";
    // Flash converts to a 32-bit integer first.
    int64_t v = ToInt32(n);
    bool negative = v < 0;
    // Negated in 64 bits, because -2147483648 has no positive counterpart in 32.
    uint64_t u = uint64_t(negative ? -v : v);
    std::string out;
    // Runs at least once so that 0 gives "0". Digits come out lowest first, hence the insertion at
    // the front.
    do {
        int d = int(u % uint64_t(radix));
        out.insert(out.begin(), char(d < 10 ? '0' + d : 'a' + d - 10));
        u /= uint64_t(radix);
    } while (u);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Tries hexadecimal, then octal, then decimal. Unlike ParseFloatPrefix, it gives NaN unless the
// text is a number right to its end.
double StringToNumber(std::string_view s, int swfVersion) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) i++;
    std::string_view t = s.substr(i);
    // Past this point t has at least one character, which the unchecked t[k] and t[j] sign tests
    // below rely on.
    if (t.empty()) return swfVersion >= 5 ? nan : 0.0;
    // Hexadecimal with an optional sign.
    {
        size_t j = 0;
        bool negative = false;
        if (j < t.size() && (t[j] == '-' || t[j] == '+')) negative = t[j++] == '-';
        if (t.size() > j + 1 && t[j] == '0' && (t[j + 1] == 'x' || t[j + 1] == 'X')) {
            if (swfVersion < 6) return nan;
            j += 2;
            // A sign may also follow the prefix.
            if (j < t.size() && (t[j] == '-' || t[j] == '+')) {
                if (t[j] == '-') negative = !negative;
                j++;
            }
            if (j >= t.size()) return nan;
            uint64_t v = 0;
            for (; j < t.size(); ++j) {
                char c = t[j];
                int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (d < 0) return nan;
                // Only the low 32 bits are kept, so a long string cannot overflow: "0x1FFFFFFFF"
                // ends as 0xFFFFFFFF and reads as -1.
                v = (v << 4 | uint64_t(d)) & 0xffffffffull;
            }
            double r = double(int32_t(uint32_t(v)));
            // The sign is applied to the double, so "-0x80000000" gives 2147483648 without integer
            // overflow.
            return negative ? -r : r;
        }
    }
    // From SWF 6 a leading zero with only octal digits after it (and no white space before)
    // reads as octal, wrapped to 32 bits like hexadecimal.
    if (swfVersion >= 6 && i == 0) {
        size_t k = 0;
        bool negative = false;
        if (t[k] == '-' || t[k] == '+') negative = t[k++] == '-';
        // A lone "0" has no digit after it and is left to the decimal branch.
        if (t.size() > k + 1 && t[k] == '0') {
            bool octal = true;
            double v = 0;
            for (size_t m = k; m < t.size() && octal; ++m) {
                // An 8, a 9, a point or an exponent sends the whole text on to decimal: "010" is
                // 8, but "089" is 89 and "0.5" is 0.5.
                if (t[m] < '0' || t[m] > '7') octal = false;
                else v = v * 8 + (t[m] - '0');
            }
            if (octal) {
                double r = double(ToInt32(v));
                return negative ? -r : r;
            }
        }
    }
    // Decimal: sign, digits, fraction, exponent; all of the rest must be consumed.
    size_t j = 0;
    if (t[j] == '-' || t[j] == '+') j++;
    size_t digitsStart = j;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') j++;
    size_t intDigits = j - digitsStart;
    size_t fracDigits = 0;
    if (j < t.size() && t[j] == '.') {
        j++;
        size_t f = j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') j++;
        fracDigits = j - f;
    }
    // Either side of the point may be empty, so "5." and ".5" pass while "." and "+" do not.
    if (intDigits + fracDigits == 0) return nan;
    if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
        size_t k = j + 1;
        if (k < t.size() && (t[k] == '-' || t[k] == '+')) k++;
        size_t expStart = k;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') k++;
        if (k == expStart) return nan;
        j = k;
    }
    // Anything left over gives NaN, trailing white space included.
    if (j != t.size()) return nan;
    // strtod alone would also accept forms such as "inf" and "nan", which the scan above has kept
    // out. The copy supplies the terminating null that a string_view lacks.
    return std::strtod(std::string(t).c_str(), nullptr);
}

// Stops at the first character that does not fit, so "12px" gives 12. The whole part goes through
// strtod and the fraction is summed apart, then the two are added.
double ParseFloatPrefix(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) i++;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::string whole;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') whole += s[i++], digits++;
    // Flash Player sums the fraction digit by digit (so it can be a bit off), skips a second
    // point inside the digits, and then no longer reads an exponent.
    double fraction = 0, scale = 0.1;
    int points = 0;
    // scale carries on across the second point, so "1.2.3" sums 0.2 and 0.03 to give 1.23. A third
    // point ends the number.
    while (i < s.size() && s[i] == '.' && points < 2) {
        points++;
        i++;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            fraction += (s[i] - '0') * scale;
            scale /= 10;
            i++, digits++;
        }
    }
    if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
    double v = whole.empty() ? 0.0 : std::strtod(whole.c_str(), nullptr);
    if (fraction != 0) v += fraction;
    if (points < 2 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t k = i + 1;
        bool expNegative = false;
        if (k < s.size() && (s[k] == '-' || s[k] == '+')) expNegative = s[k++] == '-';
        // The exponent is kept in 32 bits and wraps.
        uint32_t e = 0;
        size_t e0 = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') e = e * 10 + uint32_t(s[k++] - '0');
        // With no digit after the "e" the exponent is ignored: "3e" is 3, where StringToNumber
        // gives NaN.
        if (k > e0) {
            int32_t exp = int32_t(e);
            if (expNegative) exp = -exp;
            // "1.5e3" is strtod("1e3") plus 0.5 * 1000. The test for a zero fraction matters for
            // huge exponents: in "1e400" pow is infinite, and 0 times infinity would turn the
            // result into NaN.
            v = std::strtod((std::string(whole.empty() ? "0" : whole) + "e" + std::to_string(exp)).c_str(), nullptr) +
                (fraction != 0 ? fraction * std::pow(10.0, exp) : 0.0);
        }
    }
    return negative ? -v : v;
}

uint32_t ToUint32(double n) {
    if (!std::isfinite(n)) return 0;
    double t = std::trunc(n);
    if (t >= 0 && t < 4294967296.0) return uint32_t(t);
    // Casting an out-of-range double is undefined, so the value is reduced first. fmod keeps the
    // sign: -1 stays -1 and becomes 4294967295 after the addition.
    double m = std::fmod(t, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return uint32_t(m);
}

// The upper half of the unsigned range turns negative: 4294967295 gives -1.
int32_t ToInt32(double n) { return int32_t(ToUint32(n)); }

// Infinities pass through unchanged, so the result still needs a range check before a cast to an
// integer.
double ToIntegerNumber(double n) {
    if (std::isnan(n)) return 0;
    return std::trunc(n);
}

bool ToBooleanPrimitive(const TValue& v, int swfVersion) {
    switch (v.Kind()) {
    case TValueKind::vkUndefined:
    case TValueKind::vkNull: return false;
    case TValueKind::vkBoolean: return v.Bool();
    case TValueKind::vkNumber: return !std::isnan(v.Number()) && v.Number() != 0;
    case TValueKind::vkString:
        // "0" and "abc" are therefore true from SWF 7 and false before it.
        if (swfVersion >= 7) return !v.String().empty();
        {
            // Older movies convert the string to a number first.
            double d = StringToNumber(v.String(), swfVersion);
            return !std::isnan(d) && d != 0;
        }
    // Even a Boolean object wrapping false is true, as its primitive is not looked at.
    case TValueKind::vkObject: return true;
    }
    return false;
}

// TVm::TypeOf deals with objects itself, telling functions and clips apart, and comes here for the
// rest.
const char* PrimitiveTypeName(TValueKind kind) {
    switch (kind) {
    case TValueKind::vkUndefined: return "undefined";
    case TValueKind::vkNull: return "null";
    case TValueKind::vkBoolean: return "boolean";
    case TValueKind::vkNumber: return "number";
    case TValueKind::vkString: return "string";
    case TValueKind::vkObject: return "object";
    }
    return "undefined";
}

// Never fails: a byte that starts no complete sequence becomes the code unit of the same value.
std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        size_t len;
        if (c < 0x80) cp = c, len = 1;
        else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, len = 2;
        else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, len = 3;
        else if ((c & 0xF8) == 0xF0) cp = c & 0x07, len = 4;
        else cp = c, len = 1; // a stray byte stands for itself
        if (i + len > s.size()) cp = c, len = 1;
        else
            for (size_t k = 1; k < len; ++k) {
                unsigned char cc = (unsigned char)s[i + k];
                // Only the lead byte is consumed, so the byte that broke the sequence is decoded
                // afresh: C3 41 gives U+00C3 and then "A".
                if ((cc & 0xC0) != 0x80) {
                    cp = c;
                    len = 1;
                    break;
                }
                cp = cp << 6 | (cc & 0x3F);
            }
        i += len;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

// Surrogate values are not rejected but encoded in three bytes, so a lone one survives FromUtf16
// and comes back from ToUtf16 unchanged.
std::string CodePointToUtf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) out += char(cp);
    else if (cp < 0x800) out += char(0xC0 | cp >> 6), out += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
        out += char(0xE0 | cp >> 12), out += char(0x80 | (cp >> 6 & 0x3F)), out += char(0x80 | (cp & 0x3F));
    else
        out += char(0xF0 | cp >> 18), out += char(0x80 | (cp >> 12 & 0x3F)), out += char(0x80 | (cp >> 6 & 0x3F)),
            out += char(0x80 | (cp & 0x3F));
    return out;
}

std::string FromUtf16(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            i++;
        }
        out += CodePointToUtf8(cp);
    }
    return out;
}

static uint32_t LowerCodePoint(uint32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    // U+00D7 is the multiplication sign, which sits among the capitals but has no small form.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Capitals are odd in these two stretches (U+0139 to U+013A) and even elsewhere in the
        // block (U+0100 to U+0101). Letters outside the pairing are excluded above; U+0138, for
        // one, would otherwise move to its unrelated neighbour.
        bool oddRange = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddRange) return (c & 1) ? c + 1 : c;
        return (c & 1) ? c : c + 1;
    }
    if (c >= 0x1C4 && c <= 0x1CC) return c - (c - 0x1C4) % 3 + 2; // DŽ Dž dž, LJ Lj lj, NJ Nj nj
    if (c >= 0x1F1 && c <= 0x1F3) return 0x1F3;
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    if (c >= 0x460 && c <= 0x4FF && !(c >= 0x482 && c <= 0x489)) return (c & 1) ? c : c + 1;
    return c;
}

// `out` is cleared before `in` is read, so `in` must not be a view of `out`. Callers can pass the
// same string again to reuse its storage.
void FoldCase(std::string_view in, std::string& out) {
    out.clear();
    bool ascii = true;
    for (unsigned char c : in) ascii &= c < 0x80;
    if (ascii) {
        out.assign(in);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        return;
    }
    std::u16string u = ToUtf16(in);
    // Surrogates are left alone, so characters above U+FFFF keep their case.
    for (char16_t& c : u)
        if (c < 0xD800 || c > 0xDFFF) c = char16_t(LowerCodePoint(c));
    out = FromUtf16(u);
}

// Counts without decoding: continuation bytes add nothing, and a four-byte lead adds 2 for its
// surrogate pair. For well-formed UTF-8 this equals the size of ToUtf16's result.
size_t Utf16Length(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = (unsigned char)s[i];
        if ((c & 0xC0) != 0x80) n += (c & 0xF8) == 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace sonavel::avm1
