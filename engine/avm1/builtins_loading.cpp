// LoadVars and MovieClipLoader, and the delivery of local files on a later frame that XML shares.
// Every read goes through IHost::ReadLocalFile, which allows only files inside the movie's own
// folder and says once when it refuses one.

#include "engine/avm1/builtins_loading.h"

#include "engine/base/diagnostics.h"

namespace sonavel::avm1 {

namespace {

// A pending delivery, kept on the native function the timer list holds, so the collector keeps
// the target alive until it has run.
struct TLoadJob : TNativeData {
    TObject* Target = nullptr;
    TLoadKind Kind = lkXml;
    bool Ok = false;
    std::string Bytes;
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        if (Target) fn(Target);
    }
};

NATIVE(DeliverLoad) {
    auto* job = callee ? dynamic_cast<TLoadJob*>(callee->Data.get()) : nullptr;
    if (!job || !job->Target) return TValue();
    TObject* t = job->Target;
    if (job->Ok) {
        double n = double(job->Bytes.size());
        // Flash Player keeps these two where a script cannot delete them.
        t->Define("_bytesLoaded", n, pfDontDelete);
        t->Define("_bytesTotal", n, pfDontDelete);
        vm.CallMethod(t, "onData", {TValue(job->Bytes)});
    } else {
        vm.CallMethod(t, "onData", {TValue()});
    }
    job->Target = nullptr;
    return TValue();
}

// Timers with this interval are deliveries, run by RunPendingLoads as soon as the frame's
// scripts are done (the frame timer pass would run them too, a frame later).
constexpr double kDeliveryMark = -1;

// Schedules `fn` (holding its payload) to run at the next frame's timer pass.
void RunNextFrame(TVm& vm, TObject* fn) {
    TVm::TTimer t;
    t.Id = vm.NextTimerId();
    t.NextMs = vm.Host().TimeMs();
    t.IntervalMs = kDeliveryMark;
    t.Repeat = false;
    t.Target = fn;
    vm.Timers().push_back(std::move(t));
}

std::string UrlDecode(std::string_view s) {
    std::string out;
    auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
                 std::isxdigit((unsigned char)s[i + 2])) {
            out += char(hex(s[i + 1]) << 4 | hex(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

std::string UrlEncode(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c)) out += char(c);
        else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// ---- LoadVars
NATIVE(LoadVarsConstruct) { return TValue(); }
NATIVE(LoadVarsDecode) {
    if (!self) return TValue();
    std::string text = ArgString(vm, a, 0);
    size_t start = 0;
    while (start <= text.size()) {
        size_t amp = text.find('&', start);
        if (amp == std::string::npos) amp = text.size();
        std::string_view pair(text.data() + start, amp - start);
        size_t eq = pair.find('=');
        if (!pair.empty() && eq != std::string_view::npos)
            vm.SetMember(self, UrlDecode(pair.substr(0, eq)), TValue(UrlDecode(pair.substr(eq + 1))));
        start = amp + 1;
    }
    return TValue();
}
NATIVE(LoadVarsToString) {
    std::string out;
    for (const std::string& name : vm.EnumerableNames(self)) {
        TValue v = vm.GetMember(self, name);
        if (v.IsObject() && v.Object()->IsFunction()) continue;
        if (!out.empty()) out += '&';
        out += UrlEncode(name) + "=" + UrlEncode(vm.ToString(v));
    }
    return out;
}
NATIVE(LoadVarsOnData) {
    const TValue& src = TVm::Arg(a, 0);
    if (src.IsUndefined()) {
        vm.SetMember(self, "loaded", false);
        vm.CallMethod(self, "onLoad", {false});
        return TValue();
    }
    std::vector<TValue> args{src};
    LoadVarsDecode(vm, self, args, nullptr);
    vm.SetMember(self, "loaded", true);
    vm.CallMethod(self, "onLoad", {true});
    return TValue();
}
NATIVE(LoadVarsLoad) {
    if (!self || a.empty()) return false;
    vm.SetMember(self, "loaded", false);
    return StartLocalLoad(vm, self, ArgString(vm, a, 0), lkVars);
}
NATIVE(LoadVarsSendAndLoad) {
    TObject* target = TVm::Arg(a, 1).Object();
    if (a.empty() || !target) return false;
    vm.SetMember(target, "loaded", false);
    return StartLocalLoad(vm, target, ArgString(vm, a, 0), lkVars);
}
NATIVE(LoadVarsSend) {
    // Sending reaches a server, which a lesson has no business with.
    ReportOnce("avm1:loadvars:send", "LoadVars.send refused: a lesson movie sends nothing");
    return false;
}
NATIVE(LoadNoop) { return TValue(); }

// ---- MovieClipLoader
struct TClipLoadJob : TNativeData {
    TObject* Loader = nullptr;
    TObject* Target = nullptr;
    bool Ok = false;
    double Size = 0;
    int Step = 0; // 0: the load's outcome; 1: the movie shows; 2: its first frame has run
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        if (Loader) fn(Loader);
        if (Target) fn(Target);
    }
};

// Events go through the loader's broadcastMessage, which a movie may replace.
void BroadcastLoader(TVm& vm, TObject* loader, const char* event, std::vector<TValue> args) {
    if (vm.Aborted()) return;
    args.insert(args.begin(), TValue(event));
    vm.CallMethod(loader, "broadcastMessage", std::move(args));
}

NATIVE(DeliverClip) {
    auto* job = callee ? dynamic_cast<TClipLoadJob*>(callee->Data.get()) : nullptr;
    if (!job || !job->Loader) return TValue();
    TObject* loader = job->Loader;
    TValue target = job->Target ? TValue(job->Target) : TValue();
    // Removing the target clip cancels its load.
    if (IClip* c = TVm::AsClip(target); c && c->IsRemoved()) {
        job->Loader = nullptr;
        return TValue();
    }
    if (!job->Ok) {
        job->Loader = nullptr;
        BroadcastLoader(vm, loader, "onLoadError", {target, TValue("URLNotFound"), TValue(0)});
        return TValue();
    }
    if (job->Step == 0) {
        BroadcastLoader(vm, loader, "onLoadStart", {target});
        BroadcastLoader(vm, loader, "onLoadProgress", {target, job->Size, job->Size});
        BroadcastLoader(vm, loader, "onLoadComplete", {target, TValue(0)});
    }
    if (job->Step < 2) {
        // onLoadInit waits for the loaded movie's first frame: the content is swapped in when the
        // next frame starts and runs that frame; the frame after, its scripts have run.
        ++job->Step;
        TVm::TTimer t;
        t.Id = vm.NextTimerId();
        t.NextMs = vm.Host().TimeMs();
        t.IntervalMs = 0;
        t.Repeat = false;
        t.Target = TValue(callee);
        vm.Timers().push_back(std::move(t));
        return TValue();
    }
    job->Loader = nullptr;
    BroadcastLoader(vm, loader, "onLoadInit", {target});
    return TValue();
}

NATIVE(MclConstruct) {
    if (!self) return TValue();
    // A broadcaster that is its own first listener, as Flash Player makes it.
    TValue bc = vm.GetMember(vm.Global, "AsBroadcaster");
    if (bc.IsObject()) vm.CallMethod(bc, "initialize", {TValue(self)});
    else self->Define("_listeners", vm.NewArray());
    vm.CallMethod(self, "addListener", {TValue(self)});
    return TValue();
}
NATIVE(MclAddListener) {
    TObject* list = vm.GetMember(self, "_listeners").Object();
    if (!list) return false;
    const TValue& l = TVm::Arg(a, 0);
    for (uint32_t i = 0, n = LengthOf(vm, list); i < n; ++i)
        if (ElementOf(vm, list, i).Object() == l.Object() && l.IsObject()) return true;
    vm.CallMethod(list, "push", {l});
    return true;
}
NATIVE(MclRemoveListener) {
    TObject* list = vm.GetMember(self, "_listeners").Object();
    if (!list) return false;
    TObject* l = TVm::Arg(a, 0).Object();
    for (uint32_t i = 0, n = LengthOf(vm, list); i < n; ++i)
        if (ElementOf(vm, list, i).Object() == l) {
            vm.CallMethod(list, "splice", {TValue(double(i)), TValue(1)});
            return true;
        }
    return false;
}
TObject* LoaderTarget(TVm& vm, const TValue& t) {
    if (TVm::AsClip(t)) return t.Object();
    if (t.IsString()) return vm.ResolveTarget(vm.CurrentTarget(), t.String());
    if (t.IsNumber()) {
        IClip* level = vm.Host().LevelClip(ClampToInt32(t.Number(), 0, 0x7fff));
        return level ? level->Object() : nullptr;
    }
    return nullptr;
}
NATIVE(MclLoadClip) {
    std::string url = ArgString(vm, a, 0);
    TObject* target = LoaderTarget(vm, TVm::Arg(a, 1));
    if (!self || url.empty() || !target) return false;
    std::string bytes;
    TObject* fn = vm.NewFunction(DeliverClip);
    auto job = std::make_unique<TClipLoadJob>();
    job->Loader = self;
    job->Target = target;
    job->Ok = vm.Host().ReadLocalFile(url, bytes);
    job->Size = double(bytes.size());
    if (job->Ok) {
        IClip* c = TVm::AsClip(target);
        job->Ok = c && c->LoadMovie(url);
    }
    fn->Data = std::move(job);
    RunNextFrame(vm, fn);
    return true;
}
NATIVE(MclUnloadClip) {
    TObject* target = LoaderTarget(vm, TVm::Arg(a, 0));
    IClip* c = TVm::AsClip(target);
    if (!c) return false;
    c->UnloadMovie();
    return true;
}
NATIVE(MclGetProgress) {
    // Only a clip, a path or a level number is asked about; anything else answers nothing.
    TValue t = TVm::Arg(a, 0);
    if (!TVm::AsClip(t) && !t.IsString() && !t.IsNumber()) return TValue();
    TObject* o = vm.NewObject();
    IClip* c = TVm::AsClip(TValue(LoaderTarget(vm, t)));
    // A clip that cannot be found has no counts; one that can shows its file as wholly loaded.
    TValue bytes = c ? TValue(c->BytesTotal()) : TValue();
    vm.SetMember(o, "bytesLoaded", bytes);
    vm.SetMember(o, "bytesTotal", bytes);
    return o;
}

} // namespace

bool StartLocalLoad(TVm& vm, TObject* target, const std::string& url, TLoadKind kind) {
    if (!target || url.empty()) return false;
    TObject* fn = vm.NewFunction(DeliverLoad);
    auto job = std::make_unique<TLoadJob>();
    job->Target = target;
    job->Kind = kind;
    job->Ok = vm.Host().ReadLocalFile(url, job->Bytes);
    fn->Data = std::move(job);
    target->Define("_bytesLoaded", 0.0, pfDontDelete);
    target->Define("_bytesTotal", TValue(), pfDontDelete);
    RunNextFrame(vm, fn);
    return true;
}

bool RunPendingLoads(TVm& vm) {
    std::vector<TValue> due;
    for (auto& t : vm.Timers())
        if (t.Id > 0 && t.IntervalMs == kDeliveryMark) {
            t.Id = -1;
            due.push_back(t.Target);
        }
    for (const TValue& fn : due) vm.CallFunctionFromHost(fn, TValue(), {});
    return !due.empty();
}

TValue LoadGetBytesLoaded(TVm& vm, TObject* self, std::vector<TValue>& /*a*/, TObject* /*callee*/) {
    return self ? vm.GetMember(self, "_bytesLoaded") : TValue();
}
TValue LoadGetBytesTotal(TVm& vm, TObject* self, std::vector<TValue>& /*a*/, TObject* /*callee*/) {
    return self ? vm.GetMember(self, "_bytesTotal") : TValue();
}

void InstallLoading(TVm& vm) {
    TObject* lv = MakeClass(vm, vm.Global, "LoadVars", LoadVarsConstruct, LoadVarsConstruct);
    TObject* lp = vm.GetMember(lv, "prototype").Object();
    lp->Define("contentType", "application/x-www-form-urlencoded");
    vm.DefineNative(lp, "load", LoadVarsLoad);
    vm.DefineNative(lp, "send", LoadVarsSend);
    vm.DefineNative(lp, "sendAndLoad", LoadVarsSendAndLoad);
    vm.DefineNative(lp, "decode", LoadVarsDecode);
    vm.DefineNative(lp, "toString", LoadVarsToString);
    vm.DefineNative(lp, "onData", LoadVarsOnData);
    vm.DefineNative(lp, "onLoad", LoadNoop);
    vm.DefineNative(lp, "addRequestHeader", LoadNoop);
    vm.DefineNative(lp, "getBytesLoaded", LoadGetBytesLoaded);
    vm.DefineNative(lp, "getBytesTotal", LoadGetBytesTotal);

    TObject* mcl = MakeClass(vm, vm.Global, "MovieClipLoader", MclConstruct, MclConstruct);
    TObject* mp = vm.GetMember(mcl, "prototype").Object();
    vm.DefineNative(mp, "addListener", MclAddListener);
    vm.DefineNative(mp, "removeListener", MclRemoveListener);
    vm.DefineNative(mp, "loadClip", MclLoadClip);
    vm.DefineNative(mp, "unloadClip", MclUnloadClip);
    vm.DefineNative(mp, "getProgress", MclGetProgress);
}

} // namespace sonavel::avm1
