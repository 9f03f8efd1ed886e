// TextField (its methods reach the host's text field through IClip::CallNamed) and TextFormat.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_loading.h"

namespace sonavel::avm1 {

void InstallTextSnapshot(TVm& vm); // builtins_textsnapshot.cpp

namespace {

// Makes a native that forwards its arguments to the clip under the given name. The result stays
// undefined when self is not a clip object, has no clip behind it, or the call leaves the result
// alone.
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

// From SWF 6 on TextField's properties live on its prototype as getter and setter pairs, so
// scripts can watch, enumerate and override them; on anything but a text field they read
// undefined and ignore writes. Listed oldest first: enumeration shows the newest first. The
// first five belong to Flash Player 8; older movies see them as plain empty slots.
const char* const kFieldProperties[] = {
    "gridFitType", "antiAliasType", "thickness", "sharpness", "filters", "scroll", "maxscroll", "borderColor",
    "backgroundColor", "textColor", "tabIndex", "autoSize", "text", "type", "htmlText", "variable", "hscroll",
    "maxhscroll", "maxChars", "embedFonts", "html", "border", "background", "wordWrap", "password", "multiline",
    "selectable", "length", "bottomScroll", "textWidth", "textHeight", "restrict", "condenseWhite",
    "mouseWheelEnabled", "styleSheet"};
// Counts the entries at the front of kFieldProperties that belong to Flash Player 8. The two must
// change together, since DefineFieldProperties tells them apart by index alone.
constexpr int kFlashPlayer8Properties = 5;

// One getter and one setter function serve the whole table; which property is meant comes from the
// index stored in the called function's Primitive. Index 12, for example, is "text". A callee
// without a number, or with one outside the table, gives null and the access does nothing.
const char* FieldPropertyName(TObject* callee) {
    if (!callee || !callee->Primitive.IsNumber()) return nullptr;
    double i = callee->Primitive.Number();
    return i >= 0 && i < std::size(kFieldProperties) ? kFieldProperties[size_t(i)] : nullptr;
}

// Passes the property's name as the only argument of "TextField.get", and returns undefined on
// anything but a clip object.
NATIVE(TfPropertyGet) {
    TValue result;
    const char* name = FieldPropertyName(callee);
    if (name && self && self->Class() == TObjectClass::ocClip && self->Clip) {
        std::vector<TValue> args{TValue(name)};
        self->Clip->CallNamed("TextField.get", args, result);
    }
    return result;
}

// Passes the name and then the new value to "TextField.set". What the call puts in its result is
// dropped, since a setter has nothing to return.
NATIVE(TfPropertySet) {
    const char* name = FieldPropertyName(callee);
    if (name && self && self->Class() == TObjectClass::ocClip && self->Clip) {
        std::vector<TValue> args{TValue(name), TVm::Arg(a, 0)};
        TValue ignored;
        self->Clip->CallNamed("TextField.set", args, ignored);
    }
    return TValue();
}

// Walks the table in order, because the order of definition decides how the properties enumerate.
// Each accessor is a new function object, so it can carry its own index.
void DefineFieldProperties(TVm& vm, TObject* proto) {
    for (size_t i = 0; i < std::size(kFieldProperties); ++i) {
        if (vm.Version() < 8 && i < kFlashPlayer8Properties) {
            proto->SetOwn(kFieldProperties[i], TValue(), 0);
            continue;
        }
        TProperty& p = proto->SetOwn(kFieldProperties[i], TValue(), 0);
        p.Virtual = true;
        p.Getter = vm.NewFunction(TfPropertyGet);
        p.Getter->Primitive = double(i);
        p.Setter = vm.NewFunction(TfPropertySet);
        p.Setter->Primitive = double(i);
    }
}

// TextFormat keeps each property as Flash Player normalises it on assignment; null means "not
// set" (a mixed or unknown value when the format came from a range of text).
enum TFormatField {
    // The order matters: kFormatNames is indexed by it, and the constructor matches its arguments
    // to the fields from ffFont to ffLeading by position. A new field belongs after ffLeading and
    // before ffCount, with its name at the same place in kFormatNames.
    ffFont, ffSize, ffColor, ffBold, ffItalic, ffUnderline, ffUrl, ffTarget, ffAlign, ffLeftMargin, ffRightMargin,
    ffIndent, ffLeading, ffBlockIndent, ffBullet, ffTabStops, ffKerning, ffLetterSpacing, ffDisplay, ffCount
};
const char* const kFormatNames[ffCount] = {"font",       "size",        "color",       "bold",   "italic",
                                           "underline",  "url",         "target",      "align",  "leftMargin",
                                           "rightMargin", "indent",     "leading",     "blockIndent", "bullet",
                                           "tabStops",   "kerning",     "letterSpacing", "display"};

// The native side of a TextFormat, one normalised value per field. It must report the objects it
// holds, such as the tabStops array, because they sit in native data and not in script members.
struct TFormatData final : TNativeData {
    TValue Values[ffCount];
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        for (const TValue& v : Values)
            if (TObject* o = v.Object()) fn(o);
    }
};

// Null when the object carries no native data or data of another kind; the getters then read
// undefined and the setters do nothing.
TFormatData* FormatData(TObject* self) { return self ? dynamic_cast<TFormatData*>(self->Data.get()) : nullptr; }

// Whole numbers as the player stores them: out of range and NaN become the integer minimum.
// Assignments from SWF 8 on round half to even; the constructor and older movies truncate.
double FormatInt(double n, bool round) {
    // With rounding, 2.5 becomes 2 and 3.5 becomes 4; without it, 2.9 becomes 2 and -2.9 becomes
    // -2.
    double r = round ? std::nearbyint(n) : std::trunc(n);
    // Written as a negated range test so that NaN, which fails every comparison, also ends up as
    // the minimum.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return -2147483648.0;
    return r;
}

// The one place where values are normalised, shared by the constructor and the property setters.
// `construct` turns off both the rounding and the clamping of negative numbers that assignments
// may get.
void StoreFormat(TVm& vm, TFormatData& d, int field, const TValue& v, bool construct) {
    TValue& slot = d.Values[field];
    // Handled before the null test because display is never null: null, undefined and unknown
    // words all give "block".
    if (field == ffDisplay) {
        std::string s = v.IsNullish() ? std::string() : vm.ToString(v);
        slot = s == "inline" || s == "none" ? TValue(s) : TValue("block");
        return;
    }
    if (v.IsNullish()) {
        if (field != ffAlign) slot = TValue::Null(); // null leaves the alignment as it was
        return;
    }
    // Decides between rounding and truncating further down; the constructor truncates in every
    // version.
    bool swf8 = vm.Version() >= 8 && !construct;
    switch (field) {
    case ffFont: {
        std::u32string u;
        std::string s = vm.ToString(v);
        // The player keeps at most 64 characters of a face name.
        size_t count = 0, i = 0;
        // Steps over whole UTF-8 sequences by their lead byte, so the cut counts characters, not
        // bytes: 64 characters of three bytes each keep 192 bytes. The std::min below covers a
        // last sequence that is cut short and would carry i past the end.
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
    // Wraps to an unsigned 32-bit number, so -1 is stored as 4294967295.
    case ffColor: slot = TValue(double(ToUint32(vm.ToNumber(v)))); break;
    // The one numeric field that skips FormatInt, so fractions of a letter spacing survive.
    case ffLetterSpacing: slot = TValue(vm.ToNumber(v)); break;
    // The comparison ignores case, and the slot keeps the lower-case form: "CENTER" is stored as
    // "center".
    case ffAlign: {
        std::string s = vm.ToString(v);
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (s == "left" || s == "center" || s == "right" || s == "justify") slot = TValue(s);
        break; // anything else leaves the alignment as it was
    }
    // Builds a new array from the one given, so later changes to the script's array do not reach
    // the format. A value that is not an object becomes a single stop: 36.7 gives one stop of 37
    // when rounding, 36 when truncating.
    case ffTabStops: {
        TObject* o = v.Object();
        std::vector<TValue> stops;
        if (o) {
            // Caps the copy, so an object that claims a huge length cannot make the loop run on.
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
        // Assigned margins stop at zero in every version, indents and leading only before SWF 8,
        // and size never. A leading of -3 is therefore stored as 0 in SWF 7 and as -3 in SWF 8.
        bool clamp = !construct && (margin || (vm.Version() < 8 && field != ffSize));
        // The order of arguments matters: with 0.0 first, a NaN comes out as 0, while the other
        // way round it would pass through and FormatInt would store the minimum.
        if (clamp) n = std::max(0.0, n);
        slot = TValue(FormatInt(n, swf8));
        break;
    }
    }
}

// One instance is made per field, so the index is part of the function and needs no lookup on the
// callee as text field properties do.
template <int F>
TValue FormatGet(TVm&, TObject* self, std::vector<TValue>&, TObject*) {
    TFormatData* d = FormatData(self);
    return d ? d->Values[F] : TValue();
}

// Goes through StoreFormat as an assignment, so rounding and clamping follow the movie's version.
template <int F>
TValue FormatSet(TVm& vm, TObject* self, std::vector<TValue>& a, TObject*) {
    if (TFormatData* d = FormatData(self)) StoreFormat(vm, *d, F, TVm::Arg(a, 0), false);
    return TValue();
}

// Expands over the field indices to define one getter and setter pair per name, in enum order.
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

// Measures text in this format through the host, which lays it out in a field of its own.
NATIVE(TextFormatGetTextExtent) {
    TValue result;
    // The format object itself goes first so that the host can read its properties, followed by
    // the script's first two arguments.
    std::vector<TValue> args{TValue(self), TVm::Arg(a, 0), TVm::Arg(a, 1)};
    // The request goes through the root clip, so without one the result is undefined.
    if (IClip* root = vm.RootClip(); root && self) root->CallNamed("TextFormat.getTextExtent", args, result);
    return result;
}

// Starts from an unset format and runs the arguments through StoreFormat in enum order: ("_sans",
// 12.9) stores the font and a size of 12. Fields after leading cannot be given here.
NATIVE(TextFormatConstruct) {
    if (!self) return TValue();
    auto data = std::make_unique<TFormatData>();
    // Null has to go in first: StoreFormat leaves the alignment as it was for null or an unknown
    // word, and that must then read as null, not undefined.
    for (TValue& v : data->Values) v = TValue::Null();
    data->Values[ffDisplay] = TValue("block");
    data->Values[ffKerning] = TValue(false);
    for (int i = 0; i <= ffLeading && size_t(i) < a.size(); ++i) StoreFormat(vm, *data, i, a[i], true);
    self->Data = std::move(data);
    return self;
}

// TextField.StyleSheet: rules kept as script objects, `_css` (selector to the properties as given)
// and `_styles` (selector to the TextFormat `transform` made of them). A text field reads `_css`
// when its styleSheet is set and whenever HTML is given to it.
std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    return std::string(s.substr(b));
}
// Applied to selectors and property names; values lose only their leading space through TrimLeft.
std::string Trim(std::string_view s) {
    std::string t = TrimLeft(s);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.pop_back();
    return t;
}

// "font-size" -> "fontSize".
std::string ScriptName(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        // The hyphen is dropped and the next character is raised. Several in a row act as one, and
        // a trailing one simply disappears.
        if (c == '-') {
            upper = true;
            continue;
        }
        out.push_back(upper ? char(std::toupper(static_cast<unsigned char>(c))) : c);
        upper = false;
    }
    return out;
}

// One block of the sheet. Properties stay in the order they were written, repeats included, under
// their script names.
struct TCssRule {
    std::vector<std::string> Selectors;
    std::vector<std::pair<std::string, std::string>> Properties;
};

// False when the text is not a list of `selectors { name: value; ... }` blocks.
bool ParseCssRules(std::string_view css, std::vector<TCssRule>& rules) {
    // Each round of the loop reads one block: the selectors up to the opening brace, then the
    // declarations up to the closing one. `i` marks where the next block starts.
    size_t i = 0;
    while (true) {
        while (i < css.size() && std::isspace(static_cast<unsigned char>(css[i]))) ++i;
        // Reaching the end between blocks is success, so empty text is a valid sheet with no
        // rules.
        if (i >= css.size()) return true;
        size_t open = css.find('{', i);
        // Text left over without a brace fails the whole parse. Rules read so far stay in `rules`,
        // so the caller has to ignore them on false.
        if (open == std::string_view::npos) return false;
        TCssRule rule;
        std::string_view head = css.substr(i, open - i);
        size_t start = 0;
        // Splits the head at commas: "h1, .big" gives "h1" and ".big". Empty entries are skipped.
        while (start <= head.size()) {
            size_t comma = head.find(',', start);
            std::string sel = Trim(head.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            bool spaced = false;
            for (char c : sel) spaced |= std::isspace(static_cast<unsigned char>(c)) != 0;
            // A selector with a space inside, such as "p a", is dropped while its neighbours in
            // the list are kept.
            if (!sel.empty() && !spaced) rule.Selectors.push_back(sel);
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        // A missing closing brace is accepted: the body then runs to the end of the text, the rule
        // is kept and the parse ends with true.
        size_t close = css.find('}', open + 1);
        std::string_view body = css.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1);
        size_t d = 0;
        while (d < body.size()) {
            size_t semi = body.find(';', d);
            std::string_view decl = body.substr(d, semi == std::string_view::npos ? std::string_view::npos : semi - d);
            // Only the first colon separates name from value, so a value may contain more of them.
            // A declaration with no colon or an empty name is skipped.
            size_t colon = decl.find(':');
            if (colon != std::string_view::npos) {
                std::string name = Trim(decl.substr(0, colon));
                if (!name.empty()) rule.Properties.emplace_back(ScriptName(name), TrimLeft(decl.substr(colon + 1)));
            }
            if (semi == std::string_view::npos) break;
            d = semi + 1;
        }
        // A block left without selectors adds no rule, but it is still consumed and parsing goes
        // on after it.
        if (!rule.Selectors.empty()) rules.push_back(std::move(rule));
        if (close == std::string_view::npos) return true;
        i = close + 1;
    }
}

// Finds one of the sheet's tables or makes it on first use, since SheetConstruct sets up neither.
// A member that is not an object is replaced by a new table, hidden from enumeration.
TObject* SheetTable(TVm& vm, TObject* self, const char* name) {
    TObject* t = vm.GetMember(self, name).Object();
    if (!t) {
        t = vm.NewObject();
        self->SetOwn(name, TValue(t), pfDontEnum);
    }
    return t;
}

// A shallow copy of a style object; null for anything that is not an object.
TValue CopyStyle(TVm& vm, const TValue& v) {
    TObject* src = v.Object();
    if (!src) return TValue::Null();
    TObject* copy = vm.NewObject();
    // Copies the enumerable members one level deep, so the sheet and the script can each change
    // their own style object; objects held inside it are still shared.
    for (const std::string& k : vm.EnumerableNames(src)) copy->SetOwn(k, vm.GetMember(src, k));
    return TValue(copy);
}

// Every change to the rules moves the sheet's stamp on, so fields styled by it restyle.
void Touch(TVm& vm, TObject* self) {
    // The first change sets the stamp to 1 and later ones add 1. A stamp that is not a number
    // starts again from 1.
    TValue stamp = vm.GetMember(self, "__stamp");
    self->SetOwn("__stamp", TValue(stamp.IsNumber() ? stamp.Number() + 1 : 1.0), pfDontEnum);
}

// Rebuilds the `_styles` entry from the `_css` entry of the same name, so `_css` must be up to
// date before this is called. `transform` is called by name as a script method, which lets a sheet
// with its own version decide the result.
void TransformStyle(TVm& vm, TObject* self, const std::string& name) {
    Touch(vm, self);
    TObject* css = SheetTable(vm, self, "_css");
    TObject* styles = SheetTable(vm, self, "_styles");
    TValue f = vm.CallMethod(TValue(self), "transform", {vm.GetMember(css, name)});
    // When the style was set to null, `transform` returns null and the old format is removed
    // instead of being left stale.
    if (f.IsObject()) vm.SetMember(styles, name, f);
    else vm.DeleteMember(styles, name);
}

NATIVE(SheetConstruct) { return TValue(); }

// Stores a copy first and transforms second, because TransformStyle reads the style back out of
// `_css`.
NATIVE(SheetSetStyle) {
    if (!self) return TValue();
    std::string name = ArgString(vm, a, 0);
    vm.SetMember(SheetTable(vm, self, "_css"), name, CopyStyle(vm, TVm::Arg(a, 1)));
    TransformStyle(vm, self, name);
    return TValue();
}

// Returns a copy, so editing the result does not change the sheet; a script must call setStyle to
// apply it. Null means there is no table or no style object under that name. Asking does not
// create the table.
NATIVE(SheetGetStyle) {
    if (!self) return TValue::Null();
    TObject* css = vm.GetMember(self, "_css").Object();
    return css ? CopyStyle(vm, vm.GetMember(css, ArgString(vm, a, 0))) : TValue::Null();
}

// Swaps in two new tables instead of emptying the old ones, so the stamp moves only once.
NATIVE(SheetClear) {
    if (!self) return TValue();
    self->SetOwn("_css", TValue(vm.NewObject()), pfDontEnum);
    self->SetOwn("_styles", TValue(vm.NewObject()), pfDontEnum);
    Touch(vm, self);
    return TValue();
}

// Lists the enumerable names in `_css`; a sheet that has no table yet gives an empty array.
NATIVE(SheetGetStyleNames) {
    std::vector<TValue> names;
    if (TObject* css = self ? vm.GetMember(self, "_css").Object() : nullptr)
        for (const std::string& k : vm.EnumerableNames(css)) names.push_back(TValue(k));
    return TValue(vm.NewArray(names));
}

NATIVE(SheetParseCss) {
    if (!self) return false;
    std::vector<TCssRule> rules;
    // The whole text is parsed before anything is stored, so text that fails leaves the sheet as
    // it was.
    if (!ParseCssRules(ArgString(vm, a, 0), rules)) return false;
    TObject* css = SheetTable(vm, self, "_css");
    for (const TCssRule& r : rules) {
        for (const std::string& sel : r.Selectors) {
            // Each selector gets a style object of its own, even when several share a block. It
            // replaces an earlier one of the same name without merging: a second "p" block that
            // sets only a font size drops the colour from the first.
            TObject* props = vm.NewObject();
            for (const auto& [k, v] : r.Properties) props->SetOwn(k, TValue(v));
            vm.SetMember(css, sel, TValue(props));
            TransformStyle(vm, self, sel);
        }
    }
    return true;
}

// A style object to the TextFormat it gives text: CSS names and values as Flash Player reads them.
NATIVE(SheetTransform) {
    // A null style has no format at all, which tells TransformStyle to delete the entry. Any other
    // value that is not an object gives a format with nothing set.
    if (TVm::Arg(a, 0).IsNullish()) return TValue::Null();
    TValue tf = vm.Construct(vm.GetMember(vm.Global, "TextFormat"), {});
    TObject* f = tf.Object();
    TObject* style = TVm::Arg(a, 0).Object();
    if (!f || !style) return tf;
    // Numbers are read as parseInt reads them: spaces, a sign, digits, then anything.
    auto whole = [](const std::string& v) -> double {
        // "12px" gives 12 and "-3em" gives -3; text with no digit after the optional sign gives
        // NaN.
        size_t i = 0;
        while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
        bool negative = i < v.size() && v[i] == '-';
        if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
        if (i >= v.size() || !std::isdigit(static_cast<unsigned char>(v[i]))) return std::nan("");
        double n = 0;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])) && n < 1e15) n = n * 10 + (v[i++] - '0');
        return negative ? -n : n;
    };
    // Only properties whose values are true as conditions count.
    auto given = [&](const char* n, std::string& out) {
        TValue value = vm.GetMember(style, n);
        if (!vm.ToBoolean(value)) return false;
        out = vm.ToString(value);
        return true;
    };
    // Turns an unreadable number into 0. Left as NaN, a leading in an SWF 8 movie would be stored
    // as the integer minimum.
    auto intOrZero = [&](double n) { return std::isnan(n) ? 0.0 : n; };
    // Shared by the tests below. `given` fills it only when it returns true, so it has to come
    // first in each condition.
    std::string v;
    // Accepts only # and six hex digits: "#ff8000" gives 16744448, while short forms and colour
    // names leave the colour unset.
    if (given("color", v) && v.size() == 7 && v[0] == '#' &&
        std::all_of(v.begin() + 1, v.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        vm.SetMember(f, "color", double(std::strtoul(v.c_str() + 1, nullptr, 16)));
    if (given("display", v)) vm.SetMember(f, "display", TValue(v));
    if (given("fontFamily", v)) {
        // A list of faces loses the space before each name and its empty entries.
        std::string faces;
        // "one, , two" becomes "one,two".
        size_t start = 0;
        while (start <= v.size()) {
            size_t comma = v.find(',', start);
            std::string face = TrimLeft(std::string_view(v).substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (!face.empty()) faces += (faces.empty() ? "" : ",") + face;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        vm.SetMember(f, "font", TValue(faces));
    }
    // The test also filters out NaN, which is not greater than 0, so an unreadable size stays
    // unset.
    if (given("fontSize", v) && whole(v) > 0) vm.SetMember(f, "size", whole(v));
    // Other words leave the property null, meaning not set, instead of false. The weight and
    // decoration below work the same way.
    if (given("fontStyle", v) && (v == "italic" || v == "normal")) vm.SetMember(f, "italic", v == "italic");
    if (given("fontWeight", v) && (v == "bold" || v == "normal")) vm.SetMember(f, "bold", v == "bold");
    // The text "true" or a number other than zero turns kerning on. A boolean true does not: it is
    // not a string, and its text "true" reads as NaN and so as 0.
    if (given("kerning", v))
        vm.SetMember(f, "kerning", (vm.GetMember(style, "kerning").IsString() && v == "true") || intOrZero(whole(v)) != 0);
    if (given("leading", v)) vm.SetMember(f, "leading", intOrZero(whole(v)));
    if (given("letterSpacing", v)) vm.SetMember(f, "letterSpacing", whole(v));
    if (given("marginLeft", v)) vm.SetMember(f, "leftMargin", intOrZero(whole(v)));
    if (given("marginRight", v)) vm.SetMember(f, "rightMargin", intOrZero(whole(v)));
    // Needs no check of its own, since the align setter ignores words it does not know.
    if (given("textAlign", v)) vm.SetMember(f, "align", TValue(v));
    if (given("textDecoration", v) && (v == "underline" || v == "none")) vm.SetMember(f, "underline", v == "underline");
    if (given("textIndent", v)) vm.SetMember(f, "indent", intOrZero(whole(v)));
    return tf;
}

NATIVE(SheetLoad) {
    if (!self || a.empty() || TVm::Arg(a, 0).IsUndefined()) return false;
    // Set before the load starts; SheetOnData sets it to true when text has arrived.
    vm.SetMember(self, "loaded", false);
    return StartLocalLoad(vm, self, ArgString(vm, a, 0), lkVars);
}

// Undefined source means the load failed: onLoad gets false and `loaded` is not touched. Otherwise
// the text goes to `parse`, called by name so that a script can replace it, and its answer is
// passed on to onLoad.
NATIVE(SheetOnData) {
    const TValue& src = TVm::Arg(a, 0);
    if (src.IsUndefined()) {
        vm.CallMethod(TValue(self), "onLoad", {false});
        return TValue();
    }
    TValue ok = vm.CallMethod(TValue(self), "parse", {src});
    // Set before onLoad runs so that the handler sees it, and set whether or not the text parsed:
    // it records that text arrived, not that it was valid.
    vm.SetMember(self, "loaded", true);
    vm.CallMethod(TValue(self), "onLoad", {ok});
    return TValue();
}

// Selection: the stage's keyboard focus, and the selection of the focused text field.
IClip* FocusedClip(TVm& vm) {
    IClip* c = vm.Host().Focus();
    // The host may still name a clip that has been removed; that counts as no focus.
    return c && !c->IsRemoved() ? c : nullptr;
}

NATIVE(SelGetFocus) {
    IClip* c = FocusedClip(vm);
    return c ? TValue(vm.TargetPathOf(c, true)) : TValue::Null();
}

NATIVE(SelSetFocus) {
    const TValue& target = TVm::Arg(a, 0);
    IClip* c = nullptr;
    // A string is taken as a path and resolved from the current target; another value has to be a
    // clip itself.
    if (target.IsString()) {
        TObject* o = vm.ResolveTarget(vm.CurrentTarget(), vm.ToString(target));
        c = o ? TVm::AsClip(TValue(o)) : nullptr;
    } else {
        c = TVm::AsClip(target);
    }
    // Has to come before the clip test below, which would report a null target as a failure.
    if (target.IsNullish()) {
        // Clearing the focus succeeds.
        vm.Host().SetFocus(nullptr);
        return true;
    }
    if (!c || c->IsRemoved()) return false;
    // A movie clip takes the focus only when it asks for it (focusEnabled) or acts as a button.
    if (c->IsMovieClip() && c->Object()) {
        // A clip with only an onRelease handler passes even though focusEnabled is false. Clips
        // that are not movie clips skip this test, and a refusal leaves the focus where it was.
        bool wants = vm.ToBoolean(vm.GetMember(c->Object(), "focusEnabled"));
        for (const char* h : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
            if (!wants) wants = vm.GetMember(c->Object(), h).IsObject();
        if (!wants) return false;
    }
    vm.Host().SetFocus(c);
    return true;
}

// Makes a query on the focused clip; the answer is -1 when nothing has the focus or the clip
// leaves the result alone.
#define SELECTION_QUERY(fn, name)                                                                                     \
    NATIVE(fn) {                                                                                                      \
        TValue result = -1.0;                                                                                         \
        if (IClip* c = FocusedClip(vm)) c->CallNamed(name, a, result);                                                \
        return result;                                                                                                \
    }
SELECTION_QUERY(SelGetBeginIndex, "Selection.getBeginIndex")
SELECTION_QUERY(SelGetEndIndex, "Selection.getEndIndex")
SELECTION_QUERY(SelGetCaretIndex, "Selection.getCaretIndex")

// Run after the focus moved: tells Selection's listeners once, from the focus they last heard of.
NATIVE(SelCheckFocus) {
    TObject* selection = vm.GetMember(vm.Global, "Selection").Object();
    if (!selection) return TValue();
    IClip* c = FocusedClip(vm);
    TValue now = c && c->Object() ? TValue(c->Object()) : TValue::Null();
    // The last focus reported is kept as a hidden member of Selection itself, so listeners hear of
    // a change once, however often this runs. None recorded yet counts as null.
    const TProperty* last = selection->FindOwn("__focus");
    TValue before = last ? last->Value : TValue::Null();
    if (before.Object() == now.Object()) return TValue();
    // Recorded before the broadcast: a listener that moves the focus and brings this function back
    // in then compares with the new state instead of repeating the same change.
    selection->SetOwn("__focus", now, pfDontEnum);
    vm.CallMethod(TValue(selection), "broadcastMessage", {TValue("onSetFocus"), before, now});
    return TValue();
}

// Returns undefined whatever the clip answers, and does nothing without a focused clip.
NATIVE(SelSetSelection) {
    TValue result;
    if (IClip* c = FocusedClip(vm)) c->CallNamed("Selection.setSelection", a, result);
    return TValue();
}

} // namespace

// AsBroadcaster and Selection must already be in the global object; where one is missing, the part
// that depends on it is skipped. The version tests decide which members a movie can see at all.
void InstallText(TVm& vm) {
    vm.TextFieldProto = vm.NewObject();
    TObject* tp = vm.TextFieldProto;
    vm.DefineNative(tp, "getTextFormat", TfGetTextFormat);
    vm.DefineNative(tp, "setTextFormat", TfSetTextFormat);
    vm.DefineNative(tp, "getNewTextFormat", TfGetNewTextFormat);
    vm.DefineNative(tp, "setNewTextFormat", TfSetNewTextFormat);
    vm.DefineNative(tp, "replaceSel", TfReplaceSel);
    if (vm.Version() >= 7) vm.DefineNative(tp, "replaceText", TfReplaceText);
    vm.DefineNative(tp, "removeTextField", TfRemoveTextField);
    vm.DefineNative(tp, "getDepth", TfGetDepth);
    // Text fields are broadcasters: each starts with itself as its one listener.
    if (TObject* bc = vm.GetMember(vm.Global, "AsBroadcaster").Object())
        for (const char* m : {"addListener", "removeListener", "broadcastMessage"})
            tp->Define(m, vm.GetMember(bc, m), pfDontEnum);
    if (vm.Version() >= 6) DefineFieldProperties(vm, tp);
    TObject* ctor = MakeClass(vm, vm.Global, "TextField", nullptr, nullptr, tp);
    // Calling TextField does nothing and returns undefined; what the class offers comes from its
    // prototype.
    ctor->Native = [](TVm&, TObject*, std::vector<TValue>&, TObject*) { return TValue(); };
    TObject* formatProto = vm.NewObject();
    DefineFormatProperties(vm, formatProto, std::make_integer_sequence<int, ffCount>());
    vm.DefineNative(formatProto, "getTextExtent", TextFormatGetTextExtent);
    MakeClass(vm, vm.Global, "TextFormat", TextFormatConstruct, TextFormatConstruct, formatProto);

    TObject* sheetProto = vm.NewObject();
    // Hides these methods and keeps scripts from deleting or overwriting them. `parse`, `onData`
    // and the two byte counters are defined without it.
    constexpr uint8_t kFixed = pfDontEnum | pfDontDelete | pfReadOnly;
    vm.DefineNative(sheetProto, "transform", SheetTransform, kFixed);
    vm.DefineNative(sheetProto, "setStyle", SheetSetStyle, kFixed);
    vm.DefineNative(sheetProto, "parseCSS", SheetParseCss, kFixed);
    // The same function as parseCSS under a second name. SheetOnData calls this one, so replacing
    // it changes how loaded text is read but not what parseCSS does.
    vm.DefineNative(sheetProto, "parse", SheetParseCss);
    vm.DefineNative(sheetProto, "load", SheetLoad, kFixed);
    vm.DefineNative(sheetProto, "onData", SheetOnData);
    vm.DefineNative(sheetProto, "getStyleNames", SheetGetStyleNames, kFixed);
    vm.DefineNative(sheetProto, "getStyle", SheetGetStyle, kFixed);
    vm.DefineNative(sheetProto, "clear", SheetClear, kFixed);
    vm.DefineNative(sheetProto, "getBytesLoaded", LoadGetBytesLoaded);
    vm.DefineNative(sheetProto, "getBytesTotal", LoadGetBytesTotal);
    // StyleSheet hangs off the TextField constructor, not the global object. The prototype above
    // is built for older movies too, but nothing there leads to it.
    if (vm.Version() >= 7) MakeClass(vm, ctor, "StyleSheet", SheetConstruct, SheetConstruct, sheetProto); // Flash Player 7 on

    if (vm.Version() >= 6) InstallTextSnapshot(vm);

    if (TObject* selection = vm.GetMember(vm.Global, "Selection").Object()) {
        vm.DefineNative(selection, "getFocus", SelGetFocus);
        vm.DefineNative(selection, "setFocus", SelSetFocus);
        vm.DefineNative(selection, "getBeginIndex", SelGetBeginIndex);
        vm.DefineNative(selection, "getEndIndex", SelGetEndIndex);
        vm.DefineNative(selection, "getCaretIndex", SelGetCaretIndex);
        vm.DefineNative(selection, "setSelection", SelSetSelection);
        // Defined on Selection so that it can be called by name once the focus has moved.
        vm.DefineNative(selection, "__checkFocus", SelCheckFocus);
    }
}

} // namespace sonavel::avm1
