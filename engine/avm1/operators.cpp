#include "engine/avm1/interpreter_detail.h"
#include "engine/avm1/vm.h"

#include <cmath>

// The comparison and addition rules of SWF 5 and later: which operand is converted first,
// and what an object that gives no primitive compares as.

namespace sonavel::avm1::detail {

namespace {

bool SameKindEquals(const TValue& x, const TValue& y) {
    switch (x.Kind()) {
    case TValueKind::vkUndefined:
    case TValueKind::vkNull: return true;
    case TValueKind::vkBoolean: return x.Bool() == y.Bool();
    // NaN equals itself here, as in Flash Player.
    case TValueKind::vkNumber: return x.Number() == y.Number() || (std::isnan(x.Number()) && std::isnan(y.Number()));
    case TValueKind::vkString: return x.String() == y.String();
    case TValueKind::vkObject: return x.Object() == y.Object();
    }
    return false;
}

} // namespace

bool StrictEquals(const TValue& a, const TValue& b) { return a.Kind() == b.Kind() && SameKindEquals(a, b); }

bool LooseEquals(TVm& vm, const TValue& x, const TValue& y, int depth) {
    if (x.Kind() == y.Kind()) return SameKindEquals(x, y);
    if (x.IsNullish() && y.IsNullish()) return true;
    // An object without a primitive value equals null and undefined.
    if (x.IsObject() && y.IsNullish()) return vm.ToPrimitive(x).IsNullish();
    if (y.IsObject() && x.IsNullish()) return vm.ToPrimitive(y).IsNullish();
    if (x.IsNullish() || y.IsNullish() || depth > 4) return false;
    if (x.IsNumber() && y.IsString()) return x.Number() == vm.ToNumber(y);
    if (x.IsString() && y.IsNumber()) return vm.ToNumber(x) == y.Number();
    if (x.IsBoolean()) return LooseEquals(vm, TValue(x.Bool() ? 1.0 : 0.0), y, depth + 1);
    if (y.IsBoolean()) return LooseEquals(vm, x, TValue(y.Bool() ? 1.0 : 0.0), depth + 1);
    if (x.IsObject() && !y.IsObject()) {
        TValue px = vm.ToPrimitive(x);
        return !px.IsObject() && LooseEquals(vm, px, y, depth + 1);
    }
    if (y.IsObject() && !x.IsObject()) {
        TValue py = vm.ToPrimitive(y);
        return !py.IsObject() && LooseEquals(vm, x, py, depth + 1);
    }
    return false;
}

TValue LessThan(TVm& vm, const TValue& a, const TValue& b) {
    // An object whose valueOf gives an object compares as false, and then the other operand is
    // not converted at all. Display objects compare as NaN.
    TValue pa = vm.ToPrimitive(a);
    if (pa.IsObject() && !TVm::AsClip(pa)) return false;
    TValue pb = vm.ToPrimitive(b);
    if (pb.IsObject() && !TVm::AsClip(pb)) return false;
    if (pa.IsString() && pb.IsString()) return ToUtf16(pa.String()) < ToUtf16(pb.String());
    double x = pa.IsObject() ? std::nan("") : vm.ToNumber(pa);
    double y = pb.IsObject() ? std::nan("") : vm.ToNumber(pb);
    if (std::isnan(x) || std::isnan(y)) return TValue();
    return x < y;
}

TValue AddValues(TVm& vm, const TValue& a, const TValue& b) {
    // The right operand is converted first.
    TValue pb = vm.ToPrimitive(b);
    TValue pa = vm.ToPrimitive(a);
    if (pa.IsString() || pb.IsString()) {
        std::string sa = vm.ToString(pa), sb = vm.ToString(pb);
        if (sa.size() + sb.size() > kMaxStringBytes) {
            vm.Abort(kStringLimitMessage);
            return TValue();
        }
        return sa + sb;
    }
    double nb = vm.ToNumber(pb);
    double na = vm.ToNumber(pa);
    return na + nb;
}

} // namespace sonavel::avm1::detail
