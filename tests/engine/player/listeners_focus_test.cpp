// Key listeners and Selection.setFocus from scripts, through the real player: a clip taken off
// the stage hears no more broadcasts though it is still listed, and a movie clip takes the focus
// only once it asks for it.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

class TTraceLines : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Lines += line + "\n"; }
    std::string Lines;
};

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
