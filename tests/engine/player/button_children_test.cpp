// Objects inside a button's states, as scripts and the pointer reach them: a clip in a state has
// the button as its _parent and is found by name through it; a button inside a button takes the
// press before the button that holds it, and its actions run in that button's scope.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/movie/stage.h"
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

sw::TShapeBuilder Square(int px) {
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
    s.Rectangle(0, 0, px * 20, px * 20);
    return s;
}

// trace(name) where `name` is read as a variable (a path or a property).
void TraceVariable(sw::TActionWriter& a, const std::string& name) {
    a.Push(name).Op(A::acGetVariable).Op(A::acTrace);
}

// Root holds button "outer" (100-pixel hit square at the origin). Its states show a clip whose
// first frame reports what it sees, and an inner button at (50, 50) whose press traces `this`.
sw::TSwfWriter ButtonWithChildren(int version) {
    sw::TSwfWriter w(version);
    w.Add(sw::DefineShape(1, Square(100)));
    sw::TActionWriter clipScript;
    TraceVariable(clipScript, "this");
    TraceVariable(clipScript, "_parent");
    // _parent[_name] == this: the button finds the clip by its name.
    clipScript.Push("_parent").Op(A::acGetVariable).Push("_name").Op(A::acGetVariable).Op(A::acGetMember);
    clipScript.Push("this").Op(A::acGetVariable).Op(A::acEquals2).Op(A::acTrace);
    clipScript.Stop();
    sw::TTagList clipFrames;
    clipFrames.Add(sw::DoAction(clipScript));
    clipFrames.ShowFrame();
    w.Add(sw::DefineSprite(2, clipFrames));

    sw::TButtonRecord innerShape;
    innerShape.CharacterId = 1;
    std::vector<sw::TButtonAction> innerActions(1);
    innerActions[0].Conditions = sw::bcOverUpToOverDown;
    innerActions[0].Actions.Push("inner press ").Push("this").Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
    w.Add(sw::DefineButton2(3, {innerShape}, innerActions));

    sw::TButtonRecord clip;
    clip.States = sw::bsUp | sw::bsOver | sw::bsDown;
    clip.CharacterId = 2;
    clip.Depth = 1;
    sw::TButtonRecord hit;
    hit.States = sw::bsHitTest;
    hit.CharacterId = 1;
    hit.Depth = 2;
    sw::TButtonRecord inner;
    inner.States = sw::bsUp | sw::bsOver | sw::bsDown;
    inner.CharacterId = 3;
    inner.Depth = 3;
    inner.Matrix = sw::TSwfMatrix::Translate(20 * 50, 20 * 50);
    std::vector<sw::TButtonAction> outerActions(1);
    outerActions[0].Conditions = sw::bcOverUpToOverDown;
    outerActions[0].Actions.Trace("outer press");
    w.Add(sw::DefineButton2(4, {clip, hit, inner}, outerActions));

    sw::TPlace place;
    place.Depth = 1;
    place.CharacterId = 4;
    place.Name = "outer";
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter root;
    root.Trace("root frame").Stop();
    w.Add(sw::DoAction(root));
    w.ShowFrame();
    return w;
}

struct TPlayed {
    TTraceLines Sink;
    std::unique_ptr<player::TPlayer> Player;
    explicit TPlayed(const sw::TSwfWriter& w) {
        player::TPlayerServices services;
        services.Trace = &Sink;
        services.MakeScriptHost = player::Avm1ScriptHostFactory();
        Player = std::make_unique<player::TPlayer>(services);
        EXPECT_TRUE(Player->Load(w.Finish(), "/tmp/sonavel-button-children/lesson.swf").Ok());
        Player->AdvanceFrame();
    }
    void Click(int x, int y) {
        movie::TStage& stage = *Player->Stage();
        stage.MouseMove({20.0 * x, 20.0 * y});
        stage.MouseDown({20.0 * x, 20.0 * y});
        stage.MouseUp({20.0 * x, 20.0 * y});
    }
};

} // namespace

TEST(ButtonChildren, ClipInAStateHasTheButtonAsParent) {
    TPlayed m(ButtonWithChildren(8));
    const std::string& out = m.Sink.Lines;
    EXPECT_NE(out.find("root frame\n"), std::string::npos) << out;
    EXPECT_NE(out.find("_level0.outer.instance"), std::string::npos) << out;
    EXPECT_NE(out.find("\n_level0.outer\ntrue\n"), std::string::npos) << out;
}

TEST(ButtonChildren, InnerButtonTakesThePressInTheOuterButtonsScope) {
    TPlayed m(ButtonWithChildren(8));
    m.Sink.Lines.clear();
    m.Click(60, 60); // over both hit areas: the inner button is on top
    m.Click(120, 120); // only the inner button's square
    m.Click(20, 20);   // only the outer button's hit area
    EXPECT_EQ(m.Sink.Lines, "inner press _level0.outer\ninner press _level0.outer\nouter press\n");
}

// SWF 5 buttons are no objects: the clip's _parent and the button's own name both give the
// timeline that holds the button, while the clip's path still runs through it.
TEST(ButtonChildren, Swf5ShowsTheHoldingTimelineForTheButton) {
    TPlayed m(ButtonWithChildren(5));
    const std::string& out = m.Sink.Lines;
    EXPECT_NE(out.find("_level0.outer.instance"), std::string::npos) << out;
    EXPECT_NE(out.find("\n_level0\n"), std::string::npos) << out;
}

// enabled reaches the button every time it is set, not only the first, and reads back as a
// boolean.
TEST(ButtonChildren, EnabledSetAgainReachesTheButton) {
    sw::TSwfWriter w(8);
    w.Add(sw::DefineShape(1, Square(100)));
    sw::TButtonRecord rec;
    rec.CharacterId = 1;
    std::vector<sw::TButtonAction> actions(1);
    actions[0].Conditions = sw::bcOverUpToOverDown;
    actions[0].Actions.Trace("press");
    w.Add(sw::DefineButton2(2, {rec}, actions));
    sw::TPlace place;
    place.CharacterId = 2;
    place.Name = "b";
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter a;
    for (sw::TPushValue v : {sw::TPushValue(false), sw::TPushValue(int32_t(1))}) {
        a.Push("b").Op(A::acGetVariable).Push("enabled").Push(v).Op(A::acSetMember);
        a.Push("b").Op(A::acGetVariable).Push("enabled").Op(A::acGetMember).Op(A::acTrace);
    }
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();
    TPlayed m(w);
    m.Click(50, 50);
    EXPECT_EQ(m.Sink.Lines, "false\ntrue\npress\n");
}
