#pragma once
// Feeds arbitrary bytes to the whole player as a movie file and plays it for a few frames: each
// frame drawn into a do-nothing back end at the course's stage size, with the pointer pressed and
// released and a key typed in between. Scripts keep the movie's recursion limit but get a short
// time limit, so endless loops end quickly. Shared by the libFuzzer target and the regression
// replay test.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "engine/render/draw_backend.h"

namespace sonavel::fuzz {

inline void FeedPlayer(std::span<const uint8_t> data, int frames = 8) {
    player::TPlayerServices services;
    services.MakeScriptHost = [](movie::TStage& stage,
                                 const player::TPlayerServices& s) -> std::unique_ptr<movie::TScriptHost> {
        auto host = player::Avm1ScriptHostFactory()(stage, s);
        if (auto* bridge = dynamic_cast<player::TAvm1Bridge*>(host.get())) {
            avm1::TScriptLimits limits = bridge->Vm().Limits();
            limits.TimeoutSeconds = std::min(limits.TimeoutSeconds, 0.25);
            bridge->Vm().SetLimits(limits);
        }
        return host;
    };
    player::TPlayer p(services);
    if (!p.Load(data, "/nonexistent/lesson/fuzz.swf")) return;
    render::TNullDrawBackend backend;
    for (int i = 0; i < frames; ++i) {
        p.AdvanceFrame();
        p.Render(backend, 535, 443);
        double x = 40 + 60 * i, y = 30 + 50 * i;
        p.MouseMove(x, y);
        if (i % 3 == 1) p.MouseDown(x, y);
        if (i % 3 == 2) p.MouseUp(x, y);
        if (i == 4) {
            p.KeyDown(65, 'a');
            p.KeyUp(65, 'a');
        }
    }
}

} // namespace sonavel::fuzz
