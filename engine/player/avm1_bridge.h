#pragma once
// The ActionScript bridge: implements the timeline's script host over the AVM1 VM, and the VM's
// display-object handles over the movie's display objects. One bridge per stage; UI thread only.
//
// Scripts run from a queue, in the order the timeline and the pointer produce them: init actions,
// frame actions, clip events and on-handlers, button actions. A script that hits a limit is stopped
// (one line on standard error) and the queue goes on.

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/avm1/vm.h"
#include "engine/movie/script_host.h"
#include "engine/player/player_services.h"

namespace sonavel::movie {
class TStage;
class TDisplayObject;
class TMovieClip;
struct TTimeline;
struct TMovieDefinition;
} // namespace sonavel::movie

namespace sonavel::player {

class TAvm1Bridge;

// One display object as the VM sees it. Lives as long as the bridge (script may hold on to a
// removed clip); the display object itself is held weakly.
class TClipAdapter final : public avm1::IClip {
public:
    TClipAdapter(TAvm1Bridge& bridge, movie::TDisplayObject& object);
    movie::TDisplayObject* Get() const;
    movie::TMovieClip* Clip() const;

    avm1::TObject* Object() override { return FObject; }
    void SetObject(avm1::TObject* o) { FObject = o; }
    bool IsRemoved() const override;
    bool IsMovieClip() const override;
    int SwfVersion() const override;
    double BytesTotal() const override;
    // What scripts see of a child: the child, or this clip for objects scripts cannot hold.
    IClip* ScriptView(movie::TDisplayObject& child);
    IClip* Parent() override;
    IClip* PathParent() override;
    IClip* Root() override;
    IClip* ChildByName(std::string_view name, bool caseSensitive) override;
    int Level() const override;
    std::string Name() const override;
    bool GetNamedProperty(std::string_view name, avm1::TValue& out) override;
    bool SetNamedProperty(std::string_view name, const avm1::TValue& value) override;
    bool CallNamed(std::string_view name, std::vector<avm1::TValue>& args, avm1::TValue& result) override;
    IClip* CreateTextField(const std::string& name, int32_t depth, double x, double y, double w, double h) override;
    avm1::TValue GetProperty(avm1::TClipProperty p) override;
    void SetProperty(avm1::TClipProperty p, double number, const avm1::TValue& raw) override;
    void SetName(const std::string& name) override;
    void GotoFrame(int32_t frame, bool play) override;
    bool GotoLabel(const std::string& label, bool play) override;
    void Play() override;
    void Stop() override;
    void NextFrame() override;
    void PrevFrame() override;
    int32_t FramesLoaded() override;
    void CallFrame(const avm1::TValue& frame) override;
    int32_t FrameOfLabel(const std::string& label) override;
    IClip* AttachMovie(const std::string& id, const std::string& name, int32_t depth, avm1::TObject* init) override;
    IClip* CreateEmptyMovieClip(const std::string& name, int32_t depth) override;
    IClip* Duplicate(const std::string& name, int32_t depth, avm1::TObject* init) override;
    void Remove() override;
    int32_t Depth() override;
    void SwapDepths(IClip* other, int32_t depth, bool byDepth) override;
    IClip* InstanceAtDepth(int32_t depth) override;
    int32_t NextHighestDepth() override;
    std::vector<IClip*> Children() override;
    avm1::TClipBounds Bounds(IClip* space) override;
    bool HitTestPoint(double x, double y, bool shapeFlag) override;
    bool HitTestClip(IClip* other) override;
    void LocalToGlobal(double& x, double& y) override;
    void GlobalToLocal(double& x, double& y) override;
    void StartDrag(bool lockCenter, const avm1::TClipBounds* constraint) override;
    void SetMask(IClip* mask) override;
    bool LockRoot() const override;
    void SetLockRoot(bool lock) override;
    // Drawing API (avm1_bridge_clip.cpp).
    void Clear() override;
    void LineStyle(const swf::TLineStyle* style) override;
    void LineFill(const swf::TFillStyle& fill) override;
    void BeginFill(const swf::TFillStyle* fill) override;
    void BeginBitmapFill(std::shared_ptr<avm1::IBitmapPixels> pixels, const double* m6, bool repeat, bool smooth) override;
    void EndFill() override;
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double cx, double cy, double x, double y) override;
    void StopDrag() override;
    void GetColorTransform(double* mult4, double* add4) override;
    void SetColorTransform(const double* mult4, const double* add4) override;
    void GetMatrix(double* m6) override;
    void SetMatrix(const double* m6) override;
    std::vector<swf::TFilterData> Filters() override;           // avm1_bridge_filters.cpp
    void SetFilters(const std::vector<swf::TFilterData>& filters) override;
    bool AttachBitmap(std::shared_ptr<avm1::IBitmapPixels> pixels, int32_t depth, bool smoothing) override; // avm1_bridge_bitmap.cpp
    bool LoadMovie(const std::string& url) override;
    void UnloadMovie() override;
    void LoadVariables(const std::string& url) override;

