// MovieClip's drawing methods and geometry as scripts use them, through the real player and
// its script bridge: sizes and bounds of what was drawn, empty bounds, hitTest with and without
// the shape flag, clear, setMask's answers; and the picture swfrun draws of a writer-built
// movie whose script draws fills, a gradient, a line, a mask and a drawing beneath a child.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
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

// Pushes target.method(args...) — `args` in call order; the result stays on the stack.
void Invoke(sw::TActionWriter& a, const std::string& target, const std::string& method, std::vector<sw::TPushValue> args) {
    // The call opcode takes the method name, the object, the count and then the arguments from the
    // top of the stack, so the arguments go on last first: hitTest(100, 20, true) on "d" pushes
    // true, 20, 100, 3, d, "hitTest".
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), target}).Op(A::acGetVariable).Push(method).Op(A::acCallMethod);
}
void Call(sw::TActionWriter& a, const std::string& target, const std::string& method, std::vector<sw::TPushValue> args) {
    // The argument list is taken by value and moved on; the pop that follows drops the one result
    // Invoke leaves, so a run of calls does not pile values up on the stack.
    Invoke(a, target, method, std::move(args));
    a.Op(A::acPop);
}
void TraceCall(sw::TActionWriter& a, const std::string& target, const std::string& method,
               std::vector<sw::TPushValue> args) {
    Invoke(a, target, method, std::move(args));
    // The trace opcode consumes the result, so the stack is balanced again and the call adds one
    // line to the output.
    a.Op(A::acTrace);
}
// trace(object.member)
void TraceMember(sw::TActionWriter& a, const std::string& object, const std::string& member) {
    a.Push(object).Op(A::acGetVariable).Push(member).Op(A::acGetMember).Op(A::acTrace);
}
// A clip `name` at script depth `depth` of the root, with a filled, outlined right triangle:
// (10,10) (110,10) (110,60), closed by endFill.
void Triangle(sw::TActionWriter& a, const std::string& name, double depth) {
    Call(a, "_root", "createEmptyMovieClip", {name, depth});
    // The line style comes before the first edge, so the outline covers every side, the closing
    // one included. At width 4 it reaches 2 past the corners, which the expected sizes and bounds
    // count on.
    Call(a, name, "lineStyle", {4.0});
    Call(a, name, "beginFill", {double(0xff0000)});
    Call(a, name, "moveTo", {10.0, 10.0});
    Call(a, name, "lineTo", {110.0, 10.0});
    Call(a, name, "lineTo", {110.0, 60.0});
    // Two lineTo calls leave the path open; endFill adds the third side, from (110,60) back to
    // (10,10), and that side gets the line style too.
    Call(a, name, "endFill", {});
}

// Plays one movie of a single frame whose only content is what `script` writes, and returns the
// traced lines, each ended by a newline. Every call builds its own player, so nothing a script
// creates lasts into the next call.
std::string RunScript(const TScript& script) {
    sw::TSwfWriter w(8);
    sw::TActionWriter a;
    script(a);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    // Declared before the player, so it is destroyed after it: the services hold just its address.
    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    auto bytes = w.Finish();
    // A fatal ASSERT_ cannot be used in a function that returns a value, so a failed load is
    // recorded here and the run goes on.
    EXPECT_TRUE(p.Load(bytes, "/tmp/sonavel-drawing-script-test/lesson.swf").Ok());
    p.AdvanceFrame();
    return trace.Lines;
}

} // namespace

