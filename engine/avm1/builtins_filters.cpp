// flash.filters: the filter classes with Flash Player's defaults and the limits its property setters
// apply (alphas kept as bytes, qualities 0..15, blurs 0..255, unknown type names as "full"), clone,
// and the conversion to and from the file's filter records for display objects.

#include "engine/avm1/builtins_filters.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

namespace sonavel::avm1 {

namespace {

enum TFilterKind : uint8_t {
    fkBitmap, fkBevel, fkBlur, fkColorMatrix, fkConvolution, fkDisplacementMap, fkDropShadow, fkGlow,
    fkGradientBevel, fkGradientGlow, fkCount
};
const char* kClassNames[fkCount] = {"BitmapFilter",     "BevelFilter",           "BlurFilter",
                                    "ColorMatrixFilter", "ConvolutionFilter",     "DisplacementMapFilter",
                                    "DropShadowFilter",  "GlowFilter",            "GradientBevelFilter",
                                    "GradientGlowFilter"};

enum TProp : uint8_t {
    fpDistance, fpAngle, fpColor, fpAlpha, fpHighlightColor, fpHighlightAlpha, fpShadowColor, fpShadowAlpha,
    fpQuality, fpStrength, fpInner, fpKnockout, fpHideObject, fpBlurX, fpBlurY, fpType, fpColors, fpAlphas,
    fpRatios, fpMatrix, fpMatrixX, fpMatrixY, fpDivisor, fpBias, fpPreserveAlpha, fpClamp, fpMapBitmap,
    fpMapPoint, fpComponentX, fpComponentY, fpScaleX, fpScaleY, fpMode
};
const char* kPropNames[] = {"distance", "angle", "color", "alpha", "highlightColor", "highlightAlpha",
                            "shadowColor", "shadowAlpha", "quality", "strength", "inner", "knockout",
                            "hideObject", "blurX", "blurY", "type", "colors", "alphas", "ratios", "matrix",
                            "matrixX", "matrixY", "divisor", "bias", "preserveAlpha", "clamp", "mapBitmap",
                            "mapPoint", "componentX", "componentY", "scaleX", "scaleY", "mode"};

// Properties of each class in the order for-in shows them.
const std::vector<TProp> kProps[fkCount] = {
    {},
    {fpDistance, fpAngle, fpHighlightColor, fpHighlightAlpha, fpShadowColor, fpShadowAlpha, fpQuality, fpStrength,
     fpKnockout, fpBlurX, fpBlurY, fpType},
    {fpBlurX, fpBlurY, fpQuality},
    {fpMatrix},
    {fpMatrixX, fpMatrixY, fpMatrix, fpDivisor, fpBias, fpPreserveAlpha, fpClamp, fpColor, fpAlpha},
    {fpMapBitmap, fpMapPoint, fpComponentX, fpComponentY, fpScaleX, fpScaleY, fpMode, fpColor, fpAlpha},
    {fpDistance, fpAngle, fpColor, fpAlpha, fpQuality, fpInner, fpKnockout, fpBlurX, fpBlurY, fpStrength,
     fpHideObject},
    {fpColor, fpAlpha, fpQuality, fpInner, fpKnockout, fpBlurX, fpBlurY, fpStrength},
    {fpDistance, fpAngle, fpColors, fpAlphas, fpRatios, fpBlurX, fpBlurY, fpQuality, fpStrength, fpKnockout, fpType},
    {fpDistance, fpAngle, fpColors, fpAlphas, fpRatios, fpBlurX, fpBlurY, fpQuality, fpStrength, fpKnockout, fpType},
};

struct TFilter : TNativeData {
    TFilterKind Kind = fkBitmap;
    double Distance = 4, Angle = 45, BlurX = 4, BlurY = 4, Strength = 1;
    int Quality = 1;
    uint32_t Color = 0, HighlightColor = 0xFFFFFF, ShadowColor = 0;
    uint8_t Alpha = 255, HighlightAlpha = 255, ShadowAlpha = 255;
    bool Inner = false, Knockout = false, HideObject = false;
    std::string Type = "inner";
    // Gradient entries: the first GradientCount of fixed stores that keep what lies past the end.
    std::array<uint32_t, 16> Colors{};
    std::array<uint8_t, 16> Alphas{}, Ratios{};
    size_t GradientCount = 0;
    std::vector<double> Matrix;
    int MatrixX = 0, MatrixY = 0;
    double Divisor = 1, Bias = 0;
    bool PreserveAlpha = true, Clamp = true;
    TObject* MapBitmap = nullptr;
    int MapX = 0, MapY = 0, ComponentX = 0, ComponentY = 0;
    double ScaleX = 0, ScaleY = 0;
    std::string Mode = "wrap";
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        if (MapBitmap) fn(MapBitmap);
    }
};

TFilter* FilterOf(TObject* o) { return o ? dynamic_cast<TFilter*>(o->Data.get()) : nullptr; }

std::unique_ptr<TFilter> Defaults(TFilterKind kind) {
    auto f = std::make_unique<TFilter>();
    f->Kind = kind;
    switch (kind) {
    case fkGlow:
        f->Color = 0xFF0000, f->BlurX = f->BlurY = 6, f->Strength = 2;
        break;
    case fkColorMatrix:
        f->Matrix = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
        break;
    case fkConvolution:
        f->Alpha = 0;
        break;
    case fkDisplacementMap:
        f->Alpha = 0;
        break;
    default: break;
    }
    return f;
}

double Clamp(double v, double lo, double hi) { return v != v ? lo : std::clamp(v, lo, hi); }
uint8_t AlphaByte(double v) { return uint8_t(Clamp(v, 0, 1) * 255); }
uint32_t Rgb(TVm& vm, const TValue& v) { return ToUint32(vm.ToNumber(v)) & 0xFFFFFF; }
std::string TypeName(TVm& vm, const TValue& v) {
    std::string s = vm.ToString(v);
    return s == "inner" || s == "outer" || s == "full" ? s : "full";
}

// An array-like's numbers: `length` elements (none when it has no length), missing ones NaN.
std::vector<double> NumbersOf(TVm& vm, const TValue& v, size_t limit) {
    std::vector<double> out;
    if (v.IsString()) {
        out.assign(std::min(Utf16Length(v.String()), limit), NAN);
        return out;
    }
    TObject* o = v.Object();
    if (!o) return out;
    size_t n = std::min<size_t>(LengthOf(vm, o), limit);
    for (size_t i = 0; i < n; ++i) out.push_back(vm.ToNumber(ElementOf(vm, o, uint32_t(i))));
    return out;
}

TValue ArrayOf(TVm& vm, const std::vector<double>& v) {
    std::vector<TValue> items(v.begin(), v.end());
    return vm.NewArray(items);
}

void Fit(std::vector<double>& m, size_t n) {
    if (m.size() < n) m.resize(n, 0.0);
}

// Gradient arrays share one length, set by colors (and shortened by fewer ratios); alphas and
// ratios overwrite the entries within it. Entries past the length keep their old values, so a
// longer colors list brings them back, as in Flash Player.
void SetGradient(TVm& vm, TFilter& f, TProp p, const TValue& v) {
    if (v.IsNullish()) return;
    std::vector<double> n = NumbersOf(vm, v, 16);
    if (p == fpColors) {
        for (size_t i = 0; i < n.size(); ++i) f.Colors[i] = ToUint32(n[i]) & 0xFFFFFF;
        f.GradientCount = n.size();
        return;
    }
    if (p == fpRatios) {
        f.GradientCount = std::min(f.GradientCount, n.size());
        for (size_t i = 0; i < f.GradientCount; ++i) f.Ratios[i] = uint8_t(Clamp(n[i], 0, 255));
        return;
    }
    for (size_t i = 0; i < f.GradientCount; ++i) {
        double a = i < n.size() ? n[i] : NAN;
        f.Alphas[i] = a != a ? 255 : uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255));
    }
}

