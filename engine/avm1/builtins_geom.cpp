// flash.geom (Point, Rectangle, Matrix, ColorTransform, Transform) and Color. Fields are plain
// properties, as Flash Player's own script classes keep them.

#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

double Num(TVm& vm, TObject* o, const char* name) { return vm.ToNumber(vm.GetMember(o, name)); }
void Put(TVm& vm, TObject* o, const char* name, const TValue& v) { vm.SetMember(o, name, v); }

TObject* ProtoOf(TVm& vm, const char* path1, const char* name) {
    TObject* pkg = vm.GetMember(vm.GetMember(vm.GetMember(vm.Global, "flash").Object(), path1).Object(), name).Object();
    return pkg ? vm.GetMember(pkg, "prototype").Object() : nullptr;
}

TObject* NewPoint(TVm& vm, double x, double y) {
    TObject* p = vm.NewObject(ProtoOf(vm, "geom", "Point"));
    Put(vm, p, "x", x);
    Put(vm, p, "y", y);
    return p;
}

// ---- Point
NATIVE(PointConstruct) {
    Put(vm, self, "x", a.empty() ? TValue(0.0) : a[0]);
    Put(vm, self, "y", a.empty() ? TValue(0.0) : TVm::Arg(a, 1));
    return self;
}
NATIVE(PointToString) {
    return "(x=" + vm.ToString(vm.GetMember(self, "x")) + ", y=" + vm.ToString(vm.GetMember(self, "y")) + ")";
}
NATIVE(PointClone) { return NewPoint(vm, Num(vm, self, "x"), Num(vm, self, "y")); }
NATIVE(PointAdd) {
    TObject* o = TVm::Arg(a, 0).Object();
    return NewPoint(vm, Num(vm, self, "x") + (o ? Num(vm, o, "x") : NAN), Num(vm, self, "y") + (o ? Num(vm, o, "y") : NAN));
}
NATIVE(PointSubtract) {
    TObject* o = TVm::Arg(a, 0).Object();
    return NewPoint(vm, Num(vm, self, "x") - (o ? Num(vm, o, "x") : NAN), Num(vm, self, "y") - (o ? Num(vm, o, "y") : NAN));
}
NATIVE(PointEquals) {
    TObject* o = TVm::Arg(a, 0).Object();
    return o && Num(vm, self, "x") == Num(vm, o, "x") && Num(vm, self, "y") == Num(vm, o, "y");
}
NATIVE(PointOffset) {
    Put(vm, self, "x", Num(vm, self, "x") + ArgNumber(vm, a, 0));
    Put(vm, self, "y", Num(vm, self, "y") + ArgNumber(vm, a, 1));
    return TValue();
}
NATIVE(PointNormalize) {
    double x = Num(vm, self, "x"), y = Num(vm, self, "y"), len = std::sqrt(x * x + y * y), t = ArgNumber(vm, a, 0);
    if (len > 0) {
        Put(vm, self, "x", x * t / len);
        Put(vm, self, "y", y * t / len);
    }
    return TValue();
}
NATIVE(PointLength) {
    double x = Num(vm, self, "x"), y = Num(vm, self, "y");
    return std::sqrt(x * x + y * y);
}
NATIVE(PointDistance) {
    // The first point's own subtract and length do the work, so a plain {x, y} object gives
    // undefined and a missing second point gives NaN.
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    TValue difference = vm.CallMethod(p, "subtract", {TVm::Arg(a, 1)});
    if (!difference.IsObject()) return TValue();
    return vm.GetMember(difference.Object(), "length");
}
NATIVE(PointInterpolate) {
    TObject* p = TVm::Arg(a, 0).Object();
    TObject* q = TVm::Arg(a, 1).Object();
    double f = ArgNumber(vm, a, 2);
    if (!p || !q) return NewPoint(vm, NAN, NAN);
    return NewPoint(vm, Num(vm, q, "x") + f * (Num(vm, p, "x") - Num(vm, q, "x")),
                    Num(vm, q, "y") + f * (Num(vm, p, "y") - Num(vm, q, "y")));
}
NATIVE(PointPolar) {
    double len = ArgNumber(vm, a, 0), angle = ArgNumber(vm, a, 1);
    return NewPoint(vm, len * std::cos(angle), len * std::sin(angle));
}

