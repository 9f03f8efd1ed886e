// Shapes to paths and paths to pixels: every DefineShape of the corpus picture movies built into
// cached paths, a scrambled many-cell shape, and a frame of shapes drawn at 535 x 443.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/render/render_context.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/container.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "platform/gui/qpainter_backend.h"

using namespace sonavel;

namespace {

// Measures turning parsed shapes into cached paths, and drawing those paths. The real shapes come
// from a walk over the corpus folder, done once and kept by Shapes; ScrambledGrid supplies an
// artificial shape whose edges come in random order. The build benchmarks time BuildShape alone,
// while the frame benchmark builds its paths first and times only the drawing.
std::vector<swf::TShape> CorpusShapes() {
    std::vector<swf::TShape> shapes;
    std::filesystem::path root(SONAVEL_CORPUS_DIR);
    std::error_code ec;
    // A folder that cannot be opened gives the end iterator at once, so the result is an empty
    // list and not an exception.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec || it->path().filename() != "test.swf") continue;
        // Only movies with an expected picture beside them are taken.
        if (!std::filesystem::exists(it->path().parent_path() / "output.expected.png")) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
        auto movie = swf::DecodeContainer(file);
        if (!movie) continue;
        const auto& bytes = movie->Bytes;
        swf::TTagReader reader(std::span<const uint8_t>(bytes).subspan(movie->TagsOffset), movie->TagsOffset);
        swf::TTag tag;
        while (reader.Next(tag)) {
            // The four SWF shape tags, DefineShape to DefineShape4. A shape that fails to parse is
            // left out, and the walk goes on.
            if (tag.Code == 2 || tag.Code == 22 || tag.Code == 32 || tag.Code == 83) {
                auto shape = swf::ParseDefineShape(tag);
                if (shape) shapes.push_back(std::move(shape->Shape));
            }
        }
    }
    return shapes;
}

const std::vector<swf::TShape>& Shapes() {
    static std::vector<swf::TShape> shapes = CorpusShapes();
    return shapes;
}

// A grid of n x n cells in two alternating fills, every cell edge its own record, shuffled.
swf::TShape ScrambledGrid(int n) {
    swf::TShape shape;
    swf::TFillStyle a, b;
    a.Color = {255, 0, 0, 255};
    b.Color = {0, 0, 255, 255};
    shape.FillStyles = {a, b};
    // Gives a cell's fill, counted from 1: cell (0, 0) has 1 and (1, 0) has 2. Outside the grid it
    // is 0, SWF's number for no fill, which makes the border edges one-sided.
    auto fillOf = [n](int x, int y) -> uint32_t {
        if (x < 0 || y < 0 || x >= n || y >= n) return 0;
        return uint32_t(1 + (x + y) % 2);
    };
    std::vector<std::pair<swf::TShapeRecord, swf::TShapeRecord>> edges;
    // Each edge gets a move of its own, so no edge follows from the one before, and the builder
    // has to join them by their end points.
    auto add = [&](int x, int y, int dx, int dy, uint32_t f0, uint32_t f1) {
        swf::TShapeRecord m;
        m.HasMove = true;
        m.MoveX = x;
        m.MoveY = y;
        m.FillStyle0 = f0;
        m.FillStyle1 = f1;
        swf::TShapeRecord e;
        e.Kind = swf::TShapeRecord::rkStraightEdge;
        e.AnchorDX = dx;
        e.AnchorDY = dy;
        edges.push_back({m, e});
    };
    const int s = 200;
    // Horizontal edges run right, with the cell above in fill 0 and the one below in fill 1. The
    // vertical ones run down, so fill 0 is the cell to the right. Fill 0 thus stays on the left of
    // the direction of travel in both loops.
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x < n; ++x) add(x * s, y * s, s, 0, fillOf(x, y - 1), fillOf(x, y));
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y < n; ++y) add(x * s, y * s, 0, s, fillOf(x, y), fillOf(x - 1, y));
    // The fixed seed gives the same order in each run, so timings can be compared.
    std::mt19937 rng(1);
    std::shuffle(edges.begin(), edges.end(), rng);
    // The shuffle worked on pairs, so each move still comes directly before its edge.
    for (auto& [m, e] : edges) {
        shape.Records.push_back(m);
        shape.Records.push_back(e);
    }
    return shape;
}

void BM_BuildCorpusShapes(benchmark::State& state) {
    const auto& shapes = Shapes();
    size_t records = 0;
    for (const auto& s : shapes) records += s.Records.size();
    for (auto _ : state)
        for (const auto& s : shapes) benchmark::DoNotOptimize(render::BuildShape(s));
    state.counters["shapes"] = double(shapes.size());
    // The number of records in one pass; the flag multiplies it by the iterations and divides by
    // the time.
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BuildCorpusShapes)->Unit(benchmark::kMillisecond);

void BM_BuildScrambledGrid(benchmark::State& state) {
    swf::TShape shape = ScrambledGrid(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(render::BuildShape(shape));
    // Two records an edge, 2n(n + 1) edges in all: 220 for n = 10 and 3280 for n = 40.
    state.counters["edges"] = double(shape.Records.size() / 2);
}
BENCHMARK(BM_BuildScrambledGrid)->Arg(10)->Arg(40)->Unit(benchmark::kMicrosecond);

// Every corpus shape placed over a 535 x 443 stage, drawn antialiased.
void BM_DrawShapeFrame(benchmark::State& state) {
    std::vector<render::TCachedShape> cached;
    for (const auto& s : Shapes()) cached.push_back(render::BuildShape(s));
    platform::TQPainterBackend backend;
    for (auto _ : state) {
        backend.BeginFrame(535, 443, {255, 255, 255, 255}, {});
        // Shape coordinates are twentieths of a pixel, hence the scale of 0.05.
        render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 535, 443);
        for (size_t i = 0; i < cached.size(); ++i) {
            // Steps of 1000 are 50 pixels. As 7 and 5 share no factor, the shapes fill 35
            // different places before shape 35 lands on shape 0.
            ctx.PushTransform(TMatrix::Translate(double(i % 7) * 1000, double(i % 5) * 1000), {});
            ctx.DrawShape(cached[i]);
            // Each push needs its pop, or the offsets would add up from shape to shape.
            ctx.PopTransform();
        }
        backend.EndFrame();
        benchmark::DoNotOptimize(backend.Frame().constBits());
    }
    state.counters["shapes"] = double(cached.size());
}
BENCHMARK(BM_DrawShapeFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
