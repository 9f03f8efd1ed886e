#pragma once
// Shared by the engine benchmarks: a movie's steady frame (advance, draw) at the player's size
// through the QPainter back end, after its first frame has been drawn once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_image_decoder.h"

namespace sonavel::bench {

constexpr int kPlayerWidth = 535, kPlayerHeight = 443;

inline void RunSteadyFrames(benchmark::State& state, const std::vector<uint8_t>& movie) {
    platform::TQtImageDecoder decoder;
    platform::TQPainterBackend backend;
    player::TPlayerServices services;
    services.Images = &decoder;
    player::TPlayer p(services);
    (void)p.Load(movie, "");
    p.AdvanceFrame();
    p.Render(backend, kPlayerWidth, kPlayerHeight);
    for (auto _ : state) {
        p.AdvanceFrame();
        p.Render(backend, kPlayerWidth, kPlayerHeight);
        benchmark::DoNotOptimize(backend.Frame().constBits());
    }
}

} // namespace sonavel::bench
