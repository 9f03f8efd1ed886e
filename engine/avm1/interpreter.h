#pragma once
// The action interpreter's per-call state. Internal to engine/avm1.

#include <vector>

#include "engine/avm1/vm.h"

namespace sonavel::avm1 {

struct TVm::TFrameState {
    TCode Code;
    size_t Pc = 0;
    size_t End = 0;
    TConstantPool Pool;
    std::vector<TScopeEntry> Scope; // outermost first; with-objects are pushed on top
    TObject* Locals = nullptr;      // a function's activation object; nullptr in timeline code
    size_t TargetIndex = 0;         // the scope entry SetTarget replaces
    TObject* BaseTarget = nullptr;  // the timeline the block or function belongs to
    TObject* Target = nullptr;      // the current target (SetTarget, tellTarget)
    bool BaseLive = false;          // BaseTarget was a clip on the display list when the code started
    // The last SetTarget named nothing: variables are the root's and GotoFrame2 moves the root;
    // other timeline actions stay on the block's clip up to SWF 6 and do nothing from SWF 7.
    bool TargetInvalid = false;
    TValue This;
    std::vector<TValue> Registers;
    // Registers past a function's own count are the block's (the timeline's four).
    std::vector<TValue>* OuterRegisters = nullptr;
    TValue* Register(size_t i) {
        if (i < Registers.size()) return &Registers[i];
        if (OuterRegisters && i < OuterRegisters->size()) return &(*OuterRegisters)[i];
        return nullptr;
    }
    int Version = 10;
    TObject* Callee = nullptr;
    TObject* SuperProto = nullptr;
    std::vector<TValue>* Args = nullptr;
    bool SuppressThis = false; // DefineFunction2 suppressed or preloaded this: the name means the timeline
    bool ThisAssigned = false; // a script stored a value in `this`
    bool IsFunction2 = false;
    bool IsFunction = false;
    size_t StackBase = 0;
    TValue ReturnValue;
    bool Returned = false;
    TFrameState* Parent = nullptr;
};

class TInterpreter {
public:
    explicit TInterpreter(TVm& vm) : FVm(vm) {}
    // Runs frame.Code from frame.Pc up to frame.End (or a Return / unwind).
    void Run(TVm::TFrameState& frame);

    TValue GetVariable(TVm::TFrameState& f, const std::string& name);
    void SetVariable(TVm::TFrameState& f, const std::string& name, const TValue& value);
    TObject* ResolvePath(TVm::TFrameState& f, const std::string& path);

    TObject* SuperObject(TVm::TFrameState& f);
    TObject* ArgumentsObject(TVm::TFrameState& f);

private:
    void RunRange(TVm::TFrameState& f, size_t begin, size_t end);
    // Code whose clip was removed while it ran stops at its next call: true when `f` must stop.
    bool BaseRemoved(TVm::TFrameState& f) const;
    TValue Pop();
    void Push(TValue v) { Stack().push_back(std::move(v)); }
    std::vector<TValue>& Stack();
    TValue LookupScope(TVm::TFrameState& f, const std::string& name, bool& found);
    void DefineFunction(TVm::TFrameState& f, const uint8_t* p, size_t len, bool v2, size_t bodyStart);
    void DoTry(TVm::TFrameState& f, const uint8_t* p, size_t len, size_t after);
    void CallFrameActions(TVm::TFrameState& f, const TValue& frame);
    TValue GetUrlAction(TVm::TFrameState& f, const std::string& url, const std::string& target, int method, bool loadTarget,
                        bool loadVars);
    TVm& FVm;
    size_t FStackBase = 0;
    TVm::TFrameState* FFrame = nullptr;
};

} // namespace sonavel::avm1
