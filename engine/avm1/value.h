#pragma once
// ActionScript 1/2 values: undefined, null, boolean, number, string, object reference.
// Conversions that need no object (number formatting, string parsing) live here; the ones that may
// call script (valueOf, toString) are TVm's.

#include <cstdint>
#include <string>
#include <string_view>

namespace sonavel::avm1 {

class TObject;

enum class TValueKind : uint8_t { vkUndefined, vkNull, vkBoolean, vkNumber, vkString, vkObject };

class TValue {
public:
    TValue() = default;
    TValue(bool b) : FKind(TValueKind::vkBoolean), FBool(b) {}
    TValue(double n) : FKind(TValueKind::vkNumber), FNumber(n) {}
    TValue(int n) : FKind(TValueKind::vkNumber), FNumber(n) {}
    TValue(uint32_t n) : FKind(TValueKind::vkNumber), FNumber(n) {}
    TValue(std::string s) : FKind(TValueKind::vkString), FString(std::move(s)) {}
    TValue(const char* s) : FKind(TValueKind::vkString), FString(s) {}
    TValue(std::string_view s) : FKind(TValueKind::vkString), FString(s) {}
    TValue(TObject* o) : FKind(o ? TValueKind::vkObject : TValueKind::vkNull), FObject(o) {}
    static TValue Null() {
        TValue v;
        v.FKind = TValueKind::vkNull;
        return v;
    }

    TValueKind Kind() const { return FKind; }
    bool IsUndefined() const { return FKind == TValueKind::vkUndefined; }
    bool IsNull() const { return FKind == TValueKind::vkNull; }
    bool IsNullish() const { return FKind <= TValueKind::vkNull; }
    bool IsBoolean() const { return FKind == TValueKind::vkBoolean; }
    bool IsNumber() const { return FKind == TValueKind::vkNumber; }
    bool IsString() const { return FKind == TValueKind::vkString; }
    bool IsObject() const { return FKind == TValueKind::vkObject; }
    bool IsPrimitive() const { return FKind != TValueKind::vkObject; }

    bool Bool() const { return FBool; }
    double Number() const { return FNumber; }
    const std::string& String() const { return FString; }
    TObject* Object() const { return FKind == TValueKind::vkObject ? FObject : nullptr; }

private:
    TValueKind FKind = TValueKind::vkUndefined;
    bool FBool = false;
    double FNumber = 0;
    TObject* FObject = nullptr;
    std::string FString;
};

// Flash Player's number printing: integers plainly, otherwise 15 significant digits, exponent form
// below 1e-5 and from 1e15, "NaN", "Infinity", "-Infinity"; -0 prints "0".
std::string NumberToString(double n);
// Number.toString(radix) for radix 2..36 (integers; fractions are truncated like Flash does).
std::string NumberToRadixString(double n, int radix);

// String to number as Number("...") does for the given SWF version: leading and trailing white space,
// hex "0x" forms (SWF 6+ also octal-looking leading zeros stay decimal), empty string NaN (SWF 5+) or 0.
double StringToNumber(std::string_view s, int swfVersion);
// parseFloat: the longest numeric prefix.
double ParseFloatPrefix(std::string_view s);

// ECMA ToInt32 / ToUint32 on doubles (NaN and infinities to 0, wrapping modulo 2^32).
int32_t ToInt32(double n);
// A number as an index, frame or depth: truncated, NaN as 0, held within [lo, hi] (a plain cast
// of a number outside the integer range is undefined).
inline int32_t ClampToInt32(double n, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX) {
    if (!(n == n)) return lo > 0 ? lo : hi < 0 ? hi : 0;
    if (n <= double(lo)) return lo;
    if (n >= double(hi)) return hi;
    return int32_t(n);
}
uint32_t ToUint32(double n);
// Truncation towards zero, NaN to 0 (ToInteger).
double ToIntegerNumber(double n);

// Primitive conversions (objects give the given fallbacks; the VM handles valueOf/toString).
bool ToBooleanPrimitive(const TValue& v, int swfVersion);
// The typeof string of a primitive kind ("undefined", "null", "boolean", "number", "string").
const char* PrimitiveTypeName(TValueKind kind);

// UTF-8 helpers: strings are kept as UTF-8; lengths and indices count UTF-16 code units as Flash does.
size_t Utf16Length(std::string_view s);
std::u16string ToUtf16(std::string_view s);
std::string FromUtf16(std::u16string_view s);
std::string CodePointToUtf8(uint32_t cp);
// Lower case for name comparison up to SWF 6: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic.
void FoldCase(std::string_view in, std::string& out);

} // namespace sonavel::avm1
