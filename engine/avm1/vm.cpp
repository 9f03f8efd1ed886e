#include "engine/avm1/vm.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

#include "engine/base/diagnostics.h"

#ifdef __linux__
#include <unistd.h>

#include <cstdio>
#endif

namespace sonavel::avm1 {

namespace {

// The process size past which scripts are stopped.
constexpr size_t kMaxResidentBytes = size_t(1) << 30;

// Resident memory of this process in bytes (0 where it cannot be told cheaply).
size_t ResidentBytes() {
#ifdef __linux__
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long pages = 0, resident = 0;
    int got = std::fscanf(statm, "%lu %lu", &pages, &resident);
    std::fclose(statm);
    return got == 2 ? size_t(resident) * size_t(sysconf(_SC_PAGESIZE)) : 0;
#else
    return 0;
#endif
}

// Flash Player gives up on getter/setter chains well before the call limit; the nested call
// simply yields undefined and the script goes on.
constexpr int kMaxVirtualNesting = 65;
// Upper bound on live objects, so a runaway script cannot take the machine's memory.
constexpr size_t kMaxObjects = 4'000'000;
constexpr int kMaxProtoDepth = 256;

// Counts one getter, setter or watcher of one property into the nesting; `Entered` is false (and
// nothing is counted) past the limit.
struct TNestingGuard {
    std::map<std::pair<uint64_t, std::string>, int>& Counts;
    std::pair<uint64_t, std::string> Key;
    bool Entered = false;
    // A watcher of `name` on `obj`.
    TNestingGuard(std::map<std::pair<uint64_t, std::string>, int>& counts, const TObject* obj, const std::string& name)
        : TNestingGuard(counts, std::make_pair(uint64_t(reinterpret_cast<uintptr_t>(obj)), name)) {}
    // The getter and setter of one virtual property share a count.
    TNestingGuard(std::map<std::pair<uint64_t, std::string>, int>& counts, const TProperty& p)
        : TNestingGuard(counts, std::make_pair(p.Serial | (uint64_t(1) << 63), std::string())) {}
    TNestingGuard(std::map<std::pair<uint64_t, std::string>, int>& counts, std::pair<uint64_t, std::string> key)
        : Counts(counts), Key(std::move(key)) {
        int& n = Counts[Key];
        Entered = n < kMaxVirtualNesting;
        if (Entered) n++;
        else if (n == 0) Counts.erase(Key);
    }
    ~TNestingGuard() {
        if (!Entered) return;
        auto it = Counts.find(Key);
        if (it != Counts.end() && --it->second <= 0) Counts.erase(it);
    }
    TNestingGuard(const TNestingGuard&) = delete;
    TNestingGuard& operator=(const TNestingGuard&) = delete;
};
} // namespace

const char* ClipPropertyName(int index) {
    static const char* names[] = {"_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes",
                                  "_alpha", "_visible", "_width", "_height", "_rotation", "_target",
                                  "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
                                  "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse"};
    return index >= 0 && index < cpCount ? names[index] : "";
}

int ClipPropertyIndex(std::string_view name) {
    if (name.size() < 2 || name[0] != '_') return -1;
    for (int i = 0; i < cpCount; ++i) {
        const char* n = ClipPropertyName(i);
        if (std::strlen(n) != name.size()) continue;
        bool eq = true;
        for (size_t k = 0; k < name.size() && eq; ++k) eq = std::tolower((unsigned char)name[k]) == n[k];
        if (eq) return i;
    }
    return -1;
}

TVm::TVm(int swfVersion, IHost* host) : FVersion(swfVersion), FRunVersion(swfVersion), FHost(host) {
    static IHost nullHost;
    if (!FHost) FHost = &nullHost;
    InstallBuiltins();
}

TVm::~TVm() = default;

void TVm::InstallBuiltins() {
    ObjectProto = NewObject(nullptr);
    ObjectProto->DeleteProtoProperty(); // the end of every chain has no __proto__ of its own
    FunctionProto = NewObject(ObjectProto);
    Global = NewObject(nullptr);
    InstallObjectAndFunction(*this);
    InstallArray(*this);
    InstallString(*this);
    InstallNumberBoolean(*this);
    InstallMath(*this);
    InstallDate(*this);
    InstallError(*this);
    InstallAsBroadcaster(*this);
    InstallGlobals(*this);
    InstallMovieClip(*this);
    InstallInput(*this);
    InstallGeom(*this);
    InstallTransform(*this);
    InstallText(*this);
    InstallXml(*this);
    InstallLoading(*this);
    InstallBitmapData(*this);
    InstallSharedObject(*this);
    InstallFilters(*this);
    InstallSound(*this);
    InstallStubs(*this);
}

const TValue& TVm::Arg(const std::vector<TValue>& args, size_t i) {
    static const TValue undefinedValue;
    return i < args.size() ? args[i] : undefinedValue;
}

TObject* TVm::DefineNative(TObject* on, std::string_view name, TNativeFn fn, uint8_t flags) {
    TObject* f = NewFunction(fn);
    on->Define(name, f, flags);
    return f;
}

// ---------------------------------------------------------------- heap

TObject* TVm::NewObject(TObject* proto) {
    if (FHeap.size() >= kMaxObjects && FUnwind == TUnwind::uwNone) Abort("script stopped: too many objects");
    FHeap.push_back(std::make_unique<TObject>(*this, proto));
    return FHeap.back().get();
}

TObject* TVm::NewArray(const std::vector<TValue>& items) {
    TObject* a = NewObject(ArrayProto);
    a->SetClass(TObjectClass::ocArray);
    for (size_t i = 0; i < items.size(); ++i) a->SetOwn(std::to_string(i), items[i]);
    a->ArrayLength = uint32_t(items.size());
    return a;
}

TObject* TVm::NewFunction(TNativeFn fn, TObject* prototypeObject) {
    TObject* f = NewObject(FunctionProto);
    f->SetClass(TObjectClass::ocFunction);
    f->Native = fn;
    if (prototypeObject) {
        f->Define("prototype", prototypeObject, pfDontEnum | pfDontDelete);
        prototypeObject->Define("constructor", f, pfDontEnum);
    }
    return f;
}

TObject* TVm::NewScriptFunction(std::shared_ptr<TScriptFunction> fn) {
    TObject* f = NewObject(FunctionProto);
    f->SetClass(TObjectClass::ocFunction);
    f->Script = std::move(fn);
    TObject* proto = NewObject(ObjectProto);
    proto->Define("constructor", f, pfDontEnum);
    f->Define("prototype", proto, pfDontEnum);
    return f;
}

TObject* TVm::NewClipObject(IClip* clip, TObject* proto) {
    TObject* o = NewObject(proto);
    o->SetClass(TObjectClass::ocClip);
    o->Clip = clip;
    return o;
}

TObject* TVm::NewError(const std::string& message) {
    TObject* e = NewObject(ErrorProto);
    e->SetClass(TObjectClass::ocError);
    e->SetOwn("message", message);
    return e;
}

IClip* TVm::AsClip(const TValue& v) {
    TObject* o = v.Object();
    return o && o->Class() == TObjectClass::ocClip ? o->Clip : nullptr;
}

void TVm::Abort(const std::string& why) {
    if (FUnwind != TUnwind::uwAbort) ReportOnce("avm1:" + why, why);
    FUnwind = TUnwind::uwAbort;
}

void TVm::StartFrameBudget() {
    // The blocks of one frame share the operand stack; a new frame starts with it empty.
    if (!FInBlock && !FFrame) ValueStack.clear();
    FBlockStart = std::chrono::steady_clock::now();
    FFrameBudget = true;
    if (FOverMemory) FOverMemory = ResidentBytes() > kMaxResidentBytes;
}

bool TVm::CheckTime() {
    if (FUnwind == TUnwind::uwAbort) return false;
    if ((++FTimeCheck & 0xfff) != 0) return true;
    if (!FInBlock) return true;
    // A script filling arrays or objects without end is stopped before the machine runs out.
    if ((FTimeCheck & 0x3fff) == 0 && ResidentBytes() > kMaxResidentBytes) {
        FOverMemory = true;
        Abort("script stopped: the program's memory grew past " + std::to_string(kMaxResidentBytes >> 20) + " MB");
        return false;
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - FBlockStart).count();
    if (elapsed > FLimits.TimeoutSeconds) {
        Abort("script stopped: it ran longer than " + NumberToString(FLimits.TimeoutSeconds) + " seconds");
        return false;
    }
    return true;
}

void TVm::Collect(bool force) {
    if (FInBlock || FFrame || FDepth > 0) return;
    if (!force && FHeap.size() < FHeapAfterCollect * 2 + 20000) return;
    std::vector<TObject*> work;
    auto mark = [&](TObject* o) {
        if (o && !o->Marked) {
            o->Marked = true;
            work.push_back(o);
        }
    };
    for (TObject* o : {Global, ObjectProto, FunctionProto, ArrayProto, StringProto, NumberProto, BooleanProto, DateProto,
                       ErrorProto, MovieClipProto, ButtonProto, TextFieldProto, ObjectCtor, FunctionCtor, ArrayCtor})
        mark(o);
    for (auto& [name, ctor] : RegisteredClasses) mark(ctor);
    for (auto& v : ValueStack) mark(v.Object());
    mark(FThrown.Object());
    for (auto& t : FTimers) {
        mark(t.Target.Object());
        for (auto& a : t.Args) mark(a.Object());
    }
    FHost->ForEachRoot(mark);
    while (!work.empty()) {
        TObject* o = work.back();
        work.pop_back();
        o->ForEachReference(mark);
    }
    size_t kept = 0;
    for (auto& p : FHeap) {
        if (p->Marked) {
            p->Marked = false;
            FHeap[kept++] = std::move(p);
        }
    }
    FHeap.resize(kept);
    FHeapAfterCollect = kept;
}

// ---------------------------------------------------------------- conversions

TValue TVm::ToPrimitive(const TValue& v, bool hintString) {
    // valueOf (toString for a string hint, and for dates from SWF 6); an object that stays an
    // object is returned as it is, and callers treat it as NaN or as its string.
    TObject* o = v.Object();
    if (!o) return v;
    bool useString = hintString || (o->Class() == TObjectClass::ocDate && FRunVersion >= 6);
    TValue fn = ConversionMethod(o, useString ? "toString" : "valueOf");
    TObject* f = fn.Object();
    // Without the method there is no primitive at all.
    if (!f || !f->IsFunction()) return TValue();
    TValue r = Call(fn, CallThis(o), {});
    if (FUnwind != TUnwind::uwNone) return TValue();
    return r.IsObject() ? v : r;
}

double TVm::ToNumber(const TValue& v) {
    const int version = FRunVersion;
    switch (v.Kind()) {
    case TValueKind::vkUndefined:
    case TValueKind::vkNull: return version >= 7 ? std::nan("") : 0.0;
    case TValueKind::vkBoolean: return v.Bool() ? 1 : 0;
    case TValueKind::vkNumber: return v.Number();
    case TValueKind::vkString:
        if (version < 5) {
            // SWF 4 reads the leading number and takes anything else as 0.
            double d = ParseFloatPrefix(v.String());
            return std::isnan(d) ? 0.0 : d;
        }
        return StringToNumber(v.String(), version);
    case TValueKind::vkObject: {
        TObject* o = v.Object();
        if (o->Class() == TObjectClass::ocClip) return version < 5 ? 0.0 : std::nan("");
        TValue fn = ConversionMethod(o, "valueOf");
        if (TObject* f = fn.Object(); f && f->IsFunction()) {
            TValue r = Call(fn, CallThis(o), {});
            if (r.IsObject()) return version < 5 ? 0.0 : std::nan("");
            return ToNumber(r);
        }
        return version < 5 ? 0.0 : std::nan("");
    }
    }
    return 0;
}

std::string TVm::ToString(const TValue& v) {
    switch (v.Kind()) {
    case TValueKind::vkUndefined: return FRunVersion >= 7 ? "undefined" : "";
    case TValueKind::vkNull: return "null";
    case TValueKind::vkBoolean: return v.Bool() ? "true" : "false";
    case TValueKind::vkNumber: return NumberToString(v.Number());
    case TValueKind::vkString: return v.String();
    case TValueKind::vkObject: {
        TObject* o = v.Object();
        if (o->Class() == TObjectClass::ocClip) return TargetPathOf(o->Clip, true);
        // Only a string from toString is taken; anything else names the object's type.
        TValue fn = ConversionMethod(o, "toString");
        if (TObject* f = fn.Object(); f && f->IsFunction()) {
            TValue r = Call(fn, CallThis(o), {});
            if (FUnwind != TUnwind::uwNone) return "";
            if (r.IsString()) return r.String();
        }
        return o->IsFunction() ? "[type Function]" : "[type Object]";
    }
    }
    return "";
}

TObject* TVm::ToObject(const TValue& v) {
    switch (v.Kind()) {
    case TValueKind::vkUndefined:
    case TValueKind::vkNull: return nullptr;
    case TValueKind::vkObject: return v.Object();
    case TValueKind::vkBoolean: {
        TObject* o = NewObject(BooleanProto);
        o->SetClass(TObjectClass::ocBoolean);
        o->Primitive = v;
        return o;
    }
    case TValueKind::vkNumber: {
        TObject* o = NewObject(NumberProto);
        o->SetClass(TObjectClass::ocNumber);
        o->Primitive = v;
        return o;
    }
    case TValueKind::vkString: {
        TObject* o = NewObject(StringProto);
        o->SetClass(TObjectClass::ocString);
        o->Primitive = v;
        o->Define("length", double(Utf16Length(v.String())), pfDontEnum | pfDontDelete | pfReadOnly);
        return o;
    }
    }
    return nullptr;
}

std::string TVm::TypeOf(const TValue& v) {
    if (TObject* o = v.Object()) {
        if (o->Class() == TObjectClass::ocClip) return o->Clip && !o->Clip->IsMovieClip() ? "object" : "movieclip";
        return o->IsFunction() && o->Class() != TObjectClass::ocSuper ? "function" : "object";
    }
    return PrimitiveTypeName(v.Kind());
}

// ---------------------------------------------------------------- properties

static bool IsArrayIndex(std::string_view name, uint32_t& index) {
    if (name.empty() || name.size() > 10) return false;
    uint64_t v = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (name.size() > 1 && name[0] == '0') return false;
    if (v >= 0xffffffffull) return false;
    index = uint32_t(v);
    return true;
}

// An element name as an array's length sees it: an optional minus and decimal digits, read
// with 32-bit wrapping ("4294967296" is element 0, "-1" element -1).
static bool ArrayElementIndex(std::string_view name, int32_t& index) {
    size_t i = name.size() > 1 && name[0] == '-' ? 1 : 0;
    if (i >= name.size() || (name.size() - i > 1 && name[i] == '0')) return false;
    uint32_t v = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        v = v * 10u + uint32_t(name[i] - '0');
    }
    index = int32_t(name[0] == '-' ? 0u - v : v);
    return true;
}

