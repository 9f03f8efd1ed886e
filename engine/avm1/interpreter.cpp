/*
 * Executes AVM1 bytecode: a loop decodes one action at a time from a frame's code and works on a
 * value stack that belongs to the VM. Run sets the stack floor for the frame and starts RunRange,
 * which calls itself for the body of a with statement and, through DoTry, for the parts of a try
 * statement. These nested runs share one frame, so the program counter, the scope chain and a
 * pending return pass between them through it, while exceptions and aborts travel through the VM's
 * unwinding state. Whoever starts a nested range therefore has to look at both before going on
 * with its own actions.
 */
#include "engine/avm1/interpreter.h"

#include "engine/avm1/builtins_string_case.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>

#include "engine/base/diagnostics.h"

#include "engine/avm1/interpreter_detail.h"

namespace sonavel::avm1 {

using namespace detail;

namespace {

// One generator serves the whole process. The constant seed makes a run that asks for the same
// numbers in the same order get the same results again.
std::mt19937& Rng() {
    static std::mt19937 rng(12345);
    return rng;
}

} // namespace

// Values of a function lie on top of its caller's in this one stack; FStackBase marks where the
// running code's own part begins.
std::vector<TValue>& TInterpreter::Stack() { return FVm.ValueStack; }

// Never goes below FStackBase: with a floor of 3 and 3 values on the stack it returns undefined
// and leaves the size at 3. Actions can thus pop their operands without testing the stack first,
// and a function cannot eat its caller's values.
TValue TInterpreter::Pop() {
    auto& s = Stack();
    if (s.size() <= FStackBase) return TValue();
    TValue v = std::move(s.back());
    s.pop_back();
    return v;
}

// ---------------------------------------------------------------- the loop

void TInterpreter::Run(TVm::TFrameState& f) {
    // Liveness is recorded at the start because BaseRemoved stops a block only when its clip goes
    // away while it runs; a block started on an already removed clip runs to its end.
    IClip* base = TVm::AsClip(f.BaseTarget);
    f.BaseLive = base && !base->IsRemoved();
    // The floor is a member of the interpreter, not of the frame, so a run started from inside
    // another one has to put the outer floor back.
    size_t savedBase = FStackBase;
    // Code outside functions gets the floor 0 and can pop whatever is already on the stack.
    FStackBase = f.IsFunction ? f.StackBase : 0;
    RunRange(f, f.Pc, f.End);
    FStackBase = savedBase;
}

// Asked after actions that call script code, which may have removed the clip this block belongs
// to. If so, the block ends as if it had returned undefined, and the caller must leave the loop at
// once.
bool TInterpreter::BaseRemoved(TVm::TFrameState& f) const {
    if (!f.BaseLive) return false;
    IClip* base = TVm::AsClip(f.BaseTarget);
    if (!base || !base->IsRemoved()) return false;
    f.ReturnValue = TValue();
    f.Returned = true;
    return true;
}

// Runs the actions of another frame through the clip's CallFrame, without moving this frame's
// program counter. Nothing happens when the target turns out not to be a clip.
void TInterpreter::CallFrameActions(TVm::TFrameState& f, const TValue& frame) {
    // "path:frame" or a plain frame on the current target.
    TObject* target = f.Target;
    // An object names its frame by its string.
    TValue which = frame.IsObject() && !TVm::AsClip(frame) ? TValue(FVm.ToString(frame)) : frame;
    // The colon is tried before the slash because a path may hold both: "/menu/item:3" gives the
    // path "/menu/item" and frame "3". Without a colon the last slash separates them, so "/menu/3"
    // gives "/menu" and "3".
    if (which.IsString()) {
        const std::string s = which.String();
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

// Shared by both GetURL actions. The cases are tried in a fixed order and the first that fits ends
// the call: fscommand, loading variables, a level, a clip, a request with variables, a plain
// request. Each path returns undefined; the effect lies in the host or clip call.
TValue TInterpreter::GetUrlAction(TVm::TFrameState& f, const std::string& url, const std::string& target, int method,
                                  bool loadTarget, bool loadVars) {
    // Ten is the length of "fscommand:", so "fscommand:quit" hands the host "quit" as the command
    // and the target string as its argument.
    if (url.size() >= 10 && NameIs(url.substr(0, 10), "fscommand:", false)) {
        FVm.Host().FsCommand(url.substr(10), target);
        return TValue();
    }
    // "_levelN" alone names a level; "_level0.clip" is a path like any other.
    bool toLevel = target.size() > 6 && NameIs(target.substr(0, 6), "_level", false) &&
                   target.find_first_not_of("0123456789", 6) == std::string::npos;
    if (loadVars) {
        TObject* t = toLevel ? (FVm.Host().LevelClip(std::atoi(target.c_str() + 6))
                                    ? FVm.Host().LevelClip(std::atoi(target.c_str() + 6))->Object()
                                    : nullptr)
                             : ResolvePath(f, target);
        // A target that leads to no clip ends the action here; it must not fall through to the
        // page requests further down.
        if (IClip* c = TVm::AsClip(t)) c->LoadVariables(url);
        return TValue();
    }
    // A level target loads a movie even when loadTarget is not set. "_level12" gives level 12,
    // while "_level" alone is too short and "_level1a" has a character other than a digit, so
    // neither counts as a level. An empty URL unloads.
    if (toLevel) {
        int level = std::atoi(target.c_str() + 6);
        if (url.empty()) FVm.Host().UnloadMovieNum(level);
        else FVm.Host().LoadMovieNum(url, level);
        return TValue();
    }
    if (loadTarget) {
        TObject* t = ResolvePath(f, target);
        if (IClip* c = TVm::AsClip(t)) {
            // As with levels, an empty URL means unloading what the clip shows.
            if (url.empty()) c->UnloadMovie();
            else c->LoadMovie(url);
        }
        return TValue();
    }
    // Other method values, and a frame without a target, go on to the plain request, which carries
    // no variables.
    if ((method == 1 || method == 2) && f.Target) {
        // The timeline's own variables go with the request (functions and objects as text too).
        std::vector<std::pair<std::string, std::string>> variables;
        for (const std::string& name : f.Target->OwnNames(false))
            variables.emplace_back(name, FVm.ToString(FVm.GetMember(f.Target, name)));
        FVm.Host().GetUrlWithVariables(url, target, method, variables);
        return TValue();
    }
    FVm.Host().GetUrl(url, target);
    return TValue();
}

// Reads the header of a try statement and runs its parts as nested ranges of the same frame. The
// blocks lie in the code right behind the payload: with after = 100 and sizes 20, 10 and 5, try is
// 100 to 120, catch 120 to 130 and finally 130 to 135. When a return or an unwinding is still
// pending at the end, the caller has to stop too.
void TInterpreter::DoTry(TVm::TFrameState& f, const uint8_t* p, size_t len, size_t after) {
    TPayloadReader r{p, len};
    uint8_t flags = r.U8();
    uint16_t trySize = r.U16(), catchSize = r.U16(), finallySize = r.U16();
    bool catchInRegister = flags & 4;
    std::string catchName;
    uint8_t catchReg = 0;
    // The payload holds either a register number or a name at this place, never both, so the flag
    // must be known before reading on.
    if (catchInRegister) catchReg = r.U8();
    else catchName = r.Str();
    size_t tryStart = after, catchStart = tryStart + trySize, finallyStart = catchStart + catchSize;
    size_t end = finallyStart + finallySize;
    bool hasCatch = flags & 1, hasFinally = flags & 2;
    // Without the flag the stored finally size is ignored and execution goes on right behind the
    // catch block.
    if (!hasFinally) finallySize = 0, end = finallyStart;
    size_t stackAtTry = Stack().size();
    RunRange(f, tryStart, catchStart);
    // Only a thrown value can be caught; an abort passes by both catch and finally. The value is
    // taken from the VM first, because RunRange returns before its first action while the VM is
    // unwinding.
    if (FVm.Unwinding() == TUnwind::uwThrow && hasCatch) {
        TValue thrown = FVm.TakeThrown();
        // What the try block pushed is gone when the catch block starts.
        if (Stack().size() > stackAtTry) Stack().resize(stackAtTry);
        // The thrown value goes to a register, to the function's own locals, or, outside a
        // function, through the normal variable assignment. A register number the frame does not
        // have drops the value, and the catch block still runs.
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
        // The pending exception and the return flag are put aside, since either would make
        // RunRange leave the finally block before its first action.
        TValue thrown = pending == TUnwind::uwThrow ? FVm.TakeThrown() : TValue();
        bool returned = f.Returned;
        TValue retVal = f.ReturnValue;
        f.Returned = false;
        RunRange(f, finallyStart, end);
        // A return or exception from the finally block itself replaces the one put aside. If try
        // returns 1 and finally returns 2, the result is 2; if finally just ends, the 1 is
        // restored.
        if (FVm.Unwinding() == TUnwind::uwNone && !f.Returned) {
            if (pending == TUnwind::uwThrow) FVm.Throw(thrown);
            if (returned) f.Returned = true, f.ReturnValue = retVal;
        }
    }
    // Only a statement that ended normally moves on to the code behind it.
    if (!f.Returned && FVm.Unwinding() == TUnwind::uwNone) f.Pc = end;
}

// Runs actions from begin up to end, both offsets into the frame's code. It stops when the program
// counter leaves that range in either direction, at a zero opcode, on a return, on an unwinding,
// or when the time check fails. A jump out of the range leaves its destination in f.Pc for the
// caller. The caller has to check f.Returned and the unwinding state afterwards, as nothing is
// returned.
void TInterpreter::RunRange(TVm::TFrameState& f, size_t begin, size_t end) {
    const std::vector<uint8_t>& code = *f.Code;
    end = std::min(end, code.size());
    f.Pc = begin;
    const int v = f.Version;
    // Comparisons had no boolean type to push before SWF 5, so older code gets the numbers 1 and
    // 0.
    auto pushBool = [&](bool b) {
        if (v < 5) Push(double(b ? 1 : 0));
        else Push(b);
    };
    auto clipOf = [&](const TValue& t) -> IClip* {
        // A target given as a path string or a clip value; empty means the current target.
        if (IClip* c = TVm::AsClip(t)) return c;
        std::string s = FVm.ToString(t);
        // After a SetTarget that named nothing, f.Target still holds the block's own clip. An
        // empty path must not quietly reach that clip, so it names none.
        if (s.empty() && f.TargetInvalid) return nullptr;
        TObject* o = s.empty() ? f.Target : ResolvePath(f, s);
        return TVm::AsClip(o);
    };
    // The clip timeline actions act on (none after a SetTarget that named nothing, from SWF 7).
    auto timeline = [&]() -> IClip* { return f.TargetInvalid && v >= 7 ? nullptr : TVm::AsClip(f.Target); };
    // A jump to before the start of the code wraps around as an unsigned offset: 5 plus -10
    // becomes a huge value, which fails the test against end and stops the loop.
    while (f.Pc >= begin && f.Pc < end) {
        // Conversions and calls inside an action can throw, and the cases do not test for that
        // themselves. They finish their pushes, and the exception takes effect here, before the
        // next action.
        if (FVm.Unwinding() != TUnwind::uwNone || f.Returned) return;
        if (!FVm.CheckTime()) return;
        uint8_t op = code[f.Pc];
        size_t payloadLen = 0;
        size_t payloadAt = f.Pc + 1;
        // Opcodes from 0x80 up are followed by a 16-bit payload length, low byte first: bytes 05
        // 00 mean five bytes, starting three behind the opcode. Smaller opcodes are a single byte.
        if (op >= 0x80) {
            if (f.Pc + 3 > code.size()) return;
            payloadLen = size_t(code[f.Pc + 1] | code[f.Pc + 2] << 8);
            payloadAt = f.Pc + 3;
            // A payload that claims to run past the end of the code is cut to what is there, so
            // next never lies beyond it.
            if (payloadAt + payloadLen > code.size()) payloadLen = code.size() - payloadAt;
            // A long payload (a constant pool, a push of many values) is far more work than one
            // action: counted by its size, a loop of them meets the time and memory checks as
            // often as any other loop.
            for (size_t k = payloadLen >> 6; k > 0; --k)
                if (!FVm.CheckTime()) return;
        }
        size_t next = payloadAt + payloadLen;
        const uint8_t* p = code.data() + payloadAt;
        // Set before the action runs, because jumps count from the following action and the cases
        // overwrite this value when they branch or skip.
        f.Pc = next;
        if (op == 0) return;
        switch (op) {
        // ---- SWF 3
        case 0x04: if (IClip* c = timeline()) c->NextFrame(); break;
        case 0x05: if (IClip* c = timeline()) c->PrevFrame(); break;
        case 0x06: if (IClip* c = timeline()) c->Play(); break;
        case 0x07: if (IClip* c = timeline()) c->Stop(); break;
        case 0x08: break; // ToggleQuality
        case 0x09: FVm.Host().StopSounds(); break;
        case 0x81: {
            TPayloadReader r{p, payloadLen};
            // The file counts frames from 0 and clips count from 1, so a stored 0 goes to frame 1.
            // The false leaves the clip stopped there.
            if (IClip* c = timeline()) c->GotoFrame(int32_t(r.U16()) + 1, false);
            break;
        }
        case 0x83: {
            TPayloadReader r{p, payloadLen};
            std::string url = r.Str();
            std::string target = r.Str();
            // This older form has no flags, yet a target such as "_level2" still loads into a
            // level, because GetUrlAction tests for levels regardless of them.
            GetUrlAction(f, url, target, 0, false, false);
            break;
        }
        case 0x8A: { // WaitForFrame: skip the next N actions when the frame is not loaded
            TPayloadReader r{p, payloadLen};
            uint16_t frame = r.U16();
            uint8_t skip = r.U8();
            IClip* c = TVm::AsClip(f.Target);
            // The stored frame counts from 0: frame 4 needs five loaded frames, so with four
            // loaded the next actions are skipped.
            if (c && c->FramesLoaded() < int32_t(frame) + 1) {
                // The skip count is in actions, not bytes, so each header is read to find the next
                // opcode. The skip stays within the current range.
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
            // f.Target falls back to the block's own clip so that code using it has something to
            // act on; TargetInvalid remembers that the name led nowhere. An empty name is no
            // failure, it returns to the block's clip.
            f.Target = t ? t : f.BaseTarget;
            f.TargetInvalid = !t;
            // A target that does not exist leaves timeline actions on the block's own clip, and
            // variables are looked up on the root.
            TObject* scope = t;
            if (!scope) {
                IClip* base = TVm::AsClip(f.BaseTarget);
                IClip* root = base ? base->Root() : FVm.RootClip();
                scope = root ? root->Object() : f.BaseTarget;
            }
            // Variable lookup walks the scope chain, so the chain's target entry has to follow the
            // new target or names would still be found on the old one.
            if (f.TargetIndex < f.Scope.size()) f.Scope[f.TargetIndex].Object = scope;
            break;
        }
        case 0x8C: {
            TPayloadReader r{p, payloadLen};
            if (IClip* c = timeline()) c->GotoLabel(r.Str(), false);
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
                // Before SWF 5 a division by zero gives this string. Later versions take the
                // floating-point result: 1 / 0 is infinity and 0 / 0 is NaN.
                if (b == 0 && v < 5) {
                    Push("#ERROR#");
                    break;
                }
                r = a / b;
            }
            Push(r);
            break;
        }
        case 0x0E: { // Equals (numbers): the right operand is converted first
            double b = FVm.ToNumber(Pop());
            double a = FVm.ToNumber(Pop());
            pushBool(a == b);
            break;
        }
        case 0x0F: { // Less (numbers)
            // The right operand is popped but converted last, unlike in Equals above. The order
            // shows when a conversion runs script code.
            TValue bv = Pop();
            double a = FVm.ToNumber(Pop());
            double b = FVm.ToNumber(bv);
            pushBool(a < b);
            break;
        }
        case 0x10: case 0x11: {
            // Both operands are popped and converted before they are combined. Writing the pops
            // inside the && would leave a value on the stack whenever the first test decided the
            // result.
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
        // Both opcodes give the length in UTF-16 units, not in the bytes the string is stored in.
        case 0x14: case 0x31: Push(double(Utf16Length(FVm.ToString(Pop())))); break;
        case 0x15: case 0x35: {
            double count = FVm.ToNumber(Pop());
            double index = FVm.ToNumber(Pop());
            std::u16string s = ToUtf16(FVm.ToString(Pop()));
            // Index and count wrap at 32 bits; a pair cut in two leaves U+FFFD.
            int64_t idx = int64_t(ToInt32(index)) - 1;
            int64_t cnt = ToInt32(count);
            // Positions count from 1 in the script. For "hello" with index 2 and count 3, idx is 1
            // and the result is "ell"; index 0 is treated as 1, and index 9 gives an empty string.
            if (idx < 0) idx = 0;
            if (idx > int64_t(s.size())) idx = int64_t(s.size());
            // A negative count means the rest of the string, as does one reaching past the end.
            // The sum is formed in 64 bits, so a large count cannot overflow it.
            if (cnt < 0 || idx + cnt > int64_t(s.size())) cnt = int64_t(s.size()) - idx;
            Push(FromUtf16Units(std::u16string_view(s).substr(size_t(idx), size_t(cnt))));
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
            TValue value = GetVariable(f, FVm.ToString(name));
            // SWF 4 has no clip values: a name or path of a clip reads as undefined.
            if (v < 5 && TVm::AsClip(value)) value = TValue();
            Push(std::move(value));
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
            // A clip value is used directly; other values are turned into a path string. From here
            // on the action works like SetTarget with a name.
            if (TVm::AsClip(t)) obj = t.Object();
            else {
                std::string s = FVm.ToString(t);
                obj = s.empty() ? f.BaseTarget : ResolvePath(f, s);
            }
            f.Target = obj ? obj : f.BaseTarget;
            f.TargetInvalid = !obj;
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
            // The size is tested before joining, so the oversized string is never built. Undefined
            // is pushed in its place because the action has to leave one result.
            if (a.size() + b.size() > kMaxStringBytes) {
                FVm.Abort(kStringLimitMessage);
                Push(TValue());
                break;
            }
            Push(a + b);
            break;
        }
        case 0x22: { // GetProperty
            // An index that is not a number names no property.
            double indexNumber = FVm.ToNumber(Pop());
            int index = std::isnan(indexNumber) ? -1 : FVm.ToInt(indexNumber);
            IClip* c = clipOf(Pop());
            // The range test has to come before the cast to the property enum. The target path is
            // answered by the VM, the other properties by the clip.
            if (!c || index < 0 || index >= cpCount) Push(TValue());
            else if (index == cpTarget) Push(FVm.TargetPathOf(c, false));
            else Push(c->GetProperty(TClipProperty(index)));
            break;
        }
        case 0x23: { // SetProperty
            TValue value = Pop();
            int index = FVm.ToInt(Pop());
            IClip* c = clipOf(Pop());
            // The three operands are already popped here, so an index out of range leaves the
            // stack balanced and merely drops the value.
            if (index < 0 || index >= cpCount) break;
            // The value is converted even when there is no such clip; _url takes none.
            if (index == cpName) {
                std::string name = FVm.ToString(value);
                if (c) c->SetName(name);
            } else if (index != cpUrl) {
                double number = FVm.ToNumber(value);
                if (c) c->SetProperty(TClipProperty(index), number, value);
            }
            break;
        }
        case 0x24: { // CloneSprite
            // Script depths are offset by 16384: depth 16389 becomes 5 for the clip. The
            // subtraction is done in 64 bits and held at the lowest 32-bit value, since a very
            // negative depth would overflow otherwise.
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
            // Undefined is tested here, so the traced text does not depend on what ToString makes
            // of it.
            FVm.TraceLine(val.IsUndefined() ? "undefined" : FVm.ToString(val));
            break;
        }
        case 0x27: { // StartDrag
            IClip* c = clipOf(Pop());
            // The flags are read as numbers (an object's valueOf is asked).
            auto flag = [&](const TValue& t) {
                if (!t.IsObject()) return FVm.ToBoolean(t);
                double n = FVm.ToNumber(t);
                return n != 0 && !std::isnan(n);
            };
            bool lock = flag(Pop());
            bool constrain = flag(Pop());
            TClipBounds b;
            // The four bounds are on the stack only when the constrain flag is set; popping them
            // regardless would take values that belong to later actions. They come off in reverse,
            // YMax first.
            if (constrain) {
                b.YMax = FVm.ToNumber(Pop());
                b.XMax = FVm.ToNumber(Pop());
                b.YMin = FVm.ToNumber(Pop());
                b.XMin = FVm.ToNumber(Pop());
            }
            if (c) c->StartDrag(lock, constrain ? &b : nullptr);
            break;
        }
        // Goes by f.Target, not by the timeline helper, so it still reaches the block's own clip
        // after a SetTarget that named nothing.
        case 0x28: if (IClip* c = TVm::AsClip(f.Target)) c->StopDrag(); break;
        case 0x29: case 0x68: {
            std::string b = FVm.ToString(Pop());
            std::string a = FVm.ToString(Pop());
            // The strings are compared byte by byte, without regard to language, so "Z" sorts
            // before "a".
            pushBool(op == 0x29 ? a < b : a > b);
            break;
        }
        case 0x30: {
            int32_t max = FVm.ToInt(Pop());
            // The distribution needs an upper bound that is not below the lower one, so zero and
            // negative limits give 0 directly. A limit of 10 gives 0 to 9.
            if (max <= 0) Push(0.0);
            else Push(double(std::uniform_int_distribution<int32_t>(0, max - 1)(Rng())));
            break;
        }
        case 0x32: case 0x36: {
            // The first unit; the first half of a pair reads as U+FFFD.
            std::u16string s = ToUtf16(FVm.ToString(Pop()));
            // The range covers both halves of a surrogate pair, and 65533 is U+FFFD as a number.
            // An empty string gives 0.
            Push(s.empty() ? 0.0 : s[0] >= 0xD800 && s[0] < 0xE000 ? 65533.0 : double(s[0]));
            break;
        }
        case 0x33: case 0x37: {
            // The code is cut to 16 bits, so 65601 (0x10041) gives "A" like 65 does. Code 0 gives
            // an empty string, not one holding a null character.
            uint32_t c = uint32_t(FVm.ToInt(Pop())) & 0xffff;
            Push(c == 0 ? std::string() : FromUtf16Units(std::u16string(1, char16_t(c))));
            break;
        }
        case 0x34: Push(std::floor(FVm.Host().TimeMs())); break;
        case 0x96: { // Push
            TPayloadReader r{p, payloadLen};
            // One Push action can carry many values, each as a type byte followed by its data,
            // until the payload is used up.
            while (!r.AtEnd()) {
                uint8_t type = r.U8();
                switch (type) {
                case 0: Push(FileString(r.Str(), v)); break;
                case 1: {
                    uint32_t bits = r.U32();
                    float fl;
                    // The bytes are copied because the payload stores the bit pattern of the
                    // float; a cast from the integer would convert its value instead.
                    std::memcpy(&fl, &bits, 4);
                    Push(double(fl));
                    break;
                }
                case 2: Push(TValue::Null()); break;
                case 3: Push(TValue()); break;
                case 4: {
                    uint8_t reg = r.U8();
                    // This r hides the payload reader, which is why the register number is read
                    // before it. A register the frame does not have pushes undefined, so later
                    // actions still find the number of values they expect.
                    TValue* r = f.Register(reg);
                    Push(r ? *r : TValue());
                    break;
                }
                case 5: Push(r.U8() != 0); break;
                case 6: {
                    // The half with the sign and exponent comes first: 1.0 is stored as 0x3FF00000
                    // followed by 0.
                    uint64_t hi = r.U32();
                    uint64_t lo = r.U32();
                    uint64_t bits = hi << 32 | lo;
                    double d;
                    std::memcpy(&d, &bits, 8);
                    Push(d);
                    break;
                }
                // The 32 bits are read as signed, so 0xFFFFFFFF pushes -1.
                case 7: Push(double(int32_t(r.U32()))); break;
                case 8: case 9: {
                    // The two types differ only in the width of the index, so pool entries above
                    // 255 need type 9. An index outside the pool, or a frame with no pool, gives
                    // undefined.
                    uint16_t idx = type == 8 ? r.U8() : r.U16();
                    Push(f.Pool && idx < f.Pool->size() ? TValue((*f.Pool)[idx]) : TValue());
                    break;
                }
                // The length of an unknown type is not known, so nothing behind it can be read;
                // moving the reader to its end stops the loop.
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
            // A payload too short for an offset ends the action before the condition is popped.
            if (payloadLen < 2) break;
            int16_t off = int16_t(uint16_t(p[0] | p[1] << 8));
            // The signed offset counts from the action behind this one: with next at 50, an offset
            // of -20 goes to 30 and 8 goes to 58. A destination outside the current range ends
            // this RunRange.
            if (FVm.ToBoolean(Pop())) f.Pc = size_t(int64_t(next) + off);
            break;
        }
        case 0x9E: CallFrameActions(f, Pop()); break;
        case 0x9A: { // GetURL2
            uint8_t flags = payloadLen ? p[0] : 0;
            std::string target = FVm.ToString(Pop());
            std::string url = FVm.ToString(Pop());
            // The low two bits select the method and the high two what is loaded: flags of 0x41
            // mean method 1 with a clip or level as the target.
            GetUrlAction(f, url, target, flags & 3, flags & 0x40, flags & 0x80);
            break;
        }
        case 0x9F: { // GotoFrame2
            uint8_t flags = payloadLen ? p[0] : 0;
            bool play = flags & 1;
            // The scene bias is present only when its flag is set and the payload is long enough
            // to hold it; otherwise frames count from the start of the timeline.
            int32_t bias = (flags & 2) && payloadLen >= 3 ? int32_t(p[1] | p[2] << 8) : 0;
            TValue frame = Pop();
            // Anything but a number names its frame by its string (a label "undefined" or
            // "false" is reached that way).
            if (!frame.IsNumber() && !TVm::AsClip(frame)) frame = FVm.ToString(frame);
            IClip* c = TVm::AsClip(f.Target);
            // With an invalid target the jump acts on the root timeline of the block's clip, while
            // the actions that use the timeline helper do nothing from SWF 7.
            if (f.TargetInvalid) {
                IClip* base = TVm::AsClip(f.BaseTarget);
                c = base ? base->Root() : FVm.RootClip();
            }
            TValue which = frame;
            if (frame.IsString()) {
                const std::string& s = frame.String();
                size_t colon = s.find_last_of(':');
                // A path in front of the colon replaces the clip chosen so far, even the root used
                // for an invalid target. If it leads to no clip, the action does nothing.
                if (colon != std::string::npos) {
                    c = TVm::AsClip(ResolvePath(f, s.substr(0, colon)));
                    which = TValue(s.substr(colon + 1));
                }
            }
            if (!c) break;
            if (which.IsString()) {
                double n = StringToNumber(which.String(), v);
                // A string that reads as a number is a frame number, not a label: "12" with a bias
                // of 3 goes to frame 15. The clamp to 2^30 either way leaves room to add the
                // 16-bit bias without overflow.
                if (!std::isnan(n)) c->GotoFrame(ClampToInt32(n, -(1 << 30), 1 << 30) + bias, play);
                else if (!bias) c->GotoLabel(which.String(), play);
                // With a scene bias the label's frame is counted from the scene too.
                else if (int32_t at = c->FrameOfLabel(which.String())) c->GotoFrame(at + bias, play);
            } else {
                // Here 2.5, NaN and infinity do nothing. Frame and bias are added as unsigned
                // numbers, where wrapping around is defined, because the wrapped frame number can
                // be as large as a 32-bit integer gets.
                double n = FVm.ToNumber(which);
                // Only whole numbers jump.
                if (std::isfinite(n) && std::trunc(n) == n) c->GotoFrame(int32_t(uint32_t(ToInt32(n)) + uint32_t(bias)), play);
            }
            break;
        }
        case 0x8D: { // WaitForFrame2
            uint8_t skip = payloadLen ? p[0] : 0;
            TValue frame = Pop();
            if (frame.IsObject() && !TVm::AsClip(frame)) frame = FVm.ToString(frame);
            IClip* c = TVm::AsClip(f.Target);
            double n = FVm.ToNumber(frame);
            // The frame counts from 1 here, so it is compared without the added 1 of WaitForFrame.
            // A NaN makes the comparison false and nothing is skipped.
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
            // A new pool is built and swapped in, not the old one refilled, so a holder of the
            // previous pool keeps its strings.
            auto pool = std::make_shared<std::vector<std::string>>();
            // The loop also stops at the end of the payload, so a count larger than the strings
            // present gives a shorter pool.
            for (uint16_t i = 0; i < count && !r.AtEnd(); ++i) pool->push_back(FileString(r.Str(), v));
            f.Pool = pool;
            break;
        }
        // In both forms the function's body follows the payload in the code, so the start of the
        // body is passed as next.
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
            // Paths are taken apart only outside functions. The cut is at the last colon or dot,
            // so "a.b:x" declares x on a.b, and a separator in first place means the current
            // target.
            if (size_t sep = name.find_last_of(":."); sep != std::string::npos && !f.Locals) {
                TObject* o = sep == 0 ? f.Target : ResolvePath(f, name.substr(0, sep));
                std::string var = name.substr(sep + 1);
                if (o && !o->FindOwn(var)) o->SetOwn(var, TValue());
                break;
            }
            TObject* where = f.Locals ? f.Locals : f.Target;
            // Only a missing name is created. Declaring a variable a second time without a value
            // keeps the one it has.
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
                if (!o && sep > 0) {
                    // A path to a string, number or boolean: Flash Player says why nothing happens.
                    TValue holder = GetVariable(f, name.substr(0, sep));
                    if (holder.IsPrimitive() && !holder.IsNullish())
                        FVm.TraceLine("Parameters of primitive types are no longer coerced into the required type - Object.");
                }
                pushBool(o && FVm.DeleteMember(o, name.substr(sep + 1)));
                break;
            }
            // Searches from the innermost scope outwards and deletes from the first object that
            // owns the name. An outer variable of the same name stays, and exactly one result is
            // pushed.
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
            // The first opcode receives the name of a variable, the second the object itself.
            if (op == 0x46) obj = GetVariable(f, FVm.ToString(target)).Object();
            else obj = target.Object();
            // Undefined goes below the names as an end marker, for which the script's loop tests.
            // It is pushed even without an object, so that such a loop ends at once.
            Push(TValue());
            if (obj) {
                std::vector<std::string> names = FVm.EnumerableNames(obj);
                // Pushed in reverse, so the first name lies on top: for a, b, c the stack holds
                // undefined, c, b, a and the loop meets a first.
                for (auto it = names.rbegin(); it != names.rend(); ++it) Push(*it);
            }
            break;
        }
        case 0x49: { // Equals2
            TValue b = Pop();
            TValue a = Pop();
            pushBool(LooseEquals(FVm, a, b));
            break;
        }
        case 0x66: { // StrictEquals
            TValue b = Pop();
            TValue a = Pop();
            pushBool(StrictEquals(a, b));
            break;
        }
        case 0x48: case 0x67: { // Less2, Greater
            TValue b = Pop();
            TValue a = Pop();
            // Greater is worked out as Less with the operands exchanged: 5 > 3 is tested as 3 < 5.
            if (op == 0x67) std::swap(a, b);
            TValue r = LessThan(FVm, a, b);
            // LessThan can also give something other than a boolean, which is pushed unchanged;
            // sending it through pushBool would turn it into a plain false or true.
            if (r.IsBoolean()) pushBool(r.Bool());
            else Push(r);
            break;
        }
        case 0x47: { // Add2
            TValue b = Pop();
            TValue a = Pop();
            Push(AddValues(FVm, a, b));
            break;
        }
        case 0x3F: {
            double b = FVm.ToNumber(Pop());
            double a = FVm.ToNumber(Pop());
            // The result takes the sign of the left operand: -7 and 3 give -1. A zero divisor
            // gives NaN.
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
            // Shift counts use their low five bits, so a shift by 33 moves by 1. Shifting as
            // unsigned keeps bits moved into the sign position well defined.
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
            // The value is copied first because Push may grow the vector and move its elements. At
            // the floor of the stack there is nothing to copy and undefined is pushed.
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
            // The value stays on the stack; storing it in a register does not consume it.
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
            // A value that is no object takes no members: the assignment is dropped after its
            // three operands have been popped.
            if (TObject* o = obj.Object()) FVm.SetMember(o, name, value);
            break;
        }
        case 0x42: { // InitArray
            int32_t n = FVm.ToInt(Pop());
            std::vector<TValue> items;
            // The first value popped becomes element 0. A count larger than the stack takes what
            // is there down to the floor, and a negative one gives an empty array.
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) items.push_back(Pop());
            Push(FVm.NewArray(items));
            break;
        }
        case 0x43: { // InitObject
            // A count of more pairs than the stack holds makes nothing and takes nothing.
            double count = FVm.ToNumber(Pop());
            // The negated test also catches NaN. A count of 3 needs six values: with four above
            // the floor undefined is pushed and the four stay. The inner minimum keeps the
            // unsigned subtraction from wrapping.
            if (!(count >= 0) || count * 2 > double(Stack().size() - std::min(Stack().size(), FStackBase))) {
                Push(TValue());
                break;
            }
            int32_t n = int32_t(count);
            TObject* o = FVm.NewObject();
            std::vector<std::pair<std::string, TValue>> pairs;
            for (int32_t i = 0; i < n && Stack().size() > FStackBase; ++i) {
                TValue value = Pop();
                std::string name = FVm.ToString(Pop());
                pairs.emplace_back(name, value);
            }
            // Members are set in the order they were popped, the last pushed pair first. Of two
            // pairs with one name, the pair pushed first is therefore set last.
            for (auto& pr : pairs) FVm.SetMember(o, pr.first, pr.second);
            Push(o);
            break;
        }
        case 0x3D: { // CallFunction
            std::string name = FVm.ToString(Pop());
            uint32_t n = ToUint32(FVm.ToNumber(Pop()));
            std::vector<TValue> args;
            // The top of the stack is the first argument. The count is unsigned, so -1 becomes
            // 4294967295; the floor test then ends the loop, leaving the caller's values alone.
            for (uint32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            TValue fn = GetVariable(f, name);
            // A plain call runs with the timeline as this (global functions like
            // createEmptyMovieClip("a", 1) act on it).
            TValue thisValue = f.Target ? TValue(f.Target) : TValue();
            if (size_t sep = name.find_last_of(":."); sep != std::string::npos && sep > 0) {
                // A function named by a path runs on the object the path leads to.
                if (TObject* owner = ResolvePath(f, name.substr(0, sep))) thisValue = owner;
            } else if (name.find_first_of(":./") == std::string::npos) {
                // A function found on a with-object or in a function's locals runs with that
                // object as this; one found on a timeline or the globals with the timeline.
                for (size_t i = f.Scope.size(); i-- > 0;) {
                    TObject* o = f.Scope[i].Object;
                    if (!o || !FVm.HasProperty(o, name)) continue;
                    if (f.Scope[i].IsWith || (!f.Scope[i].IsTarget && o != FVm.Global && o->Class() != TObjectClass::ocClip))
                        thisValue = o;
                    break;
                }
            }
            if (TObject* fo = fn.Object(); fo && fo->Class() == TObjectClass::ocSuper) {
                // super(...): the super prototype's constructor with the current this.
                TObject* proto = fo->SuperProto;
                TValue ctor = proto ? FVm.GetMember(proto, "__constructor__") : TValue();
                // The prototype one step further up goes along with the call, since a super call
                // inside that constructor has to continue from there.
                TObject* nextProto = proto ? proto->Proto() : nullptr;
                Push(FVm.CallSuperConstructor(ctor, fo->SuperThis, std::move(args), nextProto));
                break;
            }
            Push(FVm.Call(fn, thisValue, std::move(args)));
            // The result has already been pushed; when the call removed this block's clip, the
            // remaining actions do not run.
            if (BaseRemoved(f)) return;
            break;
        }
        case 0x52: { // CallMethod
            TValue nameValue = Pop();
            TValue obj = Pop();
            uint32_t n = ToUint32(FVm.ToNumber(Pop()));
            std::vector<TValue> args;
            for (uint32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            // Undefined is tested apart from the conversion: an undefined or empty name means that
            // the object itself is the function to call.
            std::string name = nameValue.IsUndefined() ? std::string() : FVm.ToString(nameValue);
            if (name.empty()) {
                if (TObject* fo = obj.Object(); fo && fo->Class() == TObjectClass::ocSuper) {
                    TObject* proto = fo->SuperProto;
                    TValue ctor = proto ? FVm.GetMember(proto, "__constructor__") : TValue();
                    Push(FVm.CallSuperConstructor(ctor, fo->SuperThis, std::move(args), proto ? proto->Proto() : nullptr));
                } else {
                    Push(FVm.Call(obj, TValue(), std::move(args)));
                }
                break;
            }
            TObject* o = obj.Object();
            if (o && o->Class() == TObjectClass::ocSuper) {
                TObject* owner = nullptr;
                // The method is looked up from the parent of SuperProto, whereas super(...) reads
                // the constructor from SuperProto itself. This stays the current instance, and the
                // object that holds the method is passed to Call as its owner.
                TObject* start = o->SuperProto ? o->SuperProto->Proto() : nullptr;
                TProperty* prop = FVm.FindProperty(start, name, &owner);
                // A property with a getter yields the function only by running that getter, which
                // also gets the current instance as this.
                TValue fn = prop ? (prop->Virtual ? FVm.CallGetter(prop, o->SuperThis)
                                                  : prop->Value)
                                 : TValue();
                Push(FVm.Call(fn, o->SuperThis, std::move(args), owner));
                break;
            }
            // A call on null or undefined gives undefined. Its arguments were popped above, so the
            // stack stays balanced.
            if (!o && obj.IsNullish()) {
                Push(TValue());
                break;
            }
            Push(FVm.CallMethod(obj, name, std::move(args)));
            if (BaseRemoved(f)) return;
            break;
        }
        case 0x40: { // NewObject
            std::string name = FVm.ToString(Pop());
            uint32_t n = ToUint32(FVm.ToNumber(Pop()));
            std::vector<TValue> args;
            for (uint32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            TValue ctor = GetVariable(f, name);
            Push(FVm.Construct(ctor, std::move(args)));
            if (BaseRemoved(f)) return;
            break;
        }
        case 0x53: { // NewMethod
            TValue nameValue = Pop();
            TValue obj = Pop();
            uint32_t n = ToUint32(FVm.ToNumber(Pop()));
            std::vector<TValue> args;
            for (uint32_t i = 0; i < n && Stack().size() > FStackBase; ++i) args.push_back(Pop());
            std::string name = nameValue.IsUndefined() ? std::string() : FVm.ToString(nameValue);
            // As with CallMethod, an empty name means that the popped value is the constructor
            // itself.
            TValue ctor = name.empty() ? obj : FVm.GetMember(obj, name);
            Push(FVm.Construct(ctor, std::move(args)));
            if (!obj.IsNullish() && BaseRemoved(f)) return;
            break;
        }
        case 0x3E: // Return
            // With nothing on the stack this returns undefined. The flag is what ends enclosing
            // with and try ranges too, as they share the frame.
            f.ReturnValue = Pop();
            f.Returned = true;
            return;
        case 0x94: { // With
            uint16_t size = payloadLen >= 2 ? uint16_t(p[0] | p[1] << 8) : 0;
            TValue obj = Pop();
            TObject* o = FVm.ToObject(obj);
            // The body cannot reach past the range being run, whatever size the payload gives.
            size_t bodyEnd = std::min(next + size, end);
            if (!o) {
                // Without an object the whole body is skipped, not run with the old scope.
                f.Pc = bodyEnd;
                break;
            }
            // The entry is marked as a with-object, which makes CallFunction use it as this for
            // functions found on it.
            f.Scope.push_back({o, false, true});
            size_t scopeSize = f.Scope.size();
            RunRange(f, next, bodyEnd);
            // The scope is taken off before the test for a return or exception, so it also goes
            // away when the body is left early.
            f.Scope.resize(scopeSize - 1);
            if (f.Returned || FVm.Unwinding() != TUnwind::uwNone) return;
            // With a body from 40 to 60, a program counter within it means the body is finished
            // and goes to 60. A jump to 80 lies outside and is kept, so leaving the body by a jump
            // works.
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
            // The object is on top here and the constructor below it, the reverse of InstanceOf.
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
            // The list replaces one set earlier, it is not added to it. Popped values that are no
            // objects were left out of it.
            if (TObject* c = ctor.Object())
                if (TObject* proto = FVm.GetMember(c, "prototype").Object()) proto->Interfaces = ifaces;
            break;
        }
        case 0x69: { // Extends
            TValue superClass = Pop();
            TValue subClass = Pop();
            TObject* sub = subClass.Object();
            TObject* sup = superClass.Object();
            // Both operands are popped by now and the action pushes no result, so leaving early
            // keeps the stack right.
            if (!sub || !sup) break;
            // The subclass gets a new object whose parent is the superclass prototype. Methods
            // added to it later are inherited from the superclass but do not change it.
            TObject* proto = FVm.NewObject(FVm.GetMember(sup, "prototype").Object());
            // This is the member that super(...) reads to find the constructor to call.
            proto->Define("__constructor__", sup, pfDontEnum);
            if (v < 7) proto->Define("constructor", sup, pfDontEnum);
            // The prototype the subclass had before is replaced, so methods placed on it before
            // this action are no longer reached through the class.
            FVm.SetMember(sub, "prototype", proto);
            break;
        }
        case 0x2A: { // Throw
            // The exception is kept in the VM, not in the frame. Leaving the range lets an
            // enclosing DoTry pick it up, or the unwinding goes on to the caller.
            FVm.Throw(Pop());
            return;
        }
        case 0x8F: { // Try
            DoTry(f, p, payloadLen, next);
            // On a normal end DoTry has already set the program counter behind the last block, so
            // the loop just continues.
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
