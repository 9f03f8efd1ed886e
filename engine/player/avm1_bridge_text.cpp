// TClipAdapter for text fields: TextField's properties and methods over the field's model, and
// TextFormat objects to and from the text engine's formats.

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/movie/button_object.h"
#include "engine/movie/edit_text_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/avm1/builtins.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/avm1_input.h"
#include "engine/player/avm1_bridge_snapshot.h"
#include "engine/text/style_sheet.h"

namespace sonavel::player {

using avm1::TValue;

namespace {

// The checked cast the rest of the code relies on: null for a null object and for anything that is
// not an edit text.
movie::TEditTextObject* Field(movie::TDisplayObject* o) {
    return o && o->Kind() == movie::TDisplayKind::dkEditText ? static_cast<movie::TEditTextObject*>(o) : nullptr;
}

// Packs to 0xRRGGBB and drops alpha; FromRgb() goes the other way and makes the colour opaque.
uint32_t Rgb(TRgba c) { return uint32_t(c.R) << 16 | uint32_t(c.G) << 8 | c.B; }
TRgba FromRgb(uint32_t v) { return TRgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255}; }

const char* AlignName(text::TTextAlign a) {
    switch (a) {
    case text::TTextAlign::taRight: return "right";
    case text::TTextAlign::taCenter: return "center";
    case text::TTextAlign::taJustify: return "justify";
    default: return "left";
    }
}

// Builds the object through the script-visible TextFormat constructor, so it has the usual
// prototype. Only the attributes set in `f` are written; the rest keep what the constructor gave
// them. Undefined when the constructor yields no object.
TValue FormatObject(avm1::TVm& vm, const text::TTextFormat& f) {
    TValue ctor = vm.GetMember(vm.Global, "TextFormat");
    TValue o = vm.Construct(ctor, {});
    avm1::TObject* obj = o.Object();
    if (!obj) return TValue();
    auto put = [&](const char* n, const TValue& v) { vm.SetMember(obj, n, v); };
    if (f.Font) put("font", *f.Font);
    // The text engine measures in twips, scripts in pixels or points: 240 becomes 12. The margins,
    // indents, leading, spacing and tab stops below are divided by 20 for the same reason.
    if (f.Size) put("size", *f.Size / 20);
    if (f.Color) put("color", double(Rgb(*f.Color)));
    if (f.Bold) put("bold", *f.Bold);
    if (f.Italic) put("italic", *f.Italic);
    if (f.Underline) put("underline", *f.Underline);
    if (f.Url) put("url", *f.Url);
    if (f.Target) put("target", *f.Target);
    if (f.Align) put("align", AlignName(*f.Align));
    if (f.LeftMargin) put("leftMargin", *f.LeftMargin / 20);
    if (f.RightMargin) put("rightMargin", *f.RightMargin / 20);
    if (f.Indent) put("indent", *f.Indent / 20);
    if (f.BlockIndent) put("blockIndent", *f.BlockIndent / 20);
    if (f.Leading) put("leading", *f.Leading / 20);
    if (f.Bullet) put("bullet", *f.Bullet);
    if (f.LetterSpacing) put("letterSpacing", *f.LetterSpacing / 20);
    if (f.Kerning) put("kerning", *f.Kerning);
    if (f.TabStops) {
        std::vector<TValue> stops;
        for (double s : *f.TabStops) stops.push_back(s / 20);
        put("tabStops", vm.NewArray(stops));
    }
    return o;
}

// The reverse of FormatObject(). A property that is undefined or null leaves its attribute unset,
// which is different from setting it to 0 or false. A null object gives a format with nothing set.
text::TTextFormat FormatFrom(avm1::TVm& vm, avm1::TObject* o) {
    text::TTextFormat f;
    if (!o) return f;
    auto get = [&](const char* n) { return vm.GetMember(o, n); };
    auto num = [&](const char* n, std::optional<double>& out) {
        TValue v = get(n);
        if (!v.IsNullish()) out = vm.ToNumber(v) * 20; // twips in the text engine
    };
    auto flag = [&](const char* n, std::optional<bool>& out) {
        TValue v = get(n);
        if (!v.IsNullish()) out = vm.ToBoolean(v);
    };
    auto str = [&](const char* n, std::optional<std::string>& out) {
        TValue v = get(n);
        if (!v.IsNullish()) out = vm.ToString(v);
    };
    str("font", f.Font);
    num("size", f.Size);
    // Wrapped to 32 bits, then cut to the low 24: 0x1FF0000 ends up as 0xFF0000.
    if (TValue c = get("color"); !c.IsNullish()) f.Color = FromRgb(avm1::ToUint32(vm.ToNumber(c)));
    flag("bold", f.Bold);
    flag("italic", f.Italic);
    flag("underline", f.Underline);
    str("url", f.Url);
    str("target", f.Target);
    // Names are matched exactly, in lower case; any other word leaves the alignment unset.
    if (TValue al = get("align"); !al.IsNullish()) {
        std::string s = vm.ToString(al);
        if (s == "left") f.Align = text::TTextAlign::taLeft;
        else if (s == "right") f.Align = text::TTextAlign::taRight;
        else if (s == "center") f.Align = text::TTextAlign::taCenter;
        else if (s == "justify") f.Align = text::TTextAlign::taJustify;
    }
    num("leftMargin", f.LeftMargin);
    num("rightMargin", f.RightMargin);
    num("indent", f.Indent);
    num("blockIndent", f.BlockIndent);
    num("leading", f.Leading);
    flag("bullet", f.Bullet);
    num("letterSpacing", f.LetterSpacing);
    flag("kerning", f.Kerning);
    if (avm1::TObject* stops = get("tabStops").Object()) {
        std::vector<double> list;
        // The length comes from a script object and may be any number, so the cap bounds both the
        // loop and the memory.
        uint32_t n = std::min<uint32_t>(avm1::LengthOf(vm, stops), 1024);
        for (uint32_t i = 0; i < n; ++i) list.push_back(vm.ToNumber(vm.GetMember(stops, std::to_string(i))) * 20);
        f.TabStops = std::move(list);
    }
    return f;
}

// The script object of a field's style sheet is kept on the field's own object, out of sight of
// enumeration, so that it lives as long as the field does.
constexpr const char* kSheetSlot = "__styleSheet";

// The rules a TextField.StyleSheet object holds, for the text engine.
std::shared_ptr<text::TStyleSheet> SheetFrom(avm1::TVm& vm, avm1::TObject* sheetObject) {
    // An object without rules gives an empty sheet rather than null, so the field still counts as
    // having a style sheet.
    auto sheet = std::make_shared<text::TStyleSheet>();
    avm1::TObject* css = sheetObject ? vm.GetMember(sheetObject, "_css").Object() : nullptr;
    if (!css) return sheet;
    for (const std::string& selector : vm.EnumerableNames(css)) {
        // A selector whose value is not an object carries no properties and is passed over.
        avm1::TObject* props = vm.GetMember(css, selector).Object();
        if (!props) continue;
        std::map<std::string, std::string> values;
        for (const std::string& k : vm.EnumerableNames(props)) values[k] = vm.ToString(vm.GetMember(props, k));
        sheet->SetStyle(selector, values);
    }
    return sheet;
}

// The number that tells one state of a sheet's rules from another, compared with the one kept on
// the field. A sheet without a numeric stamp counts as 0.
double SheetStamp(avm1::TVm& vm, avm1::TObject* sheet) {
    TValue stamp = vm.GetMember(sheet, "__stamp");
    return stamp.IsNumber() ? stamp.Number() : 0;
}

// Restyles the field when the rules of its style sheet object changed since it was styled.
void RefreshSheet(avm1::TVm& vm, avm1::TObject* fieldObject, movie::TEditTextObject& f) {
    // Cheap enough to call before each draw: with no sheet, or an unchanged stamp, it returns
    // before any rules are read.
    if (!fieldObject || !f.Model().StyleSheet()) return;
    const avm1::TProperty* slot = fieldObject->FindOwn(kSheetSlot);
    avm1::TObject* sheet = slot ? slot->Value.Object() : nullptr;
    if (!sheet || SheetStamp(vm, sheet) == f.StyleStamp()) return;
    // Stored before the rules are read, so a refresh started by a script getter during SheetFrom()
    // finds the stamp up to date and returns early.
    f.SetStyleStamp(SheetStamp(vm, sheet));
    f.Model().SetStyleSheet(SheetFrom(vm, sheet));
}

// Matches the words SetNamedProperty() accepts for autoSize.
const char* AutoSizeName(text::TAutoSize a) {
    switch (a) {
    case text::TAutoSize::asLeft: return "left";
    case text::TAutoSize::asCenter: return "center";
    case text::TAutoSize::asRight: return "right";
    default: return "none";
    }
}

// Set while TextField.prototype's getters and setters reach the field: from SWF 6 on they are
// the only way in, so the property can be watched or overridden by scripts.
bool gThroughPrototype = false;

// Read and cleared on entry, so scripts the access runs (a bound variable's watcher) go the
// ordinary way again.
bool ThroughPrototype() { return std::exchange(gThroughPrototype, false); }

// The hidden own slot that holds tabIndex for clips, buttons and fields alike. Clips and fields
// reach it through TClipAdapter, buttons through the getter and setter defined below.
constexpr const char* kTabIndexSlot = "__tabIndex";

// tabIndex of clips and buttons as Flash Player keeps it: a signed 32-bit number, truncated,
// its lowest value for anything that is no number or lies out of range; undefined and null
// leave it unset.
TValue KeptTabIndex(avm1::TVm& vm, const TValue& v) {
    if (v.IsNullish()) return TValue();
    double d = vm.ToNumber(v);
    // Written as a negated test so that NaN fails it too. The limits lie just outside the 32-bit
    // range because truncation comes afterwards: 3.9 is kept as 3 and 2147483647.5 as 2147483647,
    // while 2147483648 gives -2147483648.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return double(INT32_MIN);
    return double(int32_t(d));
}

// Reads only the button's own slot, so a value on its prototype is not seen; undefined until one
// has been set.
TValue ButtonTabIndexGet(avm1::TVm&, avm1::TObject* self, std::vector<TValue>&, avm1::TObject*) {
    const avm1::TProperty* slot = self ? self->FindOwn(kTabIndexSlot) : nullptr;
    return slot ? slot->Value : TValue();
}

// A call without an argument counts as undefined and unsets the value. The slot is written without
// enumeration, so for-in loops over the button do not show it.
TValue ButtonTabIndexSet(avm1::TVm& vm, avm1::TObject* self, std::vector<TValue>& a, avm1::TObject*) {
    if (self) self->SetOwn(kTabIndexSlot, KeptTabIndex(vm, a.empty() ? TValue() : a[0]), avm1::pfDontEnum);
    return TValue();
}
// The position is the number the model stores for the grid fit, and both the getter and the setter
// go by it, so the order must not change.
const char* const kGridFitNames[] = {"none", "pixel", "subpixel"};

} // namespace

