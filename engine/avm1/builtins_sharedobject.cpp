// SharedObject.getLocal: a movie's small store of data between runs, kept in the user's data folder
// ($XDG_DATA_HOME/sonavel/shared_objects, else ~/.local/share/sonavel/shared_objects). The name a
// movie gives becomes a plain file name, so nothing it asks for lands outside that folder.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/avm1/builtins.h"
#include "engine/base/diagnostics.h"

namespace sonavel::avm1 {

namespace {

constexpr size_t kMaxStoredBytes = 1 << 20; // Flash Player asks the user past 100 KB; we stop at 1 MB
constexpr int kMaxDepth = 64;

struct TSharedObject : TNativeData {
    std::string File; // empty: not stored (no data folder)
};

std::filesystem::path DataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "sonavel" / "shared_objects";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "sonavel" / "shared_objects";
    return {};
}

// Letters, digits, '-', '_' and '.' stay; everything else (path separators included) becomes '_'.
// Empty names, and names of dots only, are refused.
std::string SanitisedName(const std::string& name) {
    if (name.empty() || name.size() > 200) return {};
    std::string out;
    for (unsigned char c : name) out += std::isalnum(c) || c == '-' || c == '_' || c == '.' ? char(c) : '_';
    if (out.find_first_not_of('.') == std::string::npos) return {};
    return out;
}

// ---- storage format: a tagged tree, lengths before strings.
void Write(TVm& vm, const TValue& v, std::string& out, int depth, std::vector<TObject*>& seen) {
    if (out.size() > kMaxStoredBytes) return;
    switch (v.Kind()) {
    case TValueKind::vkUndefined: out += 'u'; return;
    case TValueKind::vkNull: out += 'n'; return;
    case TValueKind::vkBoolean: out += v.Bool() ? 't' : 'f'; return;
    case TValueKind::vkNumber: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "d%.17g;", v.Number());
        out += buf;
        return;
    }
    case TValueKind::vkString:
        out += 's' + std::to_string(v.String().size()) + ':' + v.String();
        return;
    case TValueKind::vkObject: break;
    }
    TObject* o = v.Object();
    if (o->IsFunction() || o->Clip || depth >= kMaxDepth || std::find(seen.begin(), seen.end(), o) != seen.end()) {
        out += 'u';
        return;
    }
    seen.push_back(o);
    bool array = o->Class() == TObjectClass::ocArray;
    std::vector<std::string> names = vm.EnumerableNames(o);
    std::reverse(names.begin(), names.end());
    out += (array ? 'a' : 'o') + std::to_string(names.size()) + ':';
    for (const std::string& n : names) {
        out += std::to_string(n.size()) + ':' + n;
        Write(vm, vm.GetMember(o, n), out, depth + 1, seen);
    }
    seen.pop_back();
}

struct TReader {
    TVm& Vm;
    std::string_view S;
    size_t P = 0;
    bool Failed = false;

    size_t Count() {
        size_t n = 0, start = P;
        while (P < S.size() && std::isdigit((unsigned char)S[P]) && P - start < 9) n = n * 10 + size_t(S[P++] - '0');
        if (P == start || P >= S.size() || S[P] != ':') Failed = true;
        else ++P;
        return n;
    }
    std::string Bytes() {
        size_t n = Count();
        if (Failed || n > S.size() - P) {
            Failed = true;
            return {};
        }
        std::string s(S.substr(P, n));
        P += n;
        return s;
    }
    TValue Read(int depth) {
        if (Failed || P >= S.size() || depth > kMaxDepth) {
            Failed = true;
            return TValue();
        }
        char tag = S[P++];
        switch (tag) {
        case 'u': return TValue();
        case 'n': return TValue::Null();
        case 't': return true;
        case 'f': return false;
        case 'd': {
            size_t e = S.find(';', P);
            if (e == std::string_view::npos) break;
            std::string num(S.substr(P, e - P));
            P = e + 1;
            return std::strtod(num.c_str(), nullptr);
        }
        case 's': return Bytes();
        case 'a':
        case 'o': {
            size_t n = Count();
            if (Failed || n > S.size()) break;
            TObject* o = tag == 'a' ? Vm.NewArray() : Vm.NewObject();
            for (size_t i = 0; i < n && !Failed; ++i) {
                std::string key = Bytes();
                TValue v = Read(depth + 1);
                if (!Failed) Vm.SetMember(o, key, v);
            }
            return o;
        }
        default: break;
        }
        Failed = true;
        return TValue();
    }
};