// ---- Rectangle
TObject* NewRect(TVm& vm, double x, double y, double w, double h) {
    TObject* r = vm.NewObject(ProtoOf(vm, "geom", "Rectangle"));
    Put(vm, r, "x", x);
    Put(vm, r, "y", y);
    Put(vm, r, "width", w);
    Put(vm, r, "height", h);
    return r;
}
NATIVE(RectConstruct) {
    const char* names[] = {"x", "y", "width", "height"};
    for (size_t i = 0; i < 4; ++i) Put(vm, self, names[i], a.empty() ? TValue(0.0) : TVm::Arg(a, i));
    return self;
}
NATIVE(RectToString) {
    return "(x=" + vm.ToString(vm.GetMember(self, "x")) + ", y=" + vm.ToString(vm.GetMember(self, "y")) +
           ", w=" + vm.ToString(vm.GetMember(self, "width")) + ", h=" + vm.ToString(vm.GetMember(self, "height")) + ")";
}
NATIVE(RectClone) { return NewRect(vm, Num(vm, self, "x"), Num(vm, self, "y"), Num(vm, self, "width"), Num(vm, self, "height")); }
NATIVE(RectIsEmpty) { return !(Num(vm, self, "width") > 0) || !(Num(vm, self, "height") > 0); }
NATIVE(RectSetEmpty) {
    for (const char* n : {"x", "y", "width", "height"}) Put(vm, self, n, 0.0);
    return TValue();
}
NATIVE(RectContains) {
    double x = ArgNumber(vm, a, 0), y = ArgNumber(vm, a, 1);
    double rx = Num(vm, self, "x"), ry = Num(vm, self, "y");
    return x >= rx && y >= ry && x < rx + Num(vm, self, "width") && y < ry + Num(vm, self, "height");
}
NATIVE(RectOffset) {
    Put(vm, self, "x", Num(vm, self, "x") + ArgNumber(vm, a, 0));
    Put(vm, self, "y", Num(vm, self, "y") + ArgNumber(vm, a, 1));
    return TValue();
}
NATIVE(RectInflate) {
    double dx = ArgNumber(vm, a, 0), dy = ArgNumber(vm, a, 1);
    Put(vm, self, "x", Num(vm, self, "x") - dx);
    Put(vm, self, "y", Num(vm, self, "y") - dy);
    Put(vm, self, "width", Num(vm, self, "width") + 2 * dx);
    Put(vm, self, "height", Num(vm, self, "height") + 2 * dy);
    return TValue();
}
NATIVE(RectEquals) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return false;
    for (const char* n : {"x", "y", "width", "height"})
        if (Num(vm, self, n) != Num(vm, o, n)) return false;
    return true;
}
NATIVE(RectIntersects) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return false;
    double ax = Num(vm, self, "x"), ay = Num(vm, self, "y"), aw = Num(vm, self, "width"), ah = Num(vm, self, "height");
    double bx = Num(vm, o, "x"), by = Num(vm, o, "y"), bw = Num(vm, o, "width"), bh = Num(vm, o, "height");
    return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}
NATIVE(RectTopLeft) { return NewPoint(vm, Num(vm, self, "x"), Num(vm, self, "y")); }
NATIVE(RectBottomRight) {
    return NewPoint(vm, Num(vm, self, "x") + Num(vm, self, "width"), Num(vm, self, "y") + Num(vm, self, "height"));
}
NATIVE(RectSize) { return NewPoint(vm, Num(vm, self, "width"), Num(vm, self, "height")); }
NATIVE(RectLeft) { return vm.GetMember(self, "x"); }
NATIVE(RectTop) { return vm.GetMember(self, "y"); }
NATIVE(RectRight) { return Num(vm, self, "x") + Num(vm, self, "width"); }
NATIVE(RectBottom) { return Num(vm, self, "y") + Num(vm, self, "height"); }

