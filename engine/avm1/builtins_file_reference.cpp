// flash.net.FileReference and FileReferenceList. A lesson may not open file dialogs, so every
// dialog a movie asks for is answered as a user who cancels it: browse and download accept valid
// arguments (true), and once the running scripts are done the listeners hear onCancel. Nothing
// is read, written or sent.

#include <utility>

#include "engine/avm1/builtins.h"
#include "engine/avm1/builtins_extra.h"

namespace sonavel::avm1 {

namespace {

// Timers with this interval run as soon as the scripts that set them are done (see
// RunPendingLoads); the event is delivered on the same frame, as a dialog answer is.
constexpr double kDeliveryMark = -1;

struct TDeferredEvent final : TNativeData {
    TObject* Target = nullptr;
    std::string Event;
    void ForEachReference(const std::function<void(TObject*)>& fn) const override { fn(Target); }
};

NATIVE(DeliverEvent) {
    auto* e = callee ? dynamic_cast<TDeferredEvent*>(callee->Data.get()) : nullptr;
    if (!e || !e->Target) return TValue();
    vm.CallMethod(e->Target, "broadcastMessage", {TValue(e->Event), TValue(e->Target)});
    return TValue();
}

void BroadcastLater(TVm& vm, TObject* target, const char* event) {
    TObject* fn = vm.NewFunction(DeliverEvent);
    auto e = std::make_unique<TDeferredEvent>();
    e->Target = target;
    e->Event = event;
    fn->Data = std::move(e);
    TVm::TTimer t;
    t.Id = vm.NextTimerId();
    t.NextMs = vm.Host().TimeMs();
    t.IntervalMs = kDeliveryMark;
    t.Repeat = false;
    t.Target = fn;
    vm.Timers().push_back(std::move(t));
}

bool Unwinding(TVm& vm) { return vm.Unwinding() != TUnwind::uwNone; }

enum class TFilterCheck : uint8_t { fcValid, fcInvalid, fcThrown };

// A filter field the filter object holds itself (a getter counts; an inherited value does not).
// An exception from a getter makes the filter invalid; one from toString goes to the script.
TFilterCheck FilterField(TVm& vm, TObject* filter, const char* name, bool required) {
    if (!filter->FindOwn(name)) return required ? TFilterCheck::fcInvalid : TFilterCheck::fcValid;
    TValue v = vm.GetMember(filter, name);
    if (vm.Unwinding() == TUnwind::uwThrow) {
        vm.TakeThrown();
        return TFilterCheck::fcInvalid;
    }
    if (Unwinding(vm)) return TFilterCheck::fcThrown;
    std::string s = vm.ToString(v);
    if (Unwinding(vm)) return TFilterCheck::fcThrown;
    return required && s.empty() ? TFilterCheck::fcInvalid : TFilterCheck::fcValid;
}

// browse([filters]): no argument browses everything; otherwise a non-empty array of objects with
// a description and an extension (macType optional).
TFilterCheck CheckTypeList(TVm& vm, const std::vector<TValue>& a) {
    if (a.empty()) return TFilterCheck::fcValid;
    TObject* list = a[0].Object();
    if (!list || list->Class() != TObjectClass::ocArray || LengthOf(vm, list) == 0) return TFilterCheck::fcInvalid;
    for (uint32_t i = 0, n = LengthOf(vm, list); i < n; ++i) {
        TObject* filter = ElementOf(vm, list, i).Object();
        if (Unwinding(vm)) return TFilterCheck::fcThrown;
        if (!filter) return TFilterCheck::fcInvalid;
        for (auto [name, required] : {std::pair{"description", true}, {"extension", true}, {"macType", false}}) {
            TFilterCheck c = FilterField(vm, filter, name, required);
            if (c != TFilterCheck::fcValid) return c;
        }
    }
    return TFilterCheck::fcValid;
}

NATIVE(FileConstruct) {
    if (!self) return TValue();
    vm.CallMethod(vm.GetMember(vm.Global, "AsBroadcaster"), "initialize", {TValue(self)});
    return self;
}

NATIVE(FileBrowse) {
    if (!self) return false;
    TFilterCheck c = CheckTypeList(vm, a);
    if (c == TFilterCheck::fcThrown) return TValue();
    if (c == TFilterCheck::fcInvalid) return false;
    BroadcastLater(vm, self, "onCancel");
    return true;
}

NATIVE(FileDownload) {
    if (!self || a.empty()) return false;
    std::string url = vm.ToString(a[0]);
    if (Unwinding(vm) || url.empty()) return Unwinding(vm) ? TValue() : TValue(false);
    BroadcastLater(vm, self, "onCancel");
    return true;
}

// With no file chosen there is nothing to upload.
NATIVE(FileUpload) { return false; }
NATIVE(FileCancel) { return TValue(); }

} // namespace

void InstallFileReference(TVm& vm, TObject* package) {
    TObject* fr = MakeClass(vm, package, "FileReference", FileConstruct, FileConstruct);
    TObject* fp = vm.GetMember(fr, "prototype").Object();
    vm.DefineNative(fp, "browse", FileBrowse);
    vm.DefineNative(fp, "download", FileDownload);
    vm.DefineNative(fp, "upload", FileUpload);
    vm.DefineNative(fp, "cancel", FileCancel);

    TObject* frl = MakeClass(vm, package, "FileReferenceList", FileConstruct, FileConstruct);
    vm.DefineNative(vm.GetMember(frl, "prototype").Object(), "browse", FileBrowse);
}

} // namespace sonavel::avm1
