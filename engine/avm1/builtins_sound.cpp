// Sound: a script's handle on the sounds of one clip (or of the whole movie). The volume, pan and
// channel mix belong to the clip, so every Sound object made for it shares them; a Sound made
// for a target path finds its clip again at every call, from the timeline the calling script
// runs in, and does nothing (answering undefined) while there is none. A clip given as an
// object counts as its path.

#include <cmath>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

struct TSoundData : TNativeData {
    TValue Target;          // a target path, or undefined for the whole movie
    std::string Linkage;    // the attached library sound
    uint32_t Loaded = 0;    // or the host's key of the file loadSound read
    bool Attached = false;
    double DurationMs = 0;
    uint32_t Instance = 0;  // the last instance start() began
    double PositionMs = 0;  // where it was when last asked
};

TSoundData* DataOf(TObject* self) { return self ? dynamic_cast<TSoundData*>(self->Data.get()) : nullptr; }

// Flash Player converts these numbers as the processor does: NaN and anything outside the
// integer range become the lowest integer. A missing one is 0.
int32_t ProcessorInt(double v) {
    return v == v && v > -2147483649.0 && v < 2147483648.0 ? int32_t(v) : INT32_MIN;
}

// The clip a Sound speaks for now; false when its target names no clip (nothing to do).
bool Owner(TVm& vm, TSoundData& d, IClip*& clip) {
    clip = nullptr;
    if (d.Target.IsUndefined()) return true;
    IClip* c = TVm::AsClip(vm.ResolveTarget(vm.CurrentTarget(), d.Target.String()));
    if (!c || c->IsRemoved()) return false;
    clip = c;
    return true;
}

NATIVE(SoundConstruct) {
    if (!self) return TValue();
    auto d = std::make_unique<TSoundData>();
    TValue t = TVm::Arg(a, 0);
    if (IClip* clip = TVm::AsClip(t)) {
        // A clip is kept as its path, as Flash Player keeps clip references: a clip renamed
        // since is found only while something else answers to the old path.
        d->Target = vm.TargetPathOf(clip, true);
    } else if (!t.IsNullish()) {
        // Anything else is a target path: converted now, so a toString that throws stops here.
        std::string path = vm.ToString(t);
        if (vm.Unwinding() != TUnwind::uwNone) return TValue();
        d->Target = path;
    }
    self->Data = std::move(d);
    return self;
}

NATIVE(SoundGetDuration) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || !d->Attached || !Owner(vm, *d, owner)) return TValue();
    if (d->Loaded && vm.Host().SoundLoading(d->Loaded)) return 0.0; // no length until loaded
    return std::round(d->DurationMs);
}

NATIVE(SoundGetPosition) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || !d->Attached || !Owner(vm, *d, owner)) return TValue();
    double ms = 0;
    if (d->Instance) {
        if (vm.Host().SoundPosition(d->Instance, ms)) d->PositionMs = ms;
        else d->PositionMs = d->DurationMs, d->Instance = 0; // played to its end
    }
    return std::round(d->PositionMs);
}

// duration and position: read-only properties a Sound gets once it has a sound, unless a script
// already gave it both.
void DefineAccessors(TVm& vm, TObject* self) {
    if (self->FindOwn("duration") && self->FindOwn("position")) return;
    const std::pair<const char*, TNativeFn> props[] = {{"duration", SoundGetDuration}, {"position", SoundGetPosition}};
    for (const auto& [name, get] : props) {
        TProperty& p = self->SetOwn(name, TValue(), pfDontEnum);
        p.Virtual = true;
        p.Getter = vm.NewFunction(get);
        p.Setter = nullptr;
    }
}

NATIVE(SoundAttach) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || a.empty() || !Owner(vm, *d, owner)) return TValue();
    std::string id = vm.ToString(a[0]);
    double ms = 0;
    if (!vm.Host().SoundDuration(id, ms)) return TValue();
    d->Linkage = id;
    d->Loaded = 0;
    d->Attached = true;
    d->DurationMs = ms;
    d->Instance = 0;
    d->PositionMs = 0;
    DefineAccessors(vm, self);
    return TValue();
}

NATIVE(SoundStart) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || !d->Attached || !Owner(vm, *d, owner)) return TValue();
    double offset = a.empty() ? 0 : vm.ToNumber(a[0]);
    double loops = a.size() < 2 ? 1 : vm.ToNumber(a[1]);
    offset = std::isfinite(offset) && offset > 0 ? offset : 0;
    int times = std::isfinite(loops) && loops >= 1 ? int(std::min(loops, 32767.0)) : 1;
    d->Instance = d->Loaded ? vm.Host().StartLoadedSound(owner, d->Loaded, offset, times, self)
                            : vm.Host().StartSound(owner, d->Linkage, offset, times, self);
    d->PositionMs = 0;
    return TValue();
}

