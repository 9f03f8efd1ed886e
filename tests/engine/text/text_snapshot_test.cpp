// TextSnapshot over static text written with the project's SWF writer: the characters of a
// clip's static text objects by depth, read, searched, selected and hit-tested by a script.
#include <gtest/gtest.h>

#include "engine/player/avm1_bridge.h"
#include "text_test_support.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/tags_media.h"

namespace sonavel::texttest {
namespace {

using namespace swfwriter;
using A = TActionCode;

class TLines : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Text += line + "\n"; }
    std::string Text;
};

std::string S(const char* s) { return s; }

// "ABCDEF" at depth 2 and "GHIJK" at depth 1, placed in that order: the snapshot follows depth.
// The script's lines are traced in order.
std::string RunSnapshotScript(const std::function<void(TActionWriter&)>& script) {
    TSwfWriter w(8, 400, 200, 12);
    TFixtureFont font("DejaVu Sans", U"ABCDEFGHIJK");
    w.Add(font.Tag(1, "Fixture"));
    w.Add(DefineText(2, {0, 4000, -400, 100}, {}, {font.Run(1, U"ABCDEF", 400, TColor::Rgb(0), 0, 0)}, 2));
    w.Add(DefineText(3, {0, 4000, -400, 100}, {}, {font.Run(1, U"GHIJK", 400, TColor::Rgb(0), 0, 0)}, 2));
    TPlace first;
    first.Depth = 2;
    first.CharacterId = 2;
    first.Matrix = TSwfMatrix::Translate(200, 1000); // the text's origin at (10, 50) pixels
    w.Add(PlaceObject2(first, 8));
    TPlace second;
    second.Depth = 1;
    second.CharacterId = 3;
    second.Matrix = TSwfMatrix::Translate(200, 2000);
    w.Add(PlaceObject2(second, 8));
    TActionWriter s;
    // var ts = _root.getTextSnapshot();
    s.Push({S("ts"), 0.0, S("_root")}).Op(A::acGetVariable).Push(S("getTextSnapshot")).Op(A::acCallMethod);
    s.Op(A::acDefineLocal);
    script(s);
    s.Stop();
    w.Add(DoAction(s));
    w.ShowFrame();

    EnsureGuiApp();
    TLines lines;
    player::TPlayerServices services;
    services.Trace = &lines;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    EXPECT_TRUE(p.Load(w.Finish(), "/tmp/sonavel-text-test/snapshot.swf").Ok());
    p.AdvanceFrame();
    return lines.Text;
}

// trace(ts.method(args...))
void TraceCall(TActionWriter& s, const char* method, std::vector<TPushValue> args) {
    size_t n = args.size();
    std::reverse(args.begin(), args.end());
    if (!args.empty()) s.Push(args);
    s.Push({double(n), S("ts")}).Op(A::acGetVariable).Push(S(method)).Op(A::acCallMethod).Op(A::acTrace);
}

TEST(TextSnapshot, ReadsAndSearchesTheClipsStaticTextByDepth) {
    std::string out = RunSnapshotScript([](TActionWriter& s) {
        TraceCall(s, "getCount", {});
        TraceCall(s, "getText", {0.0, 100.0});
        TraceCall(s, "getText", {3.0, 7.0, true});   // a line ending where the next text begins
        TraceCall(s, "getText", {-5.0, -2.0});       // the range keeps at least one character
        TraceCall(s, "getText", {1.0});              // too few arguments
        TraceCall(s, "findText", {0.0, S("ij"), false});
        TraceCall(s, "findText", {0.0, S("ij"), true});
        TraceCall(s, "findText", {9.0, S("IJ"), true}); // from the start given
        TraceCall(s, "findText", {0.0, S(""), true});
    });
    EXPECT_EQ(out, "11\nGHIJKABCDEF\nJK\nAB\nG\nundefined\n2\n-1\n-1\n-1\n");
}

TEST(TextSnapshot, SelectsCharactersAndFindsTheOneNearAPoint) {
    std::string out = RunSnapshotScript([](TActionWriter& s) {
        TraceCall(s, "getSelected", {0.0, 11.0});
        // ts.setSelected(4, 6, true): "K" and "A", across the two texts.
        s.Push({true, 6.0, 4.0, 3.0, S("ts")}).Op(A::acGetVariable).Push(S("setSelected")).Op(A::acCallMethod).Op(A::acPop);
        TraceCall(s, "getSelected", {0.0, 2.0});
        TraceCall(s, "getSelected", {3.0, 5.0});
        TraceCall(s, "getSelectedText", {true});
        // The first character of "ABCDEF" starts at (10, 50); a point just above its baseline.
        TraceCall(s, "hitTestTextNearPos", {12.0, 48.0, 0.0});
        TraceCall(s, "hitTestTextNearPos", {300.0, 150.0, 5.0}); // far from every glyph
    });
    EXPECT_EQ(out, "false\nfalse\ntrue\nK\nA\n5\n-1\n");
}

} // namespace
} // namespace sonavel::texttest