TValue Get(TVm& vm, TFilter& f, TProp p) {
    switch (p) {
    case fpDistance: return f.Distance;
    case fpAngle: return f.Angle;
    case fpColor: return double(f.Color);
    case fpAlpha: return f.Alpha / 255.0;
    case fpHighlightColor: return double(f.HighlightColor);
    case fpHighlightAlpha: return f.HighlightAlpha / 255.0;
    case fpShadowColor: return double(f.ShadowColor);
    case fpShadowAlpha: return f.ShadowAlpha / 255.0;
    case fpQuality: return double(f.Quality);
    case fpStrength: return f.Strength;
    case fpInner: return f.Inner;
    case fpKnockout: return f.Knockout;
    case fpHideObject: return f.HideObject;
    case fpBlurX: return f.BlurX;
    case fpBlurY: return f.BlurY;
    case fpType: return f.Type;
    case fpColors:
    case fpAlphas:
    case fpRatios: {
        std::vector<double> v;
        for (size_t i = 0; i < f.GradientCount; ++i)
            v.push_back(p == fpColors ? double(f.Colors[i]) : p == fpAlphas ? f.Alphas[i] / 255.0 : double(f.Ratios[i]));
        return ArrayOf(vm, v);
    }
    case fpMatrix: return ArrayOf(vm, f.Matrix);
    case fpMatrixX: return double(f.MatrixX);
    case fpMatrixY: return double(f.MatrixY);
    case fpDivisor: return f.Divisor;
    case fpBias: return f.Bias;
    case fpPreserveAlpha: return f.PreserveAlpha;
    case fpClamp: return f.Clamp;
    case fpMapBitmap: return f.MapBitmap ? TValue(f.MapBitmap) : TValue();
    case fpMapPoint: {
        TObject* flash = vm.GetMember(vm.Global, "flash").Object();
        TObject* geom = flash ? vm.GetMember(flash, "geom").Object() : nullptr;
        TValue ctor = geom ? vm.GetMember(geom, "Point") : TValue();
        return vm.Construct(ctor, {double(f.MapX), double(f.MapY)});
    }
    case fpComponentX: return double(f.ComponentX);
    case fpComponentY: return double(f.ComponentY);
    case fpScaleX: return f.ScaleX;
    case fpScaleY: return f.ScaleY;
    case fpMode: return f.Mode;
    }
    return TValue();
}

