#include "engine/avm1/interpreter.h"
#include "engine/avm1/interpreter_detail.h"

#include <cctype>

// Variables, scope chains and target paths: how names in scripts find their objects.

namespace sonavel::avm1 {

using namespace detail;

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
    // SWF 4 knows only slash paths: a dot is part of the name there.
    size_t sep = f.Version < 5 ? name.find_last_of(':') : name.find_last_of(":.");
    bool hasSlash = name.find('/') != std::string::npos;
    if (sep == std::string::npos && !hasSlash) {
        if (NameIs(name, "this", cs)) {
            // A function that preloads or suppresses this has no such name: from SWF 6 it means
            // the timeline, before that it is an ordinary (mostly undefined) variable.
            if (f.ThisAssigned || (f.IsFunction && !f.SuppressThis)) return f.This;
            if (!f.IsFunction || f.Version >= 6) return f.Target ? TValue(f.Target) : f.This;
            bool found;
            TValue v = LookupScope(f, name, found);
            return found ? v : TValue();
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
    if (path.empty() && f.Version < 5) return TValue(); // ":x" names nothing in SWF 4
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
    if (NameIs(name, "this", FVm.CaseSensitive()) && !f.SuppressThis) {
        // `this` may be assigned; it keeps the value for the rest of the block or call.
        f.This = value;
        f.ThisAssigned = true;
        return;
    }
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
        // An empty name between two separators ("//a") names nothing; one at the end is allowed.
        if (seg.empty() && j < path.size()) return nullptr;
        if (seg.empty()) continue;
        TValue next;
        if (NameIs(seg, "this", cs)) next = f.IsFunction ? f.This : TValue(f.Target);
        else if (NameIs(seg, "_global", cs)) next = FVm.Global;
        else {
            IClip* curClip = TVm::AsClip(cur);
            IClip* child = FVm.ChildNamed(curClip, seg);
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

} // namespace sonavel::avm1
