// flash.external.ExternalInterface. The player runs inside no web page or container, so the
// interface is never available: callbacks are refused and calls answer null. Its helpers that
// turn values into the container's XML form (and back from escaped XML text) work as in Flash
// Player, since movies call them directly.

#include <string>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

constexpr int kMaxXmlDepth = 64;          // arrays nested in arrays (or in themselves) stop here
constexpr size_t kMaxXmlValues = 100000;  // and so does a document of more values than this

std::string EscapeXml(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string UnescapeXml(std::string_view s) {
    static const struct {
        std::string_view Entity;
        char Char;
    } entities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool replaced = false;
        if (s[i] == '&') {
            for (auto& e : entities) {
                if (s.substr(i, e.Entity.size()) == e.Entity) {
                    out += e.Char;
                    i += e.Entity.size() - 1;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += s[i];
    }
    return out;
}

struct TXmlBudget {
    size_t Values = 0;
    bool Spent() { return ++Values > kMaxXmlValues; }
};

std::string ToXml(TVm& vm, const TValue& v, int depth, TXmlBudget& budget);

// The elements 0 .. length-1 of anything with a length (a string's characters are undefined).
std::string ElementsXml(TVm& vm, const TValue& v, int depth, uint32_t first, bool asProperties, TXmlBudget& budget) {
    std::string out;
    if (v.IsNullish() || depth > kMaxXmlDepth) return out;
    double n = vm.ToNumber(vm.GetMember(v, "length"));
    if (!(n > 0)) return out;
    uint32_t count = uint32_t(std::min(n, 65536.0));
    for (uint32_t i = first; i < count && vm.Unwinding() == TUnwind::uwNone && vm.CheckTime() && !budget.Spent(); ++i) {
        std::string item = ToXml(vm, vm.GetMember(v, std::to_string(i)), depth + 1, budget);
        out += asProperties ? "<property id=\"" + std::to_string(i) + "\">" + item + "</property>" : item;
    }
    return out;
}

std::string ArrayXml(TVm& vm, const TValue& v, int depth, TXmlBudget& budget) {
    return "<array>" + ElementsXml(vm, v, depth, 0, true, budget) + "</array>";
}

std::string ObjectXml(TVm& vm, const TValue& v, int depth, TXmlBudget& budget) {
    std::string out = "<object>";
    if (TObject* o = v.Object(); o && depth <= kMaxXmlDepth) {
        for (const std::string& name : vm.EnumerableNames(o)) {
            if (vm.Unwinding() != TUnwind::uwNone || budget.Spent()) break;
            out += "<property id=\"" + name + "\">" + ToXml(vm, vm.GetMember(o, name), depth + 1, budget) + "</property>";
        }
    }
    return out + "</object>";
}

std::string ToXml(TVm& vm, const TValue& v, int depth, TXmlBudget& budget) {
    switch (v.Kind()) {
    case TValueKind::vkUndefined: return "<undefined/>";
    case TValueKind::vkNull: return "<null/>";
    case TValueKind::vkBoolean: return v.Bool() ? "<true/>" : "<false/>";
    case TValueKind::vkNumber: return "<number>" + NumberToString(v.Number()) + "</number>";
    case TValueKind::vkString:
        // An empty string goes over as the text null.
        return "<string>" + (v.String().empty() ? std::string("null") : EscapeXml(v.String())) + "</string>";
    case TValueKind::vkObject: break;
    }
    TObject* o = v.Object();
    if (o->IsFunction()) return "<null/>";
    if (o->Class() == TObjectClass::ocArray || o->Class() == TObjectClass::ocArguments) return ArrayXml(vm, v, depth, budget);
    return ObjectXml(vm, v, depth, budget);
}

NATIVE(ExternalCall) { return TValue::Null(); }
NATIVE(ExternalAddCallback) { return false; }
NATIVE(ExternalToXml) {
    TXmlBudget budget;
    return ToXml(vm, TVm::Arg(a, 0), 0, budget);
}
NATIVE(ExternalArrayToXml) {
    TXmlBudget budget;
    return ArrayXml(vm, TVm::Arg(a, 0), 0, budget);
}
NATIVE(ExternalObjectToXml) {
    TXmlBudget budget;
    return ObjectXml(vm, TVm::Arg(a, 0), 0, budget);
}
NATIVE(ExternalArgumentsToXml) {
    // The first element is the name of the function called; the rest are its arguments.
    TXmlBudget budget;
    return "<arguments>" + ElementsXml(vm, TVm::Arg(a, 0), 0, 1, false, budget) + "</arguments>";
}
NATIVE(ExternalEscapeXml) {
    if (a.empty()) return TValue::Null();
    std::string s = vm.ToString(a[0]);
    return s.empty() ? TValue::Null() : TValue(EscapeXml(s));
}
NATIVE(ExternalUnescapeXml) {
    if (a.empty()) return TValue::Null();
    std::string s = vm.ToString(a[0]);
    return s.empty() ? TValue::Null() : TValue(UnescapeXml(s));
}

NATIVE(ExternalConstruct) { return self; }

} // namespace

void InstallExternalInterface(TVm& vm, TObject* package) {
    TObject* ei = MakeClass(vm, package, "ExternalInterface", ExternalConstruct, ExternalConstruct);
    ei->Define("available", false, pfDontEnum | pfDontDelete | pfReadOnly);
    vm.DefineNative(ei, "call", ExternalCall);
    vm.DefineNative(ei, "addCallback", ExternalAddCallback);
    vm.DefineNative(ei, "_toXML", ExternalToXml);
    vm.DefineNative(ei, "_arrayToXML", ExternalArrayToXml);
    vm.DefineNative(ei, "_objectToXML", ExternalObjectToXml);
    vm.DefineNative(ei, "_argumentsToXML", ExternalArgumentsToXml);
    vm.DefineNative(ei, "_escapeXML", ExternalEscapeXml);
    vm.DefineNative(ei, "_unescapeXML", ExternalUnescapeXml);
}

} // namespace sonavel::avm1