// ---- Matrix
TObject* NewMatrix(TVm& vm, const double* m) {
    TObject* o = vm.NewObject(ProtoOf(vm, "geom", "Matrix"));
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) Put(vm, o, names[i], m[i]);
    return o;
}
void ReadMatrix(TVm& vm, TObject* o, double* m) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) m[i] = Num(vm, o, names[i]);
}
void WriteMatrix(TVm& vm, TObject* o, const double* m) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (int i = 0; i < 6; ++i) Put(vm, o, names[i], m[i]);
}
NATIVE(MatrixConstruct) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    for (size_t i = 0; i < 6; ++i) Put(vm, self, names[i], a.empty() ? TValue(m[i]) : TVm::Arg(a, i));
    return self;
}
NATIVE(MatrixToString) {
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    std::string s = "(";
    for (int i = 0; i < 6; ++i) s += std::string(i ? ", " : "") + names[i] + "=" + vm.ToString(vm.GetMember(self, names[i]));
    return s + ")";
}
NATIVE(MatrixIdentity) {
    double m[6] = {1, 0, 0, 1, 0, 0};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixClone) {
    double m[6];
    ReadMatrix(vm, self, m);
    return NewMatrix(vm, m);
}
void Concat(double* m, const double* n) {
    // m then n
    double r[6] = {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3], m[2] * n[0] + m[3] * n[2],
                   m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
    for (int i = 0; i < 6; ++i) m[i] = r[i];
}
NATIVE(MatrixConcat) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return TValue();
    double m[6], n[6];
    ReadMatrix(vm, self, m);
    ReadMatrix(vm, o, n);
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixTranslate) {
    double m[6];
    ReadMatrix(vm, self, m);
    m[4] += ArgNumber(vm, a, 0);
    m[5] += ArgNumber(vm, a, 1);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixScale) {
    double m[6], sx = ArgNumber(vm, a, 0), sy = ArgNumber(vm, a, 1);
    ReadMatrix(vm, self, m);
    double n[6] = {sx, 0, 0, sy, 0, 0};
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixRotate) {
    double m[6], r = ArgNumber(vm, a, 0);
    ReadMatrix(vm, self, m);
    double n[6] = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    Concat(m, n);
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixInvert) {
    double m[6];
    ReadMatrix(vm, self, m);
    double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0) {
        double z[6] = {0, 0, 0, 0, -m[4], -m[5]};
        WriteMatrix(vm, self, z);
        return TValue();
    }
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    double r[6] = {ia, ib, ic, id, -(ia * m[4] + ic * m[5]), -(ib * m[4] + id * m[5])};
    WriteMatrix(vm, self, r);
    return TValue();
}
NATIVE(MatrixCreateBox) {
    double sx = ArgNumber(vm, a, 0), sy = ArgNumber(vm, a, 1), r = a.size() > 2 ? ArgNumber(vm, a, 2) : 0;
    double tx = a.size() > 3 ? ArgNumber(vm, a, 3) : 0, ty = a.size() > 4 ? ArgNumber(vm, a, 4) : 0;
    double m[6] = {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx, ty};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixCreateGradientBox) {
    double w = ArgNumber(vm, a, 0), h = ArgNumber(vm, a, 1), r = a.size() > 2 ? ArgNumber(vm, a, 2) : 0;
    double tx = a.size() > 3 ? ArgNumber(vm, a, 3) : 0, ty = a.size() > 4 ? ArgNumber(vm, a, 4) : 0;
    double sx = w / 1638.4, sy = h / 1638.4;
    double m[6] = {sx * std::cos(r), sy * std::sin(r), -sx * std::sin(r), sy * std::cos(r), tx + w / 2, ty + h / 2};
    WriteMatrix(vm, self, m);
    return TValue();
}
NATIVE(MatrixTransformPoint) {
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    double m[6];
    ReadMatrix(vm, self, m);
    double x = Num(vm, p, "x"), y = Num(vm, p, "y");
    return NewPoint(vm, m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]);
}
NATIVE(MatrixDeltaTransformPoint) {
    TObject* p = TVm::Arg(a, 0).Object();
    if (!p) return TValue();
    double m[6];
    ReadMatrix(vm, self, m);
    double x = Num(vm, p, "x"), y = Num(vm, p, "y");
    return NewPoint(vm, m[0] * x + m[2] * y, m[1] * x + m[3] * y);
}