TProperty* TVm::FindProperty(TObject* obj, std::string_view name, TObject** owner) {
    int guard = 0;
    for (TObject* o = obj; o; o = o->Proto(), ++guard) {
        if (guard >= kMaxProtoDepth) {
            // A prototype chain that loops (or is absurdly deep) stops the script.
            Abort("script stopped: a prototype chain deeper than " + std::to_string(kMaxProtoDepth));
            return nullptr;
        }
        if (TProperty* p = o->FindOwn(name)) {
            if (owner) *owner = o;
            return p;
        }
    }
    return nullptr;
}

TValue TVm::GetMember(TObject* obj, std::string_view name) {
    if (!obj) return TValue();
    if (obj->Class() == TObjectClass::ocSuper) {
        // super.x looks the member up from the super prototype but calls with the real this.
        TObject* start = obj->SuperProto ? obj->SuperProto->Proto() : nullptr;
        if (name == "__proto__") return start && start->Proto() ? TValue(start->Proto()) : TValue();
        TObject* owner = nullptr;
        TProperty* p = FindProperty(start, name, &owner);
        if (!p) return TValue();
        if (p->Virtual) return CallGetter(p, obj->SuperThis);
        return p->Value;
    }
    if (name.size() == 9 && (CaseSensitive() ? name == "__proto__" : ClipPropertyIndex(name) < 0 &&
                                                                             [&] {
                                                                                 std::string l(name);
                                                                                 for (char& c : l) c = char(std::tolower((unsigned char)c));
                                                                                 return l == "__proto__";
                                                                             }())) {
        if (!obj->HasProtoProperty()) return TValue();
        return obj->ProtoValue();
    }
    if (obj->Class() == TObjectClass::ocArray && name == "length") return double(int32_t(obj->ArrayLength));
    if (obj->Class() == TObjectClass::ocClip && obj->Clip) {
        if (TProperty* own = obj->FindOwn(name)) {
            if (own->Virtual) return CallGetter(own, obj);
            return own->Value;
        }
        if (TValue named; obj->Clip->GetNamedProperty(name, named)) return named;
        if (IClip* child = ChildNamed(obj->Clip, name)) return child->Object();
        int idx = ClipPropertyIndex(name);
        if (idx >= 0) return obj->Clip->GetProperty(TClipProperty(idx));
        if (name.size() > 6 && (CaseSensitive() ? name.substr(0, 6) == "_level" : [&] {
                std::string l(name.substr(0, 6));
                for (char& c : l) c = char(std::tolower((unsigned char)c));
                return l == "_level";
            }())) {
            IClip* lvl = FHost->LevelClip(std::atoi(std::string(name.substr(6)).c_str()));
            return lvl ? TValue(lvl->Object()) : TValue();
        }
        std::string lower(name);
        for (char& c : lower) c = char(std::tolower((unsigned char)c));
        if (lower == "_root") return obj->Clip->Root() ? TValue(obj->Clip->Root()->Object()) : TValue();
        if (lower == "_parent") return obj->Clip->Parent() ? TValue(obj->Clip->Parent()->Object()) : TValue();
        if (lower == "_global") return Global;
    }
    TObject* owner = nullptr;
    TProperty* p = FindProperty(obj, name, &owner);
    if (!p) {
        // __resolve is asked for missing properties (not for the methods of a conversion).
        if (name != "__resolve" && !FNoResolve) {
            TProperty* r = FindProperty(obj, "__resolve");
            if (r && !r->Virtual) {
                if (TObject* f = r->Value.Object(); f && f->IsFunction()) return Call(f, obj, {TValue(std::string(name))});
            }
        }
        return TValue();
    }
    if (p->Virtual) return CallGetter(p, obj);
    return p->Value;
}

