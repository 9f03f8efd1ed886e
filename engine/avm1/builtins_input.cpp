// Key, Mouse, Stage and Selection: host state as script objects, with listener lists.

#include "engine/avm1/builtins.h"

namespace sonavel::avm1 {

namespace {

// Gives scripts the Key, Mouse, Stage and Selection objects. The key, mouse and stage-size natives
// ask the host on each call and cache nothing, while the Selection natives return fixed answers.
// InstallInput creates each object through Broadcaster, which takes the listener methods from the
// global AsBroadcaster, so that has to be installed first.
NATIVE(KeyIsDown) { return vm.Host().KeyDown(vm.ToInt(TVm::Arg(a, 0))); }
NATIVE(KeyIsToggled) { return vm.Host().KeyToggled(vm.ToInt(TVm::Arg(a, 0))); }
NATIVE(KeyGetCode) { return double(vm.Host().LastKeyCode()); }
NATIVE(KeyGetAscii) { return double(vm.Host().LastKeyAscii()); }
NATIVE(MouseShow) {
    vm.Host().ShowMouse(true);
    // The answer is a fixed 1, whatever the pointer's state was before; hide does the same.
    return 1.0;
}
NATIVE(MouseHide) {
    vm.Host().ShowMouse(false);
    return 1.0;
}
NATIVE(StageWidth) {
    double w, h;
    vm.Host().StageSize(w, h);
    return w;
}
NATIVE(StageHeight) {
    double w, h;
    vm.Host().StageSize(w, h);
    return h;
}
// These three fixed answers serve Selection: no focus, a refused focus change, and -1 for each
// index.
NATIVE(ReturnNull) { return TValue::Null(); }
NATIVE(ReturnFalse) { return false; }
NATIVE(ReturnMinusOne) { return -1.0; }

// An object with AsBroadcaster's listener methods.
TObject* Broadcaster(TVm& vm) {
    TObject* o = vm.NewObject();
    TObject* bc = vm.GetMember(vm.Global, "AsBroadcaster").Object();
    std::vector<TValue> args{TValue(o)};
    // Without AsBroadcaster the object is still returned, but without listener methods.
    if (bc) vm.Call(vm.GetMember(bc, "initialize"), bc, args);
    return o;
}

void Getter(TVm& vm, TObject* on, const char* name, TNativeFn fn) {
    // The slot is created with an undefined value and then made virtual, so reads run fn. No
    // setter is attached here.
    TProperty& p = on->SetOwn(name, TValue(), pfDontEnum | pfDontDelete);
    p.Virtual = true;
    p.Getter = vm.NewFunction(fn);
}

} // namespace

void InstallInput(TVm& vm) {
    TObject* key = Broadcaster(vm);
    vm.Global->Define("Key", key);
    vm.DefineNative(key, "isDown", KeyIsDown);
    vm.DefineNative(key, "isToggled", KeyIsToggled);
    vm.DefineNative(key, "getCode", KeyGetCode);
    vm.DefineNative(key, "getAscii", KeyGetAscii);
    struct {
        const char* Name;
        int Code;
    } keys[] = {{"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},   {"END", 35},
                {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37},   {"PGDN", 34},
                {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},     {"UP", 38},
                {"ALT", 18}};
    // Read-only as well as hidden and undeletable, so a script cannot change a code that others
    // compare with getCode.
    for (auto& k : keys) key->Define(k.Name, double(k.Code), pfDontEnum | pfDontDelete | pfReadOnly);

    TObject* mouse = Broadcaster(vm);
    vm.Global->Define("Mouse", mouse);
    vm.DefineNative(mouse, "show", MouseShow);
    vm.DefineNative(mouse, "hide", MouseHide);

    TObject* stage = Broadcaster(vm);
    vm.Global->Define("Stage", stage);
    // Width and height are getters so that a resized stage shows up at the next read.
    Getter(vm, stage, "width", StageWidth);
    Getter(vm, stage, "height", StageHeight);
    // These four are plain stored values that only start at the defaults: a script can overwrite
    // them, and nothing here passes the change to the host.
    stage->Define("scaleMode", "showAll", pfDontEnum);
    stage->Define("align", "", pfDontEnum);
    stage->Define("showMenu", true, pfDontEnum);
    stage->Define("displayState", "normal", pfDontEnum);

    TObject* selection = Broadcaster(vm);
    vm.Global->Define("Selection", selection);
    vm.DefineNative(selection, "getFocus", ReturnNull);
    vm.DefineNative(selection, "setFocus", ReturnFalse);
    vm.DefineNative(selection, "getBeginIndex", ReturnMinusOne);
    vm.DefineNative(selection, "getEndIndex", ReturnMinusOne);
    vm.DefineNative(selection, "getCaretIndex", ReturnMinusOne);
    vm.DefineNative(selection, "setSelection", ReturnNull);
}

} // namespace sonavel::avm1