    // Clip actions of the PlaceObject that made this object.
    std::vector<swf::TClipActionRecord> ClipActions;
    bool Constructed = false;
    bool EnteredOnce = false;
    bool UnloadQueued = false; // held for its unload handlers: they are queued already
    uint16_t LastQueuedFrame = 0; // the frame whose scripts were queued last

private:
    IClip* Place(std::shared_ptr<movie::TDisplayObject> object, const std::string& name, int32_t depth,
                 avm1::TObject* init);
    TAvm1Bridge& FBridge;
    std::weak_ptr<movie::TDisplayObject> FWeak;
    avm1::TObject* FObject = nullptr;
    // Scale and rotation as last set by script, so that they survive a zero scale.
    double FXScale = 100, FYScale = 100, FRotation = 0;
    bool FCachedTransform = false;
    // MovieClip.filters as script last set them, with those the display does not draw
    // (avm1_bridge_filters.cpp).
    std::vector<swf::TFilterData> FScriptFilters;
};

// tabIndex of buttons: an enumerable property of each button's object, kept as
// KeptTabIndex gives it (avm1_bridge_text.cpp).
void DefineButtonTabIndex(avm1::TVm& vm, avm1::TObject* button);

class TAvm1Bridge final : public movie::TScriptHost, public avm1::IHost {
public:
    TAvm1Bridge(movie::TStage& stage, const TPlayerServices& services);
    ~TAvm1Bridge() override;

    avm1::TVm& Vm() { return *FVm; }
    movie::TStage& Stage() { return FStage; }
    // Empty bounds reported in another clip's space come out a twip wider (see getBounds).
    bool WideEmptyBounds = false;
    // The adapter of a display object, made on first use (with its script object).
    TClipAdapter* Adapter(movie::TDisplayObject& object);
    // The folder relative addresses resolve against (the movie's own folder).
    const std::string& BaseFolder() const { return FBaseFolder; }
    // A local file path for a relative address inside the lesson folder, or "" when refused.
    std::string LocalPath(const std::string& url) const;
    double NowMs() const { return FTimeMs; }
    std::shared_ptr<const movie::TTimeline> EmptyTimeline();
    // Queues `object`'s clip actions for `event` and, with `withMethod`, its on-handler method.
    void EmitClipEvent(movie::TDisplayObject& object, uint32_t event, bool withMethod = true);
    // loadMovie and unloadMovie: reads and parses `url` (empty: unload) and replaces the clip's
    // content when the next frame starts. False when the file is refused, missing or broken.
    bool LoadInto(movie::TMovieClip& clip, const std::string& url);
    // Runs every queued script whose timeline still exists.
    void RunQueue();
    // The root `object` is under: _level0's, that of the level it was loaded into, or for a
    // removed object the top of what was removed. `_root` names it (unless a clip above locks it).
    movie::TDisplayObject& LevelRoot(movie::TDisplayObject& object);
    // The level of a level's root clip (0 for the stage's), else -1.
    int LevelOf(const movie::TDisplayObject& object) const;
    // Every level's root, _level0 first.
    std::vector<std::shared_ptr<movie::TMovieClip>> LevelRoots();

