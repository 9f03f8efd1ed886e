// TextField (its methods reach the host's text field through IClip::CallNamed) and TextFormat.

#include <cmath>
#include <utility>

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

// TextFormat keeps each property as Flash Player normalises it on assignment; null means "not
// set" (a mixed or unknown value when the format came from a range of text).
enum TFormatField {
    ffFont, ffSize, ffColor, ffBold, ffItalic, ffUnderline, ffUrl, ffTarget, ffAlign, ffLeftMargin, ffRightMargin,
    ffIndent, ffLeading, ffBlockIndent, ffBullet, ffTabStops, ffKerning, ffLetterSpacing, ffDisplay, ffCount
};
const char* const kFormatNames[ffCount] = {"font",       "size",        "color",       "bold",   "italic",
                                           "underline",  "url",         "target",      "align",  "leftMargin",
                                           "rightMargin", "indent",     "leading",     "blockIndent", "bullet",
                                           "tabStops",   "kerning",     "letterSpacing", "display"};

struct TFormatData final : TNativeData {
    TValue Values[ffCount];
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        for (const TValue& v : Values)
            if (TObject* o = v.Object()) fn(o);
    }
};

TFormatData* FormatData(TObject* self) { return self ? dynamic_cast<TFormatData*>(self->Data.get()) : nullptr; }

// Whole numbers as the player stores them: out of range and NaN become the integer minimum.
// Assignments from SWF 8 on round half to even; the constructor and older movies truncate.
double FormatInt(double n, bool round) {
    double r = round ? std::nearbyint(n) : std::trunc(n);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return -2147483648.0;
    return r;
}

void StoreFormat(TVm& vm, TFormatData& d, int field, const TValue& v, bool construct) {
    TValue& slot = d.Values[field];
    if (field == ffDisplay) {
        std::string s = v.IsNullish() ? std::string() : vm.ToString(v);
        slot = s == "inline" || s == "none" ? TValue(s) : TValue("block");
        return;
    }
    if (v.IsNullish()) {
        if (field != ffAlign) slot = TValue::Null(); // null leaves the alignment as it was
        return;
    }
    bool swf8 = vm.Version() >= 8 && !construct;
    switch (field) {
    case ffFont: {
        std::u32string u;
        std::string s = vm.ToString(v);
        // The player keeps at most 64 characters of a face name.
        size_t count = 0, i = 0;
        while (i < s.size() && count < 64) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++count;
        }
        slot = TValue(s.substr(0, std::min(i, s.size())));
        break;
    }
    case ffUrl:
    case ffTarget: slot = TValue(vm.ToString(v)); break;
    case ffBold:
    case ffItalic:
    case ffUnderline:
    case ffBullet:
    case ffKerning: slot = TValue(vm.ToBoolean(v)); break;
    case ffColor: slot = TValue(double(ToUint32(vm.ToNumber(v)))); break;
    case ffLetterSpacing: slot = TValue(vm.ToNumber(v)); break;
    case ffAlign: {
        std::string s = vm.ToString(v);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (s == "left" || s == "center" || s == "right" || s == "justify") slot = TValue(s);
        break; // anything else leaves the alignment as it was
    }
    case ffTabStops: {
        TObject* o = v.Object();
        std::vector<TValue> stops;
        if (o) {
            uint32_t n = std::min<uint32_t>(LengthOf(vm, o), 1024);
            for (uint32_t i = 0; i < n; ++i)
                stops.push_back(FormatInt(vm.ToNumber(vm.GetMember(o, std::to_string(i))), swf8));
        } else {
            stops.push_back(FormatInt(vm.ToNumber(v), swf8));
        }
        slot = TValue(vm.NewArray(stops));
        break;
    }
    default: { // size, margins, indents, leading
        double n = vm.ToNumber(v);
        bool margin = field == ffLeftMargin || field == ffRightMargin;
        bool clamp = !construct && (margin || (vm.Version() < 8 && field != ffSize));
        if (clamp) n = std::max(0.0, n);
        slot = TValue(FormatInt(n, swf8));
        break;
    }
    }
}

template <int F>
TValue FormatGet(TVm&, TObject* self, std::vector<TValue>&, TObject*) {
    TFormatData* d = FormatData(self);
    return d ? d->Values[F] : TValue();
}

template <int F>
TValue FormatSet(TVm& vm, TObject* self, std::vector<TValue>& a, TObject*) {
    if (TFormatData* d = FormatData(self)) StoreFormat(vm, *d, F, TVm::Arg(a, 0), false);
    return TValue();
}

template <int... F>
void DefineFormatProperties(TVm& vm, TObject* proto, std::integer_sequence<int, F...>) {
    auto one = [&](const char* name, TNativeFn get, TNativeFn set) {
        TProperty& p = proto->SetOwn(name, TValue(), pfDontDelete);
        p.Virtual = true;
        p.Getter = vm.NewFunction(get);
        p.Setter = vm.NewFunction(set);
    };
    (one(kFormatNames[F], FormatGet<F>, FormatSet<F>), ...);
}

NATIVE(TextFormatConstruct) {
    if (!self) return TValue();
    auto data = std::make_unique<TFormatData>();
    for (TValue& v : data->Values) v = TValue::Null();
    data->Values[ffDisplay] = TValue("block");
    data->Values[ffKerning] = TValue(false);
    for (int i = 0; i <= ffLeading && size_t(i) < a.size(); ++i) StoreFormat(vm, *data, i, a[i], true);
    self->Data = std::move(data);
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
    TObject* formatProto = vm.NewObject();
    DefineFormatProperties(vm, formatProto, std::make_integer_sequence<int, ffCount>());
    MakeClass(vm, vm.Global, "TextFormat", TextFormatConstruct, TextFormatConstruct, formatProto);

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
