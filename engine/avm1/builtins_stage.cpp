// Stage.align, Stage.scaleMode and Stage.displayState as Flash Player keeps them: align holds
// only the letters L, T, R and B (in that order), scaleMode one of its four modes (anything else
// is showAll), displayState "normal" or "fullScreen", and a change of the latter is broadcast as
// onFullScreen. The course window keeps its own layout, so these change what scripts read only.

#include <cctype>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

struct TStageState final : TNativeData {
    std::string Align;
    std::string ScaleMode = "showAll";
    bool FullScreen = false;
};

TStageState* StateOf(TObject* self) { return self ? dynamic_cast<TStageState*>(self->Data.get()) : nullptr; }

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

NATIVE(StageGetAlign) {
    TStageState* s = StateOf(self);
    return s ? TValue(s->Align) : TValue();
}

NATIVE(StageSetAlign) {
    TStageState* s = StateOf(self);
    if (!s) return TValue();
    std::string text = vm.ToString(TVm::Arg(a, 0));
    s->Align.clear();
    for (char letter : {'L', 'T', 'R', 'B'}) {
        for (char c : text) {
            if (std::toupper((unsigned char)c) == letter) {
                s->Align += letter;
                break;
            }
        }
    }
    return TValue();
}

NATIVE(StageGetScaleMode) {
    TStageState* s = StateOf(self);
    return s ? TValue(s->ScaleMode) : TValue();
}

NATIVE(StageSetScaleMode) {
    TStageState* s = StateOf(self);
    if (!s) return TValue();
    std::string text = vm.ToString(TVm::Arg(a, 0));
    s->ScaleMode = "showAll";
    for (const char* mode : {"showAll", "exactFit", "noBorder", "noScale"})
        if (SameText(text, mode)) s->ScaleMode = mode;
    return TValue();
}

NATIVE(StageGetDisplayState) {
    TStageState* s = StateOf(self);
    if (!s) return TValue();
    return s->FullScreen ? "fullScreen" : "normal";
}

NATIVE(StageSetDisplayState) {
    TStageState* s = StateOf(self);
    if (!s) return TValue();
    std::string text = vm.ToString(TVm::Arg(a, 0));
    bool full = s->FullScreen;
    if (SameText(text, "fullScreen")) full = true;
    else if (SameText(text, "normal")) full = false;
    if (full == s->FullScreen) return TValue();
    s->FullScreen = full;
    vm.CallMethod(self, "broadcastMessage", {TValue("onFullScreen"), TValue(full)});
    return TValue();
}

void Accessor(TVm& vm, TObject* on, const char* name, TNativeFn get, TNativeFn set) {
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum);
    p.Virtual = true;
    p.Getter = vm.NewFunction(get);
    p.Setter = vm.NewFunction(set);
}

} // namespace

void InstallStageProperties(TVm& vm) {
    TObject* stage = vm.GetMember(vm.Global, "Stage").Object();
    if (!stage || stage->Data) return;
    stage->Data = std::make_unique<TStageState>();
    Accessor(vm, stage, "align", StageGetAlign, StageSetAlign);
    Accessor(vm, stage, "scaleMode", StageGetScaleMode, StageSetScaleMode);
    Accessor(vm, stage, "displayState", StageGetDisplayState, StageSetDisplayState);
}

} // namespace sonavel::avm1
