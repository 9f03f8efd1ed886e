// Engine costs the other benchmarks leave out: parsing a large movie, a steady frame of a
// bitmap-heavy movie at the player's size (535 x 443), the ActionScript interpreter on a busy
// loop, and joining the edges of a hostile shape whose edges crowd onto a few points.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>

#include "engine/movie/movie_definition.h"
#include "engine/player/player.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_image_decoder.h"
#include "bench/steady_frame.h"
#include "tools/swfwriter/swfwriter.h"

namespace sw = sonavel::swfwriter;
using namespace sonavel;

namespace {

// Builds its test movies in memory with the SWF writer and times the engine on loads that differ
// in kind: many definitions to parse, smoothed bitmaps to draw, a script loop to interpret, and a
// shape with a million edges to join. The large and bitmap movies are kept in statics, and the
// script movie and the crowded shape are made before their timed loops, so writing them is not
// measured. The bitmap pictures come from Pixels, which needs no files.
constexpr int kWidth = 535, kHeight = 443;

// Makes a w x h RGBA pattern from the position and the seed, so different seeds give different
// pictures. Colours wrap at 256. Alpha stays between 128 and 255: at x = 100, y = 100 it is 128 +
// (200 & 127) = 200.
std::vector<uint8_t> Pixels(int w, int h, uint32_t seed) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
            p[0] = uint8_t(x * 3 + seed);
            p[1] = uint8_t(y * 5 + seed * 7);
            p[2] = uint8_t((x ^ y) + seed * 13);
            p[3] = uint8_t(128 + ((x + y) & 127));
        }
    return rgba;
}

// About 6 MB uncompressed: 3000 shapes of ten curves each, 120 bitmaps of 96 x 96, 300 sprites of
// ten placements, 100 frames of moves and scripts.
const sw::TBytes& LargeMovie() {
    static const sw::TBytes bytes = [] {
        sw::TSwfWriter w(8, kWidth, kHeight, 15);
        std::vector<uint16_t> shapes;
        for (int i = 0; i < 3000; ++i) {
            sw::TShapeBuilder s;
            // The product is unsigned on purpose: for the last shapes it passes the range of a
            // signed int, whose overflow is undefined.
            s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x102030u * uint32_t(i + 1)))));
            s.SetLine(s.AddLine(sw::TLine::Solid(20, sw::TColor::Rgb(0))));
            s.MoveTo(0, 0);
            // Ten curves that bulge up and down in turn, from x = 0 to x = 1000; the two lines
            // after them close the outline.
            for (int k = 0; k < 10; ++k) s.CurveTo(100 * k + 50, (k & 1) ? 200 : -200, 100 * (k + 1), 0);
            s.LineTo(0, 600);
            s.LineTo(0, 0);
            uint16_t id = w.NextId();
            w.Add(sw::DefineShape(id, s, 3));
            shapes.push_back(id);
        }
        for (int i = 0; i < 120; ++i) {
            auto rgba = Pixels(96, 96, uint32_t(i));
            // No shape or sprite uses these bitmaps; they add to the parsing only. Version 2 of
            // the tag carries the alpha.
            w.Add(sw::DefineBitsLossless(w.NextId(), 96, 96, rgba, 2));
        }
        std::vector<uint16_t> sprites;
        // Sprite i takes shapes 10i to 10i + 9, so the 300 sprites use each of the 3000 shapes
        // once.
        for (int i = 0; i < 300; ++i) {
            sw::TTagList t;
            for (int k = 0; k < 10; ++k)
                t.Add(sw::PlaceObject2({.Depth = uint16_t(k + 1), .CharacterId = shapes[size_t(i * 10 + k)],
                                        .Matrix = sw::TSwfMatrix::Translate(k * 200, 0)}));
            t.ShowFrame();
            uint16_t id = w.NextId();
            w.Add(sw::DefineSprite(id, t));
            sprites.push_back(id);
        }
        for (int f = 0; f < 100; ++f) {
            // Frame f shows sprites 3f to 3f + 2, so the 100 frames use up the 300 sprites. A
            // change to one of these counts must keep the index in range.
            for (int k = 0; k < 3; ++k)
                w.Add(sw::PlaceObject2({.Depth = uint16_t(k + 1), .CharacterId = sprites[size_t(f * 3 + k)]}));
            w.Add(sw::DoAction(sw::TActionWriter().Push({std::string("n"), int32_t(f)}).Op(sw::TActionCode::acSetVariable)));
            w.ShowFrame();
            // Written after ShowFrame, the removals belong to the next frame and free depths 1 to
            // 3 before its own placements.
            for (int k = 0; k < 3; ++k) w.Add(sw::RemoveObject2(uint16_t(k + 1)));
        }
        return w.Finish();
    }();
    return bytes;
}

