// Hostile movies played by the whole player: sprites nested thousands deep, jumps out of an action
// block, recursion a movie allows itself without bound, tags and containers that lie about their
// length, a bitmap too large to decode. Each time the player refuses or trims, says so at most
// once, and goes on playing: later frames run and their scripts still trace.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/player/player.h"
#include "engine/render/draw_backend.h"
#include "engine/swf/tag_codes.h"
#include "platform/gui/qt_image_decoder.h"
#include "tools/swfwriter/swfwriter.h"

namespace sw = sonavel::swfwriter;
namespace player = sonavel::player;
using sonavel::TErrorKind;

namespace {

class TLines final : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

struct TRun {
    std::vector<std::string> Trace;
    std::string Said; // standard error while loading and playing
    int Frames = 0;
    bool Loaded = false;
};

size_t CountOf(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Loads `file` and plays `frames` frames, drawing each at the course's stage size. Standard error is
// captured for the checks on what was said; SONAVEL_NO_CAPTURE=1 lets a sanitizer's report through.
TRun Play(const sw::TBytes& file, int frames) {
    sonavel::platform::TQtImageDecoder images;
    TLines lines;
    player::TPlayerServices services;
    services.Images = &images;
    services.Trace = &lines;
    TRun run;
    if (!std::getenv("SONAVEL_NO_CAPTURE")) ::testing::internal::CaptureStderr();
    {
        player::TPlayer p(services);
        run.Loaded = p.Load(file, "").Ok();
        sonavel::render::TNullDrawBackend backend;
        for (int i = 0; run.Loaded && i < frames; ++i) {
            p.AdvanceFrame();
            p.Render(backend, 535, 443);
            ++run.Frames;
        }
    }
    if (!std::getenv("SONAVEL_NO_CAPTURE")) run.Said = ::testing::internal::GetCapturedStderr();
    run.Trace = lines.Lines;
    return run;
}

sw::TActionWriter TraceOf(const std::string& text) { return std::move(sw::TActionWriter().Trace(text)); }

// A movie of two frames; frame 2 traces "alive", so a test sees that playing went on.
sw::TSwfWriter TwoFrameMovie() {
    sw::TSwfWriter w(8, 535, 443, 12);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    return w;
}

void EndWithAliveFrame(sw::TSwfWriter& w) {
    w.ShowFrame();
    w.Add(sw::DoAction(TraceOf("alive")));
    w.ShowFrame();
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

TEST(HostilePlayer, SpritesNestedThousandsDeep) {
    sw::TSwfWriter w = TwoFrameMovie();
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x336699))));
    s.Rectangle(0, 0, 400, 400);
    uint16_t inner = w.NextId();
    w.Add(sw::DefineShape(inner, s, 3));
    for (int level = 0; level < 60000; ++level) {
        sw::TTagList t;
        t.Add(sw::PlaceObject2({.Depth = 1, .CharacterId = inner, .Matrix = sw::TSwfMatrix::Translate(1, 1)}));
        t.ShowFrame();
        inner = w.NextId();
        w.Add(sw::DefineSprite(inner, t));
    }
    w.Add(sw::PlaceObject2({.Depth = 1, .CharacterId = inner, .Name = std::string("outer")}));
    w.Add(sw::DoAction(TraceOf("placed")));
    EndWithAliveFrame(w);
    TRun run = Play(w.Finish(), 3);
    ASSERT_TRUE(run.Loaded);
    EXPECT_EQ(run.Frames, 3);
    EXPECT_TRUE(Has(run.Trace, "placed"));
    EXPECT_TRUE(Has(run.Trace, "alive"));
}

