// Number, Boolean and Math.

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Backs the script's Number, Boolean and Math. Calling Number or Boolean only converts a value,
// while the construct forms also store it in the object's Primitive and set its class; toString
// and valueOf check that class before reading the value back, and answer undefined for other
// objects. The Math functions ignore `self` and work on converted arguments. Some convert
// arguments they do not use, because a conversion can run the script's valueOf. Both install
// functions need vm.Global to exist.
double ThisNumber(TVm& vm, TObject* self) {
    if (self && self->Class() == TObjectClass::ocNumber) return self->Primitive.Number();
    return vm.ToNumber(TValue(self));
}

// No argument gives 0, which is not the same as passing undefined: that goes through ToNumber.
NATIVE(NumberCall) { return a.empty() ? 0.0 : vm.ToNumber(a[0]); }
NATIVE(NumberConstruct) {
    // Without this class toString and valueOf would answer undefined for the new object.
    self->SetClass(TObjectClass::ocNumber);
    self->Primitive = a.empty() ? 0.0 : vm.ToNumber(a[0]);
    return self;
}
NATIVE(NumberToString) {
    if (!self || self->Class() != TObjectClass::ocNumber) return TValue();
    double n = ThisNumber(vm, self);
    // A radix left out or undefined means 10. Other values are passed on as converted, so any
    // limit on them is up to NumberToRadixString.
    int radix = a.empty() || a[0].IsUndefined() ? 10 : vm.ToInt(a[0]);
    return NumberToRadixString(n, radix);
}
NATIVE(NumberValueOf) {
    if (!self || self->Class() != TObjectClass::ocNumber) return TValue();
    return self->Primitive;
}

// Boolean() with nothing to convert answers undefined.
NATIVE(BooleanCall) { return a.empty() ? TValue() : TValue(vm.ToBoolean(a[0])); }
NATIVE(BooleanConstruct) {
    self->SetClass(TObjectClass::ocBoolean);
    // An object made without an argument holds false, although the plain call answers undefined.
    self->Primitive = a.empty() ? false : vm.ToBoolean(a[0]);
    return self;
}
NATIVE(BooleanToString) {
    if (!self || self->Class() != TObjectClass::ocBoolean) return TValue();
    return self->Primitive.Bool() ? "true" : "false";
}
NATIVE(BooleanValueOf) {
    if (!self || self->Class() != TObjectClass::ocBoolean) return TValue();
    return self->Primitive;
}

// A missing argument is NaN at once, without going through ToNumber, so Math.abs() gives NaN
// whatever ToNumber makes of undefined.
double MathArg(TVm& vm, std::vector<TValue>& a, size_t i) {
    if (i >= a.size()) return std::numeric_limits<double>::quiet_NaN();
    return vm.ToNumber(a[i]);
}

// Defines a one-argument function; `expr` has to use the name x. The first argument is converted
// before the second, and a third or later one is not converted at all.
#define MATH1(name, expr)                                                                                             \
    NATIVE(name) {                                                                                                    \
        double x = MathArg(vm, a, 0);                                                                                 \
        if (a.size() > 1) vm.ToNumber(a[1]); /* Flash Player converts a second argument too */                        \
        return double(expr);                                                                                          \
    }
MATH1(MathAbs, std::fabs(x))
MATH1(MathAcos, std::acos(x))
MATH1(MathAsin, std::asin(x))
MATH1(MathAtan, std::atan(x))
MATH1(MathCeil, std::ceil(x))
MATH1(MathCos, std::cos(x))
MATH1(MathExp, std::exp(x))
MATH1(MathFloor, std::floor(x))
MATH1(MathLog, std::log(x))
MATH1(MathSin, std::sin(x))
MATH1(MathSqrt, std::sqrt(x))
MATH1(MathTan, std::tan(x))
MATH1(MathRound, std::floor(x + 0.5))

