// Object, Function, Error, ASSetPropFlags and AsBroadcaster.

#include <algorithm>
#include <cctype>

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

NATIVE(ObjectCall) {
    UNUSED_ARGS;
    const TValue& v = TVm::Arg(a, 0);
    // Called without new and without a value, Object gives a bare object (no prototype at all).
    if (v.IsNullish()) return vm.NewObject(nullptr);
    return vm.ToObject(v);
}

NATIVE(ObjectConstruct) {
    UNUSED_ARGS;
    const TValue& v = TVm::Arg(a, 0);
    if (v.IsNullish()) return self;
    return vm.ToObject(v);
}

NATIVE(ObjectToString) {
    UNUSED_ARGS;
    if (self && self->IsFunction()) return "[type Function]";
    return "[object Object]";
}

NATIVE(ObjectValueOf) {
    UNUSED_ARGS;
    if (self && (self->Class() == TObjectClass::ocString || self->Class() == TObjectClass::ocNumber ||
                 self->Class() == TObjectClass::ocBoolean))
        return self->Primitive;
    return self;
}

NATIVE(ObjectHasOwnProperty) {
    UNUSED_ARGS;
    if (!self || a.empty()) return false;
    std::string name = vm.ToString(a[0]);
    if (name == "__proto__") return self->HasProtoProperty();
    if (self->Class() == TObjectClass::ocArray && name == "length") return true;
    return self->FindOwn(name) != nullptr;
}

NATIVE(ObjectIsPropertyEnumerable) {
    UNUSED_ARGS;
    if (!self || a.empty()) return false;
    const TProperty* p = self->FindOwn(vm.ToString(a[0]));
    return p && !(p->Flags & pfDontEnum);
}

NATIVE(ObjectIsPrototypeOf) {
    UNUSED_ARGS;
    TObject* o = TVm::Arg(a, 0).Object();
    if (!self || !o) return false;
    int guard = 0;
    for (TObject* p = o->Proto(); p && guard < 256; p = p->Proto(), ++guard)
        if (p == self) return true;
    return false;
}

NATIVE(ObjectAddProperty) {
    UNUSED_ARGS;
    if (!self || a.size() < 2) return false;
    std::string name = vm.ToString(a[0]);
    TObject* getter = a[1].Object();
    if (name.empty() || !getter || !getter->IsFunction()) return false;
    TObject* setter = TVm::Arg(a, 2).Object();
    if (!TVm::Arg(a, 2).IsNull() && (!setter || !setter->IsFunction())) {
        if (!TVm::Arg(a, 2).IsNull()) return false;
    }
    TProperty* existing = self->FindOwn(name);
    uint8_t flags = existing ? existing->Flags : 0;
    // The value already there stays in the property (a watcher sees it as the old value).
    TProperty& p = self->SetOwn(name, existing ? existing->Value : TValue(), flags);
    p.Virtual = true;
    p.Getter = getter;
    p.Setter = setter && setter->IsFunction() ? setter : nullptr;
    return true;
}

NATIVE(ObjectWatch) {
    UNUSED_ARGS;
    if (!self || a.size() < 2) return false;
    TObject* cb = a[1].Object();
    if (!cb || !cb->IsFunction()) return false;
    std::string name = vm.ToString(a[0]);
    for (auto& w : self->Watches())
        if (w.Name == name) {
            w.Callback = cb;
            w.UserData = TVm::Arg(a, 2);
            return true;
        }
    self->Watches().push_back({name, cb, TVm::Arg(a, 2)});
    return true;
}

NATIVE(ObjectUnwatch) {
    UNUSED_ARGS;
    if (!self || a.empty()) return false;
    std::string name = vm.ToString(a[0]);
    auto& ws = self->Watches();
    for (size_t i = 0; i < ws.size(); ++i)
        if (ws[i].Name == name) {
            ws.erase(ws.begin() + long(i));
            return true;
        }
    return false;
}

NATIVE(ObjectRegisterClass) {
    UNUSED_ARGS;
    if (a.size() < 2) return false;
    // A class is a function; null (or undefined) takes the registration back.
    TObject* ctor = a[1].Object();
    if (!a[1].IsNullish() && !(ctor && ctor->IsFunction())) return false;
    std::string name = vm.ToString(a[0]);
    if (ctor) vm.RegisteredClasses[name] = ctor;
    else vm.RegisteredClasses.erase(name);
    return true;
}

NATIVE(FunctionCall) {
    UNUSED_ARGS;
    TValue thisValue = TVm::Arg(a, 0);
    std::vector<TValue> rest(a.size() > 1 ? a.begin() + 1 : a.end(), a.end());
    return vm.Call(self, thisValue, std::move(rest));
}

