// XMLSocket and NetConnection for a player that opens no network connections: every connection
// is refused the way Flash Player reports a server that cannot be reached. connect accepts the
// request (true), and once the running scripts are done the movie hears of the failure:
// XMLSocket.onConnect(false), NetConnection.onStatus({code: "NetConnection.Connect.Failed"}).
// NetConnection.connect(null), the local mode that video files play through, succeeds.

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

// Timers with this interval run as soon as the scripts that set them are done (RunPendingLoads).
constexpr double kDeliveryMark = -1;

struct TRefusal final : TNativeData {
    TObject* Target = nullptr;
    bool Socket = true;
    void ForEachReference(const std::function<void(TObject*)>& fn) const override { fn(Target); }
};

NATIVE(DeliverRefusal) {
    auto* r = callee ? dynamic_cast<TRefusal*>(callee->Data.get()) : nullptr;
    if (!r || !r->Target) return TValue();
    if (r->Socket) {
        vm.CallMethod(r->Target, "onConnect", {TValue(false)});
    } else {
        vm.SetMember(r->Target, "isConnected", false);
        TObject* info = vm.NewObject();
        vm.SetMember(info, "code", "NetConnection.Connect.Failed");
        vm.SetMember(info, "level", "error");
        vm.CallMethod(r->Target, "onStatus", {TValue(info)});
    }
    return TValue();
}

void RefuseLater(TVm& vm, TObject* target, bool socket) {
    TObject* fn = vm.NewFunction(DeliverRefusal);
    auto r = std::make_unique<TRefusal>();
    r->Target = target;
    r->Socket = socket;
    fn->Data = std::move(r);
    TVm::TTimer t;
    t.Id = vm.NextTimerId();
    t.NextMs = vm.Host().TimeMs();
    t.IntervalMs = kDeliveryMark;
    t.Target = fn;
    vm.Timers().push_back(std::move(t));
}

NATIVE(SocketConstruct) { return self; }

NATIVE(SocketConnect) {
    if (!self) return false;
    RefuseLater(vm, self, true);
    return true;
}

// Nothing is connected, so nothing is sent and there is nothing to close.
NATIVE(SocketNothing) { return TValue(); }

NATIVE(NetConnectionConstruct) {
    if (self) vm.SetMember(self, "isConnected", false);
    return self;
}

NATIVE(NetConnectionConnect) {
    if (!self) return false;
    if (!a.empty() && a[0].IsNull()) {
        vm.SetMember(self, "isConnected", true);
        return true;
    }
    RefuseLater(vm, self, false);
    return true;
}

NATIVE(NetConnectionClose) {
    if (self) vm.SetMember(self, "isConnected", false);
    return TValue();
}

} // namespace

void InstallSockets(TVm& vm) {
    TObject* g = vm.Global;
    TObject* socket = MakeClass(vm, g, "XMLSocket", SocketConstruct, SocketConstruct);
    TObject* sp = vm.GetMember(socket, "prototype").Object();
    vm.DefineNative(sp, "connect", SocketConnect);
    vm.DefineNative(sp, "send", SocketNothing);
    vm.DefineNative(sp, "close", SocketNothing);

    TObject* nc = MakeClass(vm, g, "NetConnection", NetConnectionConstruct, NetConnectionConstruct);
    TObject* np = vm.GetMember(nc, "prototype").Object();
    vm.DefineNative(np, "connect", NetConnectionConnect);
    vm.DefineNative(np, "close", NetConnectionClose);
    vm.DefineNative(np, "call", SocketNothing);
}

} // namespace sonavel::avm1
