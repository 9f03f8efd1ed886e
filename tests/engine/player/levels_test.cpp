// Levels and loading through the real player and its script bridge: loadMovieNum puts a movie on
// a level of its own (its _root is that level, it runs above _level0 and goes with
// unloadMovieNum), addresses outside the lesson folder are refused, and variables loaded with
// loadVariables or given in a loaded movie's address reach their target.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/movie/movie_clip.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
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

// A lesson folder of its own for one test, removed afterwards.
struct TFolder {
    // The parent of the lesson folder, so a test can put a file beside "lesson" that exists but
    // lies outside it.
    std::filesystem::path Dir;
    explicit TFolder(const std::string& name) {
        // The process id keeps test runs going on at the same time out of each other's folders.
        Dir = std::filesystem::temp_directory_path() / ("sonavel-" + name + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir / "lesson");
    }
    // Runs on an early return from a failed ASSERT too, so no files are left behind.
    ~TFolder() { std::filesystem::remove_all(Dir); }
    std::string Lesson(const std::string& file) const { return (Dir / "lesson" / file).string(); }
};

// trace(<expression pushed by `value`>)
void TraceValue(sw::TActionWriter& a, const std::string& prefix, const std::string& variable) {
    // Add2 joins as strings because the prefix is one, so a missing variable shows up as
    // "undefined" in the trace. GetVariable also takes paths such as "_root.mc".
    a.Push(prefix).Push(variable).Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
}

// A movie of `frames` frames whose frame scripts are given.
sw::TSwfWriter Movie(const std::vector<sw::TActionWriter>& frames) {
    sw::TSwfWriter w(8);
    for (const auto& a : frames) {
        // Each writer becomes the script of one frame, in order. A movie whose scripts do not stop
        // it goes back to frame 1 after the last.
        w.Add(sw::DoAction(a));
        w.ShowFrame();
    }
    return w;
}

// Records what the player asks to open.
class TOpened : public player::TUrlOpener {
public:
    void OpenUrl(const std::string& url, const std::string& window) override { Lines += url + " in " + window + "\n"; }
    std::string Lines;
};

// Writes `main` into the lesson folder, plays it from there for `frames` advances and returns
// everything traced. Loading from disk gives relative addresses a folder to be resolved against,
// so other files must be written before this call. `opened` may be left out by tests that open no
// address.
std::string RunMovie(const TFolder& folder, sw::TSwfWriter main, int frames, TOpened* opened = nullptr) {
    // Declared before the player, which holds a pointer to it, and so destroyed after it.
    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.Urls = opened;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    EXPECT_TRUE(main.WriteFile(folder.Lesson("main.swf")));
    EXPECT_TRUE(p.LoadFile(folder.Lesson("main.swf")).Ok());
    for (int i = 0; i < frames; ++i) p.AdvanceFrame();
    return trace.Lines;
}

} // namespace

TEST(Levels, AMovieLoadedIntoALevelIsItsOwnRootUntilUnloaded) {
    TFolder folder("levels");
    // The child traces its _root and this, and counts its frames.
    sw::TActionWriter child1;
    TraceValue(child1, "child root ", "_root");
    TraceValue(child1, "child this ", "this");
    // The count is kept on _level0 because the child's own _root is its level, and because it has
    // to outlive the unloading.
    child1.Push(std::string("_level0.childFrames")).Push(1.0).Op(A::acSetVariable);
    sw::TActionWriter child2;
    // The first push is the name to assign to; it waits under the value until SetVariable takes
    // both.
    child2.Push(std::string("_level0.childFrames")).Push(std::string("_level0.childFrames")).Op(A::acGetVariable);
    child2.Op(A::acIncrement).Op(A::acSetVariable);
    ASSERT_TRUE(Movie({child1, child2}).WriteFile(folder.Lesson("child.swf")));
    // A valid movie that would trace if it ran, so an undefined _level4 means that the address was
    // refused and not that the file was missing.
    ASSERT_TRUE(Movie({child1}).WriteFile((folder.Dir / "outside.swf").string()));

    sw::TActionWriter f1;
    f1.GetUrl("child.swf", "_level3");
    f1.GetUrl("../outside.swf", "_level4");
    f1.GetUrl("../../../../../../etc/passwd", "_level5");
    // Runs in the same script as the request: the level does not exist until that script is done.
    TraceValue(f1, "level3 before ", "_level3");
    sw::TActionWriter f2;
    TraceValue(f2, "level3 ", "_level3");
    TraceValue(f2, "level4 ", "_level4");
    sw::TActionWriter f3;
    TraceValue(f3, "frames ", "childFrames");
    // By now the child has played both its frames, so the count is 2.
    f3.GetUrl("", "_level3"); // unloadMovieNum(3)
    sw::TActionWriter f4;
    // Still 2. A child left running would have looped to its frame 1, traced its root again and
    // set the count back to 1.
    TraceValue(f4, "frames ", "childFrames");
    TraceValue(f4, "level3 after ", "_level3");
    f4.Stop();
    // Two advances more than there are frames, so a late trace from the child would still be
    // caught.
    std::string lines = RunMovie(folder, Movie({f1, f2, f3, f4}), 6);
    EXPECT_EQ(lines, "level3 before undefined\n"
                     "child root _level3\n"
                     "child this _level3\n"
                     "level3 _level3\n"
                     "level4 undefined\n"
                     "frames 2\n"
                     "frames 2\n"
                     "level3 after undefined\n");
}

