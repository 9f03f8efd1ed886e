// BitmapData.draw of a movie clip through the real player, its script bridge and the QPainter back
// end: the clip is drawn in its own coordinates (its own placement and colour left out, its
// child's kept), through the matrix, colour transform and clip rectangle, over the bitmap's
// pixels; an opaque bitmap stays opaque; without an offscreen back end nothing is drawn.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"
#include "tests/engine/player/trace_lines.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

using sonavel::test_support::TTraceLines;

void Call(sw::TActionWriter& a, const std::string& target, const std::string& method, std::vector<sw::TPushValue> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), target}).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acPop);
}
// Pushes new flash.<package>.<type>(args...).
void New(sw::TActionWriter& a, const std::string& package, const std::string& type, std::vector<sw::TPushValue> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), std::string("flash")}).Op(A::acGetVariable);
    a.Push(package).Op(A::acGetMember).Push(type).Op(A::acNewMethod);
}
void Let(sw::TActionWriter& a, const std::string& name, const std::function<void()>& value) {
    a.Push(name);
    value();
    a.Op(A::acSetVariable);
}
// b.draw(args...), each argument a variable's value ("" for null).
void Draw(sw::TActionWriter& a, std::vector<std::string> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        if (it->empty())
            a.Push(sw::TPushNull{});
        else
            a.Push(*it).Op(A::acGetVariable);
    }
    a.Push({double(args.size()), std::string("b")}).Op(A::acGetVariable).Push(std::string("draw"));
    a.Op(A::acCallMethod).Op(A::acPop);
}
// trace(bitmap.method(x, y))
void TracePixel(sw::TActionWriter& a, const std::string& bitmap, const char* method, double x, double y) {
    a.Push({y, x, 2.0, bitmap}).Op(A::acGetVariable).Push(std::string(method)).Op(A::acCallMethod).Op(A::acTrace);
}

// A clip "src" placed at (200, 100) at half alpha, whose child "k" at (10, 0) holds a 10 x 10 red
// square at its origin; and the script `draw` that follows.
// With `screen`, the stage is drawn there afterwards.
std::string RunDraw(const std::function<void(sw::TActionWriter&)>& draw, bool offscreen,
                    platform::TQPainterBackend* screen = nullptr) {
    sw::TSwfWriter w(8);
    sw::TActionWriter a;
    Call(a, "_root", "createEmptyMovieClip", {std::string("src"), 1.0});
    Call(a, "src", "createEmptyMovieClip", {std::string("k"), 1.0});
    a.Push({std::string("src.k"), 0.0, 10.0}).Op(A::acSetProperty);
    Call(a, "src.k", "beginFill", {double(0xff0000)});
    Call(a, "src.k", "moveTo", {0.0, 0.0});
    Call(a, "src.k", "lineTo", {10.0, 0.0});
    Call(a, "src.k", "lineTo", {10.0, 10.0});
    Call(a, "src.k", "lineTo", {0.0, 10.0});
    Call(a, "src.k", "endFill", {});
    a.Push({std::string("src"), 0.0, 200.0}).Op(A::acSetProperty);
    a.Push({std::string("src"), 1.0, 100.0}).Op(A::acSetProperty);
    a.Push({std::string("src"), 6.0, 50.0}).Op(A::acSetProperty);
    draw(a);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    if (offscreen) services.MakeOffscreenBackend = [] { return std::make_unique<platform::TQPainterBackend>(); };
    player::TPlayer p(services);
    auto bytes = w.Finish();
    EXPECT_TRUE(p.Load(bytes, "/tmp/sonavel-bitmap-draw-test/lesson.swf").Ok());
    p.AdvanceFrame();
    if (screen) p.Render(*screen, 550, 400);
    return trace.Lines;
}

} // namespace