    // movie::TScriptHost
    void QueueFrameActions(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) override;
    void QueueFrameActionsAfterPlacing(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) override;
    void QueueGotoFrameActions(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions) override;
    void QueueInitActions(movie::TMovieClip& root, uint16_t spriteId, const movie::TFrameTag& tag) override;
    void ObjectPlaced(movie::TDisplayObject& object, const swf::TPlaceObject* place) override;
    void ClipEvent(movie::TDisplayObject& object, uint32_t event) override;
    void ObjectRemoved(movie::TDisplayObject& object) override;
    bool HoldForUnload(movie::TDisplayObject& object, int32_t holdDepth) override;
    void QueueButtonActions(movie::TDisplayObject& button, std::span<const uint8_t> actions, size_t offset) override;
    void KeyEvent(bool down, uint32_t keyCode, uint32_t charCode) override;
    movie::TTabSettings TabSettings(movie::TDisplayObject& object) override;           // avm1_input.cpp
    void FocusMoved(movie::TDisplayObject* from, movie::TDisplayObject* to) override;   // avm1_input.cpp
    void FocusKeyEvent(movie::TDisplayObject& object, bool down) override;              // avm1_input.cpp
    void RunQueuedActions() override;
    void FrameStarting(double elapsedMs) override;

    // avm1::IHost
    void Trace(const std::string& line) override;
    double TimeMs() override { return FTimeMs; }
    avm1::IClip* LevelClip(int level) override;
    void GetUrl(const std::string& url, const std::string& target) override;
    void GetUrlWithVariables(const std::string& url, const std::string& target, int method,
                             const std::vector<std::pair<std::string, std::string>>& variables) override;
    void FsCommand(const std::string& command, const std::string& args) override;
    // A local file may reach other local files, or the network instead when its FileAttributes
    // ask for that (Flash Player's useNetwork flag, 0x01).
    std::string SandboxType() override; // avm1_bridge_security.cpp
    void LoadMovieNum(const std::string& url, int level) override;
    void UnloadMovieNum(int level) override;
    bool ReadLocalFile(const std::string& url, std::string& bytes) override;
    bool LibraryBitmap(const std::string& linkage, int& width, int& height, std::vector<uint32_t>& argb) override; // avm1_bridge_bitmap.cpp
    bool DrawClip(avm1::IClip* clip, int width, int height, const double* m6, const double* ct8,
                  std::vector<uint32_t>& argb) override; // avm1_bridge_bitmap.cpp
    void MousePosition(double& x, double& y) override;
    bool KeyDown(int code) override;
    bool KeyToggled(int code) override; // avm1_input.cpp
    int LastKeyCode() override { return FLastKey; }
    int LastKeyAscii() override { return FLastAscii; }
    avm1::IClip* Focus() override;              // in avm1_bridge_text.cpp
    void SetFocus(avm1::IClip* clip) override;
    void StageSize(double& w, double& h) override;
    void ForEachRoot(const std::function<void(avm1::TObject*)>& fn) override;
    void StopSounds() override;
    // Sound objects (avm1_bridge_sound.cpp).
    bool SoundDuration(const std::string& linkage, double& ms) override;
    uint32_t StartSound(avm1::IClip* owner, const std::string& linkage, double offsetSeconds, int loops,
                        avm1::TObject* sound) override;
    void StopSound(avm1::IClip* owner, const std::string& linkage) override;
    uint32_t LoadSound(avm1::IClip* owner, const std::string& url, avm1::TObject* sound, bool streaming, double& ms,
                       uint32_t& instance) override;
    bool SoundLoading(uint32_t key) override;
    uint32_t StartLoadedSound(avm1::IClip* owner, uint32_t key, double offsetSeconds, int loops,
                              avm1::TObject* sound) override;
    bool SoundPosition(uint32_t instance, double& ms) override;
    void GetSoundTransform(avm1::IClip* owner, int32_t* t5) override;
    void SetSoundTransform(avm1::IClip* owner, const int32_t* t5) override;

private:
    struct TQueued {
        std::weak_ptr<movie::TDisplayObject> Target;
        avm1::TObject* TargetObject = nullptr; // for unload handlers of removed clips
        avm1::TCode Code;
        size_t Start = 0, Length = 0;
        int Version = 0; // of the movie the code comes from (0: the stage's)
        std::string Method; // when set: call this method on the target instead of running code
        std::vector<avm1::TValue> Args;
        bool Broadcast = false; // Method is broadcast to listeners of TargetObject
    };
    // Frame actions of one clip, with those of its children that entered their first frame
    // during it: Flash Player runs a parent's script before its new children's.
    struct TBundle {
        movie::TDisplayObject* Clip = nullptr;
        bool Newborn = false;
        uint32_t Created = 0; // the clip's InstanceId: its place in order of creation
        std::vector<TQueued> Items;
    };
    void RunOne(TQueued& q);
    void RunQueued(TQueued& q);
    // Object.registerClass calls by the movie whose script made them: (movie, linkage name).
    std::map<std::pair<const movie::TMovieDefinition*, std::string>, avm1::TObject*> FMovieClasses;
    std::deque<TQueued> FInits; // DoInitAction blocks, run ahead of everything else queued
    void RunInits();
    // The class registered for the symbol `object` was made from and its prototype (or none).
    avm1::TValue RegisteredClass(movie::TDisplayObject& object);
    avm1::TObject* RegisteredPrototype(movie::TDisplayObject& object);
    void FlushPending(bool reverse);
    void QueueBundle(movie::TMovieClip& clip, std::span<const movie::TFrameTag> actions, bool childrenAfter,
                     bool childrenFirst = false);
    // Clip events queued as items of a clip's own frame bundle (load runs before frame 1).
    void AddToBundle(movie::TDisplayObject& clip, TQueued item, bool front);
    // Initialize and construct of objects the timeline placed, parents first, run before the
    // frame's scripts; enter-frame and unload events, children first, after them.
    void RunPlacements();
    struct TPlaced {
        std::weak_ptr<movie::TDisplayObject> Object;
        movie::TDisplayObject* Raw = nullptr;
    };
    std::vector<TPlaced> FPlaced;
    std::vector<std::pair<int, TQueued>> FEnterFrames, FUnloads; // tree depth, item
    void QueueDeferred(std::vector<std::pair<int, TQueued>>& list);
    void Construct(movie::TDisplayObject& object);
    // Text fields bound to variables show the variable's value; typing sets the variable.
    void SyncBoundFields();
public:
    // One bound field: the variable's value shown, or the field's text given to an unset variable.
    void SyncField(movie::TDisplayObject& field);
    // After a script set the text of a bound field.
    void FieldTextSet(movie::TDisplayObject& field);
    // A new text field's link clicks: asfunction calls, web addresses through the URL opener.
    void WireTextField(movie::TDisplayObject& field);
    avm1::TValue TextExtent(std::vector<avm1::TValue>& args); // TextFormat.getTextExtent
private:
    avm1::TObject* VariableOwner(movie::TDisplayObject& field, std::string& name);
    std::vector<TBundle> FPending;
    bool FAdvancing = false;
    // Pointer and key events for every clip and the Mouse and Key listeners.
    void SyncPointer();
    void BroadcastClipEvent(uint32_t event);
    void Broadcast(const char* object, const char* message);
    bool FPointerKnown = false, FPointerDown = false;
    TPoint FPointer;
    uint64_t FPointerMoves = 0;
    void QueueMethod(movie::TDisplayObject& object, const std::string& method);
    void QueueMethodWith(movie::TDisplayObject& object, const std::string& method, std::vector<avm1::TValue> args); // avm1_input.cpp

