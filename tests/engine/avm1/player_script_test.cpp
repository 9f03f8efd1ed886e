// Movies built with the project's writer, played by the real player with the ActionScript bridge:
// frame scripts, buttons under the pointer, and hostile scripts that must be refused or stopped.

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

// One object stands in for three player services and writes down what each is told, so a test can
// compare the outcome after playing. Trace and command lines end in a newline and are joined in
// order of arrival, so one string comparison checks content, count and order together.
class TSinks : public player::TTraceSink, public player::TUrlOpener, public player::TFsCommandSink {
public:
    void Trace(const std::string& line) override { Lines += line + "\n"; }
    void OpenUrl(const std::string& url, const std::string&) override { Opened.push_back(url); }
    void FsCommand(const std::string& command, const std::string& args) override { Commands += command + ":" + args + "\n"; }
    std::string Lines, Commands;
    std::vector<std::string> Opened;
};

std::string S(const char* s) { return s; }

// The player's service pointers lead back into Sinks, which is declared before Player so that it
// is destroyed after it and the pointers hold for the player's whole life.
struct TMovie {
    TSinks Sinks;
    std::unique_ptr<player::TPlayer> Player;
    explicit TMovie(const sw::TSwfWriter& w, const std::string& path = "/tmp/sonavel-avm1-test/lesson.swf") {
        player::TPlayerServices services;
        services.Trace = &Sinks;
        services.Urls = &Sinks;
        services.FsCommands = &Sinks;
        services.MakeScriptHost = player::Avm1ScriptHostFactory();
        Player = std::make_unique<player::TPlayer>(services);
        auto bytes = w.Finish();
        auto r = Player->Load(bytes, path);
        // ASSERT returns from the function and cannot be used in a constructor, so a failed load
        // is only recorded here and the test body still runs.
        EXPECT_TRUE(r.Ok());
    }
};

sw::TShapeBuilder Square(int px) {
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
    s.Rectangle(0, 0, px * 20, px * 20);
    return s;
}

} // namespace

TEST(Avm1Player, FrameScriptsRunInOrderAndStop) {
    sw::TSwfWriter w(8);
    sw::TActionWriter f1, f2;
    f1.Trace("frame 1");
    f2.Trace("frame 2").Stop();
    w.Add(sw::DoAction(f1));
    w.ShowFrame();
    w.Add(sw::DoAction(f2));
    w.ShowFrame();
    TMovie m(w);
    // Four advances are more than the two frames need: without the Stop in the second frame the
    // movie would loop and trace "frame 1" again.
    for (int i = 0; i < 4; ++i) m.Player->AdvanceFrame();
    EXPECT_EQ(m.Sinks.Lines, "frame 1\nframe 2\n");
}

TEST(Avm1Player, ButtonConditionsFireUnderThePointer) {
    sw::TSwfWriter w(8);
    w.Add(sw::DefineShape(1, Square(100)));
    sw::TButtonRecord rec;
    rec.CharacterId = 1;
    std::vector<sw::TButtonAction> actions(3);
    actions[0].Conditions = sw::bcIdleToOverUp;
    actions[0].Actions.Trace("over");
    actions[1].Conditions = sw::bcOverUpToOverDown;
    actions[1].Actions.Trace("press");
    actions[2].Conditions = sw::bcOverDownToOverUp;
    actions[2].Actions.Trace("release");
    w.Add(sw::DefineButton2(2, {rec}, actions));
    sw::TPlace place;
    place.Depth = 1;
    place.CharacterId = 2;
    // Lengths are in twips, 20 to a pixel: the 100-pixel square now covers 50 to 150 on both axes,
    // so a pointer at 80,80 is over it and one at 10,10 is not.
    place.Matrix = sw::TSwfMatrix::Translate(20 * 50, 20 * 50);
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter f1;
    f1.Stop();
    w.Add(sw::DoAction(f1));
    w.ShowFrame();
    TMovie m(w);
    m.Player->AdvanceFrame();
    movie::TStage& stage = *m.Player->Stage();
    // Starting outside lets the next move cross the edge and fire idle-to-over; press and release
    // then each depend on the state left by the event before.
    stage.MouseMove({20 * 10, 20 * 10}); // outside
    stage.MouseMove({20 * 80, 20 * 80});
    stage.MouseDown({20 * 80, 20 * 80});
    stage.MouseUp({20 * 80, 20 * 80});
    EXPECT_EQ(m.Sinks.Lines, "over\npress\nrelease\n");
}