void Set(TVm& vm, TFilter& f, TProp p, const TValue& v) {
    auto num = [&] { return vm.ToNumber(v); };
    switch (p) {
    case fpDistance: f.Distance = num(); break;
    case fpAngle: {
        double a = num();
        f.Angle = std::isfinite(a) ? std::fmod(a, 360.0) : 0;
        break;
    }
    case fpColor: f.Color = Rgb(vm, v); break;
    case fpAlpha: f.Alpha = AlphaByte(num()); break;
    case fpHighlightColor: f.HighlightColor = Rgb(vm, v); break;
    case fpHighlightAlpha: f.HighlightAlpha = AlphaByte(num()); break;
    case fpShadowColor: f.ShadowColor = Rgb(vm, v); break;
    case fpShadowAlpha: f.ShadowAlpha = AlphaByte(num()); break;
    case fpQuality: f.Quality = int(Clamp(num(), 0, 15)); break;
    case fpStrength: f.Strength = Clamp(num(), 0, 255); break;
    case fpInner: f.Inner = vm.ToBoolean(v); break;
    case fpKnockout: f.Knockout = vm.ToBoolean(v); break;
    case fpHideObject: f.HideObject = vm.ToBoolean(v); break;
    case fpBlurX: f.BlurX = Clamp(num(), 0, 255); break;
    case fpBlurY: f.BlurY = Clamp(num(), 0, 255); break;
    case fpType: f.Type = TypeName(vm, v); break;
    case fpColors:
    case fpAlphas:
    case fpRatios: SetGradient(vm, f, p, v); break;
    case fpMatrix:
        if (f.Kind == fkColorMatrix) {
            if (v.IsNullish()) break;
            std::vector<double> m = NumbersOf(vm, v, 20);
            m.resize(20, NAN);
            f.Matrix = m;
        } else {
            if (v.IsNullish()) break;
            f.Matrix = NumbersOf(vm, v, 225);
            Fit(f.Matrix, size_t(f.MatrixX * f.MatrixY));
        }
        break;
    case fpMatrixX:
        f.MatrixX = int(Clamp(num(), 0, 15));
        Fit(f.Matrix, size_t(f.MatrixX * f.MatrixY));
        break;
    case fpMatrixY:
        f.MatrixY = int(Clamp(num(), 0, 15));
        Fit(f.Matrix, size_t(f.MatrixX * f.MatrixY));
        break;
    case fpDivisor: f.Divisor = num(); break;
    case fpBias: f.Bias = num(); break;
    case fpPreserveAlpha: f.PreserveAlpha = vm.ToBoolean(v); break;
    case fpClamp: f.Clamp = vm.ToBoolean(v); break;
    case fpMapBitmap:
        if (TObject* o = v.Object(); o && o->Data && !FilterOf(o)) f.MapBitmap = o;
        break;
    case fpMapPoint: {
        TObject* o = v.Object();
        f.MapX = f.MapY = 0;
        if (!o) break;
        // Both coordinates are read even when the first one throws; a point missing either is
        // the origin, and a coordinate that is no number becomes the lowest integer (x86's
        // conversion, which Flash Player uses).
        TValue thrown;
        bool threw = false;
        auto coord = [&](const char* name, bool& missing) {
            TValue c = vm.GetMember(o, name);
            missing = c.IsUndefined();
            double n = vm.ToNumber(c);
            if (vm.Unwinding() == TUnwind::uwThrow) {
                TValue t = vm.TakeThrown();
                if (!threw) thrown = t, threw = true;
                n = NAN;
            }
            return n == n && n >= -2147483648.0 && n < 2147483648.0 ? int(n) : INT32_MIN;
        };
        bool noX = false, noY = false;
        int nx = coord("x", noX);
        if (vm.Aborted()) break;
        int ny = coord("y", noY);
        if (vm.Aborted()) break;
        if (!noX && !noY) f.MapX = nx, f.MapY = ny;
        if (threw) vm.Throw(thrown);
        break;
    }
    case fpComponentX: f.ComponentX = ToInt32(num()); break;
    case fpComponentY: f.ComponentY = ToInt32(num()); break;
    case fpScaleX: f.ScaleX = Clamp(num(), -65535, 65535); break;
    case fpScaleY: f.ScaleY = Clamp(num(), -65535, 65535); break;
    case fpMode: {
        std::string m = vm.ToString(v);
        f.Mode = m == "wrap" || m == "clamp" || m == "ignore" || m == "color" ? m : "wrap";
        break;
    }
    }
}

