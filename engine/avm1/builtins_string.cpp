// String: the constructor, fromCharCode and the prototype methods. Indices count UTF-16 units.

#include <algorithm>
#include <cmath>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_string_case.h"

namespace sonavel::avm1 {

namespace {

// A String object gives its stored primitive without going through vm.ToString; other objects are
// converted by the VM, and a null self counts as empty text.
std::u16string ThisString(TVm& vm, TObject* self) {
    if (!self) return u"";
    if (self->Class() == TObjectClass::ocString) return ToUtf16(self->Primitive.String());
    return ToUtf16(vm.ToString(TValue(self)));
}

std::string FromUnits(std::u16string_view u) { return FromUtf16Units(u); }

// Index arguments are whole numbers that wrap at 32 bits (4294967297 is 1).
int64_t IntArg(TVm& vm, const TValue& v) { return ToInt32(vm.ToNumber(v)); }

// Used by substring: with a length of 5, -3 becomes 0 and 9 becomes 5.
int64_t ClampIndex(int64_t i, int64_t len) { return std::clamp<int64_t>(i, 0, len); }

// Slice-style positions: negative counts from the end.
int64_t RelIndex(int64_t i, int64_t len) { return i < 0 ? std::max<int64_t>(0, len + i) : std::min(i, len); }

// Turns the object it is called on into a String object. With no argument the text is empty, not
// the conversion of undefined.
NATIVE(StringConstruct) {
    std::string s = a.empty() ? std::string() : vm.ToString(a[0]);
    self->SetClass(TObjectClass::ocString);
    self->Primitive = s;
    // A String object's length is its own: hidden and permanent, but a script may overwrite it.
    self->Define("length", double(Utf16Length(s)), pfDontEnum | pfDontDelete);
    return self;
}

// Called without new, it converts and hands back a plain string, leaving self untouched.
NATIVE(StringCall) { return a.empty() ? std::string() : vm.ToString(a[0]); }

// Serves as both toString and valueOf: a String object returns its primitive as stored, and
// another object is converted first.
NATIVE(StringToStringMethod) {
    if (self && self->Class() == TObjectClass::ocString) return self->Primitive;
    return vm.ToString(TValue(self));
}

// A position outside the text gives an empty string, so "abc".charAt(3) is "".
NATIVE(StringCharAt) {
    std::u16string s = ThisString(vm, self);
    int64_t i = IntArg(vm, TVm::Arg(a, 0));
    if (i < 0 || i >= int64_t(s.size())) return std::string();
    return FromUnits(s.substr(size_t(i), 1));
}

// Returns the raw unit as a number, so half of a surrogate pair keeps its own code here, where
// charAt would give U+FFFD. A negative index is NaN in every version.
NATIVE(StringCharCodeAt) {
    std::u16string s = ThisString(vm, self);
    int64_t i = IntArg(vm, TVm::Arg(a, 0));
    if (i < 0) return std::nan("");
    // Past the end: NaN, but 0 in SWF 5 movies.
    if (i >= int64_t(s.size())) return vm.Version() < 6 ? 0.0 : std::nan("");
    return double(s[size_t(i)]);
}

// Appends in the VM's own string form, with self first and then the arguments in order; no unit
// positions are needed here.
NATIVE(StringConcat) {
    std::string s = FromUtf16(ThisString(vm, self));
    for (auto& v : a) s += vm.ToString(v);
    return s;
}

// A negative start counts as 0. A start equal to the length is still searched, so
// "abc".indexOf("", 3) is 3, while 4 gives -1.
NATIVE(StringIndexOf) {
    if (a.empty()) return TValue();
    std::u16string s = ThisString(vm, self);
    std::u16string needle = ToUtf16(ArgString(vm, a, 0));
    int64_t from = a.size() > 1 && !a[1].IsUndefined() ? std::max<int64_t>(0, IntArg(vm, a[1])) : 0;
    if (from > int64_t(s.size())) return -1.0;
    size_t r = s.find(needle, size_t(from));
    return r == std::u16string::npos ? -1.0 : double(r);
}

// The second argument is the last position where a match may begin: "abcabc".lastIndexOf("abc", 2)
// is 0. Without it the search starts from the end.
NATIVE(StringLastIndexOf) {
    if (a.empty()) return TValue();
    std::u16string s = ThisString(vm, self);
    std::u16string needle = ToUtf16(ArgString(vm, a, 0));
    size_t from = std::u16string::npos;
    if (a.size() > 1 && !a[1].IsUndefined()) {
        int64_t d = IntArg(vm, a[1]);
        // Must return before the cast below, which would turn a negative position into a huge one
        // and search the whole text.
        if (d < 0) return -1.0;
        from = size_t(d);
    }
    size_t r = s.rfind(needle, from);
    return r == std::u16string::npos ? -1.0 : double(r);
}

// "abcdef".slice(-3, -1) resolves to positions 3 and 5 and gives "de". Unlike substring, positions
// in the wrong order give an empty string and are not swapped.
NATIVE(StringSlice) {
    if (a.empty()) return TValue();
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    int64_t start = RelIndex(IntArg(vm, a[0]), len);
    int64_t end = a.size() < 2 || a[1].IsUndefined() ? len : RelIndex(IntArg(vm, a[1]), len);
    if (end <= start) return std::string();
    return FromUnits(std::u16string_view(s).substr(size_t(start), size_t(end - start)));
}

// Negative positions become 0, and reversed ones are swapped: "abcdef".substring(4, 1) takes
// positions 1 to 4, "bcd".
NATIVE(StringSubstring) {
    if (a.empty()) return TValue();
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    int64_t start = ClampIndex(IntArg(vm, a[0]), len);
    int64_t end = a.size() < 2 || a[1].IsUndefined() ? len : ClampIndex(IntArg(vm, a[1]), len);
    if (end < start) std::swap(start, end);
    return FromUnits(std::u16string_view(s).substr(size_t(start), size_t(end - start)));
}

NATIVE(StringSubstr) {
    if (a.empty()) return TValue();
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    int64_t start = RelIndex(IntArg(vm, a[0]), len);
    int64_t count = len - start;
    if (a.size() > 1 && !a[1].IsUndefined()) {
        count = IntArg(vm, a[1]);
        // A negative count leaves that many units off the end: "abcdef".substr(1, -2) takes 6 - 1
        // - 2 = 3 units, "bcd". The cap on the next line keeps the count within the text.
        if (count < 0) count = std::max<int64_t>(0, len - start + count);
        count = std::min(count, len - start);
    }
    return FromUnits(std::u16string_view(s).substr(size_t(start), size_t(count)));
}

NATIVE(StringSplit) {
    std::u16string s = ThisString(vm, self);
    TObject* out = vm.NewArray();
    const TValue& sepValue = TVm::Arg(a, 0);
    // The limit wraps at 32 bits; zero or less gives no parts.
    int64_t limit = a.size() > 1 && !a[1].IsUndefined() ? IntArg(vm, a[1]) : INT64_MAX;
    int64_t n = 0;
    // Stores a part at the next array index, and drops it once the limit is reached.
    auto add = [&](const std::u16string& part) {
        if (n < limit) vm.SetMember(out, std::to_string(n++), FromUnits(part));
    };
    // No separator: the whole string (SWF 5 splits at commas instead).
    if (sepValue.IsUndefined() && vm.Version() >= 6) {
        vm.SetMember(out, "0", FromUnits(s));
        return out;
    }
    std::u16string sep = sepValue.IsUndefined() ? u"," : ToUtf16(vm.ToString(sepValue));
    // An empty separator gives one part per UTF-16 unit, or the whole text in SWF 5. Empty text
    // gives an empty array either way.
    if (sep.empty()) {
        if (vm.Version() < 6 && !s.empty()) {
            add(s);
            return out;
        }
        for (char16_t c : s) add(std::u16string(1, c));
        return out;
    }
    if (s.empty() && vm.Version() >= 6) {
        add(s);
        return out;
    }
    size_t pos = 0;
    // Neighbouring separators give empty parts, and so does a trailing one: "a," split at ","
    // gives "a" and "".
    while (n < limit) {
        size_t f = s.find(sep, pos);
        if (f == std::u16string::npos) {
            add(s.substr(pos));
            break;
        }
        add(s.substr(pos, f - pos));
        pos = f + sep.size();
    }
    return out;
}

// Maps one unit to one unit, so the length in units never changes.
NATIVE(StringToLower) {
    std::u16string s = ThisString(vm, self);
    for (auto& c : s) c = CaseToLower(c);
    return FromUnits(s);
}

NATIVE(StringToUpper) {
    std::u16string s = ThisString(vm, self);
    for (auto& c : s) c = CaseToUpper(c);
    return FromUnits(s);
}

// Builds the units from all arguments before converting them, so a surrogate pair passed as two
// codes joins into one character.
NATIVE(StringFromCharCode) {
    std::u16string s;
    for (auto& v : a) {
        // Codes wrap at 16 bits: 65601 gives 65, "A". A code that wraps to zero ends the text, so
        // 72, 0, 105 gives just "H".
        uint16_t c = uint16_t(ToUint32(vm.ToNumber(v)));
        if (c == 0) break;
        s.push_back(char16_t(c));
    }
    return FromUnits(s);
}

} // namespace

// The prototype is stored in the VM and filled before the class is made around it. fromCharCode
// goes on the constructor because it needs no string to work on.
void InstallString(TVm& vm) {
    vm.StringProto = vm.NewObject();
    TObject* sp = vm.StringProto;
    vm.DefineNative(sp, "toString", StringToStringMethod);
    vm.DefineNative(sp, "valueOf", StringToStringMethod);
    vm.DefineNative(sp, "charAt", StringCharAt);
    vm.DefineNative(sp, "charCodeAt", StringCharCodeAt);
    vm.DefineNative(sp, "concat", StringConcat);
    vm.DefineNative(sp, "indexOf", StringIndexOf);
    vm.DefineNative(sp, "lastIndexOf", StringLastIndexOf);
    vm.DefineNative(sp, "slice", StringSlice);
    vm.DefineNative(sp, "substring", StringSubstring);
    vm.DefineNative(sp, "substr", StringSubstr);
    vm.DefineNative(sp, "split", StringSplit);
    vm.DefineNative(sp, "toLowerCase", StringToLower);
    vm.DefineNative(sp, "toUpperCase", StringToUpper);
    TObject* ctor = MakeClass(vm, vm.Global, "String", StringCall, StringConstruct, sp);
    vm.DefineNative(ctor, "fromCharCode", StringFromCharCode);
}

} // namespace sonavel::avm1