// trace(prefix + object.member)
void TraceMember(sw::TActionWriter& a, const std::string& prefix, const std::string& object, const std::string& member) {
    a.Push(prefix).Push(object).Op(A::acGetVariable).Push(member).Op(A::acGetMember).Op(A::acAdd2).Op(A::acTrace);
}

TEST(Levels, VariablesLoadIntoTheTargetAPathNames) {
    TFolder folder("load-vars");
    { std::ofstream(folder.Lesson("vars.txt")) << "variableA=hello&b=x%20y"; }
    sw::TActionWriter f1;
    // Arguments go on the stack last one first, followed by their count and then the object:
    // createTextField("text", 5, 10, 150, 100, 60).
    f1.Push({60.0, 100.0, 150.0, 10.0, 5.0, std::string("text"), 6.0, std::string("_root")}).Op(A::acGetVariable);
    f1.Push(std::string("createTextField")).Op(A::acCallMethod).Op(A::acPop);
    // loadVariables("vars.txt", text): the target is the path "_level0.text", not level 0.
    f1.Push(std::string("vars.txt")).Push(std::string("text")).Op(A::acGetVariable).Raw(0x9A, {0xC0}); // GetURL2: load variables into a target
    sw::TActionWriter f2;
    // Read one frame later, as the variables do not arrive while the requesting script runs. In
    // "b" the %20 has become a space.
    TraceMember(f2, "text ", "text", "variableA");
    TraceMember(f2, "text ", "text", "b");
    // Undefined here shows that "_level0.text" was followed to its end and not cut off at the
    // level.
    TraceMember(f2, "root ", "_level0", "variableA");
    f2.Stop();
    EXPECT_EQ(RunMovie(folder, Movie({f1, f2}), 3), "text hello\ntext x y\nroot undefined\n");
}

TEST(Levels, ALoadedMovieSeesItsAddressVariablesAndUnloadingSaysGoodbye) {
    TFolder folder("flashvars");
    sw::TActionWriter child;
    TraceValue(child, "v ", "v");
    TraceValue(child, "w ", "w");
    child.Stop();
    ASSERT_TRUE(Movie({child}).WriteFile(folder.Lesson("child.swf")));
    sw::TActionWriter f1;
    // The first "holder" is the variable's name for DefineLocal and stays at the bottom of the
    // stack during the call; the rest is createEmptyMovieClip("holder", 1) with its count, 2.
    f1.Push({std::string("holder"), 1.0, std::string("holder"), 2.0, std::string("_root")}).Op(A::acGetVariable);
    f1.Push(std::string("createEmptyMovieClip")).Op(A::acCallMethod).Op(A::acDefineLocal);
    // The part after the question mark becomes variables of the loaded movie, set before its first
    // script, which traces them at once. Both %20 and + turn into spaces, so v is "a b c", and
    // %3A%2F%2F gives "://".
    f1.Push({std::string("child.swf?v=a%20b+c&w=http%3A%2F%2Fx%2F"), std::string("holder")}).Op(A::acGetVariable);
    f1.Raw(0x9A, {0x40}); // GetURL2: load a movie into a target
    sw::TActionWriter f2;
    // Object and method name stay on the stack while the function is defined further down;
    // SetMember then takes all three.
    f2.Push(std::string("holder")).Op(A::acGetVariable).Push(std::string("onUnload"));
    sw::TActionWriter bye;
    bye.Trace("unloaded");
    f2.DefineFunction("", {}, bye).Op(A::acSetMember);
    f2.Push({std::string(""), std::string("holder")}).Op(A::acGetVariable).Raw(0x9A, {0x40}); // unloadMovie
    f2.Stop();
    EXPECT_EQ(RunMovie(folder, Movie({f1, f2}), 4), "v a b c\nw http://x/\nunloaded\n");
}