// ---- ColorTransform
const char* kCtNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                          "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};
NATIVE(CtConstruct) {
    for (size_t i = 0; i < 8; ++i) Put(vm, self, kCtNames[i], i < a.size() ? TValue(vm.ToNumber(a[i])) : TValue(i < 4 ? 1.0 : 0.0));
    return self;
}
NATIVE(CtToString) {
    std::string s = "(";
    for (int i = 0; i < 8; ++i) s += std::string(i ? ", " : "") + kCtNames[i] + "=" + vm.ToString(vm.GetMember(self, kCtNames[i]));
    return s + ")";
}
NATIVE(CtGetRgb) {
    uint32_t r = ToUint32(Num(vm, self, "redOffset")) & 0xff, g = ToUint32(Num(vm, self, "greenOffset")) & 0xff,
             b = ToUint32(Num(vm, self, "blueOffset")) & 0xff;
    return double(r << 16 | g << 8 | b);
}
NATIVE(CtSetRgb) {
    uint32_t v = ToUint32(ArgNumber(vm, a, 0));
    Put(vm, self, "redOffset", double(v >> 16 & 0xff));
    Put(vm, self, "greenOffset", double(v >> 8 & 0xff));
    Put(vm, self, "blueOffset", double(v & 0xff));
    for (int i = 0; i < 3; ++i) Put(vm, self, kCtNames[i], 0.0);
    return TValue();
}
NATIVE(CtConcat) {
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return TValue();
    for (int i = 0; i < 4; ++i) {
        double m = Num(vm, self, kCtNames[i]), off = Num(vm, self, kCtNames[i + 4]);
        Put(vm, self, kCtNames[i + 4], off + m * Num(vm, o, kCtNames[i + 4]));
        Put(vm, self, kCtNames[i], m * Num(vm, o, kCtNames[i]));
    }
    return TValue();
}

