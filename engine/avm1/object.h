#pragma once
// Script objects: an ordered property table (flags dontEnum, dontDelete, readOnly; getter/setter
// pairs from addProperty; watchers), a prototype link, and the native payload of the built-in
// classes. Objects live in the VM's heap and are referred to by plain pointers.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/avm1/value.h"

namespace sonavel::avm1 {

class TVm;
class TObject;
class IClip;
struct TScriptFunction;

enum TPropertyFlag : uint8_t { pfDontEnum = 1, pfDontDelete = 2, pfReadOnly = 4 };
// ASSetPropFlags bits above the first byte hide a property from movies of some SWF versions.
bool HiddenForVersion(uint16_t flags, int swfVersion);

struct TProperty {
    std::string Name;
    TValue Value;
    uint16_t Flags = 0;
    TObject* Getter = nullptr; // addProperty: a getter makes this a virtual property
    TObject* Setter = nullptr;
    bool Virtual = false;
    uint64_t Serial = 0; // tells a property from one made again under the same name
};

enum class TObjectClass : uint8_t {
    ocObject, ocFunction, ocArray, ocString, ocNumber, ocBoolean, ocDate, ocError, ocClip, ocArguments,
    ocSuper, ocNative
};

using TNativeFn = TValue (*)(TVm& vm, TObject* thisObj, std::vector<TValue>& args, TObject* callee);

// Arbitrary native payload of a built-in class (Color's target, a Sound, a BitmapData's pixels).
struct TNativeData {
    virtual ~TNativeData() = default;
    // The objects the payload refers to, for the collector.
    virtual void ForEachReference(const std::function<void(TObject*)>& /*fn*/) const {}
};

class TObject {
public:
    TObject(TVm& vm, TObject* proto, TObjectClass cls = TObjectClass::ocObject);
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;

    TVm& Vm() const { return FVm; }
    TObjectClass Class() const { return FClass; }
    void SetClass(TObjectClass c) { FClass = c; }
    TObject* Proto() const { return FProto; }
    void SetProto(TObject* p) { FProto = p; FProtoPrimitive = TValue(); FHasProtoProperty = true; }
    // __proto__ as scripts store it: an object links the chain, anything else is only kept.
    void SetProtoValue(const TValue& v) {
        SetProto(v.Object());
        if (!v.IsObject()) FProtoPrimitive = v;
    }
    TValue ProtoValue() const { return FProto ? TValue(FProto) : FProtoPrimitive; }
    bool HasProtoProperty() const { return FHasProtoProperty; }
    void DeleteProtoProperty() { FHasProtoProperty = false; FProto = nullptr; FProtoPrimitive = TValue(); }

    // Own properties, names compared by the VM's case rule.
    TProperty* FindOwn(std::string_view name, bool evenHidden = false);
    const TProperty* FindOwn(std::string_view name) const { return const_cast<TObject*>(this)->FindOwn(name); }
    // Creates or overwrites (ignoring readOnly; callers check) a stored property.
    TProperty& SetOwn(std::string_view name, TValue value, uint8_t flags = 0);
    // Defines a value property with flags, replacing flags too.
    void Define(std::string_view name, TValue value, uint8_t flags = pfDontEnum);
    bool DeleteOwn(std::string_view name); // false when missing or dontDelete
    void ForEachOwn(const std::function<void(TProperty&)>& fn);
    // Names in enumeration order (newest first), own properties only.
    std::vector<std::string> OwnNames(bool includeHidden) const;
    size_t OwnCount() const { return FProps.size() - FRemoved; }

    // Watchers (Object.watch).
    struct TWatch {
        std::string Name;
        TObject* Callback;
        TValue UserData;
    };
    std::vector<TWatch>& Watches() { return FWatches; }

    // Native payloads.
    TValue Primitive;                      // String/Number/Boolean wrappers, Date's time
    TNativeFn Native = nullptr;            // a built-in function
    TNativeFn NativeConstruct = nullptr;   // a built-in's behaviour under `new`, when it differs
    std::shared_ptr<TScriptFunction> Script; // a script function
    std::unique_ptr<TNativeData> Data;
    IClip* Clip = nullptr;                 // a display object's host handle
    std::vector<TObject*> Interfaces;      // ImplementsOp
    // Super object: the prototype to look up from and the this to call with.
    TObject* SuperProto = nullptr;
    TObject* SuperThis = nullptr;
    bool IsFunction() const { return Native || Script; }
    // Array bookkeeping: the length property of arrays is not stored.
    uint32_t ArrayLength = 0;
    // Collector mark.
    bool Marked = false;
    // Calls `fn` on every object this one refers to (for the collector).
    void ForEachReference(const std::function<void(TObject*)>& fn) const;

private:
    void Rehash();
    TVm& FVm;
    TObjectClass FClass;
    TObject* FProto;
    bool FHasProtoProperty = true;
    TValue FProtoPrimitive; // a __proto__ that is not an object
    std::vector<TProperty> FProps;
    std::vector<bool> FDead;
    size_t FRemoved = 0;
    struct THash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, uint32_t, THash, std::equal_to<>> FIndex;
    std::vector<TWatch> FWatches;
};

} // namespace sonavel::avm1