    movie::TStage& FStage;
    TPlayerServices FServices;
    std::unique_ptr<avm1::TVm> FVm;
    std::vector<std::unique_ptr<TClipAdapter>> FAdapters;
    std::deque<TQueued> FQueue;
    struct TContentSwap {
        std::weak_ptr<movie::TDisplayObject> Clip;
        std::shared_ptr<const movie::TMovieDefinition> Movie; // null: unload
        std::shared_ptr<avm1::IBitmapPixels> Image;           // a loaded JPEG, PNG or GIF
        int Level = 0;                                         // above 0: loadMovieNum into that level
        std::string Query;                                     // the address's variables, set on the new root
    };
    void SetQueryVariables(movie::TMovieClip& clip, const std::string& query);
    std::vector<TContentSwap> FContentSwaps;
    void ApplyContentSwaps();
    // Objects kept on their parent's display list until their unload handlers have run.
    std::vector<std::weak_ptr<movie::TDisplayObject>> FHeld;
    bool FHolding = true; // false while content is swapped and while held objects go
    bool HasUnloadHandler(movie::TDisplayObject& object);
    void ReleaseHeld();
    std::set<std::pair<const void*, uint16_t>> FInitDone; // (movie, sprite id)
    std::string FBaseFolder;
    double FTimeMs = 0;
    std::set<int> FKeysDown;
    int FLastKey = 0, FLastAscii = 0;
    std::shared_ptr<movie::TTimeline> FEmptyTimeline;
    bool FRunning = false;
    uint32_t FInstanceNames = 0; // "instanceN" names given to unnamed clips, in order
    // Sound objects waiting for their sound to end (onSoundComplete), and the volumes and
    // channel mixes scripts gave clips (by instance id; 0: the whole movie).
    struct TSoundWatch {
        avm1::TObject* Sound = nullptr;
        uint32_t Instance = 0;
    };
    std::vector<TSoundWatch> FSoundWatches;
    std::map<uint32_t, std::array<int32_t, 5>> FSoundTransforms;
    // What scripts started, by the instance numbers they see: the sound host's instance, or,
    // when nothing is heard (no sound server), the clock's, so that positions and
    // onSoundComplete still come as the sound would have played.
    struct TPlaying {
        uint32_t Host = 0;
        bool Started = true;   // a streaming load starts with its onLoad
        double StartMs = 0, OffsetMs = 0, LengthMs = 0;
        int Loops = 1;
        uint32_t OwnerKey = 0; // the clip's instance id; 0: the movie
        uint16_t SoundId = 0;  // the library sound, 0 for a loaded file
        uint32_t Loaded = 0;
    };
    std::map<uint32_t, TPlaying> FPlaying;
    uint32_t FNextPlaying = 1;
    uint32_t BeginPlaying(const TPlaying& p);
    void BeginHeard(TPlaying& p, avm1::IClip* owner);
    // Files loadSound read: the sound host's key (0: nothing plays them), length, still loading.
    struct TLoadedSound {
        uint32_t HostKey = 0;
        double Ms = 0;
        bool Pending = true;
    };
    std::vector<TLoadedSound> FLoadedSounds;
    // Sound objects whose loadSound has finished, for onID3 and onLoad at the next frame.
    struct TSoundLoad {
        avm1::TObject* Sound = nullptr;
        bool Ok = false, Id3 = false;
        uint32_t Key = 0, Instance = 0;
        avm1::IClip* Owner = nullptr;
    };
    std::vector<TSoundLoad> FSoundLoads;
    // Calls onSoundComplete on Sound objects whose sound has played to its end.
    void PollSounds();
    // Forgets the watches of sounds that no longer play (a script stopped them).
    void DropStoppedSounds();
};

// The factory the player uses to give every loaded movie its bridge.
TScriptHostFactory Avm1ScriptHostFactory();

} // namespace sonavel::player