TEST(DrawingScripts, TableOfCases) {
    struct TCase {
        const char* Name;
        TScript Script;
        std::string Expected;
    };
    const TCase cases[] = {
        {"a drawing's size counts its lines, half their width past the edges",
         [](sw::TActionWriter& a) {
             // The corners span 100 by 50; 2 of line on each side makes 104 by 54. In the same way
             // xMin is 10 - 2 = 8 and yMax is 60 + 2 = 62.
             Triangle(a, "d", 1);
             TraceMember(a, "d", "_width");
             TraceMember(a, "d", "_height");
             // The variable's name must lie under its value for acSetVariable, so it is pushed
             // before Invoke leaves the bounds on top.
             a.Push("b");
             Invoke(a, "d", "getBounds", {});
             a.Op(A::acSetVariable);
             TraceMember(a, "b", "xMin");
             TraceMember(a, "b", "yMax");
         },
         "104\n54\n8\n62\n"},
        {"empty bounds: the largest twips value, a twip more in another space from SWF 8",
         [](sw::TActionWriter& a) {
             // A clip with nothing drawn has no box to report. At 20 twips a pixel, the first
             // xMax, 6710886.35, is 134217727 twips (2^27 - 1), and the second, 6710886.4, is
             // exactly 2^27.
             Call(a, "_root", "createEmptyMovieClip", {std::string("e"), 2.0});
             a.Push("b");
             Invoke(a, "e", "getBounds", {});
             a.Op(A::acSetVariable);
             TraceMember(a, "b", "xMax");
             a.Push("b");
             Invoke(a, "e", "getBounds", {std::string("_root")});
             a.Op(A::acSetVariable);
             TraceMember(a, "b", "xMax");
             a.Push("b");
             Invoke(a, "e", "getBounds", {std::string("")}); // an empty path names no space
             a.Op(A::acSetVariable);
             // Traces the variable itself and not a member, because the point is that getBounds
             // gave no object at all.
             a.Push("b").Op(A::acGetVariable).Op(A::acTrace);
         },
         "6710886.35\n6710886.4\nundefined\n"},
        {"hitTest: the shape flag follows the fill and the lines, without it the box counts",
         [](sw::TActionWriter& a) {
             // The closing side runs along y = 10 + (x - 10) / 2 with the fill above it. At x =
             // 100 it is at y = 55, so (100,20) is inside; at x = 20 it is at y = 15, so (20,50)
             // is outside the shape yet within the box 8..112 by 8..62.
             Triangle(a, "d", 1);
             TraceCall(a, "d", "hitTest", {100.0, 20.0, true});
             TraceCall(a, "d", "hitTest", {20.0, 50.0, true});
             TraceCall(a, "d", "hitTest", {20.0, 50.0, false});
             TraceCall(a, "d", "hitTest", {60.0, 35.0, true}); // on the closing edge's line
         },
         "true\nfalse\ntrue\ntrue\n"},
        {"clear forgets the drawing",
         [](sw::TActionWriter& a) {
             Triangle(a, "d", 1);
             Call(a, "d", "clear", {});
             TraceMember(a, "d", "_width");
         },
         "0\n"},
        {"setMask answers: a path naming nothing, null, no argument, a clip",
         [](sw::TActionWriter& a) {
             Triangle(a, "d", 1);
             Triangle(a, "m", 2);
             TraceCall(a, "d", "setMask", {std::string("nothing")});
             TraceCall(a, "d", "setMask", {sw::TPushNull{}});
             TraceCall(a, "d", "setMask", {});
             TraceCall(a, "d", "setMask", {std::string("m")});
         },
         "false\ntrue\nundefined\ntrue\n"},
        {"a gradient fill with a ratio out of range makes no fill",
         [](sw::TActionWriter& a) {
             Call(a, "_root", "createEmptyMovieClip", {std::string("g"), 3.0});
             // g.beginGradientFill("linear", [0, 255], [100, 100], [0, 256], {a:1, b:0, c:0, d:1, tx:0, ty:0})
             a.Push({std::string("a"), 1.0, std::string("b"), 0.0, std::string("c"), 0.0, std::string("d"), 1.0,
                     std::string("tx"), 0.0, std::string("ty"), 0.0, 6.0})
                 .Op(A::acInitObject);
             // Arguments are built last first: the matrix, the ratios, the alphas, the colours,
             // then the type. Each array's elements are reversed too, with the count on top, so
             // 256, 0, 2 makes [0, 256].
             a.Push({256.0, 0.0, 2.0}).Op(A::acInitArray);
             a.Push({100.0, 100.0, 2.0}).Op(A::acInitArray);
             a.Push({255.0, 0.0, 2.0}).Op(A::acInitArray);
             a.Push({std::string("linear"), 5.0, std::string("g")}).Op(A::acGetVariable);
             a.Push(std::string("beginGradientFill")).Op(A::acCallMethod).Op(A::acPop);
             // There is no line style, so a fill alone could give the clip a size; had the
             // gradient been accepted, the width would be 50 and not 0.
             Call(a, "g", "lineTo", {50.0, 0.0});
             Call(a, "g", "lineTo", {50.0, 50.0});
             Call(a, "g", "endFill", {});
             TraceMember(a, "g", "_width");
         },
         "0\n"},
    };
    // The case's name goes into the failure message, since all the cases share this one line.
    for (const TCase& c : cases) EXPECT_EQ(RunScript(c.Script), c.Expected) << c.Name;
}

