// TextField (its methods reach the host's text field through IClip::CallNamed) and TextFormat.

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

#define FIELD_METHOD(fn, name)                                                                                        \
    NATIVE(fn) {                                                                                                      \
        TValue result;                                                                                                \
        if (self && self->Class() == TObjectClass::ocClip && self->Clip) self->Clip->CallNamed(name, a, result);     \
        return result;                                                                                                \
    }
FIELD_METHOD(TfGetTextFormat, "getTextFormat")
FIELD_METHOD(TfSetTextFormat, "setTextFormat")
FIELD_METHOD(TfGetNewTextFormat, "getNewTextFormat")
FIELD_METHOD(TfSetNewTextFormat, "setNewTextFormat")
FIELD_METHOD(TfReplaceSel, "replaceSel")
FIELD_METHOD(TfReplaceText, "replaceText")
FIELD_METHOD(TfRemoveTextField, "removeTextField")
FIELD_METHOD(TfGetDepth, "getDepth")

const char* kFormatFields[] = {"font", "size", "color", "bold", "italic", "underline", "url", "target",
                               "align", "leftMargin", "rightMargin", "indent", "leading"};

NATIVE(TextFormatConstruct) {
    for (size_t i = 0; i < 13; ++i) {
        TValue v = i < a.size() ? a[i] : TValue::Null();
        if (v.IsUndefined()) v = TValue::Null();
        self->SetOwn(kFormatFields[i], v);
    }
    for (const char* extra : {"blockIndent", "bullet", "tabStops", "kerning", "letterSpacing", "display"})
        self->SetOwn(extra, extra == std::string("display") ? TValue("block") : TValue::Null());
    return self;
}

// Selection: the stage's keyboard focus, and the selection of the focused text field.
IClip* FocusedClip(TVm& vm) {
    IClip* c = vm.Host().Focus();
    return c && !c->IsRemoved() ? c : nullptr;
}

NATIVE(SelGetFocus) {
    IClip* c = FocusedClip(vm);
    return c ? TValue(vm.TargetPathOf(c, true)) : TValue::Null();
}

NATIVE(SelSetFocus) {
    const TValue& target = TVm::Arg(a, 0);
    IClip* c = nullptr;
    if (target.IsString()) {
        TObject* o = vm.ResolveTarget(vm.CurrentTarget(), vm.ToString(target));
        c = o ? TVm::AsClip(TValue(o)) : nullptr;
    } else {
        c = TVm::AsClip(target);
    }
    if (target.IsNullish()) {
        vm.Host().SetFocus(nullptr);
        return false;
    }
    if (!c || c->IsRemoved()) return false;
    vm.Host().SetFocus(c);
    return true;
}

#define SELECTION_QUERY(fn, name)                                                                                     \
    NATIVE(fn) {                                                                                                      \
        TValue result = -1.0;                                                                                         \
        if (IClip* c = FocusedClip(vm)) c->CallNamed(name, a, result);                                                \
        return result;                                                                                                \
    }
SELECTION_QUERY(SelGetBeginIndex, "Selection.getBeginIndex")
SELECTION_QUERY(SelGetEndIndex, "Selection.getEndIndex")
SELECTION_QUERY(SelGetCaretIndex, "Selection.getCaretIndex")

NATIVE(SelSetSelection) {
    TValue result;
    if (IClip* c = FocusedClip(vm)) c->CallNamed("Selection.setSelection", a, result);
    return TValue();
}

} // namespace

void InstallText(TVm& vm) {
    vm.TextFieldProto = vm.NewObject();
    TObject* tp = vm.TextFieldProto;
    vm.DefineNative(tp, "getTextFormat", TfGetTextFormat);
    vm.DefineNative(tp, "setTextFormat", TfSetTextFormat);
    vm.DefineNative(tp, "getNewTextFormat", TfGetNewTextFormat);
    vm.DefineNative(tp, "setNewTextFormat", TfSetNewTextFormat);
    vm.DefineNative(tp, "replaceSel", TfReplaceSel);
    vm.DefineNative(tp, "replaceText", TfReplaceText);
    vm.DefineNative(tp, "removeTextField", TfRemoveTextField);
    vm.DefineNative(tp, "getDepth", TfGetDepth);
    TObject* ctor = MakeClass(vm, vm.Global, "TextField", nullptr, nullptr, tp);
    ctor->Native = [](TVm&, TObject*, std::vector<TValue>&, TObject*) { return TValue(); };
    MakeClass(vm, vm.Global, "TextFormat", TextFormatConstruct, TextFormatConstruct);

    if (TObject* selection = vm.GetMember(vm.Global, "Selection").Object()) {
        vm.DefineNative(selection, "getFocus", SelGetFocus);
        vm.DefineNative(selection, "setFocus", SelSetFocus);
        vm.DefineNative(selection, "getBeginIndex", SelGetBeginIndex);
        vm.DefineNative(selection, "getEndIndex", SelGetEndIndex);
        vm.DefineNative(selection, "getCaretIndex", SelGetCaretIndex);
        vm.DefineNative(selection, "setSelection", SelSetSelection);
    }
}

} // namespace sonavel::avm1