// Gives one button an own tabIndex property backed by an accessor pair, so that reads and writes
// pass through the hidden slot and KeptTabIndex().
void DefineButtonTabIndex(avm1::TVm& vm, avm1::TObject* button) {
    if (!button) return;
    avm1::TProperty& p = button->SetOwn("tabIndex", TValue());
    p.Virtual = true;
    p.Getter = vm.NewFunction(ButtonTabIndexGet);
    p.Setter = vm.NewFunction(ButtonTabIndexSet);
}

// Answers the properties kept in the display object rather than in the script object. True means
// `out` holds the answer; false means the name is not handled here. Clips and buttons have a few
// names of their own; everything further down is for text fields.
bool TClipAdapter::GetNamedProperty(std::string_view name, TValue& out) {
    if (movie::TDisplayObject* o = Get(); o && o->AsMovieClip() && name == "tabIndex") {
        const avm1::TProperty* slot = Object() ? Object()->FindOwn(kTabIndexSlot) : nullptr;
        out = slot ? slot->Value : TValue();
        return true;
    }
    if (movie::TDisplayObject* o = Get(); o && o->AsMovieClip() && name == "opaqueBackground") {
        // Null, not undefined, stands for having no background colour. The alpha is left out of
        // the number.
        const auto& c = o->OpaqueBackground();
        out = c ? TValue(double((uint32_t(c->R) << 16) | (uint32_t(c->G) << 8) | c->B)) : TValue::Null();
        return true;
    }
    if (movie::TDisplayObject* o = Get(); o && o->Kind() == movie::TDisplayKind::dkButton && name == "enabled") {
        out = static_cast<movie::TButtonObject*>(o)->Enabled();
        return true;
    }
    movie::TEditTextObject* f = Field(Get());
    if (!f) return false;
    // ThroughPrototype() has to stand first: it clears the flag as it reads it, and behind the
    // version test it would leave the flag set for SWF 5 and below. From version 6 on, a direct
    // access is refused so that the prototype's accessors are used.
    if (!ThroughPrototype() && FBridge.Vm().Version() >= 6) return false;
    text::TEditTextModel& m = f->Model();
    // A field bound to a variable is synchronised before its text is read; the other properties do
    // not trigger this.
    if ((name == "text" || name == "htmlText") && !m.VariableName().empty()) FBridge.SyncField(*f);
    // The model keeps "nothing set" as an empty string, which scripts see as null; the setters for
    // restrict and variable turn null back into an empty string.
    auto nullIfEmpty = [](const std::string& s) { return s.empty() ? TValue::Null() : TValue(s); };
    if (name == "text") out = f->Text();
    else if (name == "htmlText") out = m.Html() || m.StyleSheet() ? f->HtmlText() : f->Text();
    else if (name == "html") out = m.Html();
    else if (name == "length") out = double(m.Length());
    else if (name == "textWidth") out = std::round(f->TextWidthPixels());
    else if (name == "textHeight") out = std::round(f->TextHeightPixels());
    else if (name == "multiline") out = m.Multiline();
    else if (name == "wordWrap") out = m.WordWrap();
    else if (name == "password") out = m.Password();
    else if (name == "type") out = m.Editable() ? "input" : "dynamic";
    else if (name == "selectable") out = m.Selectable();
    else if (name == "embedFonts") out = m.EmbedFonts();
    else if (name == "condenseWhite") out = m.CondenseWhite();
    else if (name == "mouseWheelEnabled") out = m.MouseWheelEnabled();
    else if (name == "maxChars") out = m.MaxChars() ? TValue(double(*m.MaxChars())) : TValue::Null();
    else if (name == "restrict") out = nullIfEmpty(m.Restrict());
    else if (name == "autoSize") out = AutoSizeName(m.AutoSize());
    else if (name == "border") out = m.Border();
    else if (name == "borderColor") out = double(Rgb(m.BorderColor()));
    else if (name == "background") out = m.Background();
    else if (name == "backgroundColor") out = double(Rgb(m.BackgroundColor()));
    else if (name == "textColor") out = double(Rgb(m.TextColor()));
    else if (name == "variable") out = nullIfEmpty(m.VariableName());
    else if (name == "scroll") out = double(m.Scroll());
    else if (name == "maxscroll") out = double(m.MaxScroll());
    else if (name == "bottomScroll") out = double(m.BottomScroll());
    else if (name == "hscroll") out = std::round(m.HScroll() / 20);
    else if (name == "maxhscroll") out = std::round(m.MaxHScroll() / 20);
    else if (name == "antiAliasType") out = m.AdvancedAntiAlias() ? "advanced" : "normal";
    else if (name == "gridFitType") out = kGridFitNames[std::min<uint8_t>(m.GridFit(), 2)];
    else if (name == "sharpness") out = m.Sharpness();
    else if (name == "thickness") out = m.Thickness();
    else if (name == "tabIndex") {
        const avm1::TProperty* slot = Object() ? Object()->FindOwn(kTabIndexSlot) : nullptr;
        out = slot ? slot->Value : TValue();
    } else if (name == "styleSheet") {
        const avm1::TProperty* slot = Object() ? Object()->FindOwn(kSheetSlot) : nullptr;
        out = slot ? slot->Value : TValue();
    } else return false;
    return true;
}