NATIVE(FunctionApply) {
    UNUSED_ARGS;
    TValue thisValue = TVm::Arg(a, 0);
    std::vector<TValue> args;
    if (TObject* arr = TVm::Arg(a, 1).Object()) {
        double n = vm.ToNumber(vm.GetMember(arr, "length"));
        int32_t len = n > 0 ? int32_t(std::min(n, 1e6)) : 0;
        for (int32_t i = 0; i < len; ++i) args.push_back(vm.GetMember(arr, std::to_string(i)));
    }
    return vm.Call(self, thisValue, std::move(args));
}

NATIVE(FunctionCtor) {
    UNUSED_ARGS;
    // Function(x) hands back x itself, whatever it is; without one, a bare object.
    if (!a.empty()) return a[0];
    return vm.NewObject(nullptr);
}

NATIVE(ErrorConstruct) {
    UNUSED_ARGS;
    if (!a.empty() && !a[0].IsUndefined()) self->SetOwn("message", a[0]);
    return self;
}

NATIVE(ErrorCall) {
    UNUSED_ARGS;
    TObject* e = vm.NewError("Error");
    if (!a.empty() && !a[0].IsUndefined()) e->SetOwn("message", a[0]);
    return e;
}

NATIVE(ErrorToString) {
    UNUSED_ARGS;
    return vm.ToString(vm.GetMember(self, "message"));
}

NATIVE(AsSetPropFlags) {
    UNUSED_ARGS;
    TObject* obj = TVm::Arg(a, 0).Object();
    if (!obj) return TValue();
    uint32_t set = ToUint32(vm.ToNumber(TVm::Arg(a, 2)));
    uint32_t clear = ToUint32(vm.ToNumber(TVm::Arg(a, 3)));
    std::vector<std::string> names;
    const TValue& props = TVm::Arg(a, 1);
    bool all = props.IsNull();
    TObject* arr = props.Object();
    if (arr && arr->Class() == TObjectClass::ocArray) {
        double n = vm.ToNumber(vm.GetMember(arr, "length"));
        for (int32_t i = 0; i < ClampToInt32(n, 0, 100000); ++i) names.push_back(vm.ToString(vm.GetMember(arr, std::to_string(i))));
    } else if (!all) {
        // Anything else names its properties as text: "a,b" (undefined names "undefined").
        std::string s = vm.ToString(props);
        if (vm.Unwinding() != TUnwind::uwNone) return TValue();
        size_t start = 0;
        while (start <= s.size()) {
            size_t comma = s.find(',', start);
            if (comma == std::string::npos) comma = s.size();
            names.push_back(s.substr(start, comma - start));
            start = comma + 1;
        }
    }
    auto apply = [&](TProperty& p) { p.Flags = uint16_t(((p.Flags & ~clear) | set) & 0xffff); };
    if (all) obj->ForEachOwn(apply);
    else
        for (auto& n : names)
            if (TProperty* p = obj->FindOwn(n, true)) apply(*p);
    return TValue();
}

// AsBroadcaster: addListener, removeListener, broadcastMessage over a _listeners array.
// Listeners match as the same object, or the same primitive; undefined and null match each other.
bool SameListener(TVm& vm, const TValue& e, const TValue& l) {
    if (e.IsNullish() && l.IsNullish()) return true;
    if (e.Kind() != l.Kind()) return false;
    return e.IsObject() ? e.Object() == l.Object() : vm.ToString(e) == vm.ToString(l);
}

bool RemoveListener(TVm& vm, TObject* list, const TValue& l) {
    uint32_t n = uint32_t(std::max(0.0, vm.ToNumber(vm.GetMember(list, "length"))));
    for (uint32_t i = 0; i < n; ++i) {
        if (!SameListener(vm, vm.GetMember(list, std::to_string(i)), l)) continue;
        for (uint32_t k = i; k + 1 < n; ++k) vm.SetMember(list, std::to_string(k), vm.GetMember(list, std::to_string(k + 1)));
        vm.SetMember(list, "length", double(n - 1));
        return true;
    }
    return false;
}

// addListener takes the listener out first, so a listener is in the list once, at its end.
NATIVE(BroadcastAddListener) {
    UNUSED_ARGS;
    TObject* list = vm.GetMember(self, "_listeners").Object();
    if (!list) return true;
    const TValue& l = TVm::Arg(a, 0);
    RemoveListener(vm, list, l);
    uint32_t n = uint32_t(std::max(0.0, vm.ToNumber(vm.GetMember(list, "length"))));
    vm.SetMember(list, std::to_string(n), l);
    return true;
}

NATIVE(BroadcastRemoveListener) {
    UNUSED_ARGS;
    TObject* list = vm.GetMember(self, "_listeners").Object();
    if (!list) return false;
    return RemoveListener(vm, list, TVm::Arg(a, 0));
}

