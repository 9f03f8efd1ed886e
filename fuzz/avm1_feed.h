#pragma once
// Feeds arbitrary bytes to the ActionScript interpreter as one action block (the first byte picks
// the SWF version), on a bare timeline object, then lets due timers run. Scripts get a short time
// limit so that endless loops end quickly; what the limits cannot stop is a finding. Shared by the
// libFuzzer target and the regression replay test.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/avm1/host.h"
#include "engine/avm1/vm.h"

namespace sonavel::fuzz {

// A timeline with nothing on it: every display operation is the interface's do-nothing default.
class TFuzzClip final : public avm1::IClip {
public:
    avm1::TObject* Object() override { return FObject; }
    void SetObject(avm1::TObject* o) { FObject = o; }

private:
    avm1::TObject* FObject = nullptr;
};

class TFuzzHost final : public avm1::IHost {
public:
    explicit TFuzzHost(avm1::IClip* root) : FRoot(root) {}
    avm1::IClip* LevelClip(int level) override { return level == 0 ? FRoot : nullptr; }
    double TimeMs() override { return FNow += 10; }

private:
    avm1::IClip* FRoot;
    double FNow = 0;
};

inline void FeedActions(std::span<const uint8_t> data) {
    if (data.empty()) return;
    int version = 4 + data[0] % 7; // 4..10
    TFuzzClip root;
    TFuzzHost host(&root);
    avm1::TVm vm(version, &host);
    vm.SetLimits({64, 0.25});
    root.SetObject(vm.NewClipObject(&root, vm.MovieClipProto));
    vm.RunBlock(data.subspan(1), root.Object(), version);
    vm.RunTimers(1000);
    vm.RunTimers(100000);
}

} // namespace sonavel::fuzz