TValue TVm::ConversionMethod(TObject* o, std::string_view name) {
    bool saved = FNoResolve;
    FNoResolve = true;
    TValue fn = GetMember(o, name);
    FNoResolve = saved;
    return fn;
}

TValue TVm::CallGetter(const TProperty* p, const TValue& thisValue) {
    if (!p->Getter) return p->Value;
    TNestingGuard guard(FVirtualNesting, *p);
    if (!guard.Entered) return p->Value;
    TObject* getter = p->Getter;
    bool noResolve = FNoResolve;
    FNoResolve = false; // the getter's own lookups ask __resolve as usual
    TValue r = Call(getter, thisValue, {});
    FNoResolve = noResolve;
    return r;
}

TValue TVm::GetMember(const TValue& v, std::string_view name) {
    if (TObject* o = v.Object()) return GetMember(o, name);
    if (v.IsString() && name == "length") return double(Utf16Length(v.String()));
    if (v.IsNullish()) return TValue();
    TObject* proto = v.IsString() ? StringProto : v.IsNumber() ? NumberProto : BooleanProto;
    TProperty* p = FindProperty(proto, name);
    if (!p) return TValue();
    if (p->Virtual) return CallGetter(p, v);
    return p->Value;
}

void TVm::SetMember(TObject* obj, std::string_view name, const TValue& value) {
    if (!obj) return;
    if (obj->Class() == TObjectClass::ocSuper) return;
    bool isProto = false;
    if (name.size() == 9) {
        std::string l(name);
        if (!CaseSensitive())
            for (char& c : l) c = char(std::tolower((unsigned char)c));
        isProto = l == "__proto__";
    }
    if (!isProto && obj->Class() == TObjectClass::ocClip && obj->Clip && !obj->FindOwn(name)) {
        if (obj->Clip->SetNamedProperty(name, value)) return;
        int idx = ClipPropertyIndex(name);
        if (idx >= 0) {
            if (idx == cpName) obj->Clip->SetName(ToString(value));
            else obj->Clip->SetProperty(TClipProperty(idx), ToNumber(value), value);
            return;
        }
    }
    if (obj->Class() == TObjectClass::ocArray) {
        // The length is a signed 32-bit number: a length set by script wraps, and an element
        // named at or past the end makes the length its index + 1, wrapping too (so it may go
        // negative). Elements from a shorter length on are dropped.
        int32_t index = 0;
        bool isLength = name == "length";
        if (isLength || ArrayElementIndex(name, index)) {
            int32_t oldLen = int32_t(obj->ArrayLength);
            int32_t newLen = isLength ? ToInt32(ToNumber(value)) : oldLen;
            if (!isLength && index >= oldLen) newLen = int32_t(uint32_t(index) + 1u);
            if (newLen < oldLen) {
                int64_t from = std::max<int64_t>(0, newLen);
                if (int64_t(oldLen) - from > int64_t(obj->OwnCount())) {
                    // Far fewer elements than the length says (a length of billions set by
                    // script): drop the elements that exist instead of trying every index.
                    for (const std::string& own : obj->OwnNames(true)) {
                        uint32_t at;
                        if (IsArrayIndex(own, at) && int64_t(at) >= from && int64_t(at) < oldLen) obj->DeleteOwn(own);
                    }
                } else {
                    for (int64_t k = from; k < oldLen; ++k) obj->DeleteOwn(std::to_string(k));
                }
            }
            obj->ArrayLength = uint32_t(newLen);
            if (isLength) return;
        }
    }
    // Watchers see the old and new value and decide what is stored.
    TValue stored = value;
    if (!obj->Watches().empty()) {
        for (size_t i = 0; i < obj->Watches().size(); ++i) {
            auto& w = obj->Watches()[i];
            bool match = CaseSensitive() ? w.Name == name : [&] {
                if (w.Name.size() != name.size()) return false;
                for (size_t k = 0; k < name.size(); ++k)
                    if (std::tolower((unsigned char)w.Name[k]) != std::tolower((unsigned char)name[k])) return false;
                return true;
            }();
            if (!match || !w.Callback) continue;
            TObject* cb = w.Callback;
            TValue userData = w.UserData;
            TValue old;
            // The stored value, inherited or behind a getter, without calling anything.
            if (TProperty* p = FindProperty(obj, name)) old = p->Value;
            // Watchers may set watched properties again, their own included, down to the
            // nesting limit of each.
            // Past the limit the value is stored without asking the watcher. A watcher counts
            // with the getter and setter of the property it watches.
            const TProperty* watched = obj->FindOwn(name);
            TNestingGuard guard = watched ? TNestingGuard(FVirtualNesting, *watched) : TNestingGuard(FVirtualNesting, obj, w.Name);
            if (guard.Entered) stored = Call(cb, obj, {TValue(std::string(name)), old, value, userData});
            break;
        }
    }
    if (isProto) {
        // __proto__ holds whatever is stored; only an object links the chain.
        obj->SetProtoValue(stored);
        return;
    }
    TObject* owner = nullptr;
    TProperty* p = FindProperty(obj, name, &owner);
    if (p && p->Virtual) {
        // The value also stays in the property, which is what a getter nested too deep gives;
        // it is stored once the setter is done, so the outermost assignment is what remains.
        if (p->Setter) {
            TNestingGuard guard(FVirtualNesting, *p);
            if (guard.Entered) {
                Call(p->Setter, obj, {stored});
                p = FindProperty(obj, name, &owner); // the setter may have changed the table
            }
        }
        if (p && p->Virtual) p->Value = stored;
        return;
    }
    if (p && owner == obj) {
        if (p->Flags & pfReadOnly) return;
        p->Value = stored;
        return;
    }
    obj->SetOwn(name, stored);
}