TEST(Levels, AScriptWhoseClipIsRemovedStopsAtItsNextCall) {
    TFolder folder("removed-halts");
    sw::TSwfWriter w(8);
    // The clip's frame script removes the clip through its parent, then goes on calling.
    sw::TTagList inner;
    sw::TActionWriter clip;
    clip.Trace("clip start");
    // GotoFrame counts from 0, so 1 is the second frame. SetTarget sends the action to the root
    // and is then reset, so that what follows is meant for the clip again.
    clip.SetTarget("_root").GotoFrame(1).SetTarget(""); // the root's frame 2 removes the clip
    clip.Trace("clip after goto");                     // no call since the removal: still runs
    // No function of this name exists, so the call has no effect of its own; it is there as the
    // point where the script notices that its clip is gone.
    clip.Push({0.0, std::string("nothing")}).Op(A::acCallFunction).Op(A::acPop);
    clip.Trace("clip after call");                     // never reached
    inner.Add(sw::DoAction(clip));
    inner.ShowFrame();
    w.Add(sw::DefineSprite(2, inner));
    sw::TPlace place;
    place.CharacterId = 2;
    place.Depth = 1;
    place.Name = "c";
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter f1;
    // Keeps the root on frame 1, so that frame 2 can be reached only by the clip's own goto.
    f1.Stop();
    w.Add(sw::DoAction(f1));
    w.ShowFrame();
    // Takes effect during the goto, while the clip's script is still running. The frame's script
    // below waits for that one to end, so "root frame 2" is traced last.
    w.Add(sw::RemoveObject2(1));
    sw::TActionWriter f2;
    f2.Trace("root frame 2");
    f2.Stop();
    w.Add(sw::DoAction(f2));
    w.ShowFrame();
    EXPECT_EQ(RunMovie(folder, std::move(w), 2), "clip start\nclip after goto\nroot frame 2\n");
}

TEST(Levels, TimelineActionsAfterATellTargetThatNamesNothingDoNothing) {
    TFolder folder("tell-target");
    sw::TActionWriter f1;
    // If the stop fell back to the root, frame 2 would not be reached and nothing would be traced.
    f1.SetTarget("nothing").Stop().SetTarget(""); // the root is not stopped
    sw::TActionWriter f2;
    f2.Trace("frame 2");
    // GotoFrame2 takes the frame from the stack and counts from 1, unlike GotoFrame: 4 is the
    // fourth frame. Frame 3 is jumped over and its trace is missing from the result.
    f2.SetTarget("nothing").Push(4.0).GotoFrame2(false).SetTarget(""); // but moved by GotoFrame2
    sw::TActionWriter f3;
    f3.Trace("frame 3");
    sw::TActionWriter f4;
    f4.Trace("frame 4");
    f4.Stop();
    EXPECT_EQ(RunMovie(folder, Movie({f1, f2, f3, f4}), 3), "frame 2\nframe 4\n");
}

