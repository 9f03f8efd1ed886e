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
}

} // namespace sonavel::avm1