NATIVE(FilterGetter) {
    TFilter* f = FilterOf(self);
    if (!f || !callee) return TValue();
    return Get(vm, *f, TProp(int(callee->Primitive.Number())));
}
NATIVE(FilterSetter) {
    TFilter* f = FilterOf(self);
    if (f && callee) Set(vm, *f, TProp(int(callee->Primitive.Number())), TVm::Arg(a, 0));
    return TValue();
}

// Constructor arguments in the order each class takes them.
const std::vector<TProp> kArgs[fkCount] = {
    {},
    {fpDistance, fpAngle, fpHighlightColor, fpHighlightAlpha, fpShadowColor, fpShadowAlpha, fpBlurX, fpBlurY,
     fpStrength, fpQuality, fpType, fpKnockout},
    {fpBlurX, fpBlurY, fpQuality},
    {fpMatrix},
    {fpMatrixX, fpMatrixY, fpMatrix, fpDivisor, fpBias, fpPreserveAlpha, fpClamp, fpColor, fpAlpha},
    {fpMapBitmap, fpMapPoint, fpComponentX, fpComponentY, fpScaleX, fpScaleY, fpMode, fpColor, fpAlpha},
    {fpDistance, fpAngle, fpColor, fpAlpha, fpBlurX, fpBlurY, fpStrength, fpQuality, fpInner, fpKnockout,
     fpHideObject},
    {fpColor, fpAlpha, fpBlurX, fpBlurY, fpStrength, fpQuality, fpInner, fpKnockout},
    {fpDistance, fpAngle, fpColors, fpAlphas, fpRatios, fpBlurX, fpBlurY, fpStrength, fpQuality, fpType, fpKnockout},
    {fpDistance, fpAngle, fpColors, fpAlphas, fpRatios, fpBlurX, fpBlurY, fpStrength, fpQuality, fpType, fpKnockout},
};

