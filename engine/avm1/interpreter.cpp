#include "engine/avm1/interpreter.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/base/diagnostics.h"

namespace sonavel::avm1 {

namespace {

// Strings a script builds by concatenation are held to this size: a loop doubling one would take
// all memory within a second, long before the time limit stops it.
constexpr size_t kMaxStringBytes = size_t(64) << 20;
const char* const kStringLimitMessage = "script stopped: a string grew past 64 MB";

enum : uint16_t {
    kPreloadThis = 0x0001, kSuppressThis = 0x0002, kPreloadArguments = 0x0004, kSuppressArguments = 0x0008,
    kPreloadSuper = 0x0010, kSuppressSuper = 0x0020, kPreloadRoot = 0x0040, kPreloadParent = 0x0080,
    kPreloadGlobal = 0x0100,
};

struct TPayloadReader {
    const uint8_t* P;
    size_t N;
    size_t I = 0;
    bool Ok() const { return I <= N; }
    uint8_t U8() { return I < N ? P[I++] : (I++, 0); }
    uint16_t U16() {
        uint16_t v = uint16_t(U8());
        return uint16_t(v | U8() << 8);
    }
    uint32_t U32() {
        uint32_t v = U16();
        return v | uint32_t(U16()) << 16;
    }
    std::string Str() {
        std::string s;
        while (I < N && P[I]) s += char(P[I++]);
        I++;
        return s;
    }
    bool AtEnd() const { return I >= N; }
};

// Strings of SWF 5 and older files are in the author's code page; text that is not UTF-8 is
// read as Windows Latin-1.
std::string FileString(std::string s, int version) {
    if (version >= 6) return s;
    size_t i = 0;
    bool utf8 = true;
    while (i < s.size() && utf8) {
        unsigned char c = (unsigned char)s[i];
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!len || i + len > s.size()) utf8 = false;
        for (size_t k = 1; utf8 && k < len; ++k) utf8 = ((unsigned char)s[i + k] & 0xC0) == 0x80;
        i += len ? len : 1;
    }
    if (utf8) return s;
    std::string out;
    for (unsigned char c : s) out += CodePointToUtf8(c);
    return out;
}

bool NameIs(std::string_view a, const char* b, bool caseSensitive) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (!caseSensitive) x = char(std::tolower((unsigned char)x)), y = char(std::tolower((unsigned char)y));
        if (x != y) return false;
    }
    return true;
}

std::mt19937& Rng() {
    static std::mt19937 rng(12345);
    return rng;
}

} // namespace

std::vector<TValue>& TInterpreter::Stack() { return FVm.ValueStack; }

TValue TInterpreter::Pop() {
    auto& s = Stack();
    if (s.size() <= FStackBase) return TValue();
    TValue v = std::move(s.back());
    s.pop_back();
    return v;
}

// ---------------------------------------------------------------- variables

TValue TInterpreter::LookupScope(TVm::TFrameState& f, const std::string& name, bool& found) {
    found = true;
    for (size_t i = f.Scope.size(); i-- > 0;) {
        TObject* o = f.Scope[i].Object;
        if (!o) continue;
        if (f.Locals && o == f.Scope.front().Object && i == 0) {
            // Locals come before the outermost (global) scope but after with-objects and closures; the
            // activation object itself is stored in the chain, so nothing to do here.
        }
        if (o->Class() == TObjectClass::ocObject) {
            // Plain objects (activations, the global object): one lookup.
            TObject* owner = nullptr;
            if (TProperty* p = FVm.FindProperty(o, name, &owner)) {
                if (!p->Virtual) return p->Value;
                return FVm.GetMember(o, name);
            }
            continue;
        }
        if (FVm.HasProperty(o, name)) return FVm.GetMember(o, name);
        if (o->Class() == TObjectClass::ocClip && o->Clip) {
            bool cs = FVm.CaseSensitive();
            if (NameIs(name, "_root", false) || NameIs(name, "_parent", false) || NameIs(name, "_global", cs) ||
                (name.size() > 6 && NameIs(name.substr(0, 6), "_level", false))) {
                TValue v = FVm.GetMember(o, name);
                if (!v.IsUndefined()) return v;
            }
        }
    }
    found = false;
    return TValue();
}

TObject* TInterpreter::ArgumentsObject(TVm::TFrameState& f) {
    TObject* a = FVm.NewArray(f.Args ? *f.Args : std::vector<TValue>{});
    a->SetClass(TObjectClass::ocArray);
    a->Define("callee", f.Callee, pfDontEnum);
    a->Define("caller", f.Parent && f.Parent->Callee ? TValue(f.Parent->Callee) : TValue::Null(), pfDontEnum);
    return a;
}

TObject* TInterpreter::SuperObject(TVm::TFrameState& f) {
    TObject* s = FVm.NewObject(nullptr);
    s->SetClass(TObjectClass::ocSuper);
    s->DeleteProtoProperty();
    s->SuperProto = f.SuperProto;
    s->SuperThis = f.This.Object();
    return s;
}

TValue TInterpreter::GetVariable(TVm::TFrameState& f, const std::string& name) {
    bool cs = FVm.CaseSensitive();
    size_t sep = name.find_last_of(":.");
    bool hasSlash = name.find('/') != std::string::npos;
    if (sep == std::string::npos && !hasSlash) {
        if (NameIs(name, "this", cs)) {
            if (f.IsFunction && !f.SuppressThis) return f.This;
            return f.Target ? TValue(f.Target) : f.This;
        }
        bool found;
        TValue v = LookupScope(f, name, found);
        if (found) return v;
        // DefineFunction (1) makes these on demand; DefineFunction2 stored them unless told not to.
        if (f.IsFunction && !f.IsFunction2 && NameIs(name, "arguments", cs)) return ArgumentsObject(f);
        if (f.IsFunction && !f.IsFunction2 && NameIs(name, "super", cs)) return SuperObject(f);
        if (NameIs(name, "_global", cs) && f.Version >= 6) return FVm.Global;
        return TValue();
    }
    if (sep == std::string::npos) {
        // A bare slash path names a clip.
        TObject* o = ResolvePath(f, name);
        return o ? TValue(o) : TValue();
    }
    std::string path = name.substr(0, sep);
    std::string var = name.substr(sep + 1);
    if (name[sep] == '.' && sep > 0 && name[sep - 1] == '.') {
        // "../x" style: the dots belong to the path.
        TObject* o = ResolvePath(f, name);
        return o ? TValue(o) : TValue();
    }
    TObject* o = path.empty() ? f.Target : ResolvePath(f, path);
    if (!o) return TValue();
    return FVm.GetMember(o, var);
}