void BM_ParseLargeMovie(benchmark::State& state) {
    const auto& bytes = LargeMovie();
    for (auto _ : state) {
        auto movie = movie::LoadMovie(bytes, "");
        benchmark::DoNotOptimize(movie);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParseLargeMovie)->Unit(benchmark::kMillisecond);

// Twelve 128 x 128 translucent bitmaps, smoothed, each scaled and turned a little more every frame,
// over a full-stage photo-like bitmap.
const sw::TBytes& BitmapHeavyMovie() {
    static const sw::TBytes bytes = [] {
        sw::TSwfWriter w(8, kWidth, kHeight, 15);
        auto back = Pixels(kWidth, kHeight, 99);
        uint16_t backId = w.NextId();
        // Version 1 of the tag has no alpha, so the backdrop is opaque although Pixels makes
        // translucent values.
        w.Add(sw::DefineBitsLossless(backId, kWidth, kHeight, back, 1));
        sw::TShapeBuilder b;
        b.SetFill1(b.AddFill(sw::TFill::Bitmap(backId, sw::TSwfMatrix::BitmapAt(0, 0), false, true)));
        // Shape sizes are in twentieths of a pixel, so the rectangle covers the whole stage.
        b.Rectangle(0, 0, kWidth * 20, kHeight * 20);
        uint16_t backShape = w.NextId();
        w.Add(sw::DefineShape(backShape, b, 3));
        w.Add(sw::PlaceObject2({.Depth = 1, .CharacterId = backShape}));
        std::vector<uint16_t> tiles;
        for (int i = 0; i < 12; ++i) {
            auto rgba = Pixels(128, 128, uint32_t(i * 11));
            uint16_t id = w.NextId();
            w.Add(sw::DefineBitsLossless(id, 128, 128, rgba, 2));
            sw::TShapeBuilder s;
            s.SetFill1(s.AddFill(sw::TFill::Bitmap(id, sw::TSwfMatrix::BitmapAt(0, 0), false, true)));
            s.Rectangle(0, 0, 128 * 20, 128 * 20);
            uint16_t shape = w.NextId();
            w.Add(sw::DefineShape(shape, s, 3));
            tiles.push_back(shape);
        }
        for (int f = 0; f < 60; ++f) {
            for (int i = 0; i < 12; ++i) {
                // Adding i gives each tile its own phase, so the twelve do not turn and grow in
                // step. The scale swings between 0.5 and 1.1.
                double angle = 0.05 * f + i;
                double scale = 0.8 + 0.3 * std::sin(0.1 * f + i);
                // Four columns 120 pixels apart and three rows 130 pixels apart.
                auto m = sw::TSwfMatrix::Rotate(angle, scale, scale, 600 + (i % 4) * 2400, 1200 + (i / 4) * 2600);
                // Frame 0 places the tiles at depths 10 to 21, above the backdrop at 1; later
                // frames send only a new matrix for the tile at that depth.
                if (f == 0)
                    w.Add(sw::PlaceObject2({.Depth = uint16_t(10 + i), .CharacterId = tiles[size_t(i)], .Matrix = m}));
                else
                    w.Add(sw::PlaceObject2({.Depth = uint16_t(10 + i), .Move = true, .Matrix = m}));
            }
            w.ShowFrame();
        }
        return w.Finish();
    }();
    return bytes;
}

void BM_BitmapHeavySteadyFrame(benchmark::State& state) { bench::RunSteadyFrames(state, BitmapHeavyMovie()); }
BENCHMARK(BM_BitmapHeavySteadyFrame)->Unit(benchmark::kMillisecond);

// One frame whose script runs a loop of `rounds` rounds: arithmetic, an object's
// members, a function call, a number turned into a string.
sw::TBytes ScriptMovie(int rounds) {
    sw::TSwfWriter w(8, kWidth, kHeight, 15);
    sw::TActionWriter body;
    // The body of f: fetches x and returns 1 + x, so f(3) gives 4 and the loop stores 8 in o.v.
    body.Push({std::string("a"), int32_t(1), std::string("x")}).Op(sw::TActionCode::acGetVariable);
    body.Op(sw::TActionCode::acAdd2).Op(sw::TActionCode::acReturn);
    sw::TActionWriter code;
    // Operands go on the stack before the action that takes them: a call wants its arguments, then
    // their count, then the name. The test stands at the bottom of the loop, so the body runs once
    // even when rounds is 0.
    code.DefineFunction("f", {"x"}, body)
        .Push({std::string("o"), int32_t(0)}).Op(sw::TActionCode::acInitObject).Op(sw::TActionCode::acSetVariable)
        .Push({std::string("i"), int32_t(0)}).Op(sw::TActionCode::acSetVariable)
                .Label("top")
        // o.v = f(i) * 2
        .Push(sw::TPushValue(std::string("o"))).Op(sw::TActionCode::acGetVariable).Push(sw::TPushValue(std::string("v")))
        .Push(sw::TPushValue(std::string("i"))).Op(sw::TActionCode::acGetVariable).Push({int32_t(1), std::string("f")})
        .Op(sw::TActionCode::acCallFunction).Push(sw::TPushValue(int32_t(2))).Op(sw::TActionCode::acMultiply)
        .Op(sw::TActionCode::acSetMember)
        // t = "k" + i
        .Push({std::string("t"), std::string("k"), std::string("i")}).Op(sw::TActionCode::acGetVariable)
        .Op(sw::TActionCode::acAdd2).Op(sw::TActionCode::acSetVariable)
        // i++ ; if (i < rounds) goto top
        .Push({std::string("i"), std::string("i")}).Op(sw::TActionCode::acGetVariable).Op(sw::TActionCode::acIncrement)
        .Op(sw::TActionCode::acSetVariable)
        .Push(sw::TPushValue(std::string("i"))).Op(sw::TActionCode::acGetVariable).Push(sw::TPushValue(int32_t(rounds))).Op(sw::TActionCode::acLess2)
        .If("top");
    w.Add(sw::DoAction(code));
    w.ShowFrame();
    return w.Finish();
}

void BM_Avm1Loop(benchmark::State& state) {
    const int rounds = int(state.range(0));
    sw::TBytes movie = ScriptMovie(rounds);
    for (auto _ : state) {
        // A new player for each iteration starts the script from a clean state; its loading is
        // timed along with the loop.
        player::TPlayer p;
        (void)p.Load(movie, "");
        p.AdvanceFrame();
    }
    // Counts rounds of the script loop as items, so the rate reads as rounds a second.
    state.SetItemsProcessed(int64_t(state.iterations()) * rounds);
}
BENCHMARK(BM_Avm1Loop)->Arg(10000)->Unit(benchmark::kMillisecond);

// A million edges over 200 points, as in the hostile shape test: parse and join.
void BM_JoinCrowdedEdges(benchmark::State& state) {
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x336699))));
    s.MoveTo(0, 0);
    // As 200 is even, i % 200 is odd exactly when i is, so each x has one fixed y: x = 3 is at 40
    // each time, x = 4 at 0. The path therefore visits just 200 points and goes round them 5000
    // times, giving the joiner many equal edges to choose from at each point.
    for (int i = 0; i < 1'000'000; ++i) s.LineTo(i % 200, (i & 1) ? 40 : 0);
    s.LineTo(0, 0);
    sw::TTag tag = sw::DefineShape(1, s, 3);
    swf::TTag t;
    // The writer and the parser have separate tag types, so the code and body are carried over by
    // hand. The code must match the version 3 given to DefineShape.
    t.Code = swf::tcDefineShape3;
    t.Body = tag.Body;
    // Parsing is done once, before the loop; the time reported is that of BuildShape.
    auto shape = swf::ParseDefineShape(t);
    for (auto _ : state) {
        auto paths = render::BuildShape(shape->Shape);
        benchmark::DoNotOptimize(paths);
    }
}
BENCHMARK(BM_JoinCrowdedEdges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the application is made, since Qt picks its platform then. A value already
    // in the environment is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A mistyped option ends the program with 1 before a benchmark has run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
