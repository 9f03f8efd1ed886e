/*
 * Keeps a script object's properties in insertion order in a vector, with a hash index from the
 * name, folded when the VM ignores case, to the slot number. Deleting a property only marks its
 * slot dead, so the other slot numbers stay valid until a rehash packs the table and rebuilds the
 * index. Walks over the table therefore have to skip dead slots, while lookups go through the
 * index and never meet one.
 */
#include "engine/avm1/object.h"

#include <algorithm>
#include <cctype>

#include "engine/avm1/vm.h"

namespace sonavel::avm1 {

namespace {
std::string Key(const TVm& vm, std::string_view name) {
    if (vm.CaseSensitive()) return std::string(name);
    std::string k;
    FoldCase(name, k);
    return k;
}
} // namespace

bool HiddenForVersion(uint16_t flags, int v) {
    // Every version bit is 0x80 or higher, so ordinary flags leave early. With 0x400, version 6
    // hides the property and version 7 shows it; 0x100 hides it in version 6 alone.
    if (flags < 0x80) return false;
    return ((flags & 0x80) && v <= 5) || ((flags & 0x100) && v == 6) || ((flags & 0x400) && v <= 6) ||
           ((flags & 0x1000) && v <= 7) || ((flags & 0x2000) && v <= 8) || ((flags & 0x4000) && v <= 9);
}

TObject::TObject(TVm& vm, TObject* proto, TObjectClass cls) : FVm(vm), FClass(cls), FProto(proto) {}

TProperty* TObject::FindOwn(std::string_view name, bool evenHidden) {
    if (FProps.empty()) return nullptr;
    decltype(FIndex)::iterator it;
    if (FVm.CaseSensitive()) {
        it = FIndex.find(name);
    } else {
        thread_local std::string lower;
        FoldCase(name, lower);
        it = FIndex.find(std::string_view(lower));
    }
    if (it == FIndex.end()) return nullptr;
    TProperty* p = &FProps[it->second];
    if (!evenHidden && p->Flags >= 0x80 && HiddenForVersion(p->Flags, FVm.RunVersion())) return nullptr;
    return p;
}

TProperty& TObject::SetOwn(std::string_view name, TValue value, uint8_t flags) {
    std::string k = Key(FVm, name);
    auto it = FIndex.find(k);
    // An existing property, even a hidden one, gets only the new value: its flags, accessors,
    // serial and original spelling stay, and `flags` is ignored.
    if (it != FIndex.end()) {
        TProperty& p = FProps[it->second];
        p.Value = std::move(value);
        return p;
    }
    // The size before the push is the new slot's number, so this has to come first.
    FIndex.emplace(std::move(k), uint32_t(FProps.size()));
    static uint64_t nextSerial = 0;
    FProps.push_back(TProperty{std::string(name), std::move(value), flags, nullptr, nullptr, false, ++nextSerial});
    FDead.push_back(false);
    return FProps.back();
}

void TObject::Define(std::string_view name, TValue value, uint8_t flags) {
    TProperty& p = SetOwn(name, std::move(value), flags);
    // Needed because SetOwn leaves the flags of an existing property alone.
    p.Flags = flags;
    p.Virtual = false;
    p.Getter = p.Setter = nullptr;
}

bool TObject::DeleteOwn(std::string_view name) {
    auto it = FIndex.find(Key(FVm, name));
    if (it == FIndex.end()) return false;
    uint32_t idx = it->second;
    if (FProps[idx].Flags & pfDontDelete) return false;
    FIndex.erase(it);
    FDead[idx] = true;
    FProps[idx].Value = TValue();
    FRemoved++;
    // With 40 slots the 21st removal packs the table (42 > 40); with 20 slots it is the 17th,
    // because of the minimum.
    if (FRemoved > 16 && FRemoved * 2 > FProps.size()) Rehash();
    return true;
}

void TObject::Rehash() {
    std::vector<TProperty> live;
    live.reserve(FProps.size() - FRemoved);
    for (size_t i = 0; i < FProps.size(); ++i)
        if (!FDead[i]) live.push_back(std::move(FProps[i]));
    FProps = std::move(live);
    FDead.assign(FProps.size(), false);
    FRemoved = 0;
    FIndex.clear();
    for (uint32_t i = 0; i < FProps.size(); ++i) FIndex.emplace(Key(FVm, FProps[i].Name), i);
}

void TObject::ForEachOwn(const std::function<void(TProperty&)>& fn) {
    for (size_t i = 0; i < FProps.size(); ++i)
        if (!FDead[i]) fn(FProps[i]);
}

std::vector<std::string> TObject::OwnNames(bool includeHidden) const {
    std::vector<std::string> out;
    // Version-hidden names are left out even when `includeHidden` is set, which only lets dontEnum
    // ones through.
    for (size_t i = FProps.size(); i-- > 0;)
        if (!FDead[i] && (includeHidden || !(FProps[i].Flags & pfDontEnum)) &&
            !HiddenForVersion(FProps[i].Flags, FVm.RunVersion()))
            out.push_back(FProps[i].Name);
    return out;
}

void TObject::ForEachReference(const std::function<void(TObject*)>& fn) const {
    if (FProto) fn(FProto);
    for (size_t i = 0; i < FProps.size(); ++i) {
        // A dead slot has lost its value but still holds its accessor pointers, which must not be
        // reported.
        if (FDead[i]) continue;
        const TProperty& p = FProps[i];
        if (TObject* o = p.Value.Object()) fn(o);
        if (p.Getter) fn(p.Getter);
        if (p.Setter) fn(p.Setter);
    }
    for (const auto& w : FWatches) {
        if (w.Callback) fn(w.Callback);
        if (TObject* o = w.UserData.Object()) fn(o);
    }
    if (TObject* o = Primitive.Object()) fn(o);
    if (Script) {
        for (const auto& e : Script->Scope)
            if (e.Object) fn(e.Object);
        if (Script->BaseClip) fn(Script->BaseClip);
    }
    for (TObject* i : Interfaces) fn(i);
    if (SuperProto) fn(SuperProto);
    if (SuperThis) fn(SuperThis);
    if (Data) Data->ForEachReference(fn);
}

} // namespace sonavel::avm1