TEST(Levels, ARemovedClipWithAnUnloadHandlerStaysUntilTheHandlerHasRun) {
    TFolder folder("held");
    sw::TActionWriter f1;
    f1.Push({1.0, std::string("mc"), 2.0, std::string("_root")}).Op(A::acGetVariable);
    f1.Push(std::string("createEmptyMovieClip")).Op(A::acCallMethod).Op(A::acPop);
    f1.Push(std::string("mc")).Op(A::acGetVariable).Push(std::string("onUnload"));
    sw::TActionWriter bye;
    // The handler's `this` must still give the clip's path, even though the removal was asked for
    // earlier.
    TraceValue(bye, "unload ", "this");
    f1.DefineFunction("", {}, bye).Op(A::acSetMember);
    // A call without arguments: the count 0 goes under the object and the method name.
    f1.Push({0.0, std::string("mc")}).Op(A::acGetVariable).Push(std::string("removeMovieClip")).Op(A::acCallMethod).Op(A::acPop);
    // Same script as the removal: the clip can still be found by its plain name and by its path.
    // Its handler runs once this script has ended, so "unload" follows both lines.
    TraceValue(f1, "after remove ", "mc");
    TraceValue(f1, "by name ", "_root.mc");
    sw::TActionWriter f2;
    f2.Push(std::string("_root.mc")).Op(A::acGetVariable).Op(A::acTrace); // gone now
    f2.Stop();
    EXPECT_EQ(RunMovie(folder, Movie({f1, f2}), 2),
              "after remove _level0.mc\nby name _level0.mc\nunload _level0.mc\nundefined\n");
}

TEST(Levels, GetUrlOpensOnlyWebAddressesAndNamesTheBlankWindowOneWay) {
    TFolder folder("get-url");
    sw::TActionWriter f1;
    f1.GetUrl("https://example.com/a", "BLANK");
    // Both spellings, without the underscore and in other case, arrive as "_blank"; any other
    // name, such as "myWindow" below, is passed on as written.
    f1.GetUrl("http://example.com/b", "_Blank");
    f1.GetUrl("mailto:someone@example.com", "myWindow");
    // This and the next two must leave no line at all: a script address, a file address and a
    // relative path.
    f1.GetUrl("javascript:alert(1)", "_self");
    f1.GetUrl("file:///etc/passwd", "_blank");
    f1.GetUrl("../../etc/passwd", "_blank");
    f1.Stop();
    TOpened opened;
    // The traces are not needed here; what counts is what reached `opened`.
    RunMovie(folder, Movie({f1}), 1, &opened);
    EXPECT_EQ(opened.Lines, "https://example.com/a in _blank\nhttp://example.com/b in _blank\n"
                            "mailto:someone@example.com in myWindow\n");
}

namespace {
// One frame: bitmap 1 (2 x 2 pixels of `rgb`) filling a 40 x 40 pixel square at the origin.
sw::TSwfWriter BitmapSquareMovie(uint32_t rgb, const sw::TActionWriter* script = nullptr) {
    sw::TSwfWriter w(8, 100, 100, 12);
    std::vector<uint8_t> rgba;
    // Splits 0xRRGGBB into bytes and adds full opacity, once for each of the four pixels: 0xff0000
    // becomes 255, 0, 0, 255.
    for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255});
    w.Add(sw::DefineBitsLossless(1, 2, 2, rgba));
    sw::TShapeBuilder square;
    // One bitmap pixel is scaled to 400 twips, or 20 pixels, so two of them span the 800 twips of
    // the square below exactly.
    square.SetFill1(square.AddFill(sw::TFill::Bitmap(1, sw::TSwfMatrix::Scale(20 * 20, 20 * 20), true, false)));
    square.Rectangle(0, 0, 800, 800);
    w.Add(sw::DefineShape(2, square));
    sw::TPlace place;
    place.CharacterId = 2;
    place.Depth = 1;
    w.Add(sw::PlaceObject2(place));
    if (script) w.Add(sw::DoAction(*script));
    w.ShowFrame();
    return w;
}
} // namespace

TEST(Levels, ALoadedMovieFillsWithTheBitmapsOfItsOwnLibrary) {
    TFolder folder("level-bitmaps");
    // The child's bitmap 1 is red; the main movie's bitmap 1 is blue. The child goes to _level1,
    // moved 50 pixels right so that both show.
    ASSERT_TRUE(BitmapSquareMovie(0xff0000).WriteFile(folder.Lesson("child.swf")));
    sw::TActionWriter load;
    load.GetUrl("child.swf", "_level1");
    load.Stop();
    // Does by hand what RunMovie does, because the player is needed afterwards to move the level
    // and render it.
    ASSERT_TRUE(BitmapSquareMovie(0x0000ff, &load).WriteFile(folder.Lesson("main.swf")));
    player::TPlayerServices services;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    ASSERT_TRUE(p.LoadFile(folder.Lesson("main.swf")).Ok());
    for (int i = 0; i < 3; ++i) p.AdvanceFrame();
    // An ASSERT, as the lines below go through this pointer.
    ASSERT_NE(p.Stage()->Levels().At(1), nullptr);
    TMatrix m = p.Stage()->Levels().At(1)->Matrix();
    // Moves the level's square to x from 50 to 90, clear of the main movie's at 0 to 40, so the
    // points sampled below, x = 10 and x = 70, each lie in one square.
    m.Tx = 50 * 20;
    p.Stage()->Levels().At(1)->SetMatrix(m);
    platform::TQPainterBackend backend;
    p.Render(backend, 100, 100);
    QImage frame = backend.Frame().copy();
    // The mask drops the alpha byte and leaves the colour as 0xRRGGBB.
    EXPECT_EQ(frame.pixel(10, 10) & 0xffffff, 0x0000ffu); // _level0's own square
    EXPECT_EQ(frame.pixel(70, 10) & 0xffffff, 0xff0000u); // _level1's, with its own bitmap
}

