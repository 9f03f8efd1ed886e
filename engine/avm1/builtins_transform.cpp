// flash.geom.Transform and MovieClip.transform: a clip's matrix and colour transform as
// flash.geom objects, its concatenated ones and its bounds on the stage in pixels. A Transform
// reads and writes its clip each time (it keeps no copy).

#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// The clip a Transform speaks for, kept on the object out of sight of enumeration.
constexpr const char* kClipSlot = "__transformClip";

// Null comes back for a null object or for a Transform whose slot holds no clip. The getters then
// answer undefined and the setters do nothing.
IClip* ClipOf(TVm& vm, TObject* transform) {
    return transform ? TVm::AsClip(vm.GetMember(transform, kClipSlot)) : nullptr;
}

// The class is looked up by name on every call, so a script that replaces flash.geom.Matrix gets
// its own class built here. With flash or geom missing the result is undefined.
TValue GeomClass(TVm& vm, const char* name) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    TObject* geom = flash ? vm.GetMember(flash, "geom").Object() : nullptr;
    return geom ? vm.GetMember(geom, name) : TValue();
}

// m6 = a b c d tx ty; (*this) then other: other applied first.
void Concat(const double* outer, double* inner) {
    // All six results go into locals first because inner is both input and output; writing
    // inner[0] early would spoil the sums that still need it.
    double a = outer[0] * inner[0] + outer[2] * inner[1], b = outer[1] * inner[0] + outer[3] * inner[1];
    double c = outer[0] * inner[2] + outer[2] * inner[3], d = outer[1] * inner[2] + outer[3] * inner[3];
    // The inner offset passes through the outer matrix before the outer offset is added. With
    // outer {2,0,0,2,10,0} and inner offset 5,0 the new tx is 2*5 + 0*0 + 10 = 20.
    double tx = outer[0] * inner[4] + outer[2] * inner[5] + outer[4];
    double ty = outer[1] * inner[4] + outer[3] * inner[5] + outer[5];
    inner[0] = a, inner[1] = b, inner[2] = c, inner[3] = d, inner[4] = tx, inner[5] = ty;
}

TValue NewMatrix(TVm& vm, const double* m) {
    return vm.Construct(GeomClass(vm, "Matrix"), {m[0], m[1], m[2], m[3], m[4], m[5]});
}

// Multipliers come before offsets, both in the order red, green, blue, alpha; the name tables in
// TransformSetColorTransform follow the same order.
TValue NewColorTransform(TVm& vm, const double* mult, const double* add) {
    return vm.Construct(GeomClass(vm, "ColorTransform"),
                        {mult[0], mult[1], mult[2], mult[3], add[0], add[1], add[2], add[3]});
}

NATIVE(TransformConstruct) {
    TObject* t = self;
    if (!t) return TValue();
    // The slot keeps the clip's script object and not the IClip pointer, so ClipOf resolves the
    // clip again on each access. An argument that is no clip leaves the slot unset.
    if (IClip* c = TVm::AsClip(TVm::Arg(a, 0))) t->SetOwn(kClipSlot, TValue(c->Object()), pfDontEnum);
    return TValue();
}

NATIVE(TransformGetMatrix) {
    IClip* c = ClipOf(vm, self);
    if (!c) return TValue();
    double m[6];
    c->GetMatrix(m);
    return NewMatrix(vm, m);
}

NATIVE(TransformSetMatrix) {
    IClip* c = ClipOf(vm, self);
    TObject* m = TVm::Arg(a, 0).Object();
    if (!c || !m) return TValue();
    double v[6];
    const char* names[] = {"a", "b", "c", "d", "tx", "ty"};
    // The numbers gather in v, and the clip is written after all six have passed, so a bad ty
    // cannot leave a half-changed matrix.
    for (int i = 0; i < 6; ++i) {
        v[i] = vm.ToNumber(vm.GetMember(m, names[i]));
        if (!std::isfinite(v[i])) return TValue(); // a matrix that is no matrix changes nothing
    }
    c->SetMatrix(v);
    return TValue();
}

NATIVE(TransformGetConcatenatedMatrix) {
    IClip* c = ClipOf(vm, self);
    if (!c) return TValue();
    double m[6];
    c->GetMatrix(m);
    // Starts from the clip's own matrix and folds in one ancestor at a time, nearest first, up to
    // and including the topmost clip. The order matters, since matrix products do not commute.
    for (IClip* p = c->Parent(); p; p = p->Parent()) {
        double outer[6];
        p->GetMatrix(outer);
        Concat(outer, m);
    }
    return NewMatrix(vm, m);
}