void TInterpreter::SetVariable(TVm::TFrameState& f, const std::string& name, const TValue& value) {
    size_t sep = name.find_last_of(":.");
    if (sep != std::string::npos) {
        std::string path = name.substr(0, sep);
        std::string var = name.substr(sep + 1);
        TObject* o = path.empty() ? f.Target : ResolvePath(f, path);
        if (o) FVm.SetMember(o, var, value);
        return;
    }
    if (name.find('/') != std::string::npos) return;
    for (size_t i = f.Scope.size(); i-- > 0;) {
        TObject* o = f.Scope[i].Object;
        if (!o) continue;
        if (f.Scope[i].IsTarget || FVm.HasProperty(o, name)) {
            FVm.SetMember(o, name, value);
            return;
        }
    }
    if (f.Target) FVm.SetMember(f.Target, name, value);
}

TObject* TInterpreter::ResolvePath(TVm::TFrameState& f, const std::string& pathIn) {
    bool cs = FVm.CaseSensitive();
    std::string path = pathIn;
    TObject* cur = f.Target;
    size_t i = 0;
    bool first = true;
    if (!path.empty() && path[0] == '/') {
        IClip* c = TVm::AsClip(cur);
        IClip* root = c ? c->Root() : FVm.RootClip();
        cur = root ? root->Object() : nullptr;
        i = 1;
        first = false;
    }
    while (i < path.size()) {
        if (!cur) return nullptr;
        // ".." (parent) in slash syntax.
        if (path.compare(i, 2, "..") == 0 && (i + 2 == path.size() || path[i + 2] == '/')) {
            IClip* c = TVm::AsClip(cur);
            IClip* p = c ? c->Parent() : nullptr;
            cur = p ? p->Object() : nullptr;
            i += 2;
            if (i < path.size()) i++;
            first = false;
            continue;
        }
        size_t j = i;
        while (j < path.size() && path[j] != '/' && path[j] != '.' && path[j] != ':') j++;
        std::string seg = path.substr(i, j - i);
        i = j < path.size() ? j + 1 : j;
        if (seg.empty()) continue;
        TValue next;
        if (NameIs(seg, "this", cs)) next = f.IsFunction ? f.This : TValue(f.Target);
        else if (NameIs(seg, "_global", cs)) next = FVm.Global;
        else {
            IClip* curClip = TVm::AsClip(cur);
            IClip* child = curClip ? curClip->ChildByName(seg, cs) : nullptr;
            if (child) {
                // Path segments name display objects before variables.
                next = child->Object();
            } else if (first && !curClip) {
                bool found;
                next = LookupScope(f, seg, found);
            } else {
                next = FVm.GetMember(cur, seg);
                if (first && !next.IsObject()) {
                    bool found;
                    next = LookupScope(f, seg, found);
                }
            }
        }
        first = false;
        cur = next.Object();
    }
    return cur;
}

// ---------------------------------------------------------------- functions

