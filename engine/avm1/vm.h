#pragma once
// The AVM1 virtual machine: the heap of objects, the global object and built-in classes, value
// conversions that may call script, property access along prototype chains, calls, and running
// action blocks (DoAction, DoInitAction, button and clip event actions) with bounded depth and time.
// Single-threaded: everything runs on the player's thread.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/avm1/host.h"
#include "engine/avm1/object.h"
#include "engine/avm1/value.h"

namespace sonavel::avm1 {

using TCode = std::shared_ptr<const std::vector<uint8_t>>;
using TConstantPool = std::shared_ptr<std::vector<std::string>>;

struct TScopeEntry {
    TObject* Object;
    bool IsTarget;       // a timeline's scope: undeclared variables land here
    bool IsWith = false; // pushed by With: functions found on it are called with it as this
};

struct TScriptFunction {
    TCode Code;
    size_t Start = 0, Length = 0;
    std::string Name;
    struct TParam {
        uint8_t Register = 0;
        std::string Name;
    };
    std::vector<TParam> Params;
    bool IsFunction2 = false;
    uint8_t RegisterCount = 0;
    uint16_t Flags = 0;
    std::vector<TScopeEntry> Scope; // captured chain, outermost first
    TConstantPool Pool;
    int SwfVersion = 10;
    TObject* BaseClip = nullptr; // the timeline the function was defined on
};

// Bounds on what a movie may ask for with ScriptLimits: every nested call costs a few kilobytes
// of native stack, and a script that runs longer than this freezes the program.
constexpr int kMaxCallDepth = 1024;
constexpr double kMaxScriptSeconds = 15;

// The limits a movie may set with ScriptLimits.
struct TScriptLimits {
    int MaxDepth = 256;
    double TimeoutSeconds = 15;
};

enum class TUnwind : uint8_t { uwNone, uwThrow, uwAbort };

class TVm {
public:
    TVm(int swfVersion, IHost* host);
    ~TVm();
    TVm(const TVm&) = delete;
    TVm& operator=(const TVm&) = delete;

    int Version() const { return FVersion; }
    // The file version of the code running now (a loaded movie's, or a function's), which picks
    // the conversion rules; names keep the first movie's case rule.
    int RunVersion() const { return FRunVersion; }
    bool CaseSensitive() const { return FVersion >= 7; }
    IHost& Host() { return *FHost; }
    // Stores `limits`, held within kMaxCallDepth and kMaxScriptSeconds.
    void SetLimits(const TScriptLimits& limits) {
        FLimits = limits;
        FLimits.MaxDepth = std::clamp(limits.MaxDepth, 1, kMaxCallDepth);
        FLimits.TimeoutSeconds = std::clamp(limits.TimeoutSeconds, 0.0, kMaxScriptSeconds);
    }
    const TScriptLimits& Limits() const { return FLimits; }

    // Runs one block of actions with `target` as the timeline (its clip object), e.g. a frame's DoAction.
    // Returns after the block ends, throws out uncaught (reported through trace like Flash Player's
    // debug output is not), or is stopped by a limit.
    void RunBlock(TCode code, size_t start, size_t length, TObject* target, int swfVersion);
    void RunBlock(std::span<const uint8_t> bytes, TObject* target, int swfVersion);

    // Calls obj[name](args) from outside any script (event handlers, listeners): limits apply,
    // an uncaught exception is reported like one from a block.
    TValue CallFromHost(const TValue& obj, std::string_view name, std::vector<TValue> args);
    TValue CallFunctionFromHost(const TValue& fn, const TValue& thisValue, std::vector<TValue> args);

    // Timers (setInterval, setTimeout) due by `nowMs`; called by the host once per frame or tick.
    void RunTimers(double nowMs);

    // --- heap ---
    TObject* NewObject(TObject* proto);
    TObject* NewObject() { return NewObject(ObjectProto); }
    TObject* NewArray(const std::vector<TValue>& items = {});
    TObject* NewFunction(TNativeFn fn, TObject* prototypeObject = nullptr);
    TObject* NewScriptFunction(std::shared_ptr<TScriptFunction> fn);
    // A display object's script object, with the class prototype the host picks.
    TObject* NewClipObject(IClip* clip, TObject* proto);
    TObject* NewError(const std::string& message);
    size_t ObjectCount() const { return FHeap.size(); }
    // Frees every object nothing refers to any more. Only between scripts (no script running);
    // does nothing otherwise. `force` collects even when the heap has hardly grown.
    void Collect(bool force = false);

