// ContextMenu, ContextMenuItem and PrintJob. The course shows no player context menu and has no
// printer: menus are plain script objects that keep what a movie puts in them, and a print job
// never starts (start answers false, so addPage and send have nothing to do).

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

// The built-in items in the order Flash Player creates them (for-in lists them newest first).
constexpr const char* kBuiltInItems[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

NATIVE(ContextMenuConstruct) {
    if (!self) return TValue();
    vm.SetMember(self, "onSelect", TVm::Arg(a, 0));
    TObject* items = vm.NewObject();
    for (const char* name : kBuiltInItems) vm.SetMember(items, name, true);
    vm.SetMember(self, "builtInItems", items);
    vm.SetMember(self, "customItems", vm.NewArray());
    return self;
}

NATIVE(ContextMenuCopy) {
    if (!self) return TValue();
    TObject* ctor = vm.GetMember(vm.Global, "ContextMenu").Object();
    TValue made = vm.Construct(ctor, {vm.GetMember(self, "onSelect")});
    TObject* copy = made.Object();
    if (!copy) return TValue();
    TObject* from = vm.GetMember(self, "builtInItems").Object();
    TObject* to = vm.GetMember(copy, "builtInItems").Object();
    if (from && to)
        for (const char* name : kBuiltInItems) vm.SetMember(to, name, vm.GetMember(from, name));
    if (TObject* custom = vm.GetMember(self, "customItems").Object()) {
        std::vector<TValue> items;
        for (uint32_t i = 0, n = LengthOf(vm, custom); i < n && vm.Unwinding() == TUnwind::uwNone; ++i) {
            TValue item = ElementOf(vm, custom, i);
            TValue itemCopy = vm.CallMethod(item, "copy", {});
            items.push_back(itemCopy.IsUndefined() ? item : itemCopy);
        }
        vm.SetMember(copy, "customItems", vm.NewArray(items));
    }
    return copy;
}

NATIVE(ContextMenuHideBuiltIns) {
    if (TObject* items = self ? vm.GetMember(self, "builtInItems").Object() : nullptr)
        for (const char* name : kBuiltInItems) vm.SetMember(items, name, false);
    return TValue();
}

NATIVE(MenuItemConstruct) {
    if (!self) return TValue();
    vm.SetMember(self, "caption", TVm::Arg(a, 0));
    vm.SetMember(self, "onSelect", TVm::Arg(a, 1));
    vm.SetMember(self, "separatorBefore", a.size() > 2 ? TValue(vm.ToBoolean(a[2])) : TValue(false));
    vm.SetMember(self, "enabled", a.size() > 3 ? TValue(vm.ToBoolean(a[3])) : TValue(true));
    vm.SetMember(self, "visible", a.size() > 4 ? TValue(vm.ToBoolean(a[4])) : TValue(true));
    return self;
}

NATIVE(MenuItemCopy) {
    if (!self) return TValue();
    TObject* ctor = vm.GetMember(vm.Global, "ContextMenuItem").Object();
    return vm.Construct(ctor, {vm.GetMember(self, "caption"), vm.GetMember(self, "onSelect"),
                               vm.GetMember(self, "separatorBefore"), vm.GetMember(self, "enabled"),
                               vm.GetMember(self, "visible")});
}

NATIVE(PrintJobConstruct) { return self; }
NATIVE(PrintJobStart) { return false; }
NATIVE(PrintJobAddPage) { return false; }
NATIVE(PrintJobSend) { return TValue(); }
NATIVE(PrintJobZero) { return 0.0; }

} // namespace

void InstallMenuAndPrint(TVm& vm) {
    TObject* g = vm.Global;
    TObject* menu = MakeClass(vm, g, "ContextMenu", ContextMenuConstruct, ContextMenuConstruct);
    TObject* mp = vm.GetMember(menu, "prototype").Object();
    vm.DefineNative(mp, "copy", ContextMenuCopy);
    vm.DefineNative(mp, "hideBuiltInItems", ContextMenuHideBuiltIns);

    TObject* item = MakeClass(vm, g, "ContextMenuItem", MenuItemConstruct, MenuItemConstruct);
    vm.DefineNative(vm.GetMember(item, "prototype").Object(), "copy", MenuItemCopy);

    TObject* job = MakeClass(vm, g, "PrintJob", PrintJobConstruct, PrintJobConstruct);
    TObject* jp = vm.GetMember(job, "prototype").Object();
    vm.DefineNative(jp, "start", PrintJobStart);
    vm.DefineNative(jp, "addPage", PrintJobAddPage);
    vm.DefineNative(jp, "send", PrintJobSend);
    // The page and paper sizes are known only once a job has started: 0 until then, and read-only.
    TObject* zero = vm.NewFunction(PrintJobZero);
    for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"}) {
        TProperty& p = jp->SetOwn(name, TValue(), 0);
        p.Virtual = true;
        p.Getter = zero;
    }
}

} // namespace sonavel::avm1
