// Sound: attachSound and start/stop of exported library sounds through the host; volume, pan
// and transform are kept for scripts to read back.

#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

NATIVE(SoundConstruct) {
    self->Define("__target", TVm::Arg(a, 0), pfDontEnum);
    self->Define("__linkage", TValue(), pfDontEnum);
    self->Define("__volume", 100.0, pfDontEnum);
    self->Define("__pan", 0.0, pfDontEnum);
    return self;
}

std::string Linkage(TVm& vm, TObject* self) {
    TValue v = vm.GetMember(self, "__linkage");
    return v.IsString() ? v.String() : std::string();
}

NATIVE(SoundAttach) {
    if (!self || a.empty()) return TValue();
    self->Define("__linkage", vm.ToString(a[0]), pfDontEnum);
    return TValue();
}
NATIVE(SoundStart) {
    if (!self) return TValue();
    std::string id = Linkage(vm, self);
    if (id.empty()) return TValue();
    double offset = a.empty() ? 0 : vm.ToNumber(a[0]);
    double loops = a.size() < 2 ? 1 : vm.ToNumber(a[1]);
    vm.Host().StartSound(id, std::isfinite(offset) && offset > 0 ? offset : 0,
                         std::isfinite(loops) && loops >= 1 ? int(std::min(loops, 32767.0)) : 1);
    return TValue();
}
NATIVE(SoundStop) {
    if (!self) return TValue();
    std::string id = a.empty() ? Linkage(vm, self) : vm.ToString(a[0]);
    vm.Host().StopSound(id);
    return TValue();
}
NATIVE(SoundGetVolume) { return self ? vm.GetMember(self, "__volume") : TValue(); }
NATIVE(SoundSetVolume) {
    if (self && !a.empty()) self->Define("__volume", double(ClampToInt32(vm.ToNumber(a[0]))), pfDontEnum);
    return TValue();
}
NATIVE(SoundGetPan) { return self ? vm.GetMember(self, "__pan") : TValue(); }
NATIVE(SoundSetPan) {
    if (self && !a.empty()) self->Define("__pan", double(ClampToInt32(vm.ToNumber(a[0]))), pfDontEnum);
    return TValue();
}
NATIVE(SoundGetTransform) {
    TObject* o = vm.NewObject();
    for (auto [n, v] : {std::pair{"ll", 100.0}, {"lr", 0.0}, {"rr", 100.0}, {"rl", 0.0}}) vm.SetMember(o, n, v);
    return o;
}
NATIVE(SoundNothing) { return TValue(); }
NATIVE(SoundZero) { return 0.0; }

} // namespace

void InstallSound(TVm& vm) {
    TObject* ctor = MakeClass(vm, vm.Global, "Sound", SoundConstruct, SoundConstruct);
    TObject* sp = vm.GetMember(ctor, "prototype").Object();
    vm.DefineNative(sp, "attachSound", SoundAttach);
    vm.DefineNative(sp, "start", SoundStart);
    vm.DefineNative(sp, "stop", SoundStop);
    vm.DefineNative(sp, "getVolume", SoundGetVolume);
    vm.DefineNative(sp, "setVolume", SoundSetVolume);
    vm.DefineNative(sp, "getPan", SoundGetPan);
    vm.DefineNative(sp, "setPan", SoundSetPan);
    vm.DefineNative(sp, "getTransform", SoundGetTransform);
    vm.DefineNative(sp, "setTransform", SoundNothing);
    vm.DefineNative(sp, "loadSound", SoundNothing);
    vm.DefineNative(sp, "getBytesLoaded", SoundZero);
    vm.DefineNative(sp, "getBytesTotal", SoundZero);
}

} // namespace sonavel::avm1