TEST(HostilePlayer, JumpsOutOfAnActionBlockEndIt) {
    sw::TSwfWriter w = TwoFrameMovie();
    // Forward far past the end, backward far before the start, a branch taken out of the block,
    // and a function whose body is declared longer than the block holds.
    w.Add(sw::DoAction(sw::TActionWriter().Trace("a").JumpOffset(30000).Trace("not a")));
    w.Add(sw::DoAction(sw::TActionWriter().Trace("b").JumpOffset(-30000).Trace("not b")));
    w.Add(sw::DoAction(sw::TActionWriter().Trace("c").Push(sw::TPushValue(true)).IfOffset(-200).Trace("not c")));
    sw::TBitWriter fn;
    fn.U8(0x9b);       // DefineFunction
    fn.U16(8);         // its record: name "", 0 parameters, body size
    fn.String("f");
    fn.U16(0);
    fn.U16(0xfff0);    // body runs far past the block
    fn.U8(0x96);       // Push "x", trace: inside the truncated body
    fn.U16(3);
    fn.U8(0);
    fn.String("x");
    fn.U8(0x26);
    fn.U8(0);
    w.Add(sw::DoAction(fn.Take()));
    w.Add(sw::DoAction(TraceOf("d")));
    EndWithAliveFrame(w);
    TRun run = Play(w.Finish(), 2);
    ASSERT_TRUE(run.Loaded);
    for (const char* line : {"a", "b", "c", "d", "alive"}) EXPECT_TRUE(Has(run.Trace, line)) << line;
    for (const char* line : {"not a", "not b", "not c"}) EXPECT_FALSE(Has(run.Trace, line)) << line;
}

TEST(HostilePlayer, RecursionAMovieAllowsItselfIsStillBounded) {
    for (uint16_t allowed : {uint16_t(256), uint16_t(65535)}) {
        sw::TSwfWriter w = TwoFrameMovie();
        w.Add(sw::ScriptLimits(allowed, 15));
        sw::TActionWriter body;
        body.Push({int32_t(0), std::string("f")}).Op(sw::TActionCode::acCallFunction).Op(sw::TActionCode::acReturn);
        sw::TActionWriter code;
        code.DefineFunction("f", {}, body)
            .Push({int32_t(0), std::string("f")})
            .Op(sw::TActionCode::acCallFunction)
            .Op(sw::TActionCode::acPop)
            .Trace("after");
        w.Add(sw::DoAction(code));
        EndWithAliveFrame(w);
        TRun run = Play(w.Finish(), 2);
        ASSERT_TRUE(run.Loaded) << allowed;
        EXPECT_TRUE(Has(run.Trace, "alive")) << allowed;
        EXPECT_LE(CountOf(run.Said, "nested calls"), 1u) << run.Said;
        std::printf("%s\n", run.Said.c_str());
    }
}

TEST(HostilePlayer, ContainerDeclaringGigabytesIsRefusedAndTheNextMovieLoads) {
    for (auto compression : {sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        sw::TSwfWriter w = TwoFrameMovie();
        w.SetCompression(compression);
        EndWithAliveFrame(w);
        sw::TBytes file = w.Finish();
        sw::TBytes good = file;
        file[4] = file[5] = file[6] = 0xff;
        file[7] = 0x7f;

        TLines lines;
        player::TPlayerServices services;
        services.Trace = &lines;
        player::TPlayer p(services);
        auto refused = p.Load(file, "lesson.swf");
        ASSERT_FALSE(refused.Ok());
        EXPECT_EQ(refused.Error().Kind, TErrorKind::ekLimit) << refused.Error().Message;
        EXPECT_FALSE(p.Loaded());
        p.AdvanceFrame(); // nothing loaded: a no-op, not a crash
        ASSERT_TRUE(p.Load(good, "lesson.swf").Ok());
        p.AdvanceFrame();
        p.AdvanceFrame();
        EXPECT_TRUE(Has(lines.Lines, "alive"));
    }
}

TEST(HostilePlayer, TagRunningPastTheFileKeepsTheFramesBeforeIt) {
    sw::TSwfWriter w = TwoFrameMovie();
    w.Add(sw::DoAction(TraceOf("first")));
    w.ShowFrame();
    sw::TBitWriter tag;
    tag.U16(uint16_t(sonavel::swf::tcDoAction << 6 | 0x3f));
    tag.U32(0x7ffffff0);
    tag.U8(0x07); // Stop, then the file ends
    w.AddRaw(tag.Take());
    TRun run = Play(w.Finish(), 3);
    ASSERT_TRUE(run.Loaded);
    EXPECT_EQ(run.Frames, 3);
    EXPECT_TRUE(Has(run.Trace, "first"));
}

TEST(HostilePlayer, BitmapOf65535SquaredIsRefusedOnceAndTheRestDraws) {
    sw::TSwfWriter w = TwoFrameMovie();
    sw::TBitWriter body;
    uint16_t bitmapId = w.NextId();
    body.U16(bitmapId);
    body.U8(5);
    body.U16(65535);
    body.U16(65535);
    body.Bytes(sw::ZlibCompress(sw::TBytes(1 << 16, 0x7f)));
    w.Add(sonavel::swf::tcDefineBitsLossless2, body.Take());
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Bitmap(bitmapId, sw::TSwfMatrix::BitmapAt(0, 0))));
    s.Rectangle(0, 0, 4000, 4000);
    uint16_t shapeId = w.NextId();
    w.Add(sw::DefineShape(shapeId, s, 3));
    w.Add(sw::PlaceObject2({.Depth = 1, .CharacterId = shapeId}));
    w.Add(sw::PlaceObject2({.Depth = 2, .CharacterId = shapeId, .Matrix = sw::TSwfMatrix::Translate(200, 200)}));
    EndWithAliveFrame(w);
    TRun run = Play(w.Finish(), 4);
    ASSERT_TRUE(run.Loaded);
    EXPECT_EQ(run.Frames, 4);
    EXPECT_TRUE(Has(run.Trace, "alive"));
    EXPECT_LE(CountOf(run.Said, "not shown"), 1u) << run.Said;
}