TEST(Levels, OnlySoManyLevelsHoldAMovieAtOnce) {
    TFolder folder("level-cap");
    sw::TActionWriter child;
    child.Stop();
    ASSERT_TRUE(Movie({child}).WriteFile(folder.Lesson("child.swf")));
    // for (i = 1; i <= 300; i++) loadMovieNum("child.swf", i); then the highest level answers.
    sw::TActionWriter f1;
    f1.Push({std::string("i"), 1.0}).Op(A::acSetVariable);
    f1.Label("loop");
    // Builds the target's name from the counter: "_level" + 1 gives "_level1".
    f1.Push(std::string("child.swf")).Push(std::string("_level")).Push(std::string("i")).Op(A::acGetVariable).Op(A::acAdd2);
    f1.Raw(0x9A, {0x00}); // GetURL2: loadMovieNum
    f1.Push({std::string("i"), std::string("i")}).Op(A::acGetVariable).Op(A::acIncrement).Op(A::acSetVariable);
    // Jumps back while i is not greater than 300. The last round loads level 300 and raises i to
    // 301, which ends the loop.
    f1.Push(std::string("i")).Op(A::acGetVariable).Push(300.0).Op(A::acGreater).Op(A::acNot).If("loop");
    sw::TActionWriter f2;
    // The two levels on either side of the limit: the 256th load is accepted, the next is refused.
    TraceValue(f2, "level 256 ", "_level256");
    TraceValue(f2, "level 257 ", "_level257");
    f2.Stop();
    EXPECT_EQ(RunMovie(folder, Movie({f1, f2}), 2), "level 256 _level256\nlevel 257 undefined\n");
}

TEST(Levels, ImportedSpritesPlayWithTheirOwnMovieAndOnlyFromTheLessonFolder) {
    TFolder folder("import");
    // lib.swf exports sprite 1 as "eye": its frame script traces, then plays on (it has 2 frames).
    auto library = [](const std::string& text) {
        // `text` tells in the trace which library a sprite came from.
        sw::TSwfWriter w(8);
        sw::TTagList inner;
        sw::TActionWriter script;
        script.Trace(text);
        script.Stop();
        inner.Add(sw::DoAction(script));
        inner.ShowFrame();
        w.Add(sw::DefineSprite(1, inner));
        w.Add(sw::ExportAssets({{1, "eye"}}));
        w.ShowFrame();
        return w;
    };
    ASSERT_TRUE(library("eye from the lesson folder").WriteFile(folder.Lesson("lib.swf")));
    // A complete library with the same export name, so the silence of its sprite is due to where
    // the file lies.
    ASSERT_TRUE(library("eye from outside").WriteFile((folder.Dir / "outside.swf").string()));
    sw::TSwfWriter main(8);
    // An import gives the exported name an id of the importing movie: "eye" is character 7 here
    // and, from the other file, 8.
    main.Add(sw::ImportAssets("lib.swf", {{7, "eye"}}, 2));
    main.Add(sw::ImportAssets("../outside.swf", {{8, "eye"}}, 2));
    // Both imports are placed, with the id as depth so that they do not collide, yet one line is
    // expected.
    for (uint16_t id : {7, 8}) {
        sw::TPlace place;
        place.CharacterId = id;
        place.Depth = id;
        main.Add(sw::PlaceObject2(place));
    }
    sw::TActionWriter f1;
    f1.Stop();
    main.Add(sw::DoAction(f1));
    main.ShowFrame();
    // A single advance: the imported sprite has to be there when the main movie plays its first
    // frame.
    EXPECT_EQ(RunMovie(folder, std::move(main), 1), "eye from the lesson folder\n");
}