// ---- Color (the SWF 5 class over a clip's colour transform)
IClip* ColorTarget(TVm& vm, TObject* self) {
    TValue t = vm.GetMember(self, "target");
    if (IClip* c = TVm::AsClip(t)) return c;
    if (t.IsString()) return TVm::AsClip(vm.ResolveTarget(vm.CurrentTarget(), t.String()));
    return nullptr;
}
NATIVE(ColorConstruct) {
    self->Define("target", TVm::Arg(a, 0), pfDontEnum | pfDontDelete | pfReadOnly);
    return self;
}
NATIVE(ColorSetRgb) {
    IClip* c = ColorTarget(vm, self);
    if (!c || a.empty()) return TValue();
    uint32_t v = ToUint32(vm.ToNumber(a[0]));
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    mult[0] = mult[1] = mult[2] = 0;
    add[0] = double(v >> 16 & 0xff), add[1] = double(v >> 8 & 0xff), add[2] = double(v & 0xff);
    c->SetColorTransform(mult, add);
    return TValue();
}
NATIVE(ColorGetRgb) {
    IClip* c = ColorTarget(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    auto ch = [](double v) { return uint32_t(ClampToInt32(v)) & 0xff; };
    return double(ch(add[0]) << 16 | ch(add[1]) << 8 | ch(add[2]));
}
NATIVE(ColorGetTransform) {
    IClip* c = ColorTarget(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    TObject* o = vm.NewObject();
    const char* m[] = {"ra", "ga", "ba", "aa"};
    const char* b[] = {"rb", "gb", "bb", "ab"};
    for (int i = 0; i < 4; ++i) {
        Put(vm, o, m[i], std::round(mult[i] * 100 * 256) / 256);
        Put(vm, o, b[i], add[i]);
    }
    return o;
}
NATIVE(ColorSetTransform) {
    IClip* c = ColorTarget(vm, self);
    TObject* t = TVm::Arg(a, 0).Object();
    if (!c || !t) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    const char* m[] = {"ra", "ga", "ba", "aa"};
    const char* b[] = {"rb", "gb", "bb", "ab"};
    for (int i = 0; i < 4; ++i) {
        if (vm.HasProperty(t, m[i])) mult[i] = std::trunc(Num(vm, t, m[i]) * 2.56) / 256;
        if (vm.HasProperty(t, b[i])) add[i] = double(ToInt32(Num(vm, t, b[i])));
    }
    c->SetColorTransform(mult, add);
    return TValue();
}

void Getter(TVm& vm, TObject* on, const char* name, TNativeFn get, TNativeFn set = nullptr) {
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
    p.Setter = set ? vm.NewFunction(set) : nullptr;
}

} // namespace

void InstallGeom(TVm& vm) {
    TObject* flash = vm.NewObject();
    vm.Global->Define("flash", flash);
    TObject* geom = vm.NewObject();
    flash->Define("geom", geom);

    TObject* point = MakeClass(vm, geom, "Point", PointConstruct, PointConstruct);
    TObject* pp = vm.GetMember(point, "prototype").Object();
    vm.DefineNative(pp, "toString", PointToString);
    vm.DefineNative(pp, "clone", PointClone);
    vm.DefineNative(pp, "add", PointAdd);
    vm.DefineNative(pp, "subtract", PointSubtract);
    vm.DefineNative(pp, "equals", PointEquals);
    vm.DefineNative(pp, "offset", PointOffset);
    vm.DefineNative(pp, "normalize", PointNormalize);
    Getter(vm, pp, "length", PointLength);
    vm.DefineNative(point, "distance", PointDistance);
    vm.DefineNative(point, "interpolate", PointInterpolate);
    vm.DefineNative(point, "polar", PointPolar);

    TObject* rect = MakeClass(vm, geom, "Rectangle", RectConstruct, RectConstruct);
    TObject* rp = vm.GetMember(rect, "prototype").Object();
    vm.DefineNative(rp, "toString", RectToString);
    vm.DefineNative(rp, "clone", RectClone);
    vm.DefineNative(rp, "isEmpty", RectIsEmpty);
    vm.DefineNative(rp, "setEmpty", RectSetEmpty);
    vm.DefineNative(rp, "contains", RectContains);
    vm.DefineNative(rp, "offset", RectOffset);
    vm.DefineNative(rp, "inflate", RectInflate);
    vm.DefineNative(rp, "equals", RectEquals);
    vm.DefineNative(rp, "intersects", RectIntersects);
    Getter(vm, rp, "left", RectLeft);
    Getter(vm, rp, "top", RectTop);
    Getter(vm, rp, "right", RectRight);
    Getter(vm, rp, "bottom", RectBottom);
    Getter(vm, rp, "topLeft", RectTopLeft);
    Getter(vm, rp, "bottomRight", RectBottomRight);
    Getter(vm, rp, "size", RectSize);

    TObject* matrix = MakeClass(vm, geom, "Matrix", MatrixConstruct, MatrixConstruct);
    TObject* mp = vm.GetMember(matrix, "prototype").Object();
    vm.DefineNative(mp, "toString", MatrixToString);
    vm.DefineNative(mp, "identity", MatrixIdentity);
    vm.DefineNative(mp, "clone", MatrixClone);
    vm.DefineNative(mp, "concat", MatrixConcat);
    vm.DefineNative(mp, "translate", MatrixTranslate);
    vm.DefineNative(mp, "scale", MatrixScale);
    vm.DefineNative(mp, "rotate", MatrixRotate);
    vm.DefineNative(mp, "invert", MatrixInvert);
    vm.DefineNative(mp, "createBox", MatrixCreateBox);
    vm.DefineNative(mp, "createGradientBox", MatrixCreateGradientBox);
    vm.DefineNative(mp, "transformPoint", MatrixTransformPoint);
    vm.DefineNative(mp, "deltaTransformPoint", MatrixDeltaTransformPoint);

    TObject* ct = MakeClass(vm, geom, "ColorTransform", CtConstruct, CtConstruct);
    TObject* cp = vm.GetMember(ct, "prototype").Object();
    vm.DefineNative(cp, "toString", CtToString);
    vm.DefineNative(cp, "concat", CtConcat);
    Getter(vm, cp, "rgb", CtGetRgb, CtSetRgb);

    TObject* color = MakeClass(vm, vm.Global, "Color", ColorConstruct, ColorConstruct);
    TObject* colp = vm.GetMember(color, "prototype").Object();
    vm.DefineNative(colp, "setRGB", ColorSetRgb);
    vm.DefineNative(colp, "getRGB", ColorGetRgb);
    vm.DefineNative(colp, "setTransform", ColorSetTransform);
    vm.DefineNative(colp, "getTransform", ColorGetTransform);
}

} // namespace sonavel::avm1
