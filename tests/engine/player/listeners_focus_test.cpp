// Key listeners and Selection.setFocus from scripts, through the real player: a clip taken off
// the stage hears no more broadcasts though it is still listed, and a movie clip takes the focus
// only once it asks for it; tabIndex as buttons and clips keep it.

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

// target.method(args...) with the result left on the stack; args as pushed, last first.
void CallMethod(sw::TActionWriter& a, const std::string& target, const std::string& method,
                std::vector<sw::TPushValue> argsLastFirst) {
    int32_t n = int32_t(argsLastFirst.size());
    if (n) a.Push(std::move(argsLastFirst));
    a.Push(n).Push(target).Op(A::acGetVariable).Push(method).Op(A::acCallMethod);
}

// name = this.createEmptyMovieClip(name, depth); name.onKeyDown = function() { trace(name + " hears"); }
void ListeningClip(sw::TActionWriter& a, const std::string& name, int32_t depth) {
    a.Push(name);
    CallMethod(a, "this", "createEmptyMovieClip", {depth, name});
    a.Op(A::acSetVariable);
    sw::TActionWriter body;
    body.Trace(name + " hears");
    a.Push(name).Op(A::acGetVariable).Push("onKeyDown").DefineFunction("", {}, body).Op(A::acSetMember);
}

} // namespace

TEST(ScriptListeners, RemovedClipHearsNoKeysAndClipsAskForFocus) {
    sw::TSwfWriter w(8);
    sw::TActionWriter a;
    ListeningClip(a, "gone", 1);
    ListeningClip(a, "kept", 2);
    // Key.addListener(gone); Key.addListener(kept)
    for (const char* n : {"gone", "kept"}) {
        a.Push(n).Op(A::acGetVariable).Push(1).Push("Key").Op(A::acGetVariable).Push("addListener").Op(A::acCallMethod);
        a.Op(A::acPop);
    }
    CallMethod(a, "gone", "removeMovieClip", {});
    a.Op(A::acPop);
    // A clip that never asked for the focus is refused; once focusEnabled, it takes it.
    a.Push("kept").Op(A::acGetVariable).Push(1).Push("Selection").Op(A::acGetVariable).Push("setFocus").Op(A::acCallMethod);
    a.Op(A::acTrace);
    a.Push("kept").Op(A::acGetVariable).Push("focusEnabled").Push(true).Op(A::acSetMember);
    a.Push("kept").Op(A::acGetVariable).Push(1).Push("Selection").Op(A::acGetVariable).Push("setFocus").Op(A::acCallMethod);
    a.Op(A::acTrace);
    // Focus gone again, so only Key's broadcast reaches the clip.
    a.Push(sw::TPushNull{}).Push(1).Push("Selection").Op(A::acGetVariable).Push("setFocus").Op(A::acCallMethod).Op(A::acPop);
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();

    TTraceLines sink;
    player::TPlayerServices services;
    services.Trace = &sink;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    ASSERT_TRUE(p.Load(w.Finish(), "/tmp/sonavel-listeners/lesson.swf").Ok());
    p.AdvanceFrame();
    p.Stage()->KeyDown(32, 32);
    p.AdvanceFrame();
    EXPECT_EQ(sink.Lines, "false\ntrue\nkept hears\n");
}

// tabIndex of a button and of a clip: kept as a signed 32-bit number (its lowest value for
// what is no number or out of range), unset by undefined; a button lists it in for-in, a clip not.
TEST(ScriptListeners, TabIndexKeptAsSigned32BitNumber) {
    sw::TSwfWriter w(8);
    sw::TShapeBuilder square;
    square.SetFill1(square.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
    square.Rectangle(0, 0, 400, 400);
    w.Add(sw::DefineShape(1, square));
    sw::TButtonRecord rec;
    rec.CharacterId = 1;
    w.Add(sw::DefineButton2(2, {rec}, {}));
    sw::TPlace place;
    place.CharacterId = 2;
    place.Name = "b";
    w.Add(sw::PlaceObject2(place));
    sw::TActionWriter a;
    a.Push("c");
    CallMethod(a, "this", "createEmptyMovieClip", {int32_t(2), std::string("c")});
    a.Op(A::acSetVariable);
    std::vector<sw::TPushValue> values{2147483647.0, 2147483648.0, std::string("x"), 1.9, -4.5, -2147483648.0,
                                       sw::TPushUndefined{}};
    for (const char* target : {"b", "c"})
        for (const auto& v : values) {
            a.Push(target).Op(A::acGetVariable).Push("tabIndex").Push(v).Op(A::acSetMember);
            a.Push(target).Op(A::acGetVariable).Push("tabIndex").Op(A::acGetMember).Op(A::acTrace);
        }
    for (const char* target : {"b", "c"}) {
        // for (k in target) if (k === "tabIndex") trace(target + " lists tabIndex");
        std::string loop = std::string("loop_") + target, end = std::string("end_") + target;
        a.Push(target).Op(A::acGetVariable).Op(A::acEnumerate2);
        a.Label(loop).StoreRegister(0).Push(sw::TPushNull{}).Op(A::acEquals2).If(end);
        a.Push({sw::TPushRegister{0}, std::string("tabIndex")}).Op(A::acStrictEquals).Op(A::acNot).If(loop);
        a.Trace(std::string(target) + " lists tabIndex").Jump(loop);
        a.Label(end);
    }
    a.Stop();
    w.Add(sw::DoAction(a));
    w.ShowFrame();

    TTraceLines sink;
    player::TPlayerServices services;
    services.Trace = &sink;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    ASSERT_TRUE(p.Load(w.Finish(), "/tmp/sonavel-listeners/lesson.swf").Ok());
    p.AdvanceFrame();
    const std::string kept = "2147483647\n-2147483648\n-2147483648\n1\n-4\n-2147483648\nundefined\n";
    EXPECT_EQ(sink.Lines, kept + kept + "b lists tabIndex\n");
}
