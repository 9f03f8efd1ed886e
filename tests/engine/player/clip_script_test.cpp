// What scripts see of the display list and the timeline, through the real player and its script
// bridge: goto frame numbers, swapDepths depths, default instance names, byte counts and objects
// that scripts cannot hold. Each case is a frame script over the same small movie, with the
// trace it must print.

#include <gtest/gtest.h>

#include <functional>

#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"
#include "tests/engine/player/trace_lines.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

using sonavel::test_support::TTraceLines;

using TScript = std::function<void(sw::TActionWriter&)>;

// trace(target.method(args...)) — `args` in call order.
void TraceCall(sw::TActionWriter& a, const std::string& target, const std::string& method,
               std::vector<sw::TPushValue> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), target}).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acTrace);
}
// target.method(args...) with the result dropped.
void Call(sw::TActionWriter& a, const std::string& target, const std::string& method,
          std::vector<sw::TPushValue> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), target}).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acPop);
}
void TraceVar(sw::TActionWriter& a, const std::string& path) {
    a.Push(path).Op(A::acGetVariable).Op(A::acTrace);
}

// The stage: a stopped three-frame sprite "clip" at depth 1, a square named "sq" at depth 2, an
// unnamed sprite at depth 3; the script runs in the main movie's only frame.
std::string RunScript(const TScript& script) {
    sw::TSwfWriter w(8);
    sw::TShapeBuilder square;
    square.SetFill1(square.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
    square.Rectangle(0, 0, 200, 200);
    w.Add(sw::DefineShape(1, square));
    sw::TTagList frames;
    sw::TActionWriter stop;
    stop.Stop();
    frames.Add(sw::DoAction(stop));
    for (int i = 0; i < 3; ++i) frames.ShowFrame();
    w.Add(sw::DefineSprite(2, frames));
    sw::TPlace clip;
    clip.CharacterId = 2;
    clip.Depth = 1;
    clip.Name = "clip";
    w.Add(sw::PlaceObject2(clip));
    sw::TPlace sq;
    sq.CharacterId = 1;
    sq.Depth = 2;
    sq.Name = "sq";
    w.Add(sw::PlaceObject2(sq));
    sw::TPlace unnamed;
    unnamed.CharacterId = 2;
    unnamed.Depth = 3;
    w.Add(sw::PlaceObject2(unnamed));
    sw::TActionWriter a;
    script(a);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();

    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    auto bytes = w.Finish();
    EXPECT_TRUE(p.Load(bytes, "/tmp/sonavel-clip-script-test/lesson.swf").Ok());
    p.AdvanceFrame();
    return trace.Lines;
}

void GotoAndTrace(sw::TActionWriter& a, sw::TPushValue frame) {
    Call(a, "clip", "gotoAndStop", {frame});
    a.Push(std::string("clip._currentframe")).Op(A::acGetVariable).Op(A::acTrace);
}

} // namespace

TEST(ClipScripts, TableOfCases) {
    struct TCase {
        const char* Name;
        TScript Script;
        std::string Expected;
    };
    const TCase cases[] = {
        {"goto numbers wrap, 0 and fractions change nothing, past the end is the last frame",
         [](sw::TActionWriter& a) {
             GotoAndTrace(a, 2.0);
             GotoAndTrace(a, 0.0);
             GotoAndTrace(a, 1.5);
             GotoAndTrace(a, 4294967297.0);
             GotoAndTrace(a, 999.0);
             GotoAndTrace(a, -2147483648.0);
         },
         "2\n2\n2\n1\n3\n3\n"},
        {"swapDepths wraps numbers and ignores undefined and depths out of range",
         [](sw::TActionWriter& a) {
             Call(a, "clip", "swapDepths", {4294967297.0});
             TraceCall(a, "clip", "getDepth", {});
             Call(a, "clip", "swapDepths", {2130690045.0});
             TraceCall(a, "clip", "getDepth", {});
             Call(a, "clip", "swapDepths", {sw::TPushUndefined{}});
             TraceCall(a, "clip", "getDepth", {});
             Call(a, "clip", "swapDepths", {-16384.0});
             TraceCall(a, "clip", "getDepth", {});
         },
         "1\n1\n1\n-16384\n"},
        {"only unnamed clips take default names",
         [](sw::TActionWriter& a) { TraceVar(a, "instance1._name"); },
         "instance1\n"},
        {"a shape reached by name stands for its clip",
         [](sw::TActionWriter& a) {
             TraceVar(a, "sq");
             TraceCall(a, "_root", "getInstanceAtDepth", {-16382.0});
         },
         "_level0\n_level0\n"},
        {"byte counts: the file's length for its clips, none for an empty clip",
         [](sw::TActionWriter& a) {
             Call(a, "_root", "createEmptyMovieClip", {std::string("made"), 10.0});
             TraceCall(a, "made", "getBytesTotal", {});
             TraceVar(a, "made._currentframe");
         },
         "0\n0\n"},
    };
    for (const TCase& c : cases) EXPECT_EQ(RunScript(c.Script), c.Expected) << c.Name;
}

TEST(ClipScripts, BytesTotalIsTheDeclaredFileLength) {
    std::string lines = RunScript([](sw::TActionWriter& a) {
        TraceCall(a, "_root", "getBytesTotal", {});
        TraceCall(a, "clip", "getBytesLoaded", {});
    });
    // Both lines name the same length, the one the header gives, and it is not the placeholder 1.
    auto nl = lines.find('\n');
    ASSERT_NE(nl, std::string::npos);
    std::string first = lines.substr(0, nl);
    EXPECT_EQ(lines, first + "\n" + first + "\n");
    EXPECT_GT(std::stoi(first), 50);
}
