// TextSnapshot: the static text of one movie clip as characters scripts can count, read, search
// and select. The snapshot holds its clip; every method asks the clip's host for the text as it
// is now (IClip::CallNamed "TextSnapshot.<method>"), which also checks the arguments.

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

void InstallTextSnapshot(TVm& vm);

namespace {

struct TSnapshotData final : TNativeData {
    TObject* Target = nullptr;
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        if (Target) fn(Target);
    }
};

TValue ForwardToClip(TObject* self, const char* method, std::vector<TValue>& a) {
    auto* d = self ? dynamic_cast<TSnapshotData*>(self->Data.get()) : nullptr;
    if (!d || !d->Target || d->Target->Class() != TObjectClass::ocClip || !d->Target->Clip) return TValue();
    TValue result;
    d->Target->Clip->CallNamed(method, a, result);
    return result;
}

#define SNAPSHOT_METHOD(fn, name) \
    NATIVE(fn) { return ForwardToClip(self, "TextSnapshot." name, a); }
SNAPSHOT_METHOD(TsGetCount, "getCount")
SNAPSHOT_METHOD(TsSetSelected, "setSelected")
SNAPSHOT_METHOD(TsGetSelected, "getSelected")
SNAPSHOT_METHOD(TsGetText, "getText")
SNAPSHOT_METHOD(TsGetSelectedText, "getSelectedText")
SNAPSHOT_METHOD(TsHitTestTextNearPos, "hitTestTextNearPos")
SNAPSHOT_METHOD(TsFindText, "findText")
SNAPSHOT_METHOD(TsSetSelectColor, "setSelectColor")
SNAPSHOT_METHOD(TsGetTextRunInfo, "getTextRunInfo")

NATIVE(TextSnapshotConstruct) {
    if (!self) return TValue();
    auto data = std::make_unique<TSnapshotData>();
    if (TObject* target = TVm::Arg(a, 0).Object(); target && target->Class() == TObjectClass::ocClip)
        data->Target = target;
    self->Data = std::move(data);
    return self;
}

// MovieClip.getTextSnapshot: a snapshot made by whatever _global.TextSnapshot is now.
NATIVE(ClipGetTextSnapshot) {
    TValue ctor = vm.GetMember(vm.Global, "TextSnapshot");
    if (!ctor.IsObject()) return TValue();
    return vm.Construct(ctor, {self ? TValue(self) : TValue()});
}

} // namespace

void InstallTextSnapshot(TVm& vm) {
    TObject* proto = vm.NewObject();
    // Enumerable, newest first: getTextRunInfo ... getCount.
    struct TMethod {
        const char* Name;
        TNativeFn Fn;
    } methods[] = {{"getCount", TsGetCount},
                   {"setSelected", TsSetSelected},
                   {"getSelected", TsGetSelected},
                   {"getText", TsGetText},
                   {"getSelectedText", TsGetSelectedText},
                   {"hitTestTextNearPos", TsHitTestTextNearPos},
                   {"findText", TsFindText},
                   {"setSelectColor", TsSetSelectColor},
                   {"getTextRunInfo", TsGetTextRunInfo}};
    for (const TMethod& m : methods) vm.DefineNative(proto, m.Name, m.Fn, 0);
    MakeClass(vm, vm.Global, "TextSnapshot", TextSnapshotConstruct, TextSnapshotConstruct, proto);
    if (vm.MovieClipProto) vm.DefineNative(vm.MovieClipProto, "getTextSnapshot", ClipGetTextSnapshot);
}

} // namespace sonavel::avm1