// Arguments are converted left to right, so their valueOf calls come in that order.
NATIVE(MathAtan2) {
    double y = MathArg(vm, a, 0);
    return std::atan2(y, MathArg(vm, a, 1));
}
// The base is converted in its own statement so that it comes before the exponent; inside one call
// C++ leaves the order open.
NATIVE(MathPow) {
    double x = MathArg(vm, a, 0);
    return std::pow(x, MathArg(vm, a, 1));
}
NATIVE(MathMax) {
    // With nothing to compare, the answer is the value that any number would exceed; min mirrors
    // this with positive infinity.
    if (a.empty()) return -std::numeric_limits<double>::infinity();
    if (a.size() == 1) {
        // One argument is not enough for Flash Player: it is still converted, and the result is NaN.
        vm.ToNumber(a[0]);
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Only the first two arguments count.
    double x = vm.ToNumber(a[0]);
    double y = vm.ToNumber(a[1]);
    // Needed because comparisons with NaN are false: max(NaN, 3) would otherwise answer 3. Both
    // values are converted by now, so the second valueOf runs even when the first gives NaN.
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    return x > y ? x : y;
}
NATIVE(MathMin) {
    if (a.empty()) return std::numeric_limits<double>::infinity();
    if (a.size() == 1) {
        // One argument is not enough for Flash Player: it is still converted, and the result is NaN.
        vm.ToNumber(a[0]);
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Only the first two arguments count.
    double x = vm.ToNumber(a[0]);
    double y = vm.ToNumber(a[1]);
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    return x < y ? x : y;
}
NATIVE(MathRandom) {
    // The results are dropped; the conversions are made only for the script code they may run.
    for (size_t i = 0; i < a.size() && i < 2; ++i) vm.ToNumber(a[i]);
    // One generator serves every VM in the process. Its fixed seed makes the sequence the same on
    // each run, and the result can be 0 but stays below 1.
    static std::mt19937_64 rng(0x5eed);
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

} // namespace

void InstallNumberBoolean(TVm& vm) {
    vm.NumberProto = vm.NewObject();
    vm.DefineNative(vm.NumberProto, "toString", NumberToString);
    vm.DefineNative(vm.NumberProto, "valueOf", NumberValueOf);
    TObject* num = MakeClass(vm, vm.Global, "Number", NumberCall, NumberConstruct, vm.NumberProto);
    const uint8_t constant = pfDontEnum | pfDontDelete | pfReadOnly;
    num->Define("MAX_VALUE", DBL_MAX, constant);
    // This is the smallest subnormal double; DBL_MIN would be the smallest normal one, about
    // 2.2e-308.
    num->Define("MIN_VALUE", 4.9406564584124654e-324, constant);
    num->Define("NaN", std::numeric_limits<double>::quiet_NaN(), constant);
    num->Define("NEGATIVE_INFINITY", -std::numeric_limits<double>::infinity(), constant);
    num->Define("POSITIVE_INFINITY", std::numeric_limits<double>::infinity(), constant);

    vm.BooleanProto = vm.NewObject();
    vm.DefineNative(vm.BooleanProto, "toString", BooleanToString);
    vm.DefineNative(vm.BooleanProto, "valueOf", BooleanValueOf);
    MakeClass(vm, vm.Global, "Boolean", BooleanCall, BooleanConstruct, vm.BooleanProto);
}

void InstallMath(TVm& vm) {
    // Math is a plain object with functions on it, not a class, so it has no constructor or
    // prototype of its own.
    TObject* m = vm.NewObject();
    vm.Global->Define("Math", m);
    struct {
        const char* Name;
        TNativeFn Fn;
    } fns[] = {{"abs", MathAbs},   {"acos", MathAcos},   {"asin", MathAsin}, {"atan", MathAtan}, {"atan2", MathAtan2},
               {"ceil", MathCeil}, {"cos", MathCos},     {"exp", MathExp},   {"floor", MathFloor}, {"log", MathLog},
               {"max", MathMax},   {"min", MathMin},     {"pow", MathPow},   {"random", MathRandom}, {"round", MathRound},
               {"sin", MathSin},   {"sqrt", MathSqrt},   {"tan", MathTan}};
    for (auto& f : fns) vm.DefineNative(m, f.Name, f.Fn);
    const uint8_t constant = pfDontEnum | pfDontDelete | pfReadOnly;
    // The M_ constants are a common extension of <cmath>, not standard C++, so the compiler has to
    // provide them.
    m->Define("E", M_E, constant);
    m->Define("LN10", M_LN10, constant);
    m->Define("LN2", M_LN2, constant);
    m->Define("LOG10E", M_LOG10E, constant);
    m->Define("LOG2E", M_LOG2E, constant);
    m->Define("PI", M_PI, constant);
    m->Define("SQRT1_2", M_SQRT1_2, constant);
    m->Define("SQRT2", M_SQRT2, constant);
}

} // namespace sonavel::avm1