    // --- conversions ---
    TValue ToPrimitive(const TValue& v, bool hintString = false);
    double ToNumber(const TValue& v);
    std::string ToString(const TValue& v);
    bool ToBoolean(const TValue& v) const { return ToBooleanPrimitive(v, FRunVersion); }
    TObject* ToObject(const TValue& v); // nullptr for undefined/null
    std::string TypeOf(const TValue& v);
    int32_t ToInt(const TValue& v) { return ToInt32(ToNumber(v)); }
    // The this a method found on `o` runs with: super's methods run on the object it stands for.
    static TObject* CallThis(TObject* o) { return o->Class() == TObjectClass::ocSuper && o->SuperThis ? o->SuperThis : o; }

    // --- properties ---
    TValue GetMember(TObject* obj, std::string_view name);
    TValue GetMember(const TValue& v, std::string_view name);
    void SetMember(TObject* obj, std::string_view name, const TValue& value);
    bool HasProperty(TObject* obj, std::string_view name);
    bool DeleteMember(TObject* obj, std::string_view name);
    // Runs the getter of a virtual property (undefined past the nesting Flash Player allows).
    TValue CallGetter(const TProperty* p, const TValue& thisValue);
    // valueOf or toString of `o` for a conversion: __resolve is not asked.
    TValue ConversionMethod(TObject* o, std::string_view name);
    // Property lookup along the chain; `owner` receives where it was found.
    TProperty* FindProperty(TObject* obj, std::string_view name, TObject** owner = nullptr);
    // Names for for-in: own first then inherited, enumerable only, newest first.
    std::vector<std::string> EnumerableNames(TObject* obj);
    bool InstanceOf(TObject* obj, TObject* ctor);

    // --- calls ---
    TValue Call(const TValue& fn, const TValue& thisValue, std::vector<TValue> args, TObject* superProto = nullptr);
    TValue CallMethod(const TValue& obj, std::string_view name, std::vector<TValue> args);
    TValue Construct(const TValue& ctor, std::vector<TValue> args);
    // super(args): a built-in constructor makes `thisObj` one of its own (an Array's
    // elements, a wrapper's value); a script constructor is called on it.
    TValue CallSuperConstructor(const TValue& ctor, TObject* thisObj, std::vector<TValue> args, TObject* superProto);

    // --- unwinding ---
    TUnwind Unwinding() const { return FUnwind; }
    void Throw(const TValue& v) { FUnwind = TUnwind::uwThrow; FThrown = v; }
    // Stops every script now (a limit was hit); `why` goes once to standard error.
    void Abort(const std::string& why);
    TValue TakeThrown() { FUnwind = TUnwind::uwNone; return std::move(FThrown); }
    bool Aborted() const { return FUnwind == TUnwind::uwAbort; }

    // --- clips ---
    TObject* ClipObject(IClip* clip) { return clip ? clip->Object() : nullptr; }
    static IClip* AsClip(const TValue& v);
    // A target path (slash or dot syntax, _root, _parent, _levelN) from `base`; nullptr if none.
    TObject* ResolveTarget(TObject* base, const std::string& path);
    std::string TargetPathOf(IClip* clip, bool dotSyntax);
    IClip* RootClip(); // _level0
    // The child of `clip` a script names `name`, by the movie's case rule.
    IClip* ChildNamed(IClip* clip, std::string_view name);

    void TraceLine(const std::string& s) { FHost->Trace(s); }

    // --- built-in classes ---
    TObject* Global = nullptr;
    TObject* ObjectProto = nullptr;
    TObject* FunctionProto = nullptr;
    TObject* ArrayProto = nullptr;
    TObject* StringProto = nullptr;
    TObject* NumberProto = nullptr;
    TObject* BooleanProto = nullptr;
    TObject* DateProto = nullptr;
    TObject* ErrorProto = nullptr;
    TObject* MovieClipProto = nullptr;
    TObject* ButtonProto = nullptr;
    TObject* TextFieldProto = nullptr;
    TObject* ObjectCtor = nullptr;
    TObject* FunctionCtor = nullptr;
    TObject* ArrayCtor = nullptr;
    // Registered classes (Object.registerClass) by export name.
    std::map<std::string, TObject*> RegisteredClasses;

