// LocalConnection between the movies of this player (nothing goes outside the process). A send is
// delivered once the running scripts are done: the sender hears onStatus ("status" when a
// connection of that name took it, "error" when none did), then the receiver's method runs.

#include <cctype>
#include <map>
#include <memory>
#include <utility>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

// Timers with this interval run as soon as the scripts that set them are done (RunPendingLoads).
constexpr double kDeliveryMark = -1;

// The connected names of one VM (lower case) and their receivers.
struct TChannels {
    std::map<std::string, TObject*> Receivers;
};

// Every LocalConnection method (and every message under way) holds the VM's table.
struct TChannelsRef final : TNativeData {
    std::shared_ptr<TChannels> Channels;
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        for (auto& [name, receiver] : Channels->Receivers) fn(receiver);
    }
};

struct TMessage final : TNativeData {
    std::shared_ptr<TChannels> Channels;
    TObject* Sender = nullptr;
    std::string Channel, Method;
    std::vector<TValue> Args;
    bool Reachable = false; // a receiver had the name when the message was sent
    void ForEachReference(const std::function<void(TObject*)>& fn) const override {
        fn(Sender);
        for (auto& v : Args)
            if (TObject* o = v.Object()) fn(o);
    }
};

TChannels* ChannelsOf(TObject* callee) {
    auto* ref = callee ? dynamic_cast<TChannelsRef*>(callee->Data.get()) : nullptr;
    return ref ? ref->Channels.get() : nullptr;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// A connection or method name must be a non-empty string.
bool NameArg(const std::vector<TValue>& a, size_t i, std::string& out) {
    if (i >= a.size() || !a[i].IsString() || a[i].String().empty()) return false;
    out = a[i].String();
    return true;
}

// The connected name a send reaches: "localhost:" before a plain name is this computer's;
// names starting with an underscore take no prefix.
bool ResolveChannel(const std::string& name, std::string& out) {
    std::string lower = Lower(name);
    size_t colon = lower.find(':');
    if (colon == std::string::npos) {
        out = lower;
        return true;
    }
    if (lower.substr(0, colon) != "localhost" || lower[colon + 1] == '_') return false;
    out = lower.substr(colon + 1);
    return true;
}

NATIVE(DeliverMessage) {
    auto* m = callee ? dynamic_cast<TMessage*>(callee->Data.get()) : nullptr;
    if (!m || !m->Sender) return TValue();
    TObject* receiver = nullptr;
    if (m->Reachable && m->Channels)
        if (auto it = m->Channels->Receivers.find(m->Channel); it != m->Channels->Receivers.end()) receiver = it->second;
    TObject* info = vm.NewObject();
    vm.SetMember(info, "level", receiver ? "status" : "error");
    vm.CallMethod(m->Sender, "onStatus", {TValue(info)});
    if (receiver && vm.Unwinding() == TUnwind::uwNone) vm.CallMethod(receiver, m->Method, m->Args);
    // What the receiver throws stays with it; the sender has had its answer.
    if (vm.Unwinding() == TUnwind::uwThrow) vm.TakeThrown();
    return TValue();
}

NATIVE(LcConstruct) { return self; }

NATIVE(LcConnect) {
    TChannels* channels = ChannelsOf(callee);
    std::string name;
    if (!self || !channels || !NameArg(a, 0, name) || name.find(':') != std::string::npos) return false;
    for (auto& [n, receiver] : channels->Receivers)
        if (receiver == self) return false; // already connected
    auto [it, added] = channels->Receivers.emplace(Lower(name), self);
    return added;
}

NATIVE(LcClose) {
    if (TChannels* channels = ChannelsOf(callee))
        std::erase_if(channels->Receivers, [&](const auto& entry) { return entry.second == self; });
    return TValue();
}

NATIVE(LcSend) {
    static const char* kProtected[] = {"send", "connect", "close", "allowDomain", "allowInsecureDomain", "domain"};
    TChannels* channels = ChannelsOf(callee);
    std::string name, method;
    if (!self || !channels || !NameArg(a, 0, name) || !NameArg(a, 1, method)) return false;
    for (const char* p : kProtected)
        if (method == p) return false;
    TObject* fn = vm.NewFunction(DeliverMessage);
    auto m = std::make_unique<TMessage>();
    m->Channels = dynamic_cast<TChannelsRef*>(callee->Data.get())->Channels;
    m->Sender = self;
    m->Method = method;
    m->Args.assign(a.begin() + 2, a.end());
    m->Reachable = ResolveChannel(name, m->Channel) && channels->Receivers.count(m->Channel) > 0;
    fn->Data = std::move(m);
    TVm::TTimer t;
    t.Id = vm.NextTimerId();
    t.NextMs = vm.Host().TimeMs();
    t.IntervalMs = kDeliveryMark;
    t.Target = fn;
    vm.Timers().push_back(std::move(t));
    return true;
}

NATIVE(LcDomain) { return "localhost"; }
NATIVE(LcNothing) { return TValue(); }

} // namespace

void InstallLocalConnection(TVm& vm) {
    TObject* lc = MakeClass(vm, vm.Global, "LocalConnection", LcConstruct, LcConstruct);
    TObject* lp = vm.GetMember(lc, "prototype").Object();
    auto channels = std::make_shared<TChannels>();
    const std::pair<const char*, TNativeFn> methods[] = {{"connect", LcConnect}, {"close", LcClose}, {"send", LcSend}};
    for (auto [name, fn] : methods) {
        auto ref = std::make_unique<TChannelsRef>();
        ref->Channels = channels;
        vm.DefineNative(lp, name, fn)->Data = std::move(ref);
    }
    vm.DefineNative(lp, "domain", LcDomain);
    vm.DefineNative(lp, "allowDomain", LcNothing);
    vm.DefineNative(lp, "allowInsecureDomain", LcNothing);
}

} // namespace sonavel::avm1