namespace {

void EnsureApp() {
    static int argc = 1;
    // QGuiApplication refers to argc and argv for as long as it lives, so they are static and not
    // locals.
    static char name[] = "test_player";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // Must be set before the application is constructed, as Qt picks its platform then. The
        // final 0 keeps a value the environment already has. Processes started later, swfrun among
        // them, inherit the setting.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

// Adds three sides and lets endFill close the fourth. The caller must have begun a fill, and since
// it ends here, each rectangle needs its own.
void Rect(sw::TActionWriter& a, const std::string& clip, double x, double y, double w, double h) {
    Call(a, clip, "moveTo", {x, y});
    Call(a, clip, "lineTo", {x + w, y});
    Call(a, clip, "lineTo", {x + w, y + h});
    Call(a, clip, "lineTo", {x, y + h});
    Call(a, clip, "endFill", {});
}

// 200 x 100: a red square, a red-to-blue gradient square, a green line, a blue square masked
// to its left half, the root's yellow drawing beneath a black timeline square, and a rectangle
// filled with a script's bitmap.
sw::TBytes PictureMovie() {
    sw::TSwfWriter w(8, 200, 100, 12);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    sw::TShapeBuilder black;
    black.SetFill1(black.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x000000))));
    // Shape coordinates are in twips, hence the factor 20. The square covers 145..155 by 75..85
    // pixels, within the yellow rectangle the script draws on the root, so which of the two is on
    // top shows.
    black.Rectangle(145 * 20, 75 * 20, 10 * 20, 10 * 20);
    w.Add(sw::DefineShape(1, black));
    sw::TPlace place;
    place.CharacterId = 1;
    place.Depth = 1;
    w.Add(sw::PlaceObject2(place));

    sw::TActionWriter a;
    Call(a, "_root", "createEmptyMovieClip", {std::string("s"), 1.0});
    Call(a, "s", "beginFill", {double(0xff0000)});
    Rect(a, "s", 0, 0, 50, 50);
    // g.beginGradientFill("linear", [0xff0000, 0x0000ff], [100, 100], [0, 255],
    //                     {matrixType: "box", x: 50, y: 0, w: 50, h: 50, r: 0})
    Call(a, "_root", "createEmptyMovieClip", {std::string("g"), 2.0});
    a.Push({std::string("matrixType"), std::string("box"), std::string("x"), 50.0, std::string("y"), 0.0,
            std::string("w"), 50.0, std::string("h"), 50.0, std::string("r"), 0.0, 6.0})
        .Op(A::acInitObject);
    a.Push({255.0, 0.0, 2.0}).Op(A::acInitArray);
    a.Push({100.0, 100.0, 2.0}).Op(A::acInitArray);
    // Reversed like the other arrays: red is pushed last and so becomes the first colour, the one
    // at the box's left edge, x = 50.
    a.Push({double(0x0000ff), double(0xff0000), 2.0}).Op(A::acInitArray);
    a.Push({std::string("linear"), 5.0, std::string("g")}).Op(A::acGetVariable);
    a.Push(std::string("beginGradientFill")).Op(A::acCallMethod).Op(A::acPop);
    Rect(a, "g", 50, 0, 50, 50);
    Call(a, "_root", "createEmptyMovieClip", {std::string("l"), 3.0});
    // Width 10 around y = 25 covers 20..30, so the probe at y = 35 lies clear of it.
    Call(a, "l", "lineStyle", {10.0, double(0x00ff00)});
    Call(a, "l", "moveTo", {110.0, 25.0});
    Call(a, "l", "lineTo", {190.0, 25.0});
    Call(a, "_root", "createEmptyMovieClip", {std::string("m"), 4.0});
    Call(a, "m", "beginFill", {double(0x0000ff)});
    Rect(a, "m", 0, 50, 50, 50);
    Call(a, "_root", "createEmptyMovieClip", {std::string("k"), 5.0});
    Call(a, "k", "beginFill", {double(0x000000)});
    Rect(a, "k", 0, 50, 25, 50);
    // "k" is a black clip at a higher depth than "m", but as a mask it is not painted: the probe
    // at (10,75) expects the blue of "m" there, and white at (40,75), beyond the mask's right edge
    // at 25.
    Call(a, "m", "setMask", {std::string("k")});
    // Drawn after the timeline square was placed, yet it belongs to the root itself and so lies
    // beneath the root's children.
    Call(a, "_root", "beginFill", {double(0xffff00)});
    Rect(a, "_root", 140, 70, 60, 30);
    // bmd = new flash.display.BitmapData(4, 4, false, 0xff00ff); b.beginBitmapFill(bmd)
    a.Push(std::string("bmd"));
    // The three 4.0 values are the height, the width and the number of constructor arguments, in
    // that order.
    a.Push({double(0xff00ff), false, 4.0, 4.0, 4.0, std::string("flash")}).Op(A::acGetVariable);
    a.Push(std::string("display")).Op(A::acGetMember).Push(std::string("BitmapData")).Op(A::acNewMethod);
    // Pairs the new object with the name "bmd" pushed before the constructor's arguments.
    a.Op(A::acSetVariable);
    Call(a, "_root", "createEmptyMovieClip", {std::string("b"), 6.0});
    // Written out because Call pushes its arguments as literal values, while this one is an object
    // that has to be read from a variable first.
    a.Push(std::string("bmd")).Op(A::acGetVariable).Push(1.0);
    a.Push(std::string("b")).Op(A::acGetVariable).Push(std::string("beginBitmapFill")).Op(A::acCallMethod).Op(A::acPop);
    // The 30 x 20 area is far larger than the 4 x 4 bitmap, so the probe in its middle finds the
    // colour only if the bitmap repeats.
    Rect(a, "b", 110, 40, 30, 20);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    return w.Finish();
}

} // namespace