TEST(Levels, RegisterClassBindsTheSymbolsOfTheMovieThatCalledIt) {
    TFolder folder("register-class");
    // A movie exporting sprite `id` as "Thing", placed as `name`; with `registers`, its init
    // actions give "Thing" a class whose constructor traces the clip's path.
    auto movieWith = [](const std::string& name, bool registers, uint16_t id) {
        sw::TSwfWriter w(8);
        sw::TTagList inner;
        inner.ShowFrame();
        w.Add(sw::DefineSprite(id, inner));
        w.Add(sw::ExportAssets({{id, "Thing"}}));
        if (registers) {
            sw::TActionWriter init;
            sw::TActionWriter ctor;
            TraceValue(ctor, "made ", "this");
            // _global.Thing = function () {...}; Thing extends MovieClip; Object.registerClass("Thing", Thing)
            init.Push(std::string("_global")).Op(A::acGetVariable).Push(std::string("Thing")).DefineFunction("", {}, ctor).Op(A::acSetMember);
            // Extends takes the superclass from the top of the stack and the subclass from under
            // it. As a MovieClip subclass, the class can stand for a placed clip.
            init.Push(std::string("Thing")).Op(A::acGetVariable).Push(std::string("MovieClip")).Op(A::acGetVariable).Op(A::acExtends);
            // The arguments of registerClass, last one first: the constructor, then the symbol's
            // name. Their count opens the next line.
            init.Push(std::string("Thing")).Op(A::acGetVariable).Push(std::string("Thing"));
            init.Push({2.0, std::string("Object")}).Op(A::acGetVariable).Push(std::string("registerClass")).Op(A::acCallMethod).Op(A::acPop);
            // Comes before the placement below, since the class must be registered by the time the
            // clip is created.
            w.Add(sw::DoInitAction(id, init));
        }
        sw::TPlace place;
        place.CharacterId = id;
        place.Depth = 1;
        place.Name = name;
        w.Add(sw::PlaceObject2(place));
        // Returned with its first frame still open, so that the caller can add a script to it
        // before ShowFrame.
        return w;
    };
    sw::TSwfWriter child = movieWith("t", true, 5);
    child.ShowFrame();
    ASSERT_TRUE(child.WriteFile(folder.Lesson("child.swf")));
    // Another id than the child's 5: the two movies share nothing but the export name "Thing".
    sw::TSwfWriter main = movieWith("m", false, 1);
    sw::TActionWriter f1;
    f1.GetUrl("child.swf", "_level1");
    main.Add(sw::DoAction(f1));
    main.ShowFrame();
    sw::TActionWriter f2;
    f2.Stop();
    main.Add(sw::DoAction(f2));
    main.ShowFrame();
    // The loaded movie's "Thing" has the class; the main movie's own "Thing" does not.
    EXPECT_EQ(RunMovie(folder, std::move(main), 3), "made _level1.t\n");
}

TEST(Levels, GetUrlWithGetSendsTheTimelinesVariablesInTheAddress) {
    TFolder folder("get-url-vars");
    sw::TActionWriter f1;
    // Outside a function DefineLocal sets a variable of the timeline, and those are what GET sends
    // along.
    f1.Push({std::string("a"), 1.0}).Op(A::acDefineLocal);
    f1.Push({std::string("b"), std::string("x y")}).Op(A::acDefineLocal);
    f1.Push({std::string("http://example.com/p"), std::string("_self")}).Raw(0x9A, {0x01}); // GetURL2, GET
    // The form with variables has to pass the same check on addresses as a plain GetUrl.
    f1.Push({std::string("file:///etc/passwd"), std::string("_self")}).Raw(0x9A, {0x01});
    f1.Stop();
    TOpened opened;
    RunMovie(folder, Movie({f1}), 1, &opened);
    // Newest first, and $version, which Flash Player puts on _level0.
    EXPECT_EQ(opened.Lines.rfind("http://example.com/p?b=x+y&a=1&%24version=", 0), 0u) << opened.Lines;
    EXPECT_EQ(opened.Lines.find("file:"), std::string::npos);
}