// The writing side of GetNamedProperty(). True means the write was taken, even when the value was
// ignored as invalid or the property is read-only; false leaves the name unhandled.
bool TClipAdapter::SetNamedProperty(std::string_view name, const TValue& v) {
    movie::TDisplayObject* o = Get();
    if (auto* clip = o ? o->AsMovieClip() : nullptr) {
        if (name == "scrollRect") {
            // Any object with x, y, width and height (a flash.geom.Rectangle); anything else clears it.
            avm1::TVm& vm = FBridge.Vm();
            avm1::TObject* r = v.Object();
            if (!r) {
                clip->SetScrollRect(std::nullopt);
                return true;
            }
            auto member = [&](const char* n) {
                // Pixels become twips, so 50 turns into 1000. Missing or non-finite members count
                // as 0, and the clamp keeps the products and sums below within reasonable bounds.
                double d = vm.ToNumber(vm.GetMember(r, n));
                return std::isfinite(d) ? std::clamp(d, -1e6, 1e6) * 20 : 0.0;
            };
            double x = member("x"), y = member("y"), w = member("width"), h = member("height");
            // A negative width or height is taken as 0, which leaves an empty rectangle and does
            // not clear the clipping.
            clip->SetScrollRect(TBounds{x, y, x + std::max(0.0, w), y + std::max(0.0, h)});
            return true;
        }
        if (name == "tabIndex") {
            // The value is converted before it is stored, so the getter can hand the slot back
            // unchanged.
            if (Object()) Object()->SetOwn(kTabIndexSlot, KeptTabIndex(FBridge.Vm(), v), avm1::pfDontEnum);
            return true;
        }
        if (name == "opaqueBackground") {
            // A colour fills the clip's bounds behind it; undefined or null takes it away.
            if (v.IsNullish()) {
                clip->SetOpaqueBackground(std::nullopt);
            } else {
                // Only the low 24 bits are used, and the colour is made opaque whatever the upper
                // byte holds.
                uint32_t rgb = uint32_t(FBridge.Vm().ToInt(v));
                clip->SetOpaqueBackground(TRgba{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
            }
            return true;
        }
        // A clip with a mouse handler takes the pointer like a button.
        static const char* handlers[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                         "onRollOut", "onDragOver", "onDragOut"};
        // Only turns mouse handling on: assigning null to a handler later does not turn it off
        // here. False is still returned afterwards, because the handler itself is not stored by
        // this code.
        for (const char* h : handlers)
            if (name == h && v.IsObject()) clip->SetHandlesMouse(true);
        return false;
    }
    if (auto* b = o && o->Kind() == movie::TDisplayKind::dkButton ? static_cast<movie::TButtonObject*>(o) : nullptr) {
        if (name == "enabled") {
            // Kept on the button alone (no own property that would hide later changes).
            b->SetEnabled(FBridge.Vm().ToBoolean(v));
            return true;
        }
        // Other button properties are not kept here, and a button must not reach the text field
        // code below.
        return false;
    }
    movie::TEditTextObject* f = Field(o);
    if (!f) return false;
    avm1::TVm& vm = FBridge.Vm();
    // The same gate as in GetNamedProperty(), with the flag read first for the same reason.
    if (!ThroughPrototype() && vm.Version() >= 6) return false;
    text::TEditTextModel& m = f->Model();
    auto b = [&] { return vm.ToBoolean(v); };
    if (name == "text") {
        // Brings the rules up to date before the text goes in, so that it is styled by the current
        // sheet and not by the one last applied.
        RefreshSheet(vm, Object(), *f);
        f->SetText(vm.ToString(v));
        FBridge.FieldTextSet(*f);
    } else if (name == "styleSheet") {
        avm1::TObject* sheet = v.Object();
        // A movie clip is an object too, but it is treated like no sheet at all and so removes the
        // present one.
        if (sheet && sheet->Class() == avm1::TObjectClass::ocClip) sheet = nullptr; // not a style sheet
        // The slot keeps the script object for reading back and for later refreshes, while the
        // model gets a converted copy of its rules. The stamp is recorded along with them, or -1
        // without a sheet, so that RefreshSheet() rebuilds only after a change.
        if (Object()) Object()->SetOwn(kSheetSlot, sheet ? TValue(sheet) : TValue(), avm1::pfDontEnum);
        f->SetStyleStamp(sheet ? SheetStamp(vm, sheet) : -1);
        m.SetStyleSheet(sheet ? SheetFrom(vm, sheet) : nullptr);
    } else if (name == "htmlText") {
        RefreshSheet(vm, Object(), *f);
        // In a field that is not in HTML mode the markup is stored as literal text, tags included.
        if (m.Html()) f->SetHtmlText(vm.ToString(v));
        else f->SetText(vm.ToString(v));
        FBridge.FieldTextSet(*f);
    } else if (name == "variable") {
        // Null or undefined removes the binding. The name has to be in place before SyncField()
        // runs, which works from the field's current variable.
        m.SetVariableName(v.IsNullish() ? std::string() : vm.ToString(v));
        FBridge.SyncField(*f);
    } else if (name == "html") m.SetHtml(b());
    else if (name == "multiline") m.SetMultiline(b());
    else if (name == "wordWrap") m.SetWordWrap(b());
    else if (name == "password") m.SetPassword(b());
    else if (name == "type") {
        std::string t = vm.ToString(v);
        // Any other word leaves the type as it was.
        if (t == "input") m.SetEditable(true);
        else if (t == "dynamic") m.SetEditable(false);
    } else if (name == "selectable") m.SetSelectable(b());
    else if (name == "embedFonts") m.SetEmbedFonts(b());
    else if (name == "condenseWhite") m.SetCondenseWhite(b());
    else if (name == "mouseWheelEnabled") m.SetMouseWheelEnabled(b());
    else if (name == "maxChars") {
        // Zero, negative numbers, NaN, null and undefined all mean no limit. Larger values are
        // held to 65535 before the cast, so 70000 does not wrap to 4464.
        double n = vm.ToNumber(v);
        if (v.IsNullish() || !(n > 0)) m.SetMaxChars(std::nullopt);
        else m.SetMaxChars(uint16_t(std::min(n, 65535.0)));
    } else if (name == "restrict") m.SetRestrict(v.IsNullish() ? std::string() : vm.ToString(v));
    else if (name == "autoSize") {
        // True means "left" and false "none". Words are compared without regard to case, and an
        // unknown one falls back to "none" instead of being ignored.
        text::TAutoSize a = text::TAutoSize::asNone;
        if (v.IsBoolean()) a = v.Bool() ? text::TAutoSize::asLeft : text::TAutoSize::asNone;
        else {
            std::string s = vm.ToString(v);
            for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (s == "left") a = text::TAutoSize::asLeft;
            else if (s == "center") a = text::TAutoSize::asCenter;
            else if (s == "right") a = text::TAutoSize::asRight;
        }
        m.SetAutoSize(a);
    } else if (name == "border") m.SetBorder(b());
    else if (name == "borderColor") m.SetBorderColor(FromRgb(avm1::ToUint32(vm.ToNumber(v))));
    else if (name == "background") m.SetBackground(b());
    else if (name == "backgroundColor") m.SetBackgroundColor(FromRgb(avm1::ToUint32(vm.ToNumber(v))));
    else if (name == "textColor") m.SetTextColor(FromRgb(avm1::ToUint32(vm.ToNumber(v))));
    else if (name == "scroll") {
        // Flash Player keeps the top line 0-based in 32 bits: the line given less one, wrapped.
        int32_t top = int32_t(uint32_t(avm1::ToInt32(vm.ToNumber(v))) - 1u);
        m.SetScroll(top < 0 ? 1 : top >= m.MaxScroll() ? m.MaxScroll() : top + 1);
    }
    else if (name == "hscroll") m.SetHScroll(double(avm1::ToInt32(vm.ToNumber(v))) * 20); // whole pixels, wrapped
    else if (name == "antiAliasType") {
        std::string t = vm.ToString(v);
        // An unknown word changes nothing; without this test it would switch to "normal".
        if (t == "normal" || t == "advanced") m.SetAdvancedAntiAlias(t == "advanced");
    } else if (name == "gridFitType") {
        std::string t = vm.ToString(v);
        // Only an exact name is applied, so an unknown word keeps the present setting.
        for (uint8_t i = 0; i < 3; ++i)
            if (t == kGridFitNames[i]) m.SetGridFit(i);
    } else if (name == "sharpness") m.SetSharpness(vm.ToNumber(v));
    else if (name == "thickness") m.SetThickness(vm.ToNumber(v));
    else if (name == "tabIndex") {
        // Kept as an unsigned 32-bit number (nothing for undefined and null).
        avm1::TValue kept = v.IsNullish() ? avm1::TValue() : avm1::TValue(double(avm1::ToUint32(vm.ToNumber(v))));
        // Unlike KeptTabIndex() for clips and buttons, this wraps instead of saturating: -1 is
        // kept as 4294967295.
        if (Object()) Object()->SetOwn(kTabIndexSlot, kept, avm1::pfDontEnum);
    }
    else if (name == "length" || name == "textWidth" || name == "textHeight" || name == "maxscroll" ||
             name == "bottomScroll" || name == "maxhscroll")
        ; // read-only
    else return false;
    return true;
}

// Runs a built-in method by name. True means the name was recognised, even if bad arguments made
// the call do nothing; `result` is then left as the caller passed it.
bool TClipAdapter::CallNamed(std::string_view name, std::vector<TValue>& a, TValue& result) {
    // This and the TextSnapshot methods come before the field check because they do not need the
    // adapter to stand for a text field.
    if (name == "TextFormat.getTextExtent") {
        result = FBridge.TextExtent(a);
        return true;
    }
    if (name.substr(0, 13) == "TextSnapshot.") {
        result = TextSnapshotCall(FBridge.Vm(), Get(), name.substr(13), a);
        return true;
    }
    movie::TEditTextObject* f = Field(Get());
    if (!f) return false;
    if (name == "TextField.get" || name == "TextField.set") {
        // A name that is not already a string is dropped rather than converted, so no script can
        // run between setting the flag and using it.
        if (a.empty() || !a[0].IsString()) return true;
        // Set immediately before the access, which clears it on entry. The field check above
        // ensures the call reaches that point; a flag left standing would let some later direct
        // access through.
        gThroughPrototype = true;
        if (name == "TextField.get") GetNamedProperty(a[0].String(), result);
        else SetNamedProperty(a[0].String(), a.size() > 1 ? a[1] : TValue());
        return true;
    }
    avm1::TVm& vm = FBridge.Vm();
    text::TEditTextModel& m = f->Model();
    size_t len = m.Length();
    // Reads argument i as a character position. Missing, undefined, negative and NaN values give
    // the fallback, and larger ones are cut to the text length: 12 in a text of 10 becomes 10.
    auto index = [&](size_t i, size_t fallback) -> size_t {
        if (i >= a.size() || a[i].IsUndefined()) return fallback;
        double d = vm.ToNumber(a[i]);
        if (!(d >= 0)) return fallback;
        return std::min<size_t>(size_t(d), len);
    };
    if (name == "getTextFormat") {
        // No argument means the whole text, one means a single character, two mean a range. In a
        // text of 10, (3) gives [3, 4), while (10) gives the empty range [10, 10).
        size_t begin = index(0, 0), end = a.size() >= 2 ? index(1, len) : (a.empty() ? len : std::min(begin + 1, len));
        // An empty range has no format to report: every property is null.
        result = FormatObject(vm, begin >= end ? text::TTextFormat{} : m.GetTextFormat(begin, end));
    } else if (name == "setTextFormat") {
        if (a.empty()) return true;
        // The format is the last argument in each form of the call: (format), (index, format) or
        // (begin, end, format). If it is not an object, nothing changes.
        avm1::TObject* fo = a.back().Object();
        if (!fo) return true;
        text::TTextFormat tf = FormatFrom(vm, fo);
        if (a.size() == 1) m.SetTextFormat(tf);
        else if (a.size() == 2) {
            size_t i = index(0, 0);
            // At the very end of the text, i equals the length and the range is empty.
            m.SetTextFormat(i, std::min(i + 1, len), tf);
        } else {
            m.SetTextFormat(index(0, 0), index(1, len), tf);
        }
    } else if (name == "getNewTextFormat") {
        result = FormatObject(vm, m.NewTextFormat());
    } else if (name == "setNewTextFormat") {
        if (!a.empty() && a[0].Object()) m.SetNewTextFormat(FormatFrom(vm, a[0].Object()));
    } else if (name == "replaceSel") {
        m.ReplaceSelection(a.empty() ? std::string() : vm.ToString(a[0]));
    } else if (name == "replaceText") {
        // With fewer than three arguments the call is accepted but changes nothing.
        if (a.size() >= 3) m.ReplaceText(index(0, 0), index(1, len), vm.ToString(a[2]));
    } else if (name == "removeTextField") {
        // `f` and `m` point into the object being removed, so nothing after this may use them.
        Remove();
    } else if (name == "Selection.getBeginIndex") {
        result = double(m.SelectionBegin());
    } else if (name == "Selection.getEndIndex") {
        result = double(m.SelectionEnd());
    } else if (name == "Selection.getCaretIndex") {
        result = double(m.Caret());
    } else if (name == "Selection.setSelection") {
        size_t begin = index(0, 0);
        // The end is never before the beginning: (5, 2) selects nothing and puts both ends at 5,
        // and so does (5) alone.
        m.SetSelection(begin, std::max(begin, index(1, begin)));
    } else if (name == "getDepth") {
        result = double(Depth());
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- links and focus

void TAvm1Bridge::WireTextField(movie::TDisplayObject& object) {
    // Connects a field to the script side: its listener list, its style sheet refresh, focus
    // changes and links. Objects that are not text fields are ignored.
    auto* field = Field(&object);
    if (!field) return;
    // The list starts with the field itself, so it hears its own events. An existing list is left
    // alone, which keeps listeners already added if the field is wired again.
    if (avm1::TObject* self = Adapter(object)->Object(); self && !self->FindOwn("_listeners"))
        self->SetOwn("_listeners", TValue(FVm->NewArray({TValue(self)})), avm1::pfDontEnum);
    // The callbacks are stored in the field, so a shared pointer captured in them would keep the
    // field alive through itself.
    std::weak_ptr<movie::TDisplayObject> weak = object.weak_from_this();
    // Catches rules changed in the sheet object while the field's text was not assigned again.
    field->SetBeforeDraw([this, weak] {
        auto o = weak.lock();
        if (o && !o->Removed()) RefreshSheet(*FVm, Adapter(*o)->Object(), static_cast<movie::TEditTextObject&>(*o));
    });
    field->SetOnFocusChanged([this] {
        // Checked once the handlers of this event have run, so a move from one field to another
        // reaches Selection's listeners as one change.
        TQueued q;
        // Looked up at the moment focus changes, so a replaced Selection object is respected; if
        // it is no object, nothing is queued.
        q.TargetObject = FVm->GetMember(FVm->Global, "Selection").Object();
        q.Method = "__checkFocus";
        if (q.TargetObject) FQueue.push_back(std::move(q));
    });
    field->SetOnLink([this, weak](const std::string& url, const std::string& target) {
        auto o = weak.lock();
        if (!o || o->Removed()) return;
        // "asfunction:" is 11 characters long. Only this copy is put in lower case; the path and
        // argument are cut from the original url, because their case may matter.
        std::string scheme = url.substr(0, 11);
        for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "asfunction:") {
            GetUrl(url, target); // refuses anything but web addresses
            return;
        }
        // "asfunction:path.to.fn,argument": the function is looked up from the field's
        // timeline; everything after the first comma is one string argument.
        std::string spec = url.substr(11);
        // For "asfunction:_root.go,a,b" the path is "_root.go" and the single argument is "a,b".
        // Without a comma the path is the whole rest and the function gets no arguments.
        size_t comma = spec.find(',');
        std::string path = spec.substr(0, comma);
        std::vector<TValue> args;
        if (comma != std::string::npos) args.push_back(TValue(spec.substr(comma + 1)));
        // Names are resolved from the clip that contains the field. A field without a container
        // has no starting point, so the link does nothing.
        movie::TDisplayObject* parent = o->Container();
        avm1::TObject* base = parent ? Adapter(*parent)->Object() : nullptr;
        if (!base || path.empty()) return;
        avm1::TVm& vm = *FVm;
        // Dot, slash and colon syntax are all accepted. Splitting at the last separator leaves the
        // function's name on the right and its owner on the left: "_root.go" gives "_root" and
        // "go".
        size_t dot = path.find_last_of("./:");
        avm1::TObject* owner = base;
        std::string name = path;
        if (dot != std::string::npos) {
            owner = vm.ResolveTarget(base, path.substr(0, dot));
            name = path.substr(dot + 1);
        }
        if (!owner) return;
        TValue fn = vm.GetMember(owner, name);
        // Only a bare name falls back to _global; a path that names its owner is taken at its
        // word. The owner changes too, so the function sees _global as `this`.
        if (!fn.IsObject() && dot == std::string::npos) {
            owner = vm.Global;
            fn = vm.GetMember(owner, name);
        }
        if (fn.IsObject()) vm.CallFunctionFromHost(fn, TValue(owner), std::move(args));
    });
}

// TextFormat.getTextExtent(text, width): the text laid out in a field of this format, word
// wrapped at `width` pixels when one is given.
TValue TAvm1Bridge::TextExtent(std::vector<TValue>& a) {
    avm1::TVm& vm = *FVm;
    // The arguments start with the TextFormat object itself, followed by the text and the optional
    // width. Without a format object the result is undefined.
    avm1::TObject* format = a.size() > 0 ? a[0].Object() : nullptr;
    if (!format) return TValue();
    std::string text = a.size() > 1 ? vm.ToString(a[1]) : std::string();
    bool wrap = a.size() > 2 && !a[2].IsUndefined();
    double width = wrap ? vm.ToNumber(a[2]) : 0;
    // An unusable width counts as 0, yet wrapping stays on, because that depends only on whether a
    // width was given.
    if (!std::isfinite(width) || width < 0) width = 0;
    width = std::min(width, 100000.0);
    // A scratch field that is measured but never placed in a clip, and dropped on return. Sizes
    // are in twips; without wrapping it is 2000000 wide, which is 100000 pixels, the same as the
    // cap on a given width.
    auto field = std::make_shared<movie::TEditTextObject>(FStage, nullptr, TBounds{0, 0, wrap ? width * 20 : 2000000, 2000000});
    text::TEditTextModel& m = field->Model();
    // The format and the wrapping are set before the text, so that the text goes in with them
    // already in force.
    m.SetNewTextFormat(FormatFrom(vm, format));
    m.SetMultiline(true);
    m.SetWordWrap(wrap);
    m.SetText(text);
    double w = field->TextWidthPixels(), h = field->TextHeightPixels();
    double ascent = 0, descent = 0;
    // Ascent and descent come from the first line alone, in pixels; they stay 0 if the layout has
    // no lines.
    if (!m.Layout().Lines.empty()) {
        ascent = m.Layout().Lines[0].Ascent / 20;
        descent = m.Layout().Lines[0].Descent / 20;
    }
    avm1::TObject* out = vm.NewObject();
    vm.SetMember(out, "ascent", ascent);
    vm.SetMember(out, "descent", descent);
    vm.SetMember(out, "width", w);
    vm.SetMember(out, "height", h);
    vm.SetMember(out, "textFieldHeight", h + 4); // the 2-pixel gutter on each side
    // Wrapped text reports the width that was asked for, without a gutter; otherwise a text 60
    // wide gives 64.
    vm.SetMember(out, "textFieldWidth", wrap ? width : w + 4);
    return TValue(out);
}

// A removed object that the stage still holds as its focus is reported as no focus.
avm1::IClip* TAvm1Bridge::Focus() {
    movie::TDisplayObject* f = FStage.Focus();
    return f && !f->Removed() ? Adapter(*f) : nullptr;
}

void TAvm1Bridge::SetFocus(avm1::IClip* clip) {
    movie::TDisplayObject* o = clip ? static_cast<TClipAdapter*>(clip)->Get() : nullptr;
    // Decides before anything changes; `o` may be null here, either because no clip was passed or
    // because the clip's object is gone.
    if (!ScriptMayFocus(*this, o)) return; // avm1_input.cpp
    if (auto* f = Field(o)) {
        // Focusing the field that has the focus selects all its text again.
        bool already = f->Focused();
        // `already` must be read before this call, which would otherwise make it true for a field
        // that has only just gained focus. Text is selected again here only on a repeated focus.
        f->SetFocused(true);
        if (already) f->Model().SelectAll();
    } else {
        // Everything that is not a text field goes through the stage, including null, which asks
        // for no focus.
        FStage.SetFocus(o);
    }
}

avm1::IClip* TClipAdapter::CreateTextField(const std::string& name, int32_t depth, double x, double y, double w, double h) {
    auto& stage = FBridge.Stage();
    // Flash Player takes whole pixels (NaN as 0); a negative size reaches back from the origin.
    auto whole = [](double v) { return double(avm1::ToInt32(v)) * 20; };
    // Bounds are relative to the field's origin: a width of -50 and a height of 20 give x from
    // -1000 to 0 and y from 0 to 400 twips.
    TBounds bounds{std::min(0.0, whole(w)), std::min(0.0, whole(h)), std::max(0.0, whole(w)), std::max(0.0, whole(h))};
    auto field = std::make_shared<movie::TEditTextObject>(stage, nullptr, bounds);
    // The position goes into the matrix and not into the bounds, so the field's origin stays at
    // the x and y given even when its size is negative.
    field->SetMatrix(TMatrix::Translate(whole(x), whole(y)));
    return Place(field, name, depth, nullptr);
}

} // namespace sonavel::player