TValue Construct(TVm& vm, TObject* self, std::vector<TValue>& a, TFilterKind kind) {
    // A second constructor call (super() again) converts its arguments but changes nothing.
    if (!self || FilterOf(self)) {
        for (const TValue& v : a)
            if (v.IsObject()) vm.ToNumber(v);
        return TValue();
    }
    auto f = Defaults(kind);
    const auto& args = kArgs[kind];
    for (size_t i = 0; i < args.size() && i < a.size(); ++i) {
        if (vm.Unwinding() != TUnwind::uwNone) break;
        if (a[i].IsUndefined() && kind != fkDisplacementMap) continue;
        Set(vm, *f, args[i], a[i]);
    }
    // A convolution given a colour but no alpha shows that colour opaque.
    if (kind == fkConvolution && a.size() == 8 && vm.Unwinding() == TUnwind::uwNone) f->Alpha = 255;
    self->Data = std::move(f);
    return TValue();
}

#define FILTER_CTOR(kind) \
    NATIVE(Construct_##kind) { return Construct(vm, self, a, kind); }
FILTER_CTOR(fkBitmap)
FILTER_CTOR(fkBevel)
FILTER_CTOR(fkBlur)
FILTER_CTOR(fkColorMatrix)
FILTER_CTOR(fkConvolution)
FILTER_CTOR(fkDisplacementMap)
FILTER_CTOR(fkDropShadow)
FILTER_CTOR(fkGlow)
FILTER_CTOR(fkGradientBevel)
FILTER_CTOR(fkGradientGlow)
const TNativeFn kCtors[fkCount] = {Construct_fkBitmap,        Construct_fkBevel,           Construct_fkBlur,
                                   Construct_fkColorMatrix,   Construct_fkConvolution,     Construct_fkDisplacementMap,
                                   Construct_fkDropShadow,    Construct_fkGlow,            Construct_fkGradientBevel,
                                   Construct_fkGradientGlow};

TObject* FiltersPackage(TVm& vm) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    return flash ? vm.GetMember(flash, "filters").Object() : nullptr;
}

TObject* NewFilterObject(TVm& vm, std::unique_ptr<TFilter> f) {
    TObject* pkg = FiltersPackage(vm);
    TObject* ctor = pkg ? vm.GetMember(pkg, kClassNames[f->Kind]).Object() : nullptr;
    TObject* o = vm.NewObject(ctor ? vm.GetMember(ctor, "prototype").Object() : vm.ObjectProto);
    o->Data = std::move(f);
    return o;
}

NATIVE(FilterClone) {
    TFilter* f = FilterOf(self);
    if (!f || f->Kind == fkBitmap) return TValue();
    return NewFilterObject(vm, std::make_unique<TFilter>(*f));
}

// ---- file records
constexpr double kPi = 3.14159265358979323846;

TFilterKind KindOf(swf::TFilterId id) {
    switch (id) {
    case swf::TFilterId::fiDropShadow: return fkDropShadow;
    case swf::TFilterId::fiBlur: return fkBlur;
    case swf::TFilterId::fiGlow: return fkGlow;
    case swf::TFilterId::fiBevel: return fkBevel;
    case swf::TFilterId::fiGradientGlow: return fkGradientGlow;
    case swf::TFilterId::fiConvolution: return fkConvolution;
    case swf::TFilterId::fiColorMatrix: return fkColorMatrix;
    case swf::TFilterId::fiGradientBevel: return fkGradientBevel;
    case swf::TFilterId::fiDisplacementMap: return fkDisplacementMap;
    }
    return fkBlur;
}

const char* const kModes[4] = {"wrap", "clamp", "ignore", "color"};

uint32_t RgbOf(const TRgba& c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }
TRgba RgbaOf(uint32_t rgb, uint8_t a) { return TRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a}; }

