/*
 * Turns function definitions in the bytecode into script objects, and runs action blocks and
 * function calls, each in a frame of its own. A definition captures its code, constant pool, scope
 * and base clip, and a later call rebuilds a frame from these. RunBlock and RunFunction link the
 * new frame to the running one through Parent, make it the current FFrame while the interpreter
 * runs, then put the old one back. Entries from the host share FInBlock and FUnwind, so the
 * outermost one starts and ends the unwinding state while nested ones run within it.
 */
#include "engine/avm1/interpreter.h"
#include "engine/avm1/interpreter_detail.h"

// Defining and calling script functions, and running action blocks from the host.

namespace sonavel::avm1 {

using namespace detail;

// Reads the header from the payload p, while the body stays in the frame's code at bodyStart and
// is only referenced. Code is shared, so the function can outlive the block that defined it.
void TInterpreter::DefineFunction(TVm::TFrameState& f, const uint8_t* p, size_t len, bool v2, size_t bodyStart) {
    TPayloadReader r{p, len};
    auto fn = std::make_shared<TScriptFunction>();
    fn->Name = r.Str();
    uint16_t count = r.U16();
    fn->IsFunction2 = v2;
    if (v2) {
        fn->RegisterCount = r.U8();
        fn->Flags = r.U16();
        // A truncated payload ends the loop early, so a large count cannot add parameters that
        // were never there.
        for (uint16_t i = 0; i < count && !r.AtEnd(); ++i) {
            TScriptFunction::TParam param;
            param.Register = r.U8();
            param.Name = r.Str();
            fn->Params.push_back(param);
        }
    } else {
        for (uint16_t i = 0; i < count && !r.AtEnd(); ++i) fn->Params.push_back({0, r.Str()});
    }
    uint16_t codeSize = r.U16();
    fn->Code = f.Code;
    fn->Start = bodyStart;
    // The body is cut at the end of the code: with 100 bytes, a body at 90 claiming 30 gets 10,
    // and one starting past the end gets 0.
    fn->Length = std::min<size_t>(codeSize, f.Code->size() - std::min(bodyStart, f.Code->size()));
    fn->Pool = f.Pool;
    // Functions came with SWF 5: their bodies follow its rules even in an older movie.
    fn->SwfVersion = std::max(f.Version, 5);
    fn->BaseClip = f.BaseTarget;
    fn->Scope = f.Scope;
    // The current target stands in for the timeline entry while tellTarget is active.
    TObject* obj = FVm.NewScriptFunction(fn);
    // Execution goes on after the body, which runs only when the function is called.
    f.Pc = bodyStart + fn->Length;
    // A nameless function is an expression, so its object goes on the stack. A named one leaves
    // nothing there and becomes a local inside a function, or a variable otherwise.
    if (fn->Name.empty()) Push(obj);
    else if (f.Locals) f.Locals->SetOwn(fn->Name, obj);
    else SetVariable(f, fn->Name, obj);
}

// Builds the frame in order: this, base clip, scope, locals, registers, then arguments. The frame
// keeps a pointer to args, so the vector must stay alive until the call returns.
TValue TVm::RunFunction(TObject* callee, const TValue& thisValue, std::vector<TValue>& args, TObject* superProto) {
    const TScriptFunction& fn = *callee->Script;
    // The running block counts as one level of the limit.
    if (FDepth + 1 >= FLimits.MaxDepth) {
        Abort("script stopped: more than " + std::to_string(FLimits.MaxDepth) + " nested calls");
        return TValue();
    }
    TFrameState f;
    f.Code = fn.Code;
    f.Pc = fn.Start;
    f.End = fn.Start + fn.Length;
    f.Pool = fn.Pool;
    f.Version = fn.SwfVersion;
    f.IsFunction = true;
    f.Callee = callee;
    f.Args = &args;
    f.Parent = FFrame;
    f.This = thisValue;
    if (f.This.IsNullish()) {
        // A plain call runs with the timeline as this.
        TObject* t = FFrame ? FFrame->Target : nullptr;
        if (!t) {
            IClip* root = RootClip();
            t = root ? root->Object() : Global;
        }
        f.This = t;
    }
    f.SuperProto = superProto ? superProto : (f.This.Object() ? f.This.Object()->Proto() : nullptr);
    f.BaseTarget = fn.BaseClip;
    // The clip that defined the function is gone: a method of a clip runs on that clip.
    if (f.BaseTarget && f.BaseTarget->Clip && f.BaseTarget->Clip->IsRemoved())
        f.BaseTarget = AsClip(f.This) ? f.This.Object() : FFrame ? FFrame->Target : nullptr;
    if (!f.BaseTarget && FFrame) f.BaseTarget = FFrame->Target;
    f.Target = f.BaseTarget;
    if (fn.SwfVersion < 6) {
        // SWF 5 functions see the global object, the timeline they run on and their locals: no closure.
        f.Scope.push_back({Global, false});
        // A method of a clip runs on that clip's timeline, anything else on the caller's.
        TObject* timeline = AsClip(f.This) ? f.This.Object() : FFrame && FFrame->Target ? FFrame->Target : f.BaseTarget;
        f.Target = timeline;
        f.Scope.push_back({timeline, true});
    } else {
        f.Scope = fn.Scope;
    }
    for (size_t i = 0; i < f.Scope.size(); ++i)
        if (f.Scope[i].IsTarget) f.TargetIndex = i;
    TObject* locals = NewObject(nullptr);
    locals->DeleteProtoProperty();
    f.Locals = locals;
    f.Scope.push_back({locals, false});
    f.Registers.resize(fn.IsFunction2 ? fn.RegisterCount : 4);
    // Nested calls pass the same pointer along, so at any depth it leads to the registers of the
    // outermost frame, normally the block's own four.
    if (FFrame) f.OuterRegisters = FFrame->OuterRegisters ? FFrame->OuterRegisters : &FFrame->Registers;
    TInterpreter interp(*this);
    if (fn.IsFunction2) {
        // Preloaded values fill registers from 1 upwards in the fixed order below. With only this,
        // _parent and _global preloaded they take 1, 2 and 3, but without a parent _global moves
        // to 2. A value beyond the register count is dropped, yet still uses up its number.
        uint8_t reg = 1;
        auto put = [&](const TValue& v) {
            if (reg < f.Registers.size()) f.Registers[reg] = v;
            reg++;
        };
        f.IsFunction2 = true;
        // A preloaded value that is also suppressed keeps its register empty, except the
        // arguments, which are loaded all the same; a missing _parent takes no register.
        if (fn.Flags & kPreloadThis) put(fn.Flags & kSuppressThis ? TValue() : f.This);
        if (fn.Flags & (kSuppressThis | kPreloadThis)) f.SuppressThis = true;
        if (fn.Flags & kPreloadArguments) put(interp.ArgumentsObject(f));
        else if (!(fn.Flags & kSuppressArguments)) locals->SetOwn("arguments", interp.ArgumentsObject(f));
        if (fn.Flags & kPreloadSuper) put(fn.Flags & kSuppressSuper ? TValue() : TValue(interp.SuperObject(f)));
        else if (!(fn.Flags & kSuppressSuper)) locals->SetOwn("super", interp.SuperObject(f));
        IClip* base = AsClip(f.BaseTarget);
        if (fn.Flags & kPreloadRoot) {
            IClip* root = base ? base->Root() : RootClip();
            put(root ? TValue(root->Object()) : TValue());
        }
        if (fn.Flags & kPreloadParent) {
            if (IClip* parent = base ? base->Parent() : nullptr) put(parent->Object());
        }
        if (fn.Flags & kPreloadGlobal) put(Global);
        // Runs after the preloads, so a parameter given the same register replaces the preloaded
        // value. Register 0 means the parameter is a named local; missing arguments become
        // undefined.
        for (size_t i = 0; i < fn.Params.size(); ++i) {
            TValue v = i < args.size() ? args[i] : TValue();
            if (fn.Params[i].Register && fn.Params[i].Register < f.Registers.size()) f.Registers[fn.Params[i].Register] = v;
            else if (!fn.Params[i].Register) locals->SetOwn(fn.Params[i].Name, v);
        }
    } else {
        // Set before the parameters, so a parameter that is itself called "arguments" wins.
        locals->SetOwn("arguments", interp.ArgumentsObject(f));
        for (size_t i = 0; i < fn.Params.size(); ++i) locals->SetOwn(fn.Params[i].Name, i < args.size() ? args[i] : TValue());
    }
    FDepth++;
    TFrameState* saved = FFrame;
    FFrame = &f;
    int savedVersion = FRunVersion;
    FRunVersion = f.Version;
    // The value stack is shared by all frames. Remembering its height lets whatever the body
    // leaves behind be dropped, so the caller finds its own values on top.
    f.StackBase = ValueStack.size();
    interp.Run(f);
    if (ValueStack.size() > f.StackBase) ValueStack.resize(f.StackBase);
    FFrame = saved;
    FRunVersion = savedVersion;
    FDepth--;
    return f.Returned ? f.ReturnValue : TValue();
}

TObject* TVm::CurrentTarget() {
    if (FFrame && FFrame->Target) return FFrame->Target;
    IClip* root = RootClip();
    return root ? root->Object() : nullptr;
}

// Copies the bytes, because functions defined in the block keep referring to the code after the
// caller's span is gone.
void TVm::RunBlock(std::span<const uint8_t> bytes, TObject* target, int swfVersion) {
    auto code = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    RunBlock(code, 0, code->size(), target, swfVersion);
}

void TVm::RunBlock(TCode code, size_t start, size_t length, TObject* target, int swfVersion) {
    if (!code) return;
    bool outer = !FInBlock;
    if (outer) {
        // Without a frame budget each outermost block starts its own clock; with one, the clock is
        // left alone here, so blocks draw on the same time.
        if (!FFrameBudget) FBlockStart = std::chrono::steady_clock::now();
        else if (FrameTimeUsedUp()) return; // the frame's script time is spent: no further blocks
        if (FOverMemory) return;
        FInBlock = true;
        FUnwind = TUnwind::uwNone;
    }
    // Matters for nested blocks only, as an outermost one has just cleared the state: once the
    // script is aborted, nothing more starts inside it.
    if (FUnwind == TUnwind::uwAbort) return;
    TFrameState f;
    f.Code = code;
    f.Pc = start;
    f.End = std::min(code->size(), start + length);
    f.Pool = std::make_shared<std::vector<std::string>>();
    f.Version = swfVersion;
    // SWF 4 scripts see only their timeline: NaN and Infinity are plain undefined names there.
    if (swfVersion >= 5) f.Scope.push_back({Global, false});
    f.Scope.push_back({target, true});
    // The timeline entry is at index 1 from SWF 5 on, and at 0 in SWF 4, where the global object
    // is absent.
    f.TargetIndex = f.Scope.size() - 1;
    f.BaseTarget = f.Target = target;
    f.This = target;
    f.Registers.resize(4);
    f.Parent = FFrame;
    TFrameState* saved = FFrame;
    FFrame = &f;
    int savedVersion = FRunVersion;
    FRunVersion = f.Version;
    TInterpreter interp(*this);
    interp.Run(f);
    FFrame = saved;
    FRunVersion = savedVersion;
    // An exception ends at the block that let it escape, even a nested one, so the surrounding
    // script carries on. An abort is kept, and stops the outer script too.
    if (FUnwind == TUnwind::uwThrow) {
        TValue thrown = TakeThrown();
        FHost->Trace("Warning: Uncaught exception, " + ToString(thrown));
        FUnwind = TUnwind::uwNone;
    }
    if (outer) {
        FInBlock = false;
        FUnwind = TUnwind::uwNone;
    }
}

TValue TVm::CallFromHost(const TValue& obj, std::string_view name, std::vector<TValue> args) {
    TValue fn = GetMember(obj, name);
    TObject* owner = nullptr;
    if (TObject* o = obj.Object()) FindProperty(o, name, &owner);
    (void)owner;
    return CallFunctionFromHost(fn, obj, std::move(args));
}

// Marks a block as running during the call, so any RunBlock reached from it counts as nested and
// leaves the clock and the unwinding state to this call.
TValue TVm::CallFunctionFromHost(const TValue& fn, const TValue& thisValue, std::vector<TValue> args) {
    bool outer = !FInBlock;
    if (outer && FOverMemory) return TValue();
    if (outer) {
        if (!FFrameBudget) FBlockStart = std::chrono::steady_clock::now();
        FInBlock = true;
        FUnwind = TUnwind::uwNone;
    }
    TValue r = Call(fn, thisValue, std::move(args));
    if (FUnwind == TUnwind::uwThrow) {
        TValue thrown = TakeThrown();
        FHost->Trace("Warning: Uncaught exception, " + ToString(thrown));
    }
    if (outer) {
        FInBlock = false;
        FUnwind = TUnwind::uwNone;
    }
    return r;
}

} // namespace sonavel::avm1