TSharedObject* StoreOf(TObject* o) { return o ? dynamic_cast<TSharedObject*>(o->Data.get()) : nullptr; }

std::string Serialise(TVm& vm, TObject* self) {
    std::string out;
    std::vector<TObject*> seen;
    Write(vm, vm.GetMember(self, "data"), out, 0, seen);
    return out;
}

NATIVE(SoGetLocal) {
    std::string name = SanitisedName(ArgString(vm, a, 0));
    if (name.empty()) return TValue::Null();
    // One object per name for the whole run, as Flash Player hands out.
    TObject* cache = vm.GetMember(callee, "__cache").Object();
    if (!cache) {
        cache = vm.NewObject(nullptr);
        callee->Define("__cache", cache, pfDontEnum);
    }
    if (TProperty* p = cache->FindOwn(name))
        if (p->Value.IsObject()) return p->Value;
    TObject* ctor = vm.GetMember(vm.Global, "SharedObject").Object();
    TObject* so = vm.NewObject(ctor ? vm.GetMember(ctor, "prototype").Object() : nullptr);
    auto store = std::make_unique<TSharedObject>();
    std::filesystem::path folder = DataFolder();
    if (!folder.empty()) store->File = (folder / (name + ".sol")).string();
    TValue data = vm.NewObject();
    if (!store->File.empty()) {
        std::ifstream in(store->File, std::ios::binary);
        std::string text;
        if (in) {
            text.assign(std::istreambuf_iterator<char>(in), {});
            if (text.size() <= kMaxStoredBytes) {
                TReader r{vm, text};
                TValue v = r.Read(0);
                if (!r.Failed && v.IsObject()) data = v;
            }
        }
    }
    so->Data = std::move(store);
    so->Define("data", data, pfDontEnum | pfDontDelete);
    cache->SetOwn(name, so);
    return so;
}

NATIVE(SoFlush) {
    TSharedObject* s = StoreOf(self);
    if (!s || s->File.empty()) return false;
    std::string text = Serialise(vm, self);
    if (text.size() > kMaxStoredBytes) {
        ReportOnce("avm1:sharedobject:size", "SharedObject not saved: more than 1 MB of data");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(s->File).parent_path(), ec);
    std::string tmp = s->File + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !(out << text)) {
            ReportOnce("avm1:sharedobject:write", "SharedObject not saved: cannot write " + s->File);
            return false;
        }
    }
    std::filesystem::rename(tmp, s->File, ec);
    return !ec;
}

NATIVE(SoClear) {
    if (TSharedObject* s = StoreOf(self)) {
        self->Define("data", vm.NewObject(), pfDontEnum | pfDontDelete);
        std::error_code ec;
        if (!s->File.empty()) std::filesystem::remove(s->File, ec);
    }
    return TValue();
}

NATIVE(SoGetSize) {
    if (!StoreOf(self)) return 0.0;
    TObject* data = vm.GetMember(self, "data").Object();
    if (!data || vm.EnumerableNames(data).empty()) return 0.0;
    return double(Serialise(vm, self).size());
}

NATIVE(SoConstruct) { return TValue(); }
NATIVE(SoNoop) { return TValue(); }

} // namespace

void InstallSharedObject(TVm& vm) {
    TObject* ctor = MakeClass(vm, vm.Global, "SharedObject", SoConstruct, SoConstruct);
    TObject* p = vm.GetMember(ctor, "prototype").Object();
    vm.DefineNative(ctor, "getLocal", SoGetLocal);
    vm.DefineNative(p, "flush", SoFlush);
    vm.DefineNative(p, "clear", SoClear);
    vm.DefineNative(p, "getSize", SoGetSize);
    vm.DefineNative(p, "close", SoNoop);
}

} // namespace sonavel::avm1