NATIVE(ClipFiltersGet) {
    IClip* c = self ? self->Clip : nullptr;
    if (!c) return TValue();
    std::vector<TValue> items;
    for (const auto& f : c->Filters()) items.push_back(FilterToObject(vm, f));
    return vm.NewArray(items);
}
NATIVE(ClipFiltersSet) {
    IClip* c = self ? self->Clip : nullptr;
    TObject* list = TVm::Arg(a, 0).Object();
    if (!c || !list) return TValue();
    std::vector<swf::TFilterData> filters;
    for (uint32_t i = 0, n = std::min<uint32_t>(LengthOf(vm, list), 64); i < n; ++i) {
        swf::TFilterData d;
        if (ObjectToFilter(ElementOf(vm, list, i).Object(), d)) filters.push_back(std::move(d));
    }
    c->SetFilters(filters);
    return TValue();
}

} // namespace

TObject* FilterToObject(TVm& vm, const swf::TFilterData& d) {
    auto f = Defaults(KindOf(d.Id));
    f->BlurX = d.BlurX, f->BlurY = d.BlurY, f->Distance = d.Distance, f->Strength = d.Strength;
    f->Angle = d.Angle * 180 / kPi;
    f->Quality = d.Passes;
    f->Inner = d.Inner, f->Knockout = d.Knockout, f->HideObject = !d.CompositeSource;
    f->Color = RgbOf(d.Color), f->Alpha = d.Color.A;
    if (f->Kind == fkBevel) {
        f->ShadowColor = RgbOf(d.Color), f->ShadowAlpha = d.Color.A;
        f->HighlightColor = RgbOf(d.HighlightColor), f->HighlightAlpha = d.HighlightColor.A;
    }
    if (f->Kind == fkBevel || f->Kind == fkGradientBevel || f->Kind == fkGradientGlow)
        f->Type = d.OnTop ? "full" : d.Inner ? "inner" : "outer";
    for (const auto& s : d.Gradient) {
        if (f->GradientCount >= 16) break;
        f->Colors[f->GradientCount] = RgbOf(s.Color);
        f->Alphas[f->GradientCount] = s.Color.A;
        f->Ratios[f->GradientCount++] = s.Ratio;
    }
    if (f->Kind == fkConvolution) {
        f->MatrixX = d.MatrixX, f->MatrixY = d.MatrixY;
        f->Matrix.assign(d.Matrix.begin(), d.Matrix.end());
        f->Divisor = d.Divisor, f->Bias = d.Bias;
        f->Clamp = d.Clamp, f->PreserveAlpha = d.PreserveAlpha;
        f->Color = RgbOf(d.DefaultColor), f->Alpha = d.DefaultColor.A;
    }
    if (f->Kind == fkColorMatrix) f->Matrix.assign(d.ColorMatrix.begin(), d.ColorMatrix.end());
    if (f->Kind == fkDisplacementMap) {
        f->MapX = d.MapX, f->MapY = d.MapY;
        f->ComponentX = int(d.ComponentX), f->ComponentY = int(d.ComponentY);
        f->ScaleX = d.ScaleX, f->ScaleY = d.ScaleY;
        f->Mode = kModes[std::min<size_t>(d.DisplacementMode, 3)];
    }
    return NewFilterObject(vm, std::move(f));
}

