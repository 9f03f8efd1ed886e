// The rest of Flash Player's global classes and objects, present so that scripts testing for them
// find them: constructors that make plain objects, and the System objects. Names another file
// already defined are left alone.

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

NATIVE(StubConstruct) { return self; }

void ClassIfMissing(TVm& vm, TObject* on, const char* name) {
    if (!on || on->FindOwn(name)) return;
    MakeClass(vm, on, name, StubConstruct, StubConstruct);
}

void ObjectIfMissing(TVm& vm, TObject* on, const char* name) {
    if (!on || on->FindOwn(name)) return;
    on->Define(name, vm.NewObject());
}

TObject* Package(TVm& vm, TObject* on, const char* name) {
    if (TProperty* p = on->FindOwn(name))
        if (TObject* o = p->Value.Object()) return o;
    TObject* o = vm.NewObject();
    on->Define(name, o);
    return o;
}

} // namespace

void InstallStubs(TVm& vm) {
    TObject* g = vm.Global;
    InstallAsNative(vm);
    InstallMenuAndPrint(vm);
    InstallStageProperties(vm);
    InstallLocalConnection(vm);
    InstallSockets(vm);
    for (const char* c : {"Camera", "ContextMenu", "ContextMenuItem", "LocalConnection", "Microphone", "NetConnection",
                          "NetStream", "PrintJob", "TextSnapshot", "Video", "XMLSocket"})
        ClassIfMissing(vm, g, c);
    ObjectIfMissing(vm, g, "Accessibility");
    TObject* system = Package(vm, g, "System");
    InstallSecurity(vm, system);
    for (const char* o : {"capabilities", "IME", "security"}) ObjectIfMissing(vm, system, o);
    // The flash packages came with Flash Player 8; older movies see none of them.
    if (vm.Version() >= 8) {
        TObject* flash = Package(vm, g, "flash");
        InstallExternalInterface(vm, Package(vm, flash, "external"));
        InstallFileReference(vm, Package(vm, flash, "net"));
        ClassIfMissing(vm, Package(vm, flash, "text"), "TextRenderer");
        ClassIfMissing(vm, Package(vm, flash, "geom"), "Transform");
    }
    if (vm.Version() >= 7)
        if (TObject* tf = vm.GetMember(g, "TextField").Object()) ClassIfMissing(vm, tf, "StyleSheet");
}

} // namespace sonavel::avm1