// An endless loop in a frame script is stopped by the movie's time limit; the next frame plays.
TEST(Avm1Player, EndlessFrameScriptIsStoppedAndPlayingGoesOn) {
    sw::TSwfWriter w(8);
    w.Add(sw::ScriptLimits(256, 1));
    sw::TActionWriter loop, next;
    // The label comes after the trace, so the jump repeats nothing visible and "looping" appears
    // once however long the loop spins.
    loop.Trace("looping").Label("top").Jump("top");
    next.Trace("next frame").Stop();
    w.Add(sw::DoAction(loop));
    w.ShowFrame();
    w.Add(sw::DoAction(next));
    w.ShowFrame();
    TMovie m(w);
    m.Player->AdvanceFrame();
    m.Player->AdvanceFrame();
    EXPECT_EQ(m.Sinks.Lines, "looping\nnext frame\n");
}

// getURL opens only web and mail addresses; loading reaches only files inside the lesson folder.
TEST(Avm1Player, AddressesOutsideTheRulesAreRefused) {
    sw::TSwfWriter w(8);
    sw::TActionWriter f1;
    f1.GetUrl("file:///etc/passwd", "_blank");
    f1.GetUrl("javascript:alert(1)", "_self");
    f1.GetUrl("https://example.com/lesson", "_blank");
    f1.GetUrl("mailto:teacher@example.com", "");
    // This prefix, matched in mixed case, sends the rest to the command sink instead of the
    // opener, so it shows up in Commands as "quit:" and not in Opened.
    f1.GetUrl("FSCommand:quit", "");
    // _root.loadVariables("../../etc/passwd"): nothing may be read from outside the folder.
    f1.Push({S("../../etc/passwd"), 1.0, S("_root")}).Op(A::acGetVariable).Push(S("loadVariables")).Op(A::acCallMethod).Op(A::acPop);
    f1.Push({S("../../etc/passwd"), S("/")}).GetUrl2(0, true, false); // loadMovie into _root
    // This line can appear only if none of the refusals above ended the script.
    f1.Trace("still running").Stop();
    w.Add(sw::DoAction(f1));
    w.ShowFrame();
    TMovie m(w);
    m.Player->AdvanceFrame();
    std::vector<std::string> expected{"https://example.com/lesson", "mailto:teacher@example.com"};
    EXPECT_EQ(m.Sinks.Opened, expected);
    EXPECT_EQ(m.Sinks.Commands, "quit:\n");
    EXPECT_EQ(m.Sinks.Lines, "still running\n");
    auto* bridge = dynamic_cast<player::TAvm1Bridge*>(&m.Player->Stage()->Scripts());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->LocalPath("../../etc/passwd"), "");
    EXPECT_EQ(bridge->LocalPath("/etc/passwd"), "");
    EXPECT_EQ(bridge->LocalPath("http://example.com/a.swf"), "");
    // One step in and two steps out ends above the lesson folder, although the path begins inside
    // it.
    EXPECT_EQ(bridge->LocalPath("words/../../x.txt"), "");
    EXPECT_EQ(bridge->LocalPath("words/a.txt"), "/tmp/sonavel-avm1-test/words/a.txt");
}

TEST(Avm1Player, ClipMethodsAndPaths) {
    sw::TSwfWriter w(8);
    // In the first push "c" goes in first and lies under the call's operands until acSetVariable
    // takes it together with the returned clip. Arguments go in last first, then their count, then
    // the object.
    sw::TActionWriter f1;
    // var c = _root.createEmptyMovieClip("box", 5); c._x = 12; trace(c); trace(c._x); trace(box.getDepth());
    f1.Push({S("c"), 5.0, S("box"), 2.0, S("_root")}).Op(A::acGetVariable).Push(S("createEmptyMovieClip"))
        .Op(A::acCallMethod).Op(A::acSetVariable);
    f1.Push(S("c")).Op(A::acGetVariable).Push({S("_x"), 12.0}).Op(A::acSetMember);
    f1.Push(S("c")).Op(A::acGetVariable).Op(A::acTrace);
    f1.Push(S("c")).Op(A::acGetVariable).Push(S("_x")).Op(A::acGetMember).Op(A::acTrace);
    f1.Push({0.0, S("box")}).Op(A::acGetVariable).Push(S("getDepth")).Op(A::acCallMethod).Op(A::acTrace);
    // The same clip is reached by slash syntax here and by a dotted path below, each resolved by a
    // single acGetVariable.
    f1.Push(S("/box:_x")).Op(A::acGetVariable).Op(A::acTrace);
    f1.Push(S("_root.box._name")).Op(A::acGetVariable).Op(A::acTrace);
    f1.Stop();
    w.Add(sw::DoAction(f1));
    w.ShowFrame();
    TMovie m(w);
    m.Player->AdvanceFrame();
    EXPECT_EQ(m.Sinks.Lines, "_level0.box\n12\n5\n12\nbox\n");
}