bool ObjectToFilter(TObject* o, swf::TFilterData& d) {
    TFilter* f = FilterOf(o);
    if (!f) return false;
    d = swf::TFilterData{};
    switch (f->Kind) {
    case fkDropShadow: d.Id = swf::TFilterId::fiDropShadow; break;
    case fkBlur: d.Id = swf::TFilterId::fiBlur; break;
    case fkGlow: d.Id = swf::TFilterId::fiGlow; break;
    case fkBevel: d.Id = swf::TFilterId::fiBevel; break;
    case fkGradientGlow: d.Id = swf::TFilterId::fiGradientGlow; break;
    case fkConvolution: d.Id = swf::TFilterId::fiConvolution; break;
    case fkColorMatrix: d.Id = swf::TFilterId::fiColorMatrix; break;
    case fkGradientBevel: d.Id = swf::TFilterId::fiGradientBevel; break;
    case fkDisplacementMap: {
        // Kept for script to read back, not drawn (and its map bitmap is not kept).
        d.Id = swf::TFilterId::fiDisplacementMap;
        d.Color = RgbaOf(f->Color, f->Alpha);
        d.MapX = f->MapX, d.MapY = f->MapY;
        d.ComponentX = uint32_t(f->ComponentX), d.ComponentY = uint32_t(f->ComponentY);
        d.ScaleX = f->ScaleX, d.ScaleY = f->ScaleY;
        d.DisplacementMode = uint8_t(std::find(std::begin(kModes), std::end(kModes), f->Mode) - std::begin(kModes));
        return true;
    }
    default: return false;
    }
    d.BlurX = f->BlurX, d.BlurY = f->BlurY, d.Distance = f->Distance, d.Strength = f->Strength;
    d.Angle = f->Angle * kPi / 180;
    d.Passes = f->Quality;
    d.Knockout = f->Knockout;
    d.Inner = f->Inner;
    d.CompositeSource = !f->HideObject;
    d.Color = RgbaOf(f->Color, f->Alpha);
    if (f->Kind == fkBevel || f->Kind == fkGradientBevel || f->Kind == fkGradientGlow) {
        d.Inner = f->Type == "inner";
        d.OnTop = f->Type == "full";
    }
    if (f->Kind == fkBevel) {
        d.Color = RgbaOf(f->ShadowColor, f->ShadowAlpha);
        d.HighlightColor = RgbaOf(f->HighlightColor, f->HighlightAlpha);
    }
    for (size_t i = 0; i < f->GradientCount; ++i) {
        swf::TGradientStop s{};
        s.Ratio = f->Ratios[i];
        s.Color = RgbaOf(f->Colors[i], f->Alphas[i]);
        d.Gradient.push_back(s);
    }
    if (f->Kind == fkConvolution) {
        d.MatrixX = uint8_t(f->MatrixX), d.MatrixY = uint8_t(f->MatrixY);
        for (double m : f->Matrix) d.Matrix.push_back(float(m));
        d.Divisor = float(f->Divisor), d.Bias = float(f->Bias);
        d.Clamp = f->Clamp, d.PreserveAlpha = f->PreserveAlpha;
        d.DefaultColor = RgbaOf(f->Color, f->Alpha);
    }
    if (f->Kind == fkColorMatrix)
        for (size_t i = 0; i < 20 && i < f->Matrix.size(); ++i) d.ColorMatrix[i] = float(f->Matrix[i]);
    return true;
}

void InstallFilters(TVm& vm) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    if (!flash) {
        flash = vm.NewObject();
        vm.Global->Define("flash", flash);
    }
    TObject* pkg = vm.NewObject();
    flash->Define("filters", pkg);
    TObject* baseProto = nullptr;
    for (int k = 0; k < fkCount; ++k) {
        TObject* proto = k == fkBitmap ? nullptr : vm.NewObject(baseProto);
        TObject* ctor = MakeClass(vm, pkg, kClassNames[k], kCtors[k], kCtors[k], proto);
        TObject* p = vm.GetMember(ctor, "prototype").Object();
        if (k == fkBitmap) baseProto = p;
        // Enumeration lists inherited properties in the order they were made, clone last as in Flash.
        const auto& props = kProps[k];
        for (auto it = props.begin(); it != props.end(); ++it) {
            TProperty& prop = p->SetOwn(kPropNames[*it], TValue(), 0);
            prop.Virtual = true;
            prop.Getter = vm.NewFunction(FilterGetter);
            prop.Getter->Primitive = double(*it);
            prop.Setter = vm.NewFunction(FilterSetter);
            prop.Setter->Primitive = double(*it);
        }
        p->SetOwn("clone", vm.NewFunction(FilterClone), 0);
    }
    // The flash packages (geom, display, filters) and display filters exist for SWF 8 movies on.
    if (vm.Version() < 8) {
        vm.Global->DeleteOwn("flash");
        return;
    }
    for (TObject* proto : {vm.MovieClipProto, vm.ButtonProto, vm.TextFieldProto}) {
        if (!proto) continue;
        TProperty& prop = proto->SetOwn("filters", TValue(), pfDontEnum);
        prop.Virtual = true;
        prop.Getter = vm.NewFunction(ClipFiltersGet);
        prop.Setter = vm.NewFunction(ClipFiltersSet);
    }
}

} // namespace sonavel::avm1