void TInterpreter::DefineFunction(TVm::TFrameState& f, const uint8_t* p, size_t len, bool v2, size_t bodyStart) {
    TPayloadReader r{p, len};
    auto fn = std::make_shared<TScriptFunction>();
    fn->Name = r.Str();
    uint16_t count = r.U16();
    fn->IsFunction2 = v2;
    if (v2) {
        fn->RegisterCount = r.U8();
        fn->Flags = r.U16();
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
    fn->Length = std::min<size_t>(codeSize, f.Code->size() - std::min(bodyStart, f.Code->size()));
    fn->Pool = f.Pool;
    fn->SwfVersion = f.Version;
    fn->BaseClip = f.BaseTarget;
    fn->Scope = f.Scope;
    // The current target stands in for the timeline entry while tellTarget is active.
    TObject* obj = FVm.NewScriptFunction(fn);
    f.Pc = bodyStart + fn->Length;
    if (fn->Name.empty()) Push(obj);
    else if (f.Locals) f.Locals->SetOwn(fn->Name, obj);
    else SetVariable(f, fn->Name, obj);
}

TValue TVm::RunFunction(TObject* callee, const TValue& thisValue, std::vector<TValue>& args, TObject* superProto) {
    const TScriptFunction& fn = *callee->Script;
    if (FDepth >= FLimits.MaxDepth) {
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
    if (f.BaseTarget && f.BaseTarget->Clip && f.BaseTarget->Clip->IsRemoved() && FFrame) f.BaseTarget = FFrame->Target;
    if (!f.BaseTarget && FFrame) f.BaseTarget = FFrame->Target;
    f.Target = f.BaseTarget;
    if (fn.SwfVersion < 6) {
        // SWF 5 functions see the global object, the timeline they run on and their locals: no closure.
        f.Scope.push_back({Global, false});
        TObject* timeline = FFrame && FFrame->Target ? FFrame->Target : f.BaseTarget;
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
    if (FFrame) f.OuterRegisters = FFrame->OuterRegisters ? FFrame->OuterRegisters : &FFrame->Registers;
    TInterpreter interp(*this);
    if (fn.IsFunction2) {
        uint8_t reg = 1;
        auto put = [&](const TValue& v) {
            if (reg < f.Registers.size()) f.Registers[reg] = v;
            reg++;
        };
        f.IsFunction2 = true;
        if (fn.Flags & kPreloadThis) put(f.This);
        if (fn.Flags & (kSuppressThis | kPreloadThis)) f.SuppressThis = true;
        if (fn.Flags & kPreloadArguments) put(interp.ArgumentsObject(f));
        else if (!(fn.Flags & kSuppressArguments)) locals->SetOwn("arguments", interp.ArgumentsObject(f));
        if (fn.Flags & kPreloadSuper) put(interp.SuperObject(f));
        else if (!(fn.Flags & kSuppressSuper)) locals->SetOwn("super", interp.SuperObject(f));
        IClip* base = AsClip(f.BaseTarget);
        if (fn.Flags & kPreloadRoot) {
            IClip* root = base ? base->Root() : RootClip();
            put(root ? TValue(root->Object()) : TValue());
        }
        if (fn.Flags & kPreloadParent) {
            IClip* parent = base ? base->Parent() : nullptr;
            put(parent ? TValue(parent->Object()) : TValue());
        }
        if (fn.Flags & kPreloadGlobal) put(Global);
        for (size_t i = 0; i < fn.Params.size(); ++i) {
            TValue v = i < args.size() ? args[i] : TValue();
            if (fn.Params[i].Register && fn.Params[i].Register < f.Registers.size()) f.Registers[fn.Params[i].Register] = v;
            else if (!fn.Params[i].Register) locals->SetOwn(fn.Params[i].Name, v);
        }
    } else {
        locals->SetOwn("arguments", interp.ArgumentsObject(f));
        for (size_t i = 0; i < fn.Params.size(); ++i) locals->SetOwn(fn.Params[i].Name, i < args.size() ? args[i] : TValue());
    }
    FDepth++;
    TFrameState* saved = FFrame;
    FFrame = &f;
    f.StackBase = ValueStack.size();
    interp.Run(f);
    if (ValueStack.size() > f.StackBase) ValueStack.resize(f.StackBase);
    FFrame = saved;
    FDepth--;
    return f.Returned ? f.ReturnValue : TValue();
}

TObject* TVm::CurrentTarget() {
    if (FFrame && FFrame->Target) return FFrame->Target;
    IClip* root = RootClip();
    return root ? root->Object() : nullptr;
}

void TVm::RunBlock(std::span<const uint8_t> bytes, TObject* target, int swfVersion) {
    auto code = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
    RunBlock(code, 0, code->size(), target, swfVersion);
}

void TVm::RunBlock(TCode code, size_t start, size_t length, TObject* target, int swfVersion) {
    if (!code) return;
    bool outer = !FInBlock;
    if (outer) {
        if (!FFrameBudget) FBlockStart = std::chrono::steady_clock::now();
        else if (FrameTimeUsedUp()) return; // the frame's script time is spent: no further blocks
        if (FOverMemory) return;
        FInBlock = true;
        FUnwind = TUnwind::uwNone;
    }
    if (FUnwind == TUnwind::uwAbort) return;
    TFrameState f;
    f.Code = code;
    f.Pc = start;
    f.End = std::min(code->size(), start + length);
    f.Pool = std::make_shared<std::vector<std::string>>();
    f.Version = swfVersion;
    f.Scope.push_back({Global, false});
    f.Scope.push_back({target, true});
    f.TargetIndex = 1;
    f.BaseTarget = f.Target = target;
    f.This = target;
    f.Registers.resize(4);
    f.Parent = FFrame;
    TFrameState* saved = FFrame;
    FFrame = &f;
    TInterpreter interp(*this);
    interp.Run(f);
    FFrame = saved;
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

// ---------------------------------------------------------------- the loop

void TInterpreter::Run(TVm::TFrameState& f) {
    size_t savedBase = FStackBase;
    FStackBase = f.IsFunction ? f.StackBase : 0;
    RunRange(f, f.Pc, f.End);
    FStackBase = savedBase;
}

void TInterpreter::CallFrameActions(TVm::TFrameState& f, const TValue& frame) {
    // "path:frame" or a plain frame on the current target.
    TObject* target = f.Target;
    TValue which = frame;
    if (frame.IsString()) {
        const std::string& s = frame.String();
        size_t colon = s.find_last_of(':');
        if (colon != std::string::npos) {
            target = ResolvePath(f, s.substr(0, colon));
            which = TValue(s.substr(colon + 1));
        } else if (s.find('/') != std::string::npos) {
            size_t slash = s.find_last_of('/');
            target = ResolvePath(f, s.substr(0, slash));
            which = TValue(s.substr(slash + 1));
        }
    }
    if (IClip* c = TVm::AsClip(target)) c->CallFrame(which);
}

TValue TInterpreter::GetUrlAction(TVm::TFrameState& f, const std::string& url, const std::string& target, int /*method*/,
                                  bool loadTarget, bool loadVars) {
    if (url.size() >= 10 && NameIs(url.substr(0, 10), "fscommand:", false)) {
        FVm.Host().FsCommand(url.substr(10), target);
        return TValue();
    }
    bool toLevel = target.size() > 6 && NameIs(target.substr(0, 6), "_level", false);
    if (loadVars) {
        TObject* t = toLevel ? (FVm.Host().LevelClip(std::atoi(target.c_str() + 6))
                                    ? FVm.Host().LevelClip(std::atoi(target.c_str() + 6))->Object()
                                    : nullptr)
                             : ResolvePath(f, target);
        if (IClip* c = TVm::AsClip(t)) c->LoadVariables(url);
        return TValue();
    }
    if (toLevel) {
        int level = std::atoi(target.c_str() + 6);
        if (url.empty()) FVm.Host().UnloadMovieNum(level);
        else FVm.Host().LoadMovieNum(url, level);
        return TValue();
    }
    if (loadTarget) {
        TObject* t = ResolvePath(f, target);
        if (IClip* c = TVm::AsClip(t)) {
            if (url.empty()) c->UnloadMovie();
            else c->LoadMovie(url);
        }
        return TValue();
    }
    FVm.Host().GetUrl(url, target);
    return TValue();
}

void TInterpreter::DoTry(TVm::TFrameState& f, const uint8_t* p, size_t len, size_t after) {
    TPayloadReader r{p, len};
    uint8_t flags = r.U8();
    uint16_t trySize = r.U16(), catchSize = r.U16(), finallySize = r.U16();
    bool catchInRegister = flags & 4;
    std::string catchName;
    uint8_t catchReg = 0;
    if (catchInRegister) catchReg = r.U8();
    else catchName = r.Str();
    size_t tryStart = after, catchStart = tryStart + trySize, finallyStart = catchStart + catchSize;
    size_t end = finallyStart + finallySize;
    bool hasCatch = flags & 1, hasFinally = flags & 2;
    if (!hasFinally) finallySize = 0, end = finallyStart;
    size_t stackAtTry = Stack().size();
    RunRange(f, tryStart, catchStart);
    if (FVm.Unwinding() == TUnwind::uwThrow && hasCatch) {
        TValue thrown = FVm.TakeThrown();
        // What the try block pushed is gone when the catch block starts.
        if (Stack().size() > stackAtTry) Stack().resize(stackAtTry);
        if (catchInRegister) {
            if (TValue* r = f.Register(catchReg)) *r = thrown;
        } else if (f.Locals) {
            f.Locals->SetOwn(catchName, thrown);
        } else {
            SetVariable(f, catchName, thrown);
        }
        f.Returned = false;
        RunRange(f, catchStart, finallyStart);
    }
    if (hasFinally && FVm.Unwinding() != TUnwind::uwAbort) {
        // The finally block runs whatever happened; an exception or return from before is resumed after it.
        TUnwind pending = FVm.Unwinding();
        TValue thrown = pending == TUnwind::uwThrow ? FVm.TakeThrown() : TValue();
        bool returned = f.Returned;
        TValue retVal = f.ReturnValue;
        f.Returned = false;
        RunRange(f, finallyStart, end);
        if (FVm.Unwinding() == TUnwind::uwNone && !f.Returned) {
            if (pending == TUnwind::uwThrow) FVm.Throw(thrown);
            if (returned) f.Returned = true, f.ReturnValue = retVal;
        }
    }
    if (!f.Returned && FVm.Unwinding() == TUnwind::uwNone) f.Pc = end;
}

void TInterpreter::RunRange(TVm::TFrameState& f, size_t begin, size_t end) {
    const std::vector<uint8_t>& code = *f.Code;
    end = std::min(end, code.size());
    f.Pc = begin;
    const int v = f.Version;
    auto pushBool = [&](bool b) {
        if (v < 5) Push(double(b ? 1 : 0));
        else Push(b);
    };
    auto clipOf = [&](const TValue& t) -> IClip* {
        // A target given as a path string or a clip value; empty means the current target.
        if (IClip* c = TVm::AsClip(t)) return c;
        std::string s = FVm.ToString(t);
        TObject* o = s.empty() ? f.Target : ResolvePath(f, s);
        return TVm::AsClip(o);
    };
    while (f.Pc >= begin && f.Pc < end) {
        if (FVm.Unwinding() != TUnwind::uwNone || f.Returned) return;
        if (!FVm.CheckTime()) return;
        uint8_t op = code[f.Pc];
        size_t payloadLen = 0;
        size_t payloadAt = f.Pc + 1;
        if (op >= 0x80) {
            if (f.Pc + 3 > code.size()) return;
            payloadLen = size_t(code[f.Pc + 1] | code[f.Pc + 2] << 8);
            payloadAt = f.Pc + 3;
            if (payloadAt + payloadLen > code.size()) payloadLen = code.size() - payloadAt;
            // A long payload (a constant pool, a push of many values) is far more work than one
            // action: counted by its size, a loop of them meets the time and memory checks as
            // often as any other loop.
            for (size_t k = payloadLen >> 6; k > 0; --k)
                if (!FVm.CheckTime()) return;
        }
        size_t next = payloadAt + payloadLen;
        const uint8_t* p = code.data() + payloadAt;
        f.Pc = next;
        if (op == 0) return;
        switch (op) {
        // ---- SWF 3
        case 0x04: if (IClip* c = TVm::AsClip(f.Target)) c->NextFrame(); break;
        case 0x05: if (IClip* c = TVm::AsClip(f.Target)) c->PrevFrame(); break;
        case 0x06: if (IClip* c = TVm::AsClip(f.Target)) c->Play(); break;
        case 0x07: if (IClip* c = TVm::AsClip(f.Target)) c->Stop(); break;
        case 0x08: break; // ToggleQuality
        case 0x09: FVm.Host().StopSounds(); break;
        case 0x81: {
            TPayloadReader r{p, payloadLen};
            if (IClip* c = TVm::AsClip(f.Target)) c->GotoFrame(int32_t(r.U16()) + 1, false);
            break;
        }
        case 0x83: {
            TPayloadReader r{p, payloadLen};
            std::string url = r.Str();
            std::string target = r.Str();
            GetUrlAction(f, url, target, 0, false, false);
            break;
        }
        case 0x8A: { // WaitForFrame: skip the next N actions when the frame is not loaded
            TPayloadReader r{p, payloadLen};
            uint16_t frame = r.U16();
            uint8_t skip = r.U8();
            IClip* c = TVm::AsClip(f.Target);
            if (c && c->FramesLoaded() < int32_t(frame) + 1) {
                for (uint8_t k = 0; k < skip && f.Pc < end; ++k) {
                    uint8_t o2 = code[f.Pc];
                    f.Pc += o2 >= 0x80 && f.Pc + 2 < code.size() ? 3 + size_t(code[f.Pc + 1] | code[f.Pc + 2] << 8) : 1;
                }
            }
            break;
        }
        case 0x8B: { // SetTarget
            TPayloadReader r{p, payloadLen};
            std::string name = r.Str();
            TObject* t = name.empty() ? f.BaseTarget : ResolvePath(f, name);
            f.Target = t ? t : f.BaseTarget;
            // A target that does not exist leaves timeline actions on the block's own clip, and
            // variables are looked up on the root.
            TObject* scope = t;
            if (!scope) {
                IClip* base = TVm::AsClip(f.BaseTarget);
                IClip* root = base ? base->Root() : FVm.RootClip();
                scope = root ? root->Object() : f.BaseTarget;
            }
            if (f.TargetIndex < f.Scope.size()) f.Scope[f.TargetIndex].Object = scope;
            break;
        }
        case 0x8C: {
            TPayloadReader r{p, payloadLen};
            if (IClip* c = TVm::AsClip(f.Target)) c->GotoLabel(r.Str(), false);
            break;
        }
        // ---- SWF 4: arithmetic
        case 0x0A: case 0x0B: case 0x0C: case 0x0D: {
            // Flash Player converts the right operand first for subtract and divide only.
            TValue bv = Pop();
            TValue av = Pop();
            double a = 0, b = 0;
            if (op == 0x0B || op == 0x0D) b = FVm.ToNumber(bv), a = FVm.ToNumber(av);
            else a = FVm.ToNumber(av), b = FVm.ToNumber(bv);
            double r = op == 0x0A ? a + b : op == 0x0B ? a - b : op == 0x0C ? a * b : 0;
            if (op == 0x0D) {
                if (b == 0 && v < 5) {
                    Push("#ERROR#");
                    break;
                }
                r = a / b;
            }
            Push(r);
            break;
        }
        case 0x0E: { // Equals (numbers)
            TValue bv = Pop();
            double a = FVm.ToNumber(Pop());
            double b = FVm.ToNumber(bv);
            pushBool(a == b);
            break;
        }
        case 0x0F: { // Less (numbers)
            TValue bv = Pop();
            double a = FVm.ToNumber(Pop());
            double b = FVm.ToNumber(bv);
            pushBool(a < b);
            break;
        }
        case 0x10: case 0x11: {
            bool b = FVm.ToBoolean(Pop());
            bool a = FVm.ToBoolean(Pop());
            pushBool(op == 0x10 ? a && b : a || b);
            break;
        }
        case 0x12: pushBool(!FVm.ToBoolean(Pop())); break;
        case 0x13: {
            std::string b = FVm.ToString(Pop());
            std::string a = FVm.ToString(Pop());
            pushBool(a == b);
            break;
        }
        case 0x14: case 0x31: Push(double(Utf16Length(FVm.ToString(Pop())))); break;
        case 0x15: case 0x35: {
            double count = FVm.ToNumber(Pop());
            double index = FVm.ToNumber(Pop());
            std::u16string s = ToUtf16(FVm.ToString(Pop()));
            int64_t idx = int64_t(ClampToInt32(index)) - 1;
            int64_t cnt = ClampToInt32(count);
            if (idx < 0) idx = 0;
            if (idx > int64_t(s.size())) idx = int64_t(s.size());
            if (cnt < 0 || idx + cnt > int64_t(s.size())) cnt = int64_t(s.size()) - idx;
            Push(FromUtf16(s.substr(size_t(idx), size_t(cnt))));
            break;
        }
        case 0x17: Pop(); break;
        case 0x18: {
            double n = FVm.ToNumber(Pop());
            Push(ToIntegerNumber(n));
            break;
        }
        case 0x1C: { // GetVariable
            TValue name = Pop();
            Push(GetVariable(f, FVm.ToString(name)));
            break;
        }
        case 0x1D: { // SetVariable
            TValue value = Pop();
            std::string name = FVm.ToString(Pop());
            SetVariable(f, name, value);
            break;
        }
        case 0x20: { // SetTarget2
            TValue t = Pop();
            TObject* obj = nullptr;
            if (TVm::AsClip(t)) obj = t.Object();
            else {
                std::string s = FVm.ToString(t);
                obj = s.empty() ? f.BaseTarget : ResolvePath(f, s);
            }
            f.Target = obj ? obj : f.BaseTarget;
            TObject* scope = obj;
            if (!scope) {
                IClip* base = TVm::AsClip(f.BaseTarget);
                IClip* root = base ? base->Root() : FVm.RootClip();
                scope = root ? root->Object() : f.BaseTarget;
            }
            if (f.TargetIndex < f.Scope.size()) f.Scope[f.TargetIndex].Object = scope;
            break;
        }
        case 0x21: {
            std::string b = FVm.ToString(Pop());
            std::string a = FVm.ToString(Pop());
            if (a.size() + b.size() > kMaxStringBytes) {
                FVm.Abort(kStringLimitMessage);
                Push(TValue());
                break;
            }
            Push(a + b);
            break;
        }
        case 0x22: { // GetProperty
            int index = FVm.ToInt(Pop());
            IClip* c = clipOf(Pop());
            if (!c || index < 0 || index >= cpCount) Push(TValue());
            else if (index == cpTarget) Push(FVm.TargetPathOf(c, false));
            else Push(c->GetProperty(TClipProperty(index)));
            break;
        }
        case 0x23: { // SetProperty
            TValue value = Pop();
            int index = FVm.ToInt(Pop());
            IClip* c = clipOf(Pop());
            if (c && index >= 0 && index < cpCount) {
                if (index == cpName) c->SetName(FVm.ToString(value));
                else c->SetProperty(TClipProperty(index), FVm.ToNumber(value), value);
            }
            break;
        }
        case 0x24: { // CloneSprite
            double depth = FVm.ToNumber(Pop());
            std::string name = FVm.ToString(Pop());
            IClip* src = clipOf(Pop());
            // The depth counts from the timeline's own depths; the clip side checks the range.
            if (src) src->Duplicate(name, int32_t(std::max<int64_t>(int64_t(ClampToInt32(depth)) - 16384, INT32_MIN)), nullptr);
            break;
        }
        case 0x25: {
            IClip* c = clipOf(Pop());
            if (c) c->Remove();
            break;
        }
        case 0x26: { // Trace
            TValue val = Pop();
            FVm.TraceLine(val.IsUndefined() ? "undefined" : FVm.ToString(val));
            break;
        }
        case 0x27: { // StartDrag
            IClip* c = clipOf(Pop());
            bool lock = FVm.ToBoolean(Pop());
            bool constrain = FVm.ToBoolean(Pop());
            TClipBounds b;
            if (constrain) {
                b.YMax = FVm.ToNumber(Pop());
                b.XMax = FVm.ToNumber(Pop());
                b.YMin = FVm.ToNumber(Pop());
                b.XMin = FVm.ToNumber(Pop());
            }
            if (c) c->StartDrag(lock, constrain ? &b : nullptr);
            break;
        }
        case 0x28: if (IClip* c = TVm::AsClip(f.Target)) c->StopDrag(); break;
        case 0x29: case 0x68: {
            std::string b = FVm.ToString(Pop());
            std::string a = FVm.ToString(Pop());
            pushBool(op == 0x29 ? a < b : a > b);
            break;
        }
        case 0x30: {
            int32_t max = FVm.ToInt(Pop());
            if (max <= 0) Push(0.0);
            else Push(double(std::uniform_int_distribution<int32_t>(0, max - 1)(Rng())));
            break;
        }
        case 0x32: case 0x36: {
            std::u16string s = ToUtf16(FVm.ToString(Pop()));
            Push(s.empty() ? 0.0 : double(s[0]));
            break;
        }
        case 0x33: case 0x37: {
            uint32_t c = uint32_t(FVm.ToInt(Pop())) & 0xffff;
            Push(c == 0 ? std::string() : FromUtf16(std::u16string(1, char16_t(c))));
            break;
        }
        case 0x34: Push(std::floor(FVm.Host().TimeMs())); break;
        case 0x96: { // Push
            TPayloadReader r{p, payloadLen};
            while (!r.AtEnd()) {
                uint8_t type = r.U8();
                switch (type) {
                case 0: Push(FileString(r.Str(), v)); break;
                case 1: {
                    uint32_t bits = r.U32();
                    float fl;
                    std::memcpy(&fl, &bits, 4);
                    Push(double(fl));
                    break;
                }
                case 2: Push(TValue::Null()); break;
                case 3: Push(TValue()); break;
                case 4: {
                    uint8_t reg = r.U8();
                    TValue* r = f.Register(reg);
                    Push(r ? *r : TValue());
                    break;
                }
                case 5: Push(r.U8() != 0); break;
                case 6: {
                    uint64_t hi = r.U32();
                    uint64_t lo = r.U32();
                    uint64_t bits = hi << 32 | lo;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    Push(d);
                    break;
                }
                case 7: Push(double(int32_t(r.U32()))); break;
                case 8: case 9: {
                    uint16_t idx = type == 8 ? r.U8() : r.U16();
                    Push(f.Pool && idx < f.Pool->size() ? TValue((*f.Pool)[idx]) : TValue());
                    break;
                }
                default: r.I = r.N; break;
                }
            }
            break;
        }
        case 0x99: { // Jump
            int16_t off = int16_t(uint16_t(p[0] | p[1] << 8));
            if (payloadLen < 2) break;
            f.Pc = size_t(int64_t(next) + off);
            break;
        }
        case 0x9D: { // If
            if (payloadLen < 2) break;
            int16_t off = int16_t(uint16_t(p[0] | p[1] << 8));
            if (FVm.ToBoolean(Pop())) f.Pc = size_t(int64_t(next) + off);
            break;
        }
        case 0x9E: CallFrameActions(f, Pop()); break;
        case 0x9A: { // GetURL2
            uint8_t flags = payloadLen ? p[0] : 0;
            std::string target = FVm.ToString(Pop());
            std::string url = FVm.ToString(Pop());
            GetUrlAction(f, url, target, flags & 3, flags & 0x40, flags & 0x80);
            break;
        }
        case 0x9F: { // GotoFrame2
            uint8_t flags = payloadLen ? p[0] : 0;
            bool play = flags & 1;
            int32_t bias = (flags & 2) && payloadLen >= 3 ? int32_t(p[1] | p[2] << 8) : 0;
            TValue frame = Pop();
            IClip* c = TVm::AsClip(f.Target);
            TValue which = frame;
            if (frame.IsString()) {
                const std::string& s = frame.String();
                size_t colon = s.find_last_of(':');
                if (colon != std::string::npos) {
                    c = TVm::AsClip(ResolvePath(f, s.substr(0, colon)));
                    which = TValue(s.substr(colon + 1));
                }
            }
            if (!c) break;
            if (which.IsString()) {
                double n = StringToNumber(which.String(), v);
                if (!std::isnan(n)) c->GotoFrame(ClampToInt32(n, -(1 << 30), 1 << 30) + bias, play);
                else c->GotoLabel(which.String(), play);
            } else {
                double n = FVm.ToNumber(which);
                // Only whole numbers jump.
                if (std::isfinite(n) && std::trunc(n) == n) c->GotoFrame(int32_t(uint32_t(ToInt32(n)) + uint32_t(bias)), play);
            }
            break;
        }
        case 0x8D: { // WaitForFrame2
            uint8_t skip = payloadLen ? p[0] : 0;
            TValue frame = Pop();
            IClip* c = TVm::AsClip(f.Target);
            double n = FVm.ToNumber(frame);
            if (c && c->FramesLoaded() < n) {
                for (uint8_t k = 0; k < skip && f.Pc < end; ++k) {
                    uint8_t o2 = code[f.Pc];
                    f.Pc += o2 >= 0x80 && f.Pc + 2 < code.size() ? 3 + size_t(code[f.Pc + 1] | code[f.Pc + 2] << 8) : 1;
                }
            }
            break;
        }
        // ---- SWF 5
        case 0x88: { // ConstantPool
            TPayloadReader r{p, payloadLen};
            uint16_t count = r.U16();
            auto pool = std::make_shared<std::vector<std::string>>();
            for (uint16_t i = 0; i < count && !r.AtEnd(); ++i) pool->push_back(FileString(r.Str(), v));
            f.Pool = pool;
            break;
        }
        case 0x9B: DefineFunction(f, p, payloadLen, false, next); break;
        case 0x8E: DefineFunction(f, p, payloadLen, true, next); break;
        case 0x3C: { // DefineLocal
            TValue value = Pop();
            std::string name = FVm.ToString(Pop());
            // Inside a function the name is taken literally, paths included.
            if (f.Locals) f.Locals->SetOwn(name, value);
            else SetVariable(f, name, value);
            break;
        }
        case 0x41: { // DefineLocal2
            std::string name = FVm.ToString(Pop());
            if (size_t sep = name.find_last_of(":."); sep != std::string::npos && !f.Locals) {
                TObject* o = sep == 0 ? f.Target : ResolvePath(f, name.substr(0, sep));
                std::string var = name.substr(sep + 1);
                if (o && !o->FindOwn(var)) o->SetOwn(var, TValue());
                break;
            }
            TObject* where = f.Locals ? f.Locals : f.Target;
            if (where && !where->FindOwn(name)) where->SetOwn(name, TValue());
            break;
        }
        case 0x3A: { // Delete
            std::string name = FVm.ToString(Pop());
            TValue obj = Pop();
            pushBool(FVm.DeleteMember(obj.Object(), name));
            break;
        }
        case 0x3B: { // Delete2
            std::string name = FVm.ToString(Pop());
            bool done = false;
            if (size_t sep = name.find_last_of(":."); sep != std::string::npos) {
                // A path: delete the member of the object the path names.
                TObject* o = sep == 0 ? f.Target : ResolvePath(f, name.substr(0, sep));
                pushBool(o && FVm.DeleteMember(o, name.substr(sep + 1)));
                break;
            }
            for (size_t i = f.Scope.size(); i-- > 0 && !done;) {
                TObject* o = f.Scope[i].Object;
                if (o && o->FindOwn(name)) {
                    pushBool(FVm.DeleteMember(o, name));
                    done = true;
                }
            }
            if (!done) pushBool(false);
            break;
        }
        case 0x46: case 0x55: { // Enumerate, Enumerate2
            TValue target = Pop();
            TObject* obj = nullptr;
            if (op == 0x46) obj = GetVariable(f, FVm.ToString(target)).Object();
            else obj = target.Object();
            Push(TValue());
            if (obj) {
                std::vector<std::string> names = FVm.EnumerableNames(obj);
                for (auto it = names.rbegin(); it != names.rend(); ++it) Push(*it);
            }
            break;
        }
        case 0x49: { // Equals2
            TValue b = Pop();
            TValue a = Pop();
            std::function<bool(TValue, TValue)> eq = [&](TValue x, TValue y) -> bool {
                if (x.Kind() == y.Kind()) {
                    switch (x.Kind()) {
                    case TValueKind::vkUndefined:
                    case TValueKind::vkNull: return true;
                    case TValueKind::vkBoolean: return x.Bool() == y.Bool();
                    case TValueKind::vkNumber:
                        return x.Number() == y.Number() || (std::isnan(x.Number()) && std::isnan(y.Number()));
                    case TValueKind::vkString: return x.String() == y.String();
                    case TValueKind::vkObject: return x.Object() == y.Object();
                    }
                }
                if (x.IsNullish() && y.IsNullish()) return true;
                // An object without a primitive value equals null and undefined.
                if (x.IsObject() && y.IsNullish()) return FVm.ToPrimitive(x).IsNullish();
                if (y.IsObject() && x.IsNullish()) return FVm.ToPrimitive(y).IsNullish();
                if (x.IsNullish() || y.IsNullish()) return false;
                if (x.IsNumber() && y.IsString()) return x.Number() == FVm.ToNumber(y);
                if (x.IsString() && y.IsNumber()) return FVm.ToNumber(x) == y.Number();
                if (x.IsBoolean()) return eq(TValue(x.Bool() ? 1.0 : 0.0), y);
                if (y.IsBoolean()) return eq(x, TValue(y.Bool() ? 1.0 : 0.0));
                if (x.IsObject() && !y.IsObject()) {
                    TValue px = FVm.ToPrimitive(x);
                    if (px.IsObject()) return false;
                    return eq(px, y);
                }
                if (y.IsObject() && !x.IsObject()) {
                    TValue py = FVm.ToPrimitive(y);
                    if (py.IsObject()) return false;
                    return eq(x, py);
                }
                return false;
            };
            pushBool(eq(a, b));
            break;
        }
        case 0x66: { // StrictEquals
            TValue b = Pop();
            TValue a = Pop();
            bool r = false;
            if (a.Kind() == b.Kind()) {
                switch (a.Kind()) {
                case TValueKind::vkUndefined:
                case TValueKind::vkNull: r = true; break;
                case TValueKind::vkBoolean: r = a.Bool() == b.Bool(); break;
                // NaN is strictly equal to itself here, as in Flash Player.
                case TValueKind::vkNumber: r = a.Number() == b.Number() || (std::isnan(a.Number()) && std::isnan(b.Number())); break;
                case TValueKind::vkString: r = a.String() == b.String(); break;
                case TValueKind::vkObject: r = a.Object() == b.Object(); break;
                }
            }
            pushBool(r);
            break;
        }
        case 0x48: case 0x67: { // Less2, Greater
            TValue b = Pop();
            TValue a = Pop();
            if (op == 0x67) std::swap(a, b);
            TValue pa = FVm.ToPrimitive(a);
            TValue pb = FVm.ToPrimitive(b);
            if ((pa.IsObject() && !TVm::AsClip(pa)) || (pb.IsObject() && !TVm::AsClip(pb))) {
                // An object whose valueOf gives an object compares as false, not as NaN.
                pushBool(false);
            } else if (pa.IsString() && pb.IsString()) {
                pushBool(ToUtf16(pa.String()) < ToUtf16(pb.String()));
            } else {
                double x = pa.IsObject() ? std::nan("") : FVm.ToNumber(pa);
                double y = pb.IsObject() ? std::nan("") : FVm.ToNumber(pb);
                if (std::isnan(x) || std::isnan(y)) Push(TValue());
                else pushBool(x < y);
            }
            break;
        }
        case 0x47: { // Add2
            TValue b = Pop();
            TValue a = Pop();
            // The right operand is converted first.
            TValue pb = FVm.ToPrimitive(b);
            TValue pa = FVm.ToPrimitive(a);
            if (pa.IsString() || pb.IsString()) {
                std::string sa = FVm.ToString(pa), sb = FVm.ToString(pb);
                if (sa.size() + sb.size() > kMaxStringBytes) {
                    FVm.Abort(kStringLimitMessage);
                    Push(TValue());
                } else {
                    Push(sa + sb);
                }
            } else {
                double nb = FVm.ToNumber(pb);
                double na = FVm.ToNumber(pa);
                Push(na + nb);
            }
            break;
        }
        case 0x3F: {
            double b = FVm.ToNumber(Pop());
            double a = FVm.ToNumber(Pop());
            Push(std::fmod(a, b));
            break;
        }
        case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: {
            TValue bv = Pop();
            TValue av = Pop();
            int32_t b = FVm.ToInt(bv);
            int32_t a = FVm.ToInt(av);
            double r = 0;
            switch (op) {
            case 0x60: r = double(a & b); break;
            case 0x61: r = double(a | b); break;
            case 0x62: r = double(a ^ b); break;
            case 0x63: r = double(int32_t(uint32_t(a) << (b & 31))); break;
            case 0x64: r = double(a >> (b & 31)); break;
            // The unsigned result is pushed as a signed 32-bit integer, as Flash Player does.
            case 0x65: r = double(int32_t(uint32_t(a) >> (b & 31))); break;
            }
            Push(r);
            break;
        }
        case 0x50: Push(FVm.ToNumber(Pop()) + 1); break;
        case 0x51: Push(FVm.ToNumber(Pop()) - 1); break;
        case 0x4A: Push(FVm.ToNumber(Pop())); break;
        case 0x4B: Push(FVm.ToString(Pop())); break;
        case 0x44: Push(FVm.TypeOf(Pop())); break;
        case 0x45: { // TargetPath
            TValue o = Pop();
            if (IClip* c = TVm::AsClip(o)) Push(FVm.TargetPathOf(c, true));
            else Push(TValue());
            break;
        }
        case 0x4C: {
            TValue top = Stack().size() > FStackBase ? Stack().back() : TValue();
            Push(top);
            break;
        }
        case 0x4D: {
            TValue a = Pop();
            TValue b = Pop();
            Push(a);
            Push(b);
            break;
        }
        case 0x87: { // StoreRegister
            uint8_t reg = payloadLen ? p[0] : 0;
            TValue top = Stack().size() > FStackBase ? Stack().back() : TValue();
            if (TValue* r = f.Register(reg)) *r = top;
            break;
        }
        case 0x4E: { // GetMember
            TValue name = Pop();
            TValue obj = Pop();
            std::string n = FVm.ToString(name);
            Push(FVm.GetMember(obj, n));
            break;
        }
        case 0x4F: { // SetMember
            TValue value = Pop();
            std::string name = FVm.ToString(Pop());
            TValue obj = Pop();
            if (TObject* o = obj.Object()) FVm.SetMember(o, name, value);
            break;
        }
        case 0x42: { // InitArray
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> items;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) items.push_back(Pop());
            Push(FVm.NewArray(items));
            break;
        }
        case 0x43: { // InitObject
            int32_t n = FVm.ToInt(Pop());
            TObject* o = FVm.NewObject();
            std::vector<std::pair<std::string, TValue>> pairs;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) {
                TValue value = Pop();
                std::string name = FVm.ToString(Pop());
                pairs.emplace_back(name, value);
            }
            for (auto& pr : pairs) FVm.SetMember(o, pr.first, pr.second);
            Push(o);
            break;
        }
        case 0x3D: { // CallFunction
            std::string name = FVm.ToString(Pop());
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> args;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            TValue fn = GetVariable(f, name);
            // A plain call runs with the timeline as this (global functions like
            // createEmptyMovieClip("a", 1) act on it).
            TValue thisValue = f.Target ? TValue(f.Target) : TValue();
            if (size_t sep = name.find_last_of(":."); sep != std::string::npos && sep > 0) {
                // A function named by a path runs on the object the path leads to.
                if (TObject* owner = ResolvePath(f, name.substr(0, sep))) thisValue = owner;
            } else if (name.find_first_of(":./") == std::string::npos) {
                // A function found on a with-object runs with that object as this.
                for (size_t i = f.Scope.size(); i-- > 0;) {
                    TObject* o = f.Scope[i].Object;
                    if (!o || !FVm.HasProperty(o, name)) continue;
                    if (f.Scope[i].IsWith) thisValue = o;
                    break;
                }
            }
            if (TObject* fo = fn.Object(); fo && fo->Class() == TObjectClass::ocSuper) {
                // super(...): the super prototype's constructor with the current this.
                TObject* proto = fo->SuperProto;
                TValue ctor = proto ? FVm.GetMember(proto, "__constructor__") : TValue();
                TObject* nextProto = proto ? proto->Proto() : nullptr;
                Push(FVm.Call(ctor, fo->SuperThis, std::move(args), nextProto));
                break;
            }
            Push(FVm.Call(fn, thisValue, std::move(args)));
            break;
        }
        case 0x52: { // CallMethod
            TValue nameValue = Pop();
            TValue obj = Pop();
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> args;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            std::string name = nameValue.IsUndefined() ? std::string() : FVm.ToString(nameValue);
            if (name.empty()) {
                if (TObject* fo = obj.Object(); fo && fo->Class() == TObjectClass::ocSuper) {
                    TObject* proto = fo->SuperProto;
                    TValue ctor = proto ? FVm.GetMember(proto, "__constructor__") : TValue();
                    Push(FVm.Call(ctor, fo->SuperThis, std::move(args), proto ? proto->Proto() : nullptr));
                } else {
                    Push(FVm.Call(obj, TValue(), std::move(args)));
                }
                break;
            }
            TObject* o = obj.Object();
            if (o && o->Class() == TObjectClass::ocSuper) {
                TObject* owner = nullptr;
                TObject* start = o->SuperProto ? o->SuperProto->Proto() : nullptr;
                TProperty* prop = FVm.FindProperty(start, name, &owner);
                TValue fn = prop ? (prop->Virtual ? (prop->Getter ? FVm.Call(prop->Getter, o->SuperThis, {}) : TValue())
                                                  : prop->Value)
                                 : TValue();
                Push(FVm.Call(fn, o->SuperThis, std::move(args), owner));
                break;
            }
            if (!o && obj.IsNullish()) {
                Push(TValue());
                break;
            }
            Push(FVm.CallMethod(obj, name, std::move(args)));
            break;
        }
        case 0x40: { // NewObject
            std::string name = FVm.ToString(Pop());
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> args;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            TValue ctor = GetVariable(f, name);
            Push(FVm.Construct(ctor, std::move(args)));
            break;
        }
        case 0x53: { // NewMethod
            TValue nameValue = Pop();
            TValue obj = Pop();
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> args;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            std::string name = nameValue.IsUndefined() ? std::string() : FVm.ToString(nameValue);
            TValue ctor = name.empty() ? obj : FVm.GetMember(obj, name);
            Push(FVm.Construct(ctor, std::move(args)));
            break;
        }
        case 0x3E: // Return
            f.ReturnValue = Pop();
            f.Returned = true;
            return;
        case 0x94: { // With
            uint16_t size = payloadLen >= 2 ? uint16_t(p[0] | p[1] << 8) : 0;
            TValue obj = Pop();
            TObject* o = FVm.ToObject(obj);
            size_t bodyEnd = std::min(next + size, end);
            if (!o) {
                f.Pc = bodyEnd;
                break;
            }
            f.Scope.push_back({o, false, true});
            size_t scopeSize = f.Scope.size();
            RunRange(f, next, bodyEnd);
            f.Scope.resize(scopeSize - 1);
            if (f.Returned || FVm.Unwinding() != TUnwind::uwNone) return;
            if (f.Pc >= next && f.Pc <= bodyEnd) f.Pc = bodyEnd;
            break;
        }
        // ---- SWF 6 and 7
        case 0x54: { // InstanceOf
            TValue ctor = Pop();
            TValue obj = Pop();
            TObject* o = obj.Object();
            pushBool(o && FVm.InstanceOf(o, ctor.Object()));
            break;
        }
        case 0x2B: { // CastOp
            TValue obj = Pop();
            TValue ctor = Pop();
            TObject* o = obj.Object();
            if (o && FVm.InstanceOf(o, ctor.Object())) Push(obj);
            else Push(TValue::Null());
            break;
        }
        case 0x2C: { // ImplementsOp
            TValue ctor = Pop();
            int32_t n = FVm.ToInt(Pop());
            std::vector<TObject*> ifaces;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i)
                if (TObject* io = Pop().Object()) ifaces.push_back(io);
            if (TObject* c = ctor.Object())
                if (TObject* proto = FVm.GetMember(c, "prototype").Object()) proto->Interfaces = ifaces;
            break;
        }
        case 0x69: { // Extends
            TValue superClass = Pop();
            TValue subClass = Pop();
            TObject* sub = subClass.Object();
            TObject* sup = superClass.Object();
            if (!sub || !sup) break;
            TObject* proto = FVm.NewObject(FVm.GetMember(sup, "prototype").Object());
            proto->Define("__constructor__", sup, pfDontEnum);
            if (v < 7) proto->Define("constructor", sup, pfDontEnum);
            FVm.SetMember(sub, "prototype", proto);
            break;
        }
        case 0x2A: { // Throw
            FVm.Throw(Pop());
            return;
        }
        case 0x8F: { // Try
            DoTry(f, p, payloadLen, next);
            if (f.Returned || FVm.Unwinding() != TUnwind::uwNone) return;
            break;
        }
        default:
            // Unknown actions are skipped by their length, as Flash Player does.
            break;
        }
    }
}

} // namespace sonavel::avm1
