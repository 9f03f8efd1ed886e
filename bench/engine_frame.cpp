// Engine speed on a shape-heavy movie at the player's size (535 x 443): parsing, the first frame
// (load, enter frame 1, draw) and a steady frame (advance, draw) through the QPainter back end.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

#include "engine/movie/movie_definition.h"
#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_image_decoder.h"
#include "bench/steady_frame.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

namespace sw = sonavel::swfwriter;
using namespace sonavel;

namespace {

// Writes one shape-heavy movie in memory and times three stages of the engine on it: parsing
// alone, a fresh player up to its first drawn frame, and steady frames through the shared
// RunSteadyFrames. ShapeHeavyMovie builds the bytes on first use and the benchmarks share them.
// The main function sets up Qt without a display before the benchmarks run, since the back end
// draws through QPainter.
constexpr int kWidth = 535, kHeight = 443;

// 60 shapes (solid, gradient, stroked curves) in 3 animated sprites of 20 each, plus 200 static
// placements; every frame moves and rotates the sprites.
const sw::TBytes& ShapeHeavyMovie() {
    static const sw::TBytes bytes = [] {
        sw::TSwfWriter w(8, kWidth, kHeight, 24);
        w.SetCompression(sw::TCompression::cmZlib);
        w.SetBackground(sw::TColor::Rgb(0xf0f0e0));
        for (uint16_t id = 1; id <= 60; ++id) {
            sw::TShapeBuilder b;
            // The remainder of id by 3 picks the fill, so the 60 shapes hold 20 radial, 20 linear
            // and 20 solid ones.
            sw::TFill fill = (id % 3 == 0)
                                 ? sw::TFill::Radial(sw::TSwfMatrix::GradientBox(-600, -600, 1200, 1200),
                                                     {{0, sw::TColor::Rgb(0xffffff)}, {128, sw::TColor::Rgb(0x3080c0)},
                                                      {255, sw::TColor::Rgb(0x102040)}})
                             : (id % 3 == 1) ? sw::TFill::Linear(sw::TSwfMatrix::GradientBox(-600, -600, 1200, 1200, 0.7),
                                                                 {{0, sw::TColor::Rgba(0xff400080)}, {255, sw::TColor::Rgb(0xffe000)}})
                                             : sw::TFill::Solid(sw::TColor::Rgb(0x20a040 + id));
            b.SetFill1(b.AddFill(fill));
            b.SetLine(b.AddLine(sw::TLine::Solid(30, sw::TColor::Rgb(0x202020))));
            // A wavy star: 16 curved edges.
            const int n = 16;
            // Runs to n inclusive: step 0 only moves the pen, and step 16 comes back to the same
            // point, which closes the outline with the sixteenth curve.
            for (int i = 0; i <= n; ++i) {
                // Odd points lie nearer the centre than even ones, which gives the star; id * 3
                // makes each shape a little larger than the last.
                double a = i * 2 * M_PI / n, r = (i % 2 ? 300 : 600) + id * 3;
                int32_t x = int32_t(std::cos(a) * r), y = int32_t(std::sin(a) * r);
                if (i == 0) b.MoveTo(x, y);
                else b.CurveTo(int32_t(std::cos(a - 0.2) * r * 1.2), int32_t(std::sin(a - 0.2) * r * 1.2), x, y);
            }
            // Version 3 of the tag is needed because the linear fill has a translucent colour.
            w.Add(sw::DefineShape(id, b, 3));
        }
        for (uint16_t s = 0; s < 3; ++s) {
            sw::TTagList inner;
            for (uint16_t i = 0; i < 20; ++i) {
                sw::TPlace p;
                // Each sprite takes its own 20 shapes: sprite 0 has 1 to 20, sprite 1 has 21 to
                // 40, sprite 2 has 41 to 60.
                p.CharacterId = uint16_t(1 + s * 20 + i);
                p.Depth = uint16_t(i + 1);
                p.Matrix = sw::TSwfMatrix::Rotate(i * 0.3, 0.5, 0.5, (i % 5) * 1200, (i / 5) * 1200);
                inner.Add(sw::PlaceObject2(p));
            }
            inner.ShowFrame();
            w.Add(sw::DefineSprite(uint16_t(100 + s), inner));
        }
        for (uint16_t i = 0; i < 200; ++i) {
            // These use depths 10 to 209, below the sprites at 300 to 302. The remainders keep the
            // positions inside the stage, measured in twentieths of a pixel.
            sw::TPlace p;
            p.CharacterId = uint16_t(1 + i % 60);
            p.Depth = uint16_t(10 + i);
            p.Matrix = sw::TSwfMatrix::Rotate(i * 0.1, 0.3, 0.3, (i * 977) % (kWidth * 20), (i * 613) % (kHeight * 20));
            w.Add(sw::PlaceObject2(p));
        }
        const int frames = 48;
        for (int f = 0; f < frames; ++f) {
            for (uint16_t s = 0; s < 3; ++s) {
                sw::TPlace p;
                p.Depth = uint16_t(300 + s);
                // Only the first frame names the sprite; the later ones move what is already at
                // that depth, so the instances live on through the movie.
                if (f == 0) p.CharacterId = uint16_t(100 + s);
                else p.Move = true;
                // One full turn in 48 frames, with the three sprites one radian apart.
                double a = f * 2 * M_PI / frames + s;
                p.Matrix = sw::TSwfMatrix::Rotate(a, 1, 1, 5000 + int32_t(std::cos(a) * 2500), 4400 + int32_t(std::sin(a) * 1500));
                w.Add(sw::PlaceObject2(p));
            }
            w.ShowFrame();
        }
        return w.Finish();
    }();
    return bytes;
}

void BM_Parse(benchmark::State& state) {
    const auto& bytes = ShapeHeavyMovie();
    for (auto _ : state) {
        auto movie = movie::LoadMovie(bytes, "");
        benchmark::DoNotOptimize(movie);
    }
    // The size is that of the zlib-compressed file, so the rate is not per byte of unpacked tags.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMicrosecond);

void BM_FirstFrame(benchmark::State& state) {
    const auto& bytes = ShapeHeavyMovie();
    // The decoder and back end outlive the iterations, while the player is new each time, so
    // loading is part of the measured time.
    platform::TQtImageDecoder decoder;
    platform::TQPainterBackend backend;
    for (auto _ : state) {
        player::TPlayerServices services;
        services.Images = &decoder;
        player::TPlayer p(services);
        (void)p.Load(bytes, "");
        p.AdvanceFrame();
        p.Render(backend, kWidth, kHeight);
        benchmark::DoNotOptimize(backend.Frame().constBits());
    }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

void BM_SteadyFrame(benchmark::State& state) { bench::RunSteadyFrames(state, ShapeHeavyMovie()); }
BENCHMARK(BM_SteadyFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt takes its own options out of argv first, so the check for unrecognized arguments below
    // does not stumble on them.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