TEST(BitmapDraw, DrawsAClipThroughMatrixColourAndClip) {
    struct TCase {
        const char* Name;
        std::function<void(sw::TActionWriter&)> Script;
        std::string Expected;
    };
    const TCase cases[] = {
        {"own placement and alpha left out, the child's offset kept, moved by the matrix",
         [](sw::TActionWriter& a) {
             Let(a, "b", [&] { New(a, "display", "BitmapData", {40.0, 20.0, true, 0.0}); });
             Let(a, "m", [&] { New(a, "geom", "Matrix", {1.0, 0.0, 0.0, 1.0, 5.0, 5.0}); });
             Draw(a, {"src", "m"});
             TracePixel(a, "b", "getPixel32", 20, 10); // inside the square (15..25, 5..15)
             TracePixel(a, "b", "getPixel32", 12, 10); // left of it: the child's offset
             TracePixel(a, "b", "getPixel32", 27, 10); // right of it
         },
         "-65536\n0\n0\n"},
        {"a scaling matrix, a colour transform, a clip rectangle, over an opaque bitmap",
         [](sw::TActionWriter& a) {
             Let(a, "b", [&] { New(a, "display", "BitmapData", {60.0, 30.0, false, double(0x0000ff)}); });
             Let(a, "m", [&] { New(a, "geom", "Matrix", {2.0, 0.0, 0.0, 2.0, 0.0, 0.0}); });
             // half alpha: red laid half over blue
             Let(a, "c", [&] { New(a, "geom", "ColorTransform", {1.0, 1.0, 1.0, 0.5, 0.0, 0.0, 0.0, 0.0}); });
             Let(a, "r", [&] { New(a, "geom", "Rectangle", {0.0, 0.0, 30.0, 30.0}); });
             Draw(a, {"src", "m", "c", "", "r"});
             TracePixel(a, "b", "getPixel32", 25, 10); // square now 20..40 wide: inside, inside the rectangle
             TracePixel(a, "b", "getPixel32", 35, 10); // inside the square, outside the rectangle
             TracePixel(a, "b", "getPixel32", 10, 10); // left of the square: the bitmap's blue
         },
         // half alpha is 127: 127 of red over 128 of blue
         "-8454016\n-16776961\n-16776961\n"},
    };
    for (const TCase& c : cases) EXPECT_EQ(RunDraw(c.Script, true), c.Expected) << c.Name;
}

TEST(BitmapDraw, WithoutAnOffscreenBackEndAClipDrawsNothing) {
    std::string lines = RunDraw(
        [](sw::TActionWriter& a) {
            Let(a, "b", [&] { New(a, "display", "BitmapData", {40.0, 20.0, true, 0.0}); });
            Draw(a, {"src"});
            TracePixel(a, "b", "getPixel32", 15, 5);
        },
        false);
    EXPECT_EQ(lines, "0\n");
}

TEST(BitmapDraw, TheDrawnBitmapShowsWhereItIsAttached) {
    platform::TQPainterBackend screen;
    std::string lines = RunDraw(
        [](sw::TActionWriter& a) {
            Let(a, "b", [&] { New(a, "display", "BitmapData", {40.0, 20.0, true, 0.0}); });
            Draw(a, {"src"});
            a.Push(std::string("src")).Op(A::acGetVariable).Push(std::string("_visible"));
            a.Push(false).Op(A::acSetMember);
            Call(a, "_root", "createEmptyMovieClip", {std::string("holder"), 2.0});
            a.Push({std::string("holder"), 0.0, 50.0}).Op(A::acSetProperty);
            a.Push({std::string("holder"), 1.0, 60.0}).Op(A::acSetProperty);
            a.Push(5.0).Push(std::string("b")).Op(A::acGetVariable);
            a.Push({2.0, std::string("holder")}).Op(A::acGetVariable).Push(std::string("attachBitmap"));
            a.Op(A::acCallMethod).Op(A::acPop);
        },
        true, &screen);
    EXPECT_EQ(lines, "");
    const QImage& frame = screen.Frame();
    ASSERT_FALSE(frame.isNull());
    // The square drawn at (10..20, 0..10) of the bitmap, which sits at (50, 60).
    EXPECT_EQ(frame.pixel(65, 65), 0xFFFF0000u);
    EXPECT_EQ(frame.pixel(55, 65), 0xFFFFFFFFu);
    EXPECT_EQ(frame.pixel(215, 105), 0xFFFFFFFFu); // the source itself is hidden
}
