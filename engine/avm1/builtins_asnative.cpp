// ASnative(category, index) and ASSetNative: Flash Player's numbered table of built-in functions.
// A function taken from the table is the built-in itself, whatever a script has since stored
// under its name; an index the table lacks gives a function that does nothing (Math's numbers
// still convert two arguments and answer NaN, as Math's own dispatcher does).

#include <cmath>
#include <map>
#include <utility>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

using TNativeId = std::pair<int32_t, int32_t>;

// The table of one VM: ids to the built-ins as they were installed.
struct TNativeTable final : TNativeData {
    std::map<TNativeId, TNativeFn> Fns;
};

// What a function taken from the table calls.
struct TNativeEntry final : TNativeData {
    TNativeId Id;
    TNativeFn Fn = nullptr;
};

constexpr int32_t kMathCategory = 200;

NATIVE(AsNativeEntryCall) {
    auto* entry = callee ? dynamic_cast<TNativeEntry*>(callee->Data.get()) : nullptr;
    if (!entry) return TValue();
    if (entry->Fn) return entry->Fn(vm, self, a, callee);
    if (entry->Id.first == kMathCategory) {
        for (size_t i = 0; i < a.size() && i < 2 && vm.Unwinding() == TUnwind::uwNone; ++i) vm.ToNumber(a[i]);
        return std::nan("");
    }
    return TValue();
}

TNativeTable* TableOf(TObject* callee) { return callee ? dynamic_cast<TNativeTable*>(callee->Data.get()) : nullptr; }

TObject* EntryFunction(TVm& vm, const TNativeTable* table, TNativeId id) {
    TObject* f = vm.NewFunction(AsNativeEntryCall);
    auto entry = std::make_unique<TNativeEntry>();
    entry->Id = id;
    if (table)
        if (auto it = table->Fns.find(id); it != table->Fns.end()) entry->Fn = it->second;
    f->Data = std::move(entry);
    return f;
}

NATIVE(AsNative) {
    if (a.size() < 2) return TValue();
    int32_t category = vm.ToInt(a[0]);
    if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    int32_t index = vm.ToInt(a[1]);
    if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    return EntryFunction(vm, TableOf(callee), {category, index});
}

// ASSetNative(object, category, "name,name,...", first): stores the table's functions from index
// `first` on under the names; an empty name skips its index.
NATIVE(AsSetNative) {
    if (a.size() < 3) return TValue();
    TObject* target = a[0].Object();
    int32_t category = vm.ToInt(a[1]);
    if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    std::string names = vm.ToString(a[2]);
    if (vm.Unwinding() != TUnwind::uwNone) return TValue();
    int32_t index = a.size() > 3 ? vm.ToInt(a[3]) : 0;
    if (vm.Unwinding() != TUnwind::uwNone || !target) return TValue();
    size_t pos = 0;
    while (pos <= names.size()) {
        size_t comma = names.find(',', pos);
        if (comma == std::string::npos) comma = names.size();
        std::string name = names.substr(pos, comma - pos);
        if (!name.empty()) vm.SetMember(target, name, EntryFunction(vm, TableOf(callee), {category, index}));
        ++index;
        pos = comma + 1;
    }
    return TValue();
}

struct TTableRow {
    int32_t Category;
    const char* Names; // comma-separated from index 0; an empty name leaves its index out
};

// The objects whose methods the numbered rows name.
TObject* RowOwner(TVm& vm, int32_t category) {
    switch (category) {
    case 100: return vm.Global;
    case 101: return vm.ObjectProto;
    case 103: return vm.DateProto;
    case 200: return vm.GetMember(vm.Global, "Math").Object();
    case 252: return vm.ArrayProto;
    default: return nullptr;
    }
}

constexpr TTableRow kRows[] = {
    {100, "escape,unescape,parseInt,parseFloat"},
    {101, "watch,unwatch,addProperty,valueOf,toString,hasOwnProperty,isPrototypeOf,isPropertyEnumerable"},
    {103, "getFullYear,getYear,getMonth,getDate,getDay,getHours,getMinutes,getSeconds,getMilliseconds,"
          "setFullYear,setMonth,setDate,setHours,setMinutes,setSeconds,setMilliseconds,getTime,setTime,"
          "getTimezoneOffset,toString,setYear"},
    {200, "abs,min,max,sin,cos,atan2,tan,exp,log,sqrt,round,random,floor,ceil,atan,asin,acos,pow"},
    {252, ",push,pop,concat,shift,unshift,slice,join,splice,toString,sort,reverse,sortOn"},
};

// Date's UTC forms sit 128 places after the local ones.
constexpr const char* kDateUtcNames = "getUTCFullYear,getUTCYear,getUTCMonth,getUTCDate,getUTCDay,getUTCHours,"
                                      "getUTCMinutes,getUTCSeconds,getUTCMilliseconds,setUTCFullYear,setUTCMonth,"
                                      "setUTCDate,setUTCHours,setUTCMinutes,setUTCSeconds,setUTCMilliseconds";

void AddRow(TVm& vm, TNativeTable& table, TObject* owner, int32_t category, int32_t first, std::string_view names) {
    if (!owner) return;
    int32_t index = first;
    size_t pos = 0;
    while (pos <= names.size()) {
        size_t comma = names.find(',', pos);
        if (comma == std::string_view::npos) comma = names.size();
        std::string_view name = names.substr(pos, comma - pos);
        if (TProperty* p = name.empty() ? nullptr : owner->FindOwn(name, true))
            if (TObject* f = p->Value.Object(); f && f->Native) table.Fns[{category, index}] = f->Native;
        ++index;
        pos = comma + 1;
    }
}

} // namespace

void InstallAsNative(TVm& vm) {
    auto table = std::make_unique<TNativeTable>();
    for (const TTableRow& row : kRows) AddRow(vm, *table, RowOwner(vm, row.Category), row.Category, 0, row.Names);
    AddRow(vm, *table, vm.DateProto, 103, 128, kDateUtcNames);
    if (vm.ArrayCtor && vm.ArrayCtor->Native) table->Fns[{252, 0}] = vm.ArrayCtor->Native;
    TObject* asNative = vm.NewFunction(AsNative);
    TObject* asSetNative = vm.NewFunction(AsSetNative);
    auto copy = std::make_unique<TNativeTable>();
    copy->Fns = table->Fns;
    asNative->Data = std::move(table);
    asSetNative->Data = std::move(copy);
    vm.Global->Define("ASnative", asNative);
    vm.Global->Define("ASSetNative", asSetNative);
}

} // namespace sonavel::avm1
