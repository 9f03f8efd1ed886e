/*
 * Joins script values and stage state for keyboard focus, the tab order, the focus rectangle,
 * dragging and drop targets. Requests go through the bridge: an object's adapter gives its script
 * object, whose members are read here and turned into plain settings or stage calls. Handler calls
 * either run at once, when script is already running, or are appended to FQueue. The focus
 * rectangle setting lives in two places, on the stage or in the object's own "__focusrect" slot,
 * and the reader and the writer must pick the same one.
 */
#include "engine/player/avm1_input.h"

#include <cmath>
#include <vector>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

// The range test comes before the cast: without it code 256 would wrap to 0 and report another
// key.
bool TAvm1Bridge::KeyToggled(int code) { return code >= 0 && code < 256 && FStage.KeyToggled(uint8_t(code)); }

void TAvm1Bridge::QueueMethodWith(movie::TDisplayObject& object, const std::string& method, std::vector<avm1::TValue> args) {
    TClipAdapter* a = Adapter(object);
    TQueued q;
    // The weak reference means a queued call does not keep its display object alive. The script
    // object is looked up now, not when the call runs.
    q.Target = object.weak_from_this();
    q.TargetObject = a->Object();
    q.Method = method;
    q.Args = std::move(args);
    FQueue.push_back(std::move(q));
}

// Members that are undefined leave the defaults of TTabSettings in place, so "not set" stays
// distinct from an explicit false.
movie::TTabSettings TAvm1Bridge::TabSettings(movie::TDisplayObject& object) {
    movie::TTabSettings out;
    avm1::TObject* self = Adapter(object)->Object();
    if (!self) return out;
    avm1::TValue enabled = FVm->GetMember(self, "tabEnabled");
    if (!enabled.IsUndefined()) out.Enabled = FVm->ToBoolean(enabled) ? 1 : 0;
    avm1::TValue children = FVm->GetMember(self, "tabChildren");
    if (!children.IsUndefined()) out.Children = FVm->ToBoolean(children);
    if (object.Kind() == movie::TDisplayKind::dkMovieClip) {
        static const char* const handlers[] = {"onPress", "onRelease", "onReleaseOutside", "onRollOver",
                                               "onRollOut", "onDragOver", "onDragOut"};
        // One handler is enough, and HasProperty is not asked again once ButtonMode is true.
        for (const char* h : handlers) out.ButtonMode = out.ButtonMode || FVm->HasProperty(self, h);
    }
    // Only the object's own slot counts, and only a boolean: the null that SetFocusRectFromScript
    // can store leaves FocusRect at its default.
    if (const avm1::TProperty* rect = self->FindOwn("__focusrect"); rect && rect->Value.IsBoolean())
        out.FocusRect = rect->Value.Bool() ? 1 : 0;
    avm1::TValue index = FVm->GetMember(self, "tabIndex");
    if (!index.IsNullish()) {
        // Compared as 32-bit signed whole numbers; -1 keeps the object out of the order.
        double n = FVm->ToNumber(index);
        // ToInt32 turns NaN into 0, a valid index, hence the separate NaN test on n. Large values
        // wrap: 4294967295 becomes -1 and gives no index.
        int32_t i = avm1::ToInt32(n);
        if (!std::isnan(n) && i != -1) {
            out.HasIndex = true;
            out.Index = i;
        }
    }
    return out;
}

void TAvm1Bridge::FocusMoved(movie::TDisplayObject* from, movie::TDisplayObject* to) {
    auto objectOf = [&](movie::TDisplayObject* o) {
        avm1::TObject* so = o ? Adapter(*o)->Object() : nullptr;
        return so ? avm1::TValue(so) : avm1::TValue::Null();
    };
    avm1::TObject* selection = FVm->GetMember(FVm->Global, "Selection").Object();
    if (FRunning) {
        // Selection.setFocus: the handlers run before the call returns.
        auto call = [&](movie::TDisplayObject* o, const char* method, avm1::TValue arg) {
            // Removal is checked just before each call, so if onKillFocus removes the clip gaining
            // focus, its onSetFocus is skipped.
            avm1::TObject* self = o && !o->Removed() ? Adapter(*o)->Object() : nullptr;
            if (!self) return;
            avm1::TValue fn = FVm->GetMember(self, method);
            if (fn.IsObject() && fn.Object()->IsFunction()) FVm->CallFromHost(avm1::TValue(self), method, {arg});
        };
        // Both arguments are taken before any handler runs, since a handler can change the
        // objects.
        avm1::TValue toValue = objectOf(to), fromValue = objectOf(from);
        call(from, "onKillFocus", toValue);
        call(to, "onSetFocus", fromValue);
        if (selection) FVm->CallFromHost(avm1::TValue(selection), "__checkFocus", {});
        return;
    }
    // Tab and the mouse: after the handlers of the key or press that moved it.
    if (from) QueueMethodWith(*from, "onKillFocus", {objectOf(to)});
    if (to) QueueMethodWith(*to, "onSetFocus", {objectOf(from)});
    // Pushed after both handlers to keep the order of the direct branch. Target stays unset
    // because Selection is not a display object.
    TQueued q;
    q.TargetObject = selection;
    q.Method = "__checkFocus";
    if (q.TargetObject) FQueue.push_back(std::move(q));
}