bool TVm::HasProperty(TObject* obj, std::string_view name) {
    if (!obj) return false;
    if (obj->Class() == TObjectClass::ocArray && name == "length") return true;
    if (obj->Class() == TObjectClass::ocClip && obj->Clip) {
        if (ChildNamed(obj->Clip, name)) return true;
        if (ClipPropertyIndex(name) >= 0) return true;
    }
    if (name == "__proto__") return obj->HasProtoProperty();
    return FindProperty(obj, name) != nullptr;
}

bool TVm::DeleteMember(TObject* obj, std::string_view name) {
    if (!obj) return false;
    if (name == "__proto__") {
        if (!obj->HasProtoProperty()) return false;
        obj->DeleteProtoProperty();
        return true;
    }
    return obj->DeleteOwn(name);
}

std::vector<std::string> TVm::EnumerableNames(TObject* obj) {
    // Inherited names come first, the farthest prototype's first, each object's newest first;
    // a name an object nearer to `obj` has (even hidden) is listed there instead.
    std::vector<TObject*> chain;
    for (TObject* o = obj; o && chain.size() < 256; o = o->Proto()) {
        if (std::find(chain.begin(), chain.end(), o) != chain.end()) break;
        chain.push_back(o);
    }
    auto ownedNearer = [&](size_t level, const std::string& n) {
        for (size_t k = 0; k < level; ++k) {
            if (chain[k]->FindOwn(n)) return true;
            if (chain[k]->Class() == TObjectClass::ocClip && chain[k]->Clip && chain[k]->Clip->ChildByName(n, CaseSensitive()))
                return true;
        }
        return false;
    };
    std::vector<std::string> out;
    // Names already listed, by the movie's case rule (a set: arrays may hold many thousands).
    std::unordered_set<std::string> seen;
    std::string key;
    auto listed = [&](const std::string& n) {
        if (CaseSensitive()) key = n;
        else FoldCase(n, key);
        return !seen.insert(key).second;
    };
    for (size_t level = chain.size(); level-- > 0;) {
        TObject* o = chain[level];
        // A clip lists its own properties first, then its named children from the top down.
        for (auto& n : o->OwnNames(true)) {
            const TProperty* p = o->FindOwn(n);
            if (!p || (p->Flags & pfDontEnum) || ownedNearer(level, n) || listed(n)) continue;
            out.push_back(n);
        }
        if (o->Class() == TObjectClass::ocClip && o->Clip) {
            auto children = o->Clip->Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) {
                std::string n = (*it)->Name();
                if (!n.empty() && !ownedNearer(level, n) && !listed(n)) out.push_back(n);
            }
        }
    }
    return out;
}

