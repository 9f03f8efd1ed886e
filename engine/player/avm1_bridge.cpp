#include "engine/player/avm1_bridge.h"
#include "engine/player/avm1_input.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "engine/avm1/builtins_loading.h"
#include "engine/base/diagnostics.h"
#include "engine/movie/button_object.h"
#include "engine/movie/edit_text_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/sound_host.h"
#include "engine/movie/stage.h"

namespace sonavel::player {

using avm1::TValue;

namespace {

const char* EventMethod(uint32_t event) {
    switch (event) {
    case swf::ceLoad: return "onLoad";
    case swf::ceEnterFrame: return "onEnterFrame";
    case swf::ceUnload: return "onUnload";
    case swf::ceMouseMove: return "onMouseMove";
    case swf::ceMouseDown: return "onMouseDown";
    case swf::ceMouseUp: return "onMouseUp";
    case swf::ceKeyDown: return "onKeyDown";
    case swf::ceKeyUp: return "onKeyUp";
    case swf::ceData: return "onData";
    case swf::cePress: return "onPress";
    case swf::ceRelease: return "onRelease";
    case swf::ceReleaseOutside: return "onReleaseOutside";
    case swf::ceRollOver: return "onRollOver";
    case swf::ceRollOut: return "onRollOut";
    case swf::ceDragOver: return "onDragOver";
    case swf::ceDragOut: return "onDragOut";
    default: return nullptr;
    }
}

// `o` and everything in it, parents first (defined below).
void Walk(movie::TDisplayObject& o, const std::function<void(movie::TDisplayObject&)>& fn);

} // namespace

TAvm1Bridge::TAvm1Bridge(movie::TStage& stage, const TPlayerServices& services) : FStage(stage), FServices(services) {
    FVm = std::make_unique<avm1::TVm>(stage.Movie().Version(), this);
    avm1::TScriptLimits limits;
    limits.MaxDepth = std::max<int>(1, stage.Movie().MaxRecursion);
    limits.TimeoutSeconds = stage.Movie().ScriptTimeoutSeconds > 0 ? stage.Movie().ScriptTimeoutSeconds : 15;
    FVm->SetLimits(limits);
    FVm->StartFrameBudget(); // the first frame's scripts run before any FrameStarting
    // Flash Player puts its platform and version on _level0 as $version.
#ifdef _WIN32
    const char* platform = "WIN ";
#else
    const char* platform = "LNX ";
#endif
    FVm->SetMember(Adapter(stage.Root())->Object(), "$version",
                   TValue(platform + std::to_string(services.PlayerVersion) + ",0,0,0"));
    std::string path = stage.Movie().Path;
    if (!path.empty()) {
        std::error_code ec;
        auto abs = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
        FBaseFolder = abs.parent_path().string();
    }
}

TAvm1Bridge::~TAvm1Bridge() {
    // Display objects may outlive the bridge for a moment; make sure none points at an adapter.
    for (auto& a : FAdapters)
        if (auto* o = a->Get()) o->SetScriptObject(nullptr);
}

TClipAdapter* TAvm1Bridge::Adapter(movie::TDisplayObject& object) {
    if (auto* a = static_cast<TClipAdapter*>(object.ScriptObject())) return a;
    FAdapters.push_back(std::make_unique<TClipAdapter>(*this, object));
    TClipAdapter* a = FAdapters.back().get();
    object.SetScriptObject(a);
    avm1::TObject* proto = FVm->ObjectProto;
    switch (object.Kind()) {
    case movie::TDisplayKind::dkMovieClip: proto = FVm->MovieClipProto; break;
    case movie::TDisplayKind::dkButton: proto = FVm->ButtonProto ? FVm->ButtonProto : FVm->ObjectProto; break;
    case movie::TDisplayKind::dkEditText: proto = FVm->TextFieldProto ? FVm->TextFieldProto : FVm->ObjectProto; break;
    default: break;
    }
    // A sprite exported under a name given to Object.registerClass gets that class.
    if (object.Kind() == movie::TDisplayKind::dkMovieClip && object.CharacterId())
        if (avm1::TObject* p = RegisteredPrototype(object)) proto = p;
    a->SetObject(FVm->NewClipObject(a, proto));
    if (object.Kind() == movie::TDisplayKind::dkButton) DefineButtonTabIndex(*FVm, a->Object());
    if (object.Kind() == movie::TDisplayKind::dkEditText) {
        WireTextField(object);
        std::weak_ptr<movie::TDisplayObject> weak = object.weak_from_this();
        static_cast<movie::TEditTextObject&>(object).SetOnChanged([this, weak] {
            auto o = weak.lock();
            if (!o) return;
            auto& f = static_cast<movie::TEditTextObject&>(*o);
            std::string name;
            if (avm1::TObject* owner = VariableOwner(f, name); owner && !name.empty())
                FVm->SetMember(owner, name, f.Text());
            TClipAdapter* fa = Adapter(*o);
            TQueued q;
            q.Target = weak;
            q.TargetObject = fa->Object();
            q.Method = "onChanged";
            q.Args = {TValue(fa->Object())};
            FQueue.push_back(std::move(q));
        });
    }
    if ((object.Kind() == movie::TDisplayKind::dkMovieClip || object.Kind() == movie::TDisplayKind::dkButton) &&
        object.Name().empty() && object.Container())
        object.SetName(FStage.NextInstanceName());
    return a;
}

avm1::TValue TAvm1Bridge::RegisteredClass(movie::TDisplayObject& object) {
    // Object.registerClass names a symbol of the movie whose script called it: a movie loaded
    // into a clip registers its own symbols, not the loading movie's of the same name.
    const movie::TMovieDefinition& m = object.OwnerMovie();
    for (auto& [key, ctor] : FMovieClasses) {
        if (key.first != &m) continue;
        auto id = m.Library.FindExport(key.second);
        if (id && *id == object.CharacterId()) return TValue(ctor);
    }
    // Registrations made outside a queued script, for the stage's own symbols.
    for (auto& [name, ctor] : FVm->RegisteredClasses) {
        bool claimed = false;
        for (auto& [key, c] : FMovieClasses) claimed |= key.second == name && c == ctor;
        if (claimed) continue;
        auto id = FStage.Library().FindExport(name);
        if (id && *id == object.CharacterId()) return TValue(ctor);
    }
    return TValue();
}

avm1::TObject* TAvm1Bridge::RegisteredPrototype(movie::TDisplayObject& object) {
    TValue ctor = RegisteredClass(object);
    return ctor.IsObject() ? FVm->GetMember(ctor, "prototype").Object() : nullptr;
}

std::shared_ptr<const movie::TTimeline> TAvm1Bridge::EmptyTimeline() {
    if (!FEmptyTimeline) {
        FEmptyTimeline = std::make_shared<movie::TTimeline>();
        FEmptyTimeline->Frames.resize(1);
        FEmptyTimeline->DeclaredFrames = 1;
    }
    return FEmptyTimeline;
}

// ---------------------------------------------------------------- script host

void TAvm1Bridge::QueueFrameActions(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) {
    QueueBundle(clip, actions, true);
}

void TAvm1Bridge::QueueGotoFrameActions(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) {
    // After a jump, the objects it placed run their first frames before the target frame's
    // script; a goto to the next frame is an ordinary step.
    TClipAdapter* a = Adapter(clip);
    bool step = a->LastQueuedFrame && clip.CurrentFrame() == a->LastQueuedFrame + 1;
    QueueBundle(clip, actions, step);
}

void TAvm1Bridge::QueueFrameActionsAfterPlacing(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) {
    QueueBundle(clip, actions, true, true);
}

namespace {
// A movie made for ActionScript 3 loaded into a clip: its action tags are not run.
bool ForeignScripts(const movie::TDisplayObject& o) {
    constexpr uint32_t kActionScript3 = 0x08; // FileAttributes flag
    const movie::TMovieDefinition& m = o.OwnerMovie();
    return &m != &o.Stage().Movie() && (m.FileAttributes & kActionScript3) != 0;
}
} // namespace

void TAvm1Bridge::QueueBundle(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions, bool childrenAfter,
                              bool childrenFirst) {
    if (ForeignScripts(clip)) return;
    auto bytes = clip.OwnerMovie().Bytes;
    int codeVersion = clip.OwnerMovie().Version();
    if (!bytes) return;
    TClipAdapter* a = Adapter(clip);
    a->LastQueuedFrame = clip.CurrentFrame();
    TBundle b;
    b.Clip = &clip;
    b.Newborn = !a->EnteredOnce;
    b.Created = clip.InstanceId();
    a->EnteredOnce = true;
    for (const movie::TFrameTag& tag : actions) {
        TQueued q;
        q.Target = clip.weak_from_this();
        q.Code = bytes;
        q.Version = codeVersion;
        q.Start = size_t(tag.Body.data() - bytes->data());
        q.Length = tag.Body.size();
        if (q.Start > bytes->size()) continue;
        b.Items.push_back(std::move(q));
    }
    // New descendants queued while this clip's frame was being built run with it: after its
    // scripts, or before them when the frame placed them ahead of its DoAction tags.
    auto isDescendant = [&](movie::TDisplayObject* o) {
        for (movie::TDisplayObject* p = o ? o->Container() : nullptr; p; p = p->Container())
            if (p == &clip) return true;
        return false;
    };
    std::vector<TBundle> keep;
    std::vector<TQueued> kids;
    for (auto& pending : FPending) {
        if (childrenAfter && pending.Newborn && isDescendant(pending.Clip)) {
            for (auto& item : pending.Items) kids.push_back(std::move(item));
        } else {
            keep.push_back(std::move(pending));
        }
    }
    FPending = std::move(keep);
    if (childrenFirst) {
        for (auto& item : b.Items) kids.push_back(std::move(item));
        b.Items = std::move(kids);
    } else {
        for (auto& item : kids) b.Items.push_back(std::move(item));
    }
    FPending.push_back(std::move(b));
}

void TAvm1Bridge::FlushPending(bool reverse) {
    std::vector<TBundle> bundles = std::move(FPending);
    FPending.clear();
    // Clips that advanced run newest first (so a parent after its children), as Flash Player's
    // execution list does.
    if (reverse)
        std::stable_sort(bundles.begin(), bundles.end(),
                         [](const TBundle& x, const TBundle& y) { return x.Created > y.Created; });
    for (auto& b : bundles)
        for (auto& item : b.Items) FQueue.push_back(std::move(item));
}

void TAvm1Bridge::QueueInitActions(movie::TMovieClip& root, uint16_t spriteId, const movie::TFrameTag& tag) {
    if (ForeignScripts(root)) return;
    const movie::TMovieDefinition& owner = root.OwnerMovie();
    if (!FInitDone.insert({&owner, spriteId}).second) return;
    auto bytes = owner.Bytes;
    if (!bytes || tag.Body.size() < 2) return;
    Adapter(root);
    TQueued q;
    q.Target = root.weak_from_this();
    q.Code = bytes;
    q.Version = owner.Version();
    q.Start = size_t(tag.Body.data() - bytes->data()) + 2;
    q.Length = tag.Body.size() - 2;
    // Init actions run before anything else of the frame, the constructors of what it placed too.
    FInits.push_back(std::move(q));
}

namespace {
// Clip actions are part of the PlaceObject in the parent's timeline, so of the parent's movie.
std::shared_ptr<const std::vector<uint8_t>> PlacedBytes(const movie::TDisplayObject& object) {
    return object.Container() ? object.Container()->OwnerMovie().Bytes : object.Stage().Movie().Bytes;
}
int TreeDepth(const movie::TDisplayObject& o) {
    int d = 0;
    for (auto* p = o.Container(); p; p = p->Container()) ++d;
    return d;
}
bool IsAncestor(const movie::TDisplayObject* ancestor, const movie::TDisplayObject* o) {
    for (auto* p = o ? o->Container() : nullptr; p; p = p->Container())
        if (p == ancestor) return true;
    return false;
}
} // namespace

void TAvm1Bridge::ObjectPlaced(movie::TDisplayObject& object, const swf::TPlaceObject* place) {
    TClipAdapter* a = Adapter(object);
    if (place) a->ClipActions = place->ClipActions;
    NoteButtonClipActions(object, a->ClipActions);
    if (object.Kind() == movie::TDisplayKind::dkEditText) SyncField(object);
    if (object.Kind() != movie::TDisplayKind::dkMovieClip) return;
    if (FRunning) {
        // Made by a script (attachMovie, duplicateMovieClip): initialize and construct at once.
        auto bytes = PlacedBytes(object);
        for (auto& rec : a->ClipActions)
            if ((rec.Events & swf::ceInitialize) && bytes)
                FVm->RunBlock(bytes, rec.Offset, rec.Actions.size(), a->Object(), FStage.Movie().Version());
        Construct(object);
    } else {
        // Placed by a timeline: children were placed (and recorded) before their parent, but
        // Flash Player initializes the parent first.
        TPlaced entry{object.weak_from_this(), &object};
        size_t insertAt = FPlaced.size();
        for (size_t i = 0; i < FPlaced.size(); ++i)
            if (IsAncestor(&object, FPlaced[i].Raw)) {
                insertAt = i;
                break;
            }
        FPlaced.insert(FPlaced.begin() + long(insertAt), entry);
    }
    // onLoad comes right before the clip's first frame script.
    // No target object is kept: a clip removed before its load event runs never hears it.
    auto bytes = PlacedBytes(object);
    std::vector<TQueued> loads;
    for (auto& rec : a->ClipActions) {
        if (!(rec.Events & swf::ceLoad) || !bytes) continue;
        TQueued q;
        q.Target = object.weak_from_this();
        q.Code = bytes;
        q.Start = rec.Offset;
        q.Length = rec.Actions.size();
        loads.push_back(std::move(q));
    }
    TQueued m;
    m.Target = object.weak_from_this();
    m.Method = "onLoad";
    loads.push_back(std::move(m));
    for (auto it = loads.rbegin(); it != loads.rend(); ++it) AddToBundle(object, std::move(*it), true);
}

void TAvm1Bridge::Construct(movie::TDisplayObject& object) {
    TClipAdapter* a = Adapter(object);
    auto bytes = PlacedBytes(object);
    for (auto& rec : a->ClipActions)
        if ((rec.Events & swf::ceConstruct) && bytes)
            FVm->RunBlock(bytes, rec.Offset, rec.Actions.size(), a->Object(), FStage.Movie().Version());
    if (a->Constructed) return;
    a->Constructed = true;
    avm1::TObject* obj = a->Object();
    // A class registered by the init actions of the frame that placed the clip applies to it.
    if (obj->Proto() == FVm->MovieClipProto && object.CharacterId())
        if (avm1::TObject* p = RegisteredPrototype(object)) obj->SetProto(p);
    avm1::TObject* proto = obj->Proto();
    if (proto && proto != FVm->MovieClipProto) {
        // The class registered for the symbol is what constructs it (its prototype's constructor
        // may be one it inherits).
        TValue ctor = object.CharacterId() ? RegisteredClass(object) : TValue();
        if (!ctor.IsObject() || FVm->GetMember(ctor, "prototype").Object() != proto) ctor = FVm->GetMember(proto, "constructor");
        if (ctor.IsObject() && ctor.Object()->IsFunction()) FVm->CallFunctionFromHost(ctor, obj, {});
    }
}

void TAvm1Bridge::RunInits() {
    while (!FInits.empty()) {
        TQueued q = std::move(FInits.front());
        FInits.pop_front();
        RunOne(q);
    }
}

void TAvm1Bridge::RunPlacements() {
    if (FPlaced.empty()) return;
    std::vector<TPlaced> placed = std::move(FPlaced);
    FPlaced.clear();
    for (auto& p : placed) {
        auto o = p.Object.lock();
        if (!o || o->Removed()) continue;
        auto bytes = PlacedBytes(*o);
        if (!bytes) continue;
        TClipAdapter* a = Adapter(*o);
        for (auto& rec : a->ClipActions)
            if (rec.Events & swf::ceInitialize)
                FVm->RunBlock(bytes, rec.Offset, rec.Actions.size(), a->Object(), FStage.Movie().Version());
    }
    for (auto& p : placed) {
        auto o = p.Object.lock();
        if (o && !o->Removed()) Construct(*o);
    }
}

void TAvm1Bridge::AddToBundle(movie::TDisplayObject& clip, TQueued item, bool front) {
    for (auto& b : FPending)
        if (b.Clip == &clip) {
            if (front) b.Items.insert(b.Items.begin(), std::move(item));
            else b.Items.push_back(std::move(item));
            return;
        }
    TBundle b;
    b.Clip = &clip;
    auto* a = static_cast<TClipAdapter*>(clip.ScriptObject());
    b.Newborn = a && !a->EnteredOnce;
    b.Items.push_back(std::move(item));
    FPending.push_back(std::move(b));
}

void TAvm1Bridge::QueueDeferred(std::vector<std::pair<int, TQueued>>& list) {
    // Deeper objects first; among equals the later first (Flash Player's newest-first order).
    std::vector<std::pair<int, TQueued>> items = std::move(list);
    list.clear();
    std::stable_sort(items.begin(), items.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (auto& [depth, item] : items) FQueue.push_back(std::move(item));
}

void TAvm1Bridge::EmitClipEvent(movie::TDisplayObject& object, uint32_t event, bool withMethod) {
    TClipAdapter* a = Adapter(object);
    auto bytes = PlacedBytes(object);
    for (auto& rec : a->ClipActions) {
        if (!(rec.Events & event) || !bytes) continue;
        TQueued q;
        q.Target = object.weak_from_this();
        q.TargetObject = a->Object();
        q.Code = bytes;
        q.Start = rec.Offset;
        q.Length = rec.Actions.size();
        FQueue.push_back(std::move(q));
    }
    if (const char* m = EventMethod(event); m && withMethod) QueueMethod(object, m);
}

void TAvm1Bridge::QueueMethod(movie::TDisplayObject& object, const std::string& method) {
    TClipAdapter* a = Adapter(object);
    TQueued q;
    q.Target = object.weak_from_this();
    q.TargetObject = a->Object();
    q.Method = method;
    FQueue.push_back(std::move(q));
}

void TAvm1Bridge::ClipEvent(movie::TDisplayObject& object, uint32_t event) {
    if (event == swf::ceEnterFrame && FAdvancing) {
        // Enter-frame handlers run after the frame's scripts, children first.
        TQueued e;
        e.Target = object.weak_from_this();
        FEnterFrames.emplace_back(TreeDepth(object), std::move(e));
        return;
    }
    EmitClipEvent(object, event);
}

bool TAvm1Bridge::HasUnloadHandler(movie::TDisplayObject& object) {
    auto* a = static_cast<TClipAdapter*>(object.ScriptObject());
    if (a) {
        for (auto& rec : a->ClipActions)
            if (rec.Events & swf::ceUnload) return true;
        if (a->Object() && FVm->HasProperty(a->Object(), "onUnload")) return true;
    }
    if (movie::TMovieClip* clip = object.AsMovieClip())
        for (auto& [depth, child] : clip->Children())
            if (HasUnloadHandler(*child)) return true;
    return false;
}

bool TAvm1Bridge::HoldForUnload(movie::TDisplayObject& object, int32_t /*holdDepth*/) {
    // Flash Player keeps a removed clip whose unload handlers (its own or its children's) have
    // yet to run where scripts still find it, and takes it away once they have.
    if (!FHolding || object.Kind() != movie::TDisplayKind::dkMovieClip || !HasUnloadHandler(object)) return false;
    Walk(object, [&](movie::TDisplayObject& o) {
        ObjectRemoved(o);
        if (auto* a = static_cast<TClipAdapter*>(o.ScriptObject())) a->UnloadQueued = true;
    });
    FHeld.push_back(object.weak_from_this());
    return true;
}

void TAvm1Bridge::ReleaseHeld() {
    std::vector<std::weak_ptr<movie::TDisplayObject>> held = std::move(FHeld);
    FHeld.clear();
    FHolding = false;
    for (auto& w : held) {
        auto o = w.lock();
        if (o && !o->Removed() && o->Parent()) o->Parent()->RemoveChild(o->Depth());
    }
    FHolding = true;
}

void TAvm1Bridge::ObjectRemoved(movie::TDisplayObject& object) {
    auto* a = static_cast<TClipAdapter*>(object.ScriptObject());
    if (!a || a->UnloadQueued) return;
    bool hasUnload = false;
    for (auto& rec : a->ClipActions) hasUnload |= (rec.Events & swf::ceUnload) != 0;
    if (!hasUnload && !FVm->HasProperty(a->Object(), "onUnload")) return;
    // Children unload before their parent (the parent is told first).
    int depth = TreeDepth(object);
    auto bytes = PlacedBytes(object);
    for (auto& rec : a->ClipActions) {
        if (!(rec.Events & swf::ceUnload) || !bytes) continue;
        TQueued q;
        q.TargetObject = a->Object();
        q.Code = bytes;
        q.Start = rec.Offset;
        q.Length = rec.Actions.size();
        FUnloads.emplace_back(depth, std::move(q));
    }
    TQueued q;
    q.TargetObject = a->Object();
    q.Method = "onUnload";
    FUnloads.emplace_back(depth, std::move(q));
}

void TAvm1Bridge::QueueButtonActions(movie::TDisplayObject& button, std::span<const uint8_t> actions, size_t offset) {
    auto bytes = button.OwnerMovie().Bytes;
    if (!bytes) return;
    movie::TDisplayObject* parent = button.Container();
    TQueued q;
    q.Target = parent ? parent->weak_from_this() : button.weak_from_this();
    q.Code = bytes;
    q.Start = offset;
    q.Length = actions.size();
    FQueue.push_back(std::move(q));
}

namespace {
void Walk(movie::TDisplayObject& o, const std::function<void(movie::TDisplayObject&)>& fn) {
    fn(o);
    if (auto* clip = o.AsMovieClip()) {
        std::vector<std::shared_ptr<movie::TDisplayObject>> children;
        for (auto& [depth, child] : clip->Children()) children.push_back(child);
        for (auto& c : children) Walk(*c, fn);
    }
}

// Every level, _level0 first.
void Walk(movie::TStage& stage, const std::function<void(movie::TDisplayObject&)>& fn) {
    Walk(stage.Root(), fn);
    for (auto& root : stage.Levels().Roots()) Walk(*root, fn);
}
} // namespace

void TAvm1Bridge::Broadcast(const char* object, const char* message) {
    TValue target = FVm->GetMember(FVm->Global, object);
    if (!target.IsObject()) return;
    TQueued q;
    q.TargetObject = target.Object();
    q.Method = "broadcastMessage";
    q.Args = {TValue(message)};
    q.Broadcast = true;
    FQueue.push_back(std::move(q));
}

void TAvm1Bridge::BroadcastClipEvent(uint32_t event) {
    // Clip events go to every clip that has a handler for them, children before parents as the
    // display list is walked from the top.
    std::vector<movie::TDisplayObject*> targets;
    const char* method = EventMethod(event);
    Walk(FStage, [&](movie::TDisplayObject& o) {
        if (o.Kind() != movie::TDisplayKind::dkMovieClip) return;
        auto* a = static_cast<TClipAdapter*>(o.ScriptObject());
        if (!a) return;
        bool has = false;
        for (auto& rec : a->ClipActions) has |= (rec.Events & event) != 0;
        // onKeyDown and onKeyUp are for the focused object only (the stage asks for those).
        bool keys = event == swf::ceKeyDown || event == swf::ceKeyUp;
        if (!has && (keys || (method && !FVm->GetMember(a->Object(), method).IsObject()))) return;
        targets.push_back(&o);
    });
    bool keys = event == swf::ceKeyDown || event == swf::ceKeyUp;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) EmitClipEvent(**it, event, !keys);
}

void TAvm1Bridge::KeyEvent(bool down, uint32_t keyCode, uint32_t charCode) {
    if (down) {
        FKeysDown.insert(int(keyCode));
        FLastKey = int(keyCode);
        FLastAscii = int(charCode);
    } else {
        FKeysDown.erase(int(keyCode));
    }
    BroadcastClipEvent(down ? swf::ceKeyDown : swf::ceKeyUp);
    Broadcast("Key", down ? "onKeyDown" : "onKeyUp");
    // Key-press buttons and the focused object's handlers are the stage's to call.
}

void TAvm1Bridge::SyncPointer() {
    // The stage tells the script host nothing of the pointer itself; the changes since the last
    // look become mouse events for clips and Mouse listeners.
    TPoint p = FStage.MousePosition();
    bool down = FStage.MouseIsDown();
    if (!FPointerKnown) {
        FPointerKnown = true;
        FPointer = p;
        FPointerDown = down;
        return;
    }
    // Every move the pointer reports counts, even one to where it already was.
    if (p.X != FPointer.X || p.Y != FPointer.Y || FStage.PointerMoves() != FPointerMoves) {
        FPointer = p;
        FPointerMoves = FStage.PointerMoves();
        BroadcastClipEvent(swf::ceMouseMove);
        Broadcast("Mouse", "onMouseMove");
    }
    if (down != FPointerDown) {
        FPointerDown = down;
        BroadcastClipEvent(down ? swf::ceMouseDown : swf::ceMouseUp);
        Broadcast("Mouse", down ? "onMouseDown" : "onMouseUp");
    }
}

void TAvm1Bridge::FrameStarting(double elapsedMs) {
    FAdvancing = true;
    FTimeMs += elapsedMs > 0 ? elapsedMs : 1000.0 / std::max(1.0, FStage.Movie().FrameRate());
    FVm->StartFrameBudget();
    ApplyContentSwaps();
    FVm->RunTimers(FTimeMs);
    PollSounds();
}

void TAvm1Bridge::RunQueuedActions() { RunQueue(); }

void TAvm1Bridge::RunQueue() {
    if (FRunning) return; // scripts that queue more are drained by the outer loop
    // Mouse events for clips and listeners come before the button and clip handlers the same
    // pointer action raised.
    std::deque<TQueued> raised = std::move(FQueue);
    FQueue.clear();
    SyncPointer();
    for (auto& q : raised) FQueue.push_back(std::move(q));
    FRunning = true;
    bool advancing = FAdvancing;
    FAdvancing = false;
    // Enter-frame events (raised before the timelines advanced), children first; the unloads of
    // what the frame removed; then the initialize and construct events of what it placed and
    // its frame scripts.
    std::vector<std::pair<int, TQueued>> enter = std::move(FEnterFrames);
    FEnterFrames.clear();
    std::stable_sort(enter.begin(), enter.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    for (auto& [depth, e] : enter)
        if (auto o = e.Target.lock()) EmitClipEvent(*o, swf::ceEnterFrame);
    QueueDeferred(FUnloads);
    RunInits();
    RunPlacements();
    FlushPending(advancing);
    size_t guard = 0;
    // Files scripts asked for arrive once the scripts that asked have run.
    for (int pass = 0; pass == 0 || (pass < 4 && avm1::RunPendingLoads(*FVm)); ++pass)
    while ((!FQueue.empty() || !FPending.empty() || !FUnloads.empty() || !FPlaced.empty() || !FInits.empty()) &&
           guard++ < 1'000'000) {
        RunInits();
        RunPlacements();
        if (FQueue.empty()) {
            // What a script removed says goodbye before the frames its goto entered run.
            QueueDeferred(FUnloads);
            FlushPending(false);
            if (FQueue.empty()) continue;
        }
        TQueued q = std::move(FQueue.front());
        FQueue.pop_front();
        RunOne(q);
    }
    FQueue.clear();
    FEnterFrames.clear();
    ReleaseHeld();
    SyncBoundFields();
    FRunning = false;
    FVm->Collect();
}

avm1::TObject* TAvm1Bridge::VariableOwner(movie::TDisplayObject& field, std::string& name) {
    auto& f = static_cast<movie::TEditTextObject&>(field);
    std::string path = f.VariableName();
    if (path.empty() || !field.Container()) return nullptr;
    avm1::TObject* base = Adapter(*field.Container())->Object();
    size_t sep = path.find_last_of(":.");
    if (sep == std::string::npos) {
        name = path;
        return base;
    }
    name = path.substr(sep + 1);
    std::string target = path.substr(0, sep);
    return target.empty() ? base : FVm->ResolveTarget(base, target);
}

void TAvm1Bridge::SyncField(movie::TDisplayObject& o) {
    auto& f = static_cast<movie::TEditTextObject&>(o);
    std::string name;
    avm1::TObject* owner = VariableOwner(f, name);
    if (!owner || name.empty()) return;
    TValue v = FVm->GetMember(owner, name);
    if (v.IsUndefined()) {
        if (!f.Text().empty()) FVm->SetMember(owner, name, f.Text());
        return;
    }
    std::string text = FVm->ToString(v);
    std::string shown = f.Model().Html() ? f.HtmlText() : f.Text();
    if (text == shown) return;
    if (f.Model().Html()) f.SetHtmlText(text);
    else f.SetText(text);
}

void TAvm1Bridge::FieldTextSet(movie::TDisplayObject& o) {
    auto& f = static_cast<movie::TEditTextObject&>(o);
    std::string name;
    if (avm1::TObject* owner = VariableOwner(f, name); owner && !name.empty()) FVm->SetMember(owner, name, f.Text());
}

void TAvm1Bridge::SyncBoundFields() {
    std::vector<std::shared_ptr<movie::TDisplayObject>> fields;
    Walk(FStage, [&](movie::TDisplayObject& o) {
        if (o.Kind() == movie::TDisplayKind::dkEditText && !static_cast<movie::TEditTextObject&>(o).VariableName().empty())
            fields.push_back(o.shared_from_this());
    });
    for (auto& o : fields) {
        auto& f = static_cast<movie::TEditTextObject&>(*o);
        std::string name;
        avm1::TObject* owner = VariableOwner(f, name);
        if (!owner || name.empty()) continue;
        TValue v = FVm->GetMember(owner, name);
        if (v.IsUndefined()) {
            // An unset variable takes the field's text.
            if (!f.Text().empty()) FVm->SetMember(owner, name, f.Text());
            continue;
        }
        std::string text = FVm->ToString(v);
        std::string shown = f.Model().Html() ? f.HtmlText() : f.Text();
        if (text == shown) continue;
        if (f.Model().Html()) f.SetHtmlText(text);
        else f.SetText(text);
    }
}

void TAvm1Bridge::ForEachRoot(const std::function<void(avm1::TObject*)>& fn) {
    for (auto& [key, ctor] : FMovieClasses) fn(ctor);
    for (auto& a : FAdapters)
        if (a->Object()) fn(a->Object());
    auto item = [&](const TQueued& q) {
        if (q.TargetObject) fn(q.TargetObject);
        for (auto& v : q.Args)
            if (v.Object()) fn(v.Object());
    };
    for (auto& q : FQueue) item(q);
    for (auto& b : FPending)
        for (auto& q : b.Items) item(q);
    for (auto& [d, q] : FUnloads) item(q);
    for (auto& w : FSoundWatches) fn(w.Sound);
    for (auto& l : FSoundLoads) fn(l.Sound);
}

void TAvm1Bridge::RunOne(TQueued& q) {
    // Classes the script registers belong to the movie it comes from (see RegisteredClass).
    auto before = FVm->RegisteredClasses;
    const movie::TMovieDefinition* movie = &FStage.Movie();
    if (auto o = q.Target.lock()) movie = &o->OwnerMovie();
    RunQueued(q);
    if (before == FVm->RegisteredClasses) return;
    for (auto& [name, ctor] : FVm->RegisteredClasses) {
        auto it = before.find(name);
        if (it == before.end() || it->second != ctor) FMovieClasses[{movie, name}] = ctor;
    }
    for (auto& [name, ctor] : before)
        if (!FVm->RegisteredClasses.count(name)) FMovieClasses.erase({movie, name});
}

void TAvm1Bridge::RunQueued(TQueued& q) {
    int version = FStage.Movie().Version();
    avm1::TObject* target = q.TargetObject;
    if (!q.Target.expired()) {
        auto obj = q.Target.lock();
        if (obj->Removed() && !q.TargetObject) return;
        target = Adapter(*obj)->Object();
    } else if (!q.TargetObject) {
        return;
    }
    if (!q.Method.empty()) {
        if (q.Broadcast) {
            FVm->CallFromHost(TValue(target), q.Method, q.Args);
            return;
        }
        TValue fn = FVm->GetMember(target, q.Method);
        if (fn.IsObject() && fn.Object()->IsFunction()) FVm->CallFromHost(TValue(target), q.Method, q.Args);
        return;
    }
    FVm->RunBlock(q.Code, q.Start, q.Length, target, q.Version ? q.Version : version);
}

// ---------------------------------------------------------------- host services

void TAvm1Bridge::Trace(const std::string& line) {
    if (FServices.Trace) FServices.Trace->Trace(line);
}

avm1::IClip* TAvm1Bridge::LevelClip(int level) {
    if (level == 0) return Adapter(FStage.Root());
    movie::TMovieClip* root = FStage.Levels().At(level);
    return root ? Adapter(*root) : nullptr;
}

movie::TDisplayObject& TAvm1Bridge::LevelRoot(movie::TDisplayObject& object) {
    // A removed clip is the top of its own little tree: its _root is itself.
    movie::TDisplayObject* top = &object;
    while (top->Container()) top = top->Container();
    return *top;
}

int TAvm1Bridge::LevelOf(const movie::TDisplayObject& object) const {
    if (object.Container()) return -1;
    if (&object == &FStage.Root()) return 0;
    return FStage.Levels().LevelOf(object);
}

std::vector<std::shared_ptr<movie::TMovieClip>> TAvm1Bridge::LevelRoots() {
    std::vector<std::shared_ptr<movie::TMovieClip>> roots{std::static_pointer_cast<movie::TMovieClip>(FStage.Root().shared_from_this())};
    for (auto& r : FStage.Levels().Roots()) roots.push_back(r);
    return roots;
}


void TAvm1Bridge::MousePosition(double& x, double& y) {
    TPoint p = FStage.MousePosition();
    x = p.X / 20.0;
    y = p.Y / 20.0;
}

bool TAvm1Bridge::KeyDown(int code) {
    return FKeysDown.count(code) > 0 || (code > 0 && code < 8 && FStage.MouseButtonHeld(uint8_t(code)));
}

void TAvm1Bridge::StageSize(double& w, double& h) {
    TRect r = FStage.Movie().Stage();
    w = r.Width() / 20.0;
    h = r.Height() / 20.0;
}

void TAvm1Bridge::StopSounds() {
    FStage.Sounds().StopAll();
    FPlaying.clear();
    DropStoppedSounds();
}

TScriptHostFactory Avm1ScriptHostFactory() {
    return [](movie::TStage& stage, const TPlayerServices& services) -> std::unique_ptr<movie::TScriptHost> {
        return std::make_unique<TAvm1Bridge>(stage, services);
    };
}

} // namespace sonavel::player