// loadSound(url, isStreaming): the file is read and decoded now; onLoad(success) follows when the
// next frame starts, and a streaming sound starts playing at once.
NATIVE(SoundLoad) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || a.empty() || !Owner(vm, *d, owner)) return TValue();
    std::string url = vm.ToString(a[0]);
    bool streaming = vm.ToBoolean(TVm::Arg(a, 1));
    double ms = 0;
    uint32_t instance = 0;
    uint32_t key = vm.Host().LoadSound(owner, url, self, streaming, ms, instance);
    if (!key) return TValue();
    d->Linkage.clear();
    d->Loaded = key;
    d->Attached = true;
    d->DurationMs = ms;
    d->Instance = instance;
    d->PositionMs = 0;
    DefineAccessors(vm, self);
    return TValue();
}

NATIVE(SoundStop) {
    TSoundData* d = DataOf(self);
    IClip* owner;
    if (!d || !Owner(vm, *d, owner)) return TValue();
    std::string id = a.empty() ? std::string() : vm.ToString(a[0]);
    vm.Host().StopSound(owner, id);
    return TValue();
}

// {ll, lr, rr, rl, volume} of the owner, or false when the target names no clip.
bool Transform(TVm& vm, TObject* self, IClip*& owner, int32_t* t) {
    TSoundData* d = DataOf(self);
    if (!d || !Owner(vm, *d, owner)) return false;
    vm.Host().GetSoundTransform(owner, t);
    return true;
}

NATIVE(SoundGetVolume) {
    IClip* owner;
    int32_t t[5];
    return Transform(vm, self, owner, t) ? TValue(double(t[4])) : TValue();
}
NATIVE(SoundSetVolume) {
    IClip* owner;
    int32_t t[5];
    if (!Transform(vm, self, owner, t)) return TValue();
    t[4] = a.empty() ? 0 : ProcessorInt(vm.ToNumber(a[0]));
    vm.Host().SetSoundTransform(owner, t);
    return TValue();
}
// The pan Flash Player reports from the channel mix: how far the quieter side is turned down.
NATIVE(SoundGetPan) {
    IClip* owner;
    int32_t t[5];
    if (!Transform(vm, self, owner, t)) return TValue();
    int64_t ll = t[0], rr = t[2];
    return double(ll != 100 ? 100 - std::llabs(ll) : std::llabs(rr) - 100);
}
NATIVE(SoundSetPan) {
    IClip* owner;
    int32_t t[5];
    if (!Transform(vm, self, owner, t)) return TValue();
    int64_t pan = a.empty() ? 0 : ProcessorInt(vm.ToNumber(a[0]));
    t[0] = int32_t(pan >= 0 ? 100 - pan : 100);
    t[2] = int32_t(pan >= 0 ? 100 : 100 + pan);
    t[1] = t[3] = 0;
    vm.Host().SetSoundTransform(owner, t);
    return TValue();
}
const char* const kMixNames[4] = {"ll", "lr", "rr", "rl"};
NATIVE(SoundGetTransform) {
    IClip* owner;
    int32_t t[5];
    if (!Transform(vm, self, owner, t)) return TValue();
    TObject* o = vm.NewObject();
    for (int i = 0; i < 4; ++i) vm.SetMember(o, kMixNames[i], double(t[i]));
    return o;
}
// Only the object's own ll, lr, rr and rl count; each is wrapped to an integer.
NATIVE(SoundSetTransform) {
    IClip* owner;
    int32_t t[5];
    TObject* from = TVm::Arg(a, 0).Object();
    if (!from || !Transform(vm, self, owner, t)) return TValue();
    for (int i = 0; i < 4; ++i) {
        if (!from->FindOwn(kMixNames[i])) continue;
        t[i] = ToInt32(vm.ToNumber(vm.GetMember(from, kMixNames[i])));
        if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    }
    vm.Host().SetSoundTransform(owner, t);
    return TValue();
}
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
    vm.DefineNative(sp, "setTransform", SoundSetTransform);
    vm.DefineNative(sp, "getDuration", SoundGetDuration);
    vm.DefineNative(sp, "getPosition", SoundGetPosition);
    vm.DefineNative(sp, "loadSound", SoundLoad);
    vm.DefineNative(sp, "getBytesLoaded", SoundZero);
    vm.DefineNative(sp, "getBytesTotal", SoundZero);
}

} // namespace sonavel::avm1