NATIVE(TransformGetColorTransform) {
    IClip* c = ClipOf(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    return NewColorTransform(vm, mult, add);
}

NATIVE(TransformSetColorTransform) {
    IClip* c = ClipOf(vm, self);
    TObject* ct = TVm::Arg(a, 0).Object();
    if (!c || !ct) return TValue();
    const char* multNames[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier"};
    const char* addNames[] = {"redOffset", "greenOffset", "blueOffset", "alphaOffset"};
    double mult[4], add[4];
    // As with the matrix, a single value that is not finite abandons the whole assignment before
    // the clip is touched.
    for (int i = 0; i < 4; ++i) {
        mult[i] = vm.ToNumber(vm.GetMember(ct, multNames[i]));
        add[i] = vm.ToNumber(vm.GetMember(ct, addNames[i]));
        if (!std::isfinite(mult[i]) || !std::isfinite(add[i])) return TValue();
    }
    c->SetColorTransform(mult, add);
    return TValue();
}

NATIVE(TransformGetConcatenatedColorTransform) {
    IClip* c = ClipOf(vm, self);
    if (!c) return TValue();
    double mult[4], add[4];
    c->GetColorTransform(mult, add);
    for (IClip* p = c->Parent(); p; p = p->Parent()) {
        double pm[4], pa[4];
        p->GetColorTransform(pm, pa);
        // The parent's transform applies to what the child's produced.
        for (int i = 0; i < 4; ++i) {
            // The child's offset is scaled by the parent too. Child multiplier 0.5 and offset 20
            // under parent 0.5 and 10 give offset 20*0.5 + 10 = 20 and multiplier 0.25.
            add[i] = add[i] * pm[i] + pa[i];
            mult[i] *= pm[i];
        }
    }
    return NewColorTransform(vm, mult, add);
}

NATIVE(TransformGetPixelBounds) {
    IClip* c = ClipOf(vm, self);
    if (!c) return TValue();
    IClip* root = c;
    while (root->Parent()) root = root->Parent();
    TClipBounds b = c->Bounds(root);
    double x = 0, y = 0, w = 0, h = 0;
    // Bounds that are inverted in x, or whose right edge reaches the limit, give the rectangle 0,
    // 0, 0, 0.
    if (b.XMax >= b.XMin && b.XMax < 6710886) {
        // Rounds outward so the whole pixels cover the clip: an extent from 10.2 to 20.5 gives x =
        // 10 and w = 21 - 10 = 11.
        x = std::floor(b.XMin), y = std::floor(b.YMin);
        w = std::ceil(b.XMax) - x, h = std::ceil(b.YMax) - y;
    }
    return vm.Construct(GeomClass(vm, "Rectangle"), {x, y, w, h});
}

// Turns an own property into a getter and setter pair. Passing null for set makes no setter
// function, as the concatenated properties and pixelBounds do.
void Accessor(TVm& vm, TObject* on, const char* name, TNativeFn get, TNativeFn set) {
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
    if (set) p.Setter = vm.NewFunction(set);
}

// MovieClip.transform: a fresh Transform of the clip; assigning one copies its matrix and
// colour transform onto the clip.
NATIVE(ClipGetTransform) {
    if (!TVm::AsClip(TValue(self))) return TValue();
    return vm.Construct(GeomClass(vm, "Transform"), {TValue(self)});
}

NATIVE(ClipSetTransform) {
    IClip* c = TVm::AsClip(TValue(self));
    TObject* t = TVm::Arg(a, 0).Object();
    IClip* from = t ? ClipOf(vm, t) : nullptr;
    if (!c || !from) return TValue();
    double m[6], mult[4], add[4];
    // Takes the source clip's own matrix and colours, not the concatenated ones, and reads both
    // before writing either. The values are copied once; later changes to the source clip do not
    // follow.
    from->GetMatrix(m);
    from->GetColorTransform(mult, add);
    c->SetMatrix(m);
    c->SetColorTransform(mult, add);
    return TValue();
}

} // namespace

void InstallTransform(TVm& vm) {
    TObject* flash = vm.GetMember(vm.Global, "flash").Object();
    TObject* geom = flash ? vm.GetMember(flash, "geom").Object() : nullptr;
    // flash.geom must exist before this runs; otherwise nothing is installed, MovieClip.transform
    // included.
    if (!geom) return;
    TObject* ctor = MakeClass(vm, geom, "Transform", TransformConstruct, TransformConstruct);
    TObject* proto = vm.GetMember(ctor, "prototype").Object();
    if (!proto) return;
    Accessor(vm, proto, "matrix", TransformGetMatrix, TransformSetMatrix);
    Accessor(vm, proto, "concatenatedMatrix", TransformGetConcatenatedMatrix, nullptr);
    Accessor(vm, proto, "colorTransform", TransformGetColorTransform, TransformSetColorTransform);
    Accessor(vm, proto, "concatenatedColorTransform", TransformGetConcatenatedColorTransform, nullptr);
    Accessor(vm, proto, "pixelBounds", TransformGetPixelBounds, nullptr);
    if (vm.MovieClipProto) Accessor(vm, vm.MovieClipProto, "transform", ClipGetTransform, ClipSetTransform);
}

} // namespace sonavel::avm1