void TAvm1Bridge::FocusKeyEvent(movie::TDisplayObject& object, bool down) {
    QueueMethodWith(object, down ? "onKeyDown" : "onKeyUp", {});
}

void NoteButtonClipActions(movie::TDisplayObject& object, const std::vector<swf::TClipActionRecord>& actions) {
    constexpr uint32_t kButtonEvents = swf::cePress | swf::ceRelease | swf::ceReleaseOutside | swf::ceRollOver |
                                       swf::ceRollOut | swf::ceDragOver | swf::ceDragOut;
    movie::TMovieClip* clip = object.AsMovieClip();
    if (!clip) return;
    // The flag is only ever switched on; a clip without a matching record keeps the setting it
    // had.
    for (const auto& rec : actions)
        if (rec.Events & kButtonEvents) clip->SetHandlesMouse(true);
}

namespace {
constexpr const char* kFocusRectSlot = "__focusrect";
// True when the stage holds the setting: before version 6, or for an object with no container.
bool GlobalFocusRect(TAvm1Bridge& bridge, movie::TDisplayObject& object) {
    return bridge.Vm().Version() < 6 || !object.Container();
}
} // namespace

avm1::TValue FocusRectProperty(TAvm1Bridge& bridge, movie::TDisplayObject& object) {
    bool shown = bridge.Stage().FocusRectShown();
    // The version test comes first, so old movies get a number even for a root, while later ones
    // get a boolean there.
    if (bridge.Vm().Version() < 6) return shown ? 1.0 : 0.0;
    if (!object.Container()) return shown;
    avm1::TObject* self = bridge.Adapter(object)->Object();
    const avm1::TProperty* slot = self ? self->FindOwn(kFocusRectSlot) : nullptr;
    return slot ? slot->Value : avm1::TValue::Null();
}

void SetFocusRectFromScript(TAvm1Bridge& bridge, movie::TDisplayObject& object, const avm1::TValue& value) {
    avm1::TVm& vm = bridge.Vm();
    if (GlobalFocusRect(bridge, object)) {
        // Null and undefined change nothing; objects and numbers that are zero turn it off;
        // strings count by their number, so text that is no number leaves it on.
        if (value.IsNullish()) return;
        bool on;
        // For strings, "0" gives 0 and turns it off, while "abc" gives NaN, and NaN != 0 is true.
        if (value.IsObject()) on = false;
        else if (value.IsBoolean()) on = value.Bool();
        else on = vm.ToNumber(value) != 0;
        bridge.Stage().SetFocusRectShown(on);
        return;
    }
    avm1::TObject* self = bridge.Adapter(object)->Object();
    if (!self) return;
    // Null and undefined are both stored as null, which returns the object to the unset state that
    // FocusRectProperty reports. The slot is hidden from enumeration.
    self->SetOwn(kFocusRectSlot, value.IsNullish() ? avm1::TValue::Null() : avm1::TValue(vm.ToBoolean(value)),
                 avm1::pfDontEnum);
}

bool ScriptMayFocus(TAvm1Bridge& bridge, movie::TDisplayObject* object) {
    // A null object, which clears the focus, is allowed in every version.
    return !object || object->Kind() == movie::TDisplayKind::dkEditText || bridge.Vm().Version() >= 7;
}

void StartDragFromScript(TAvm1Bridge& bridge, movie::TDisplayObject& object, bool lockCenter,
                         const avm1::TClipBounds* constraint) {
    if (!constraint) {
        bridge.Stage().StartDrag(object, lockCenter, nullptr);
        return;
    }
    // Infinite and NaN edges become 0. Others are clamped before scaling, so 1e9 pixels counts as
    // 1e7.
    auto twips = [](double px) { return std::isfinite(px) ? std::clamp(px, -1e7, 1e7) * kTwipsPerPixel : 0.0; };
    TBounds b{twips(constraint->XMin), twips(constraint->YMin), twips(constraint->XMax), twips(constraint->YMax)};
    bridge.Stage().StartDrag(object, lockCenter, &b);
}

std::string DropTargetPath(TAvm1Bridge& bridge, movie::TDisplayObject& object) {
    movie::TDisplayObject* target = bridge.Stage().DropTarget(object);
    if (!target) return std::string();
    std::vector<const movie::TDisplayObject*> chain;
    // The walk goes from the target upwards and stops before the object with no container, so the
    // root's name is left out. For b inside a, the chain is b, a, and reading it backwards gives
    // "/a/b".
    for (const movie::TDisplayObject* o = target; o && o->Container(); o = o->Container()) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->Name();
    // An empty chain means the target is the root itself, giving "/", distinct from "" for no
    // target.
    return path.empty() ? "/" : path;
}

} // namespace sonavel::player