NATIVE(BroadcastMessage) {
    UNUSED_ARGS;
    TObject* list = vm.GetMember(self, "_listeners").Object();
    if (!list || a.empty()) return TValue();
    std::string name = vm.ToString(a[0]);
    std::vector<TValue> args(a.begin() + 1, a.end());
    uint32_t n = uint32_t(std::max(0.0, vm.ToNumber(vm.GetMember(list, "length"))));
    std::vector<TValue> listeners;
    for (uint32_t i = 0; i < n; ++i) listeners.push_back(vm.GetMember(list, std::to_string(i)));
    for (auto& l : listeners) {
        if (vm.Aborted()) break;
        // A clip removed from the stage hears nothing more, though it is still listed.
        if (TObject* o = l.Object(); o && o->Class() == TObjectClass::ocClip && o->Clip && o->Clip->IsRemoved()) continue;
        // An empty message name calls each listener itself, as a method call with no name does.
        if (name.empty()) vm.Call(l, TValue(), args);
        else vm.CallMethod(l, name, args);
    }
    return n > 0 ? TValue(true) : TValue();
}

NATIVE(BroadcastInitialize) {
    UNUSED_ARGS;
    TObject* o = TVm::Arg(a, 0).Object();
    if (!o) return TValue();
    TObject* bc = callee ? vm.GetMember(vm.Global, "AsBroadcaster").Object() : nullptr;
    o->Define("broadcastMessage", bc ? vm.GetMember(bc, "broadcastMessage") : TValue(), pfDontEnum);
    o->Define("addListener", bc ? vm.GetMember(bc, "addListener") : TValue(), pfDontEnum);
    o->Define("removeListener", bc ? vm.GetMember(bc, "removeListener") : TValue(), pfDontEnum);
    o->Define("_listeners", vm.NewArray(), pfDontEnum);
    return TValue();
}

} // namespace

TObject* MakeClass(TVm& vm, TObject* on, const char* name, TNativeFn call, TNativeFn construct, TObject* proto) {
    if (!proto) proto = vm.NewObject();
    TObject* ctor = vm.NewFunction(call, proto);
    ctor->NativeConstruct = construct;
    if (on) on->Define(name, ctor);
    return ctor;
}

uint32_t LengthOf(TVm& vm, TObject* o) {
    if (!o) return 0;
    // An array's length is signed: a negative one has no elements.
    if (o->Class() == TObjectClass::ocArray) return int32_t(o->ArrayLength) > 0 ? o->ArrayLength : 0;
    double n = vm.ToNumber(vm.GetMember(o, "length"));
    return n > 0 ? ToUint32(n) : 0;
}

TValue ElementOf(TVm& vm, TObject* o, uint32_t i) { return vm.GetMember(o, std::to_string(i)); }

void InstallObjectAndFunction(TVm& vm) {
    TObject* op = vm.ObjectProto;
    vm.DefineNative(op, "toString", ObjectToString);
    vm.DefineNative(op, "valueOf", ObjectValueOf);
    vm.DefineNative(op, "hasOwnProperty", ObjectHasOwnProperty);
    vm.DefineNative(op, "isPropertyEnumerable", ObjectIsPropertyEnumerable);
    vm.DefineNative(op, "isPrototypeOf", ObjectIsPrototypeOf);
    vm.DefineNative(op, "addProperty", ObjectAddProperty);
    vm.DefineNative(op, "watch", ObjectWatch);
    vm.DefineNative(op, "unwatch", ObjectUnwatch);
    op->ForEachOwn([](TProperty& p) { p.Flags = pfDontEnum | pfDontDelete; });
    vm.ObjectCtor = vm.NewFunction(ObjectCall, op);
    vm.ObjectCtor->NativeConstruct = ObjectConstruct;
    vm.DefineNative(vm.ObjectCtor, "registerClass", ObjectRegisterClass);
    vm.Global->Define("Object", vm.ObjectCtor);

    TObject* fp = vm.FunctionProto;
    vm.DefineNative(fp, "call", FunctionCall);
    vm.DefineNative(fp, "apply", FunctionApply);
    vm.FunctionCtor = vm.NewFunction(FunctionCtor, fp);
    vm.Global->Define("Function", vm.FunctionCtor);

    vm.Global->Define("ASSetPropFlags", vm.NewFunction(AsSetPropFlags));
}

void InstallError(TVm& vm) {
    vm.ErrorProto = vm.NewObject();
    TObject* ctor = vm.NewFunction(ErrorCall, vm.ErrorProto);
    ctor->NativeConstruct = ErrorConstruct;
    vm.ErrorProto->Define("message", "Error");
    vm.ErrorProto->Define("name", "Error");
    vm.DefineNative(vm.ErrorProto, "toString", ErrorToString);
    vm.Global->Define("Error", ctor);
}

void InstallAsBroadcaster(TVm& vm) {
    TObject* bc = vm.NewFunction(ObjectCall, vm.NewObject());
    vm.DefineNative(bc, "initialize", BroadcastInitialize);
    vm.DefineNative(bc, "addListener", BroadcastAddListener);
    vm.DefineNative(bc, "removeListener", BroadcastRemoveListener);
    vm.DefineNative(bc, "broadcastMessage", BroadcastMessage);
    vm.Global->Define("AsBroadcaster", bc);
}

} // namespace sonavel::avm1