// Runs the whole path outside this process: the movie is written to a temporary directory, swfrun
// plays one frame and saves a PNG, and chosen pixels of that picture are compared.
TEST(DrawingScripts, PictureAtKnownPixels) {
    EnsureApp();
    QTemporaryDir dir;
    std::string movie = dir.filePath("drawing.swf").toStdString();
    std::string png = dir.filePath("drawing.png").toStdString();
    {
        sw::TBytes bytes = PictureMovie();
        FILE* f = std::fopen(movie.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, which must be on disk before swfrun opens the movie.
        std::fclose(f);
    }
    std::string runner = std::string(SONAVEL_BINARY_DIR) + "/bin/swfrun";
    // Skips, and does not fail, when the runner has not been built.
    if (!QFileInfo::exists(QString::fromStdString(runner))) GTEST_SKIP() << "swfrun is not built";
    std::string cmd = runner + " " + movie + " --frames 1 --png " + png;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());

    struct TProbe {
        const char* What;
        int X, Y;
        uint32_t Rgb;
        // The largest difference allowed in each colour channel; 0 asks for an exact match.
        int Tolerance;
    };
    // The gradient's box starts at x = 50 and is 50 wide, so x = 52 is 4% along: about 10 of blue
    // and 245 of red, 0xf5000a. The tolerance leaves room for sampling and rounding.
    const TProbe probes[] = {
        {"solid fill", 25, 25, 0xff0000, 0},
        {"gradient, start", 52, 25, 0xf5000a, 16},
        {"gradient, end", 98, 25, 0x0a00f5, 16},
        {"line", 150, 25, 0x00ff00, 0},
        {"beside the line", 150, 35, 0xffffff, 0},
        {"masked, inside the mask", 10, 75, 0x0000ff, 0},
        {"masked, outside the mask", 40, 75, 0xffffff, 0},
        {"the root's drawing", 190, 95, 0xffff00, 0},
        {"the timeline child over it", 150, 80, 0x000000, 0},
        {"a bitmap fill, repeated", 125, 50, 0xff00ff, 0},
    };
    for (const TProbe& p : probes) {
        QRgb c = image.pixel(p.X, p.Y);
        // The shift binds tighter than the mask, so 0xf5000a splits into 245, 0 and 10.
        int want[3] = {int(p.Rgb >> 16 & 0xff), int(p.Rgb >> 8 & 0xff), int(p.Rgb & 0xff)};
        int got[3] = {qRed(c), qGreen(c), qBlue(c)};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(got[i], want[i], p.Tolerance)
                << p.What << " at " << p.X << "," << p.Y << " is #" << std::hex << (c & 0xffffff);
    }
}