// Scripts that grow a string or an array without end: the script limit stops them before memory
// runs out, and the next frame plays.
TEST(HostilePlayer, ScriptsGrowingWithoutEndAreStopped) {
    struct {
        const char* Name;
        sw::TActionWriter Code;
    } cases[] = {{"string doubling", {}}, {"array growth", {}}};
    // s = "xxxxxxxx"; while (true) s = s + s;
    cases[0].Code.Push({std::string("s"), std::string("xxxxxxxx")}).Op(sw::TActionCode::acSetVariable)
        .Label("top")
        .Push({std::string("s"), std::string("s")}).Op(sw::TActionCode::acGetVariable)
        .Push(sw::TPushValue(std::string("s"))).Op(sw::TActionCode::acGetVariable)
        .Op(sw::TActionCode::acAdd2).Op(sw::TActionCode::acSetVariable)
        .Jump("top");
    // a = []; while (true) a.push(a.length, "filler");
    cases[1].Code.Push({std::string("a"), int32_t(0)}).Op(sw::TActionCode::acInitArray).Op(sw::TActionCode::acSetVariable)
        .Label("top")
        .Push(sw::TPushValue(std::string("filler")))
        .Push(sw::TPushValue(std::string("a"))).Op(sw::TActionCode::acGetVariable)
        .Push(sw::TPushValue(std::string("length"))).Op(sw::TActionCode::acGetMember)
        .Push({int32_t(2), std::string("a")}).Op(sw::TActionCode::acGetVariable)
        .Push(sw::TPushValue(std::string("push"))).Op(sw::TActionCode::acCallMethod).Op(sw::TActionCode::acPop)
        .Jump("top");
    for (auto& c : cases) {
        sw::TSwfWriter w = TwoFrameMovie();
        w.Add(sw::ScriptLimits(256, 2));
        w.Add(sw::DoAction(c.Code));
        EndWithAliveFrame(w);
        TRun run = Play(w.Finish(), 2);
        ASSERT_TRUE(run.Loaded) << c.Name;
        EXPECT_TRUE(Has(run.Trace, "alive")) << c.Name;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        EXPECT_LT(usage.ru_maxrss, 2L * 1024 * 1024) << c.Name << ": peak resident in kB";
    }
}

// Two hundred blocks in one frame, each an endless loop: the frame's scripts share one time limit,
// so the frame ends after about that limit, not after two hundred of them.
TEST(HostilePlayer, AFrameOfEndlessBlocksEndsAfterOneLimit) {
    sw::TSwfWriter w = TwoFrameMovie();
    w.Add(sw::ScriptLimits(256, 1));
    for (int i = 0; i < 200; ++i) w.Add(sw::DoAction(sw::TActionWriter().Label("top").Jump("top")));
    EndWithAliveFrame(w);
    auto start = std::chrono::steady_clock::now();
    TRun run = Play(w.Finish(), 2);
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(run.Loaded);
    EXPECT_TRUE(Has(run.Trace, "alive"));
    EXPECT_LE(CountOf(run.Said, "ran longer than"), 1u) << run.Said;
    // Not a speed target: two hundred separate limits would take over three minutes.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

} // namespace