bool TVm::InstanceOf(TObject* obj, TObject* ctor) {
    if (!obj || !ctor) return false;
    TValue protoValue = GetMember(ctor, "prototype");
    TObject* proto = protoValue.Object();
    if (!proto) return false;
    int guard = 0;
    for (TObject* o = obj->Proto(); o && guard < 256; o = o->Proto(), ++guard) {
        if (o == proto) return true;
        // Interfaces named by ImplementsOp count too.
        for (TObject* ifc : o->Interfaces) {
            if (ifc == ctor) return true;
            // Interfaces may extend others.
            TValue ip = GetMember(ifc, "prototype");
            if (TObject* ipo = ip.Object())
                for (TObject* sub : ipo->Interfaces)
                    if (sub == ctor) return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- calls

TValue TVm::Call(const TValue& fn, const TValue& thisValue, std::vector<TValue> args, TObject* superProto) {
    TObject* f = fn.Object();
    if (!f || FUnwind != TUnwind::uwNone) return TValue();
    if (f->Native) {
        TObject* thisObj = thisValue.Object();
        if (!thisObj && !thisValue.IsNullish()) thisObj = ToObject(thisValue);
        if (FDepth >= FLimits.MaxDepth) {
            Abort("script stopped: more than " + std::to_string(FLimits.MaxDepth) + " nested calls");
            return TValue();
        }
        FDepth++;
        TValue r = f->Native(*this, thisObj, args, f);
        FDepth--;
        return r;
    }
    if (f->Script) return RunFunction(f, thisValue, args, superProto);
    return TValue();
}

TValue TVm::CallMethod(const TValue& objValue, std::string_view name, std::vector<TValue> args) {
    TObject* obj = objValue.Object();
    if (!obj) {
        if (objValue.IsNullish()) return TValue();
        TValue fn = GetMember(objValue, name);
        return Call(fn, objValue, std::move(args));
    }
    TObject* owner = nullptr;
    TValue fn = GetMember(obj, name);
    FindProperty(obj, name, &owner);
    // super starts above the prototype the method came from; a method of the object itself
    // counts as its prototype's.
    return Call(fn, obj, std::move(args), owner && owner != obj ? owner : obj->Proto());
}

TValue TVm::Construct(const TValue& ctorValue, std::vector<TValue> args) {
    TObject* ctor = ctorValue.Object();
    if (!ctor || !ctor->IsFunction()) return TValue();
    TValue protoValue = GetMember(ctor, "prototype");
    TObject* obj = NewObject(protoValue.Object());
    obj->Define("__constructor__", ctor, pfDontEnum);
    if (FRunVersion < 7) obj->Define("constructor", ctor, pfDontEnum);
    if (ctor->NativeConstruct) {
        if (FDepth >= FLimits.MaxDepth) {
            Abort("script stopped: more than " + std::to_string(FLimits.MaxDepth) + " nested calls");
            return TValue();
        }
        FDepth++;
        TValue r = ctor->NativeConstruct(*this, obj, args, ctor);
        FDepth--;
        if (r.IsObject()) return r;
        if (r.IsNull()) return TValue(); // the built-in refused to make one (a bitmap too large)
        return obj;
    }
    Call(ctor, obj, std::move(args), protoValue.Object());
    return obj;
}

TValue TVm::CallSuperConstructor(const TValue& ctorValue, TObject* thisObj, std::vector<TValue> args, TObject* superProto) {
    TObject* ctor = ctorValue.Object();
    if (!ctor || !ctor->NativeConstruct || !thisObj || FUnwind != TUnwind::uwNone)
        return Call(ctorValue, thisObj, std::move(args), superProto);
    if (FDepth + 1 >= FLimits.MaxDepth) {
        Abort("script stopped: more than " + std::to_string(FLimits.MaxDepth) + " nested calls");
        return TValue();
    }
    FDepth++;
    TValue r = ctor->NativeConstruct(*this, thisObj, args, ctor);
    FDepth--;
    return r;
}

IClip* TVm::ChildNamed(IClip* clip, std::string_view name) {
    if (!clip) return nullptr;
    if (IClip* child = clip->ChildByName(name, CaseSensitive())) return child;
    if (CaseSensitive() || std::all_of(name.begin(), name.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return nullptr;
    // Names beyond ASCII fold by the script's own case rule.
    std::string want, have;
    FoldCase(name, want);
    for (IClip* child : clip->Children()) {
        FoldCase(child->Name(), have);
        if (have == want) return child;
    }
    return nullptr;
}

IClip* TVm::RootClip() { return FHost->LevelClip(0); }

std::string TVm::TargetPathOf(IClip* clip, bool dotSyntax) {
    // A removed clip has no path any more.
    if (!clip || clip->IsRemoved()) return "";
    std::vector<std::string> names;
    IClip* c = clip;
    int level = -1;
    int guard = 0;
    while (c && guard++ < 1000) {
        IClip* up = c->PathParent();
        if (c->Level() >= 0 && !up) {
            level = c->Level();
            break;
        }
        if (!up) break;
        names.push_back(c->Name());
        c = up;
    }
    std::string out;
    if (dotSyntax) {
        out = "_level" + std::to_string(level < 0 ? 0 : level);
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "." + *it;
    } else {
        if (level > 0) out = "_level" + std::to_string(level);
        for (auto it = names.rbegin(); it != names.rend(); ++it) out += "/" + *it;
        if (out.empty()) out = "/";
    }
    return out;
}

} // namespace sonavel::avm1