    // Current script state, visible to built-ins.
    TObject* CurrentTarget(); // the timeline the running code addresses
    int CallDepth() const { return FDepth; }
    // Runs when a limit was hit, so a caller loop can stop early.
    bool CheckTime();
    // Starts a frame's script time: from now until the next call, every block, handler and timer
    // shares one time limit, so that a frame of a thousand endless loops still ends. Without it
    // each block has a limit of its own. Player thread; does not block.
    // Scripts stopped for memory stay stopped until a new frame finds the process small again.
    void StartFrameBudget();

    // Helper for built-ins: the n-th argument or undefined.
    static const TValue& Arg(const std::vector<TValue>& args, size_t i);
    // A native function stored as a dontEnum property.
    TObject* DefineNative(TObject* on, std::string_view name, TNativeFn fn, uint8_t flags = pfDontEnum);

    // The operand stack, shared by every block that runs (a block may leave values for the next).
    std::vector<TValue> ValueStack;

    struct TTimer {
        int Id = 0;
        double NextMs = 0;
        double IntervalMs = 0;
        bool Repeat = false; // one-off events queued by the loaders leave it false
        TValue Target; // function, or object with method name
        std::string Method;
        std::vector<TValue> Args;
    };
    std::vector<TTimer>& Timers() { return FTimers; }
    int NextTimerId() { return ++FTimerId; }

    // For interpreter internals.
    struct TFrameState;
    TFrameState* CurrentFrame() const { return FFrame; }

private:
    friend class TInterpreter;
    void InstallBuiltins();
    TValue RunFunction(TObject* callee, const TValue& thisValue, std::vector<TValue>& args, TObject* superProto);

    int FVersion;
    int FRunVersion;
    IHost* FHost;
    TScriptLimits FLimits;
    std::vector<std::unique_ptr<TObject>> FHeap;
    size_t FHeapAfterCollect = 0;
    TUnwind FUnwind = TUnwind::uwNone;
    TValue FThrown;
    int FDepth = 0;
    std::chrono::steady_clock::time_point FBlockStart;
    bool FInBlock = false;
    bool FFrameBudget = false; // FBlockStart is the frame's start
    bool FNoResolve = false; // a conversion is looking up its method
    // How deep the getters and setters of each property, and the watchers of each name, are
    // nested now.
    std::map<std::pair<uint64_t, std::string>, int> FVirtualNesting;
    bool FOverMemory = false;  // the memory limit was hit; no block runs until it clears
    bool FrameTimeUsedUp() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - FBlockStart).count() >
               FLimits.TimeoutSeconds;
    }
    uint32_t FTimeCheck = 0;
    TFrameState* FFrame = nullptr;
    std::vector<TTimer> FTimers;
    int FTimerId = 0;
};

// The built-in class installers (one file each).
void InstallObjectAndFunction(TVm& vm);
void InstallArray(TVm& vm);
void InstallString(TVm& vm);
void InstallNumberBoolean(TVm& vm);
void InstallMath(TVm& vm);
void InstallDate(TVm& vm);
void InstallError(TVm& vm);
void InstallGlobals(TVm& vm);
void InstallMovieClip(TVm& vm);
void InstallInput(TVm& vm);     // Key, Mouse, Stage, Selection
void InstallGeom(TVm& vm);      // flash.geom, Color
void InstallTransform(TVm& vm); // flash.geom.Transform, MovieClip.transform
void InstallAsBroadcaster(TVm& vm);
void InstallText(TVm& vm);      // TextField, TextFormat
void InstallXml(TVm& vm);       // XML, XMLNode
void InstallLoading(TVm& vm);   // LoadVars, MovieClipLoader
void InstallBitmapData(TVm& vm); // flash.display.BitmapData
void InstallSharedObject(TVm& vm);
void InstallFilters(TVm& vm);   // flash.filters
void InstallSound(TVm& vm);
void InstallStubs(TVm& vm);      // the remaining global classes, last

} // namespace sonavel::avm1
