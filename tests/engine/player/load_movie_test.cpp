// Movies loaded into clips through the real player and its script bridge: the loaded movie
// replaces the clip's content and runs its own frame scripts, MovieClipLoader reports the load in
// order over later frames, and an address outside the lesson folder is refused with onLoadError.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

// Arguments are given in reading order, and the call's result is popped, so each Call leaves the
// stack as it found it.
void Call(sw::TActionWriter& a, const std::string& target, const std::string& method,
          std::vector<sw::TPushValue> args) {
    // Pushed last first, because the call takes its first argument from the top: for ("holder",
    // 1.0) the stack gets 1, then "holder", then the count 2.
    for (auto it = args.rbegin(); it != args.rend(); ++it) a.Push(*it);
    a.Push({double(args.size()), target}).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acPop);
}

// A movie of one frame: a 30 x 20 pixel square and a script tracing "child " + _name.
sw::TSwfWriter ChildMovie() {
    sw::TSwfWriter w(8);
    sw::TShapeBuilder square;
    square.SetFill1(square.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0xcc3333))));
    // In twips, 20 to the pixel: the width of 600 comes back as the 30 that the onLoadInit handler
    // traces.
    square.Rectangle(0, 0, 600, 400);
    w.Add(sw::DefineShape(1, square));
    sw::TPlace place;
    place.CharacterId = 1;
    place.Depth = 1;
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter a;
    // _name is looked up when the script runs, so "child holder" proves that it ran inside the
    // clip it was loaded into.
    a.Push(std::string("child ")).Push(std::string("_name")).Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    return w;
}

// loader.<event> = function (t, e) { trace(label + " " + t._name + " " + <extra>); }
void Handler(sw::TActionWriter& a, const std::string& event, const std::string& label, const std::string& extra) {
    // The loader must already be in the variable l. The extra is a variable path resolved when the
    // event fires, such as "t._width" or the parameter "e"; when empty, neither a value nor a
    // separating blank is added.
    sw::TActionWriter body;
    body.Push(label + " ");
    body.Push(std::string("t")).Op(A::acGetVariable).Push(std::string("_name")).Op(A::acGetMember).Op(A::acAdd2);
    if (!extra.empty()) {
        body.Push(std::string(" ")).Op(A::acAdd2);
        body.Push(extra).Op(A::acGetVariable).Op(A::acAdd2);
    }
    body.Op(A::acTrace);
    a.Push(std::string("l")).Op(A::acGetVariable).Push(event);
    a.DefineFunction("", {"t", "e"}, body);
    a.Op(A::acSetMember);
}

} // namespace

TEST(LoadMovie, ALoadedMovieRunsInItsClipAndAnOutsideAddressIsRefused) {
    // The process id keeps test runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("sonavel-load-movie-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "lesson");
    ASSERT_TRUE(ChildMovie().WriteFile((dir / "lesson" / "child.swf").string()));
    // A readable movie, but outside the lesson folder.
    ASSERT_TRUE(ChildMovie().WriteFile((dir / "outside.swf").string()));
    {
        // The inner block closes the stream, so the text is on disk before the player opens the
        // file.
        std::ofstream broken(dir / "lesson" / "broken.swf", std::ios::binary);
        broken << "not a movie at all";
    }

    sw::TSwfWriter w(8);
    sw::TActionWriter a;
    Call(a, "_root", "createEmptyMovieClip", {std::string("holder"), 1.0});
    Call(a, "_root", "createEmptyMovieClip", {std::string("away"), 2.0});
    Call(a, "_root", "createEmptyMovieClip", {std::string("bad"), 3.0});
    a.Push(std::string("l")).Push({0.0, std::string("MovieClipLoader")}).Op(A::acNewObject).Op(A::acSetVariable);
    // The handlers are set before the first loadClip, so no event can fire without one.
    Handler(a, "onLoadStart", "start", "");
    Handler(a, "onLoadComplete", "complete", "");
    Handler(a, "onLoadInit", "init", "t._width");
    Handler(a, "onLoadError", "error", "e");
    Call(a, "l", "loadClip", {std::string("child.swf"), std::string("holder")});
    // From the lesson folder this path reaches a file that exists and holds the same movie as
    // child.swf, so the error comes from where it lies, not from its being absent or unreadable.
    Call(a, "l", "loadClip", {std::string("../outside.swf"), std::string("away")});
    Call(a, "l", "loadClip", {std::string("broken.swf"), std::string("bad")});
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();

    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    auto bytes = w.Finish();
    // main.swf is never written: the bytes come from memory, and the path only gives the folder
    // that the relative addresses start from.
    ASSERT_TRUE(p.Load(bytes, (dir / "lesson" / "main.swf").string()).Ok());
    for (int i = 0; i < 4; ++i) p.AdvanceFrame();
    // The order matters as much as the lines: init follows the child's own frame script, and a
    // failed load reports its error with no start before it.
    EXPECT_EQ(trace.Lines,
              "start holder\ncomplete holder\n"
              "error away URLNotFound\n"
              "error bad URLNotFound\n"
              "child holder\n"
              "init holder 30\n");
    std::filesystem::remove_all(dir);
}

TEST(LoadMovie, AMovieLoadingItselfStopsNestingAtTheLimit) {
    auto dir = std::filesystem::temp_directory_path() / ("sonavel-load-self-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Frame 1: trace, then load this same file into a new child clip.
    sw::TSwfWriter w(8);
    sw::TActionWriter a;
    a.Trace("nested");
    // Created in "this", not "_root", so each loaded copy makes its own c one level deeper.
    Call(a, "this", "createEmptyMovieClip", {std::string("c"), 1.0});
    Call(a, "c", "loadMovie", {std::string("self.swf")});
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    ASSERT_TRUE(w.WriteFile((dir / "self.swf").string()));

    TTraceLines trace;
    player::TPlayerServices services;
    services.Trace = &trace;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    ASSERT_TRUE(p.LoadFile((dir / "self.swf").string()).Ok());
    // 60 frames give over three to each of the 17 expected levels, leaving room for an eighteenth
    // line to show if nesting went on.
    for (int i = 0; i < 60; ++i) p.AdvanceFrame();
    std::string expected;
    for (int i = 0; i < 17; ++i) expected += "nested\n"; // the movie itself and 16 loaded into it
    EXPECT_EQ(trace.Lines, expected);
    std::filesystem::remove_all(dir);
}
