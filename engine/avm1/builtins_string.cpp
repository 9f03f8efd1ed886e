// String: the constructor, fromCharCode and the prototype methods. Indices count UTF-16 units.

#include <algorithm>
#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

std::u16string ThisString(TVm& vm, TObject* self) {
    if (!self) return u"";
    if (self->Class() == TObjectClass::ocString) return ToUtf16(self->Primitive.String());
    return ToUtf16(vm.ToString(TValue(self)));
}

int64_t ClampIndex(double d, int64_t len) {
    if (std::isnan(d)) return 0;
    if (d < 0) return 0;
    if (d > double(len)) return len;
    return int64_t(d);
}

NATIVE(StringConstruct) {
    std::string s = a.empty() ? std::string() : vm.ToString(a[0]);
    self->SetClass(TObjectClass::ocString);
    self->Primitive = s;
    self->Define("length", double(Utf16Length(s)), pfDontEnum | pfDontDelete | pfReadOnly);
    return self;
}

NATIVE(StringCall) { return a.empty() ? std::string() : vm.ToString(a[0]); }

NATIVE(StringToStringMethod) {
    if (self && self->Class() == TObjectClass::ocString) return self->Primitive;
    return vm.ToString(TValue(self));
}

NATIVE(StringCharAt) {
    std::u16string s = ThisString(vm, self);
    double i = ToInt32(ArgNumber(vm, a, 0)); // indexes wrap at 32 bits
    if (i < 0 || i >= double(s.size())) return std::string();
    return FromUtf16(s.substr(size_t(i), 1));
}

NATIVE(StringCharCodeAt) {
    std::u16string s = ThisString(vm, self);
    double i = ArgNumber(vm, a, 0);
    if (std::isnan(i)) i = 0;
    if (i < 0 || i >= double(s.size())) return std::nan("");
    return double(s[size_t(i)]);
}

NATIVE(StringConcat) {
    std::string s = FromUtf16(ThisString(vm, self));
    for (auto& v : a) s += vm.ToString(v);
    return s;
}

NATIVE(StringIndexOf) {
    std::u16string s = ThisString(vm, self);
    std::u16string needle = ToUtf16(ArgString(vm, a, 0));
    int64_t from = a.size() > 1 ? ClampIndex(std::trunc(vm.ToNumber(a[1])), int64_t(s.size())) : 0;
    size_t r = s.find(needle, size_t(from));
    return r == std::u16string::npos ? -1.0 : double(r);
}

NATIVE(StringLastIndexOf) {
    std::u16string s = ThisString(vm, self);
    std::u16string needle = ToUtf16(ArgString(vm, a, 0));
    size_t from = std::u16string::npos;
    if (a.size() > 1) {
        double d = vm.ToNumber(a[1]);
        if (std::isnan(d)) d = 1e18;
        if (d < 0) return -1.0;
        from = size_t(std::min(d, 1e18));
    }
    size_t r = s.rfind(needle, from);
    return r == std::u16string::npos ? -1.0 : double(r);
}

NATIVE(StringSlice) {
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    auto rel = [&](double d) -> int64_t {
        if (std::isnan(d)) return 0;
        int64_t i = int64_t(std::max(-1e15, std::min(1e15, std::trunc(d))));
        if (i < 0) i = std::max<int64_t>(0, len + i);
        return std::min(i, len);
    };
    int64_t start = a.empty() ? 0 : rel(vm.ToNumber(a[0]));
    int64_t end = a.size() < 2 || a[1].IsUndefined() ? len : rel(vm.ToNumber(a[1]));
    if (end <= start) return std::string();
    return FromUtf16(s.substr(size_t(start), size_t(end - start)));
}

NATIVE(StringSubstring) {
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    int64_t start = a.empty() ? 0 : ClampIndex(std::trunc(vm.ToNumber(a[0])), len);
    int64_t end = a.size() < 2 || a[1].IsUndefined() ? len : ClampIndex(std::trunc(vm.ToNumber(a[1])), len);
    if (end < start) std::swap(start, end);
    return FromUtf16(s.substr(size_t(start), size_t(end - start)));
}

NATIVE(StringSubstr) {
    std::u16string s = ThisString(vm, self);
    int64_t len = int64_t(s.size());
    double d = a.empty() ? 0 : vm.ToNumber(a[0]);
    int64_t start = std::isnan(d) ? 0 : int64_t(std::max(-1e15, std::min(1e15, std::trunc(d))));
    if (start < 0) start = std::max<int64_t>(0, len + start);
    start = std::min(start, len);
    int64_t count = len - start;
    if (a.size() > 1 && !a[1].IsUndefined()) {
        double c = vm.ToNumber(a[1]);
        count = std::isnan(c) ? 0 : int64_t(std::max(-1e15, std::min(1e15, std::trunc(c))));
        if (count < 0) count = std::max<int64_t>(0, len - start + count);
        count = std::min(count, len - start);
    }
    return FromUtf16(s.substr(size_t(start), size_t(count)));
}

NATIVE(StringSplit) {
    std::u16string s = ThisString(vm, self);
    TObject* out = vm.NewArray();
    const TValue& sepValue = TVm::Arg(a, 0);
    uint32_t limit = 0xffffffffu;
    if (a.size() > 1 && !a[1].IsUndefined()) {
        double l = vm.ToNumber(a[1]);
        limit = std::isnan(l) ? 0 : ToUint32(l);
    }
    uint32_t n = 0;
    auto add = [&](const std::u16string& part) {
        if (n < limit) vm.SetMember(out, std::to_string(n++), FromUtf16(part));
    };
    if (sepValue.IsUndefined()) {
        add(s);
        return out;
    }
    std::u16string sep = ToUtf16(vm.ToString(sepValue));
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

NATIVE(StringToLower) {
    std::u16string s = ThisString(vm, self);
    for (auto& c : s)
        if (c < 0x80) c = char16_t(std::tolower(int(c)));
        else if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) c = char16_t(c + 0x20);
        else if (c >= 0x391 && c <= 0x3A9) c = char16_t(c + 0x20);
        else if (c >= 0x410 && c <= 0x42F) c = char16_t(c + 0x20);
    return FromUtf16(s);
}

NATIVE(StringToUpper) {
    std::u16string s = ThisString(vm, self);
    for (auto& c : s)
        if (c < 0x80) c = char16_t(std::toupper(int(c)));
        else if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = char16_t(c - 0x20);
        else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) c = char16_t(c - 0x20);
        else if (c >= 0x430 && c <= 0x44F) c = char16_t(c - 0x20);
    return FromUtf16(s);
}

NATIVE(StringFromCharCode) {
    std::u16string s;
    for (auto& v : a) {
        uint16_t c = uint16_t(ToUint32(vm.ToNumber(v)));
        if (c == 0) break;
        s.push_back(char16_t(c));
    }
    return FromUtf16(s);
}

} // namespace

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
