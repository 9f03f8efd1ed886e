// Text fields from ActionScript, played by the real player: TextFormat's stored values, Selection
// over a field, and style sheets that turn a field's text into styled HTML.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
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

std::string S(const char* s) { return s; }

// A frame script written statement by statement.
struct TScript {
    sw::TActionWriter W;
    // obj.method(args...) with its result left on the stack.
    TScript& Call(const char* obj, const char* method, std::vector<sw::TPushValue> args) {
        std::reverse(args.begin(), args.end());
        if (!args.empty()) W.Push(args);
        W.Push({double(args.size()), S(obj)}).Op(A::acGetVariable).Push(S(method)).Op(A::acCallMethod);
        return *this;
    }
    TScript& Pop() { W.Op(A::acPop); return *this; }
    TScript& Trace() { W.Op(A::acTrace); return *this; }
    // trace(obj.member)
    TScript& TraceMember(const char* obj, const char* member) {
        W.Push(S(obj)).Op(A::acGetVariable).Push(S(member)).Op(A::acGetMember).Op(A::acTrace);
        return *this;
    }
    TScript& Set(const char* obj, const char* member, sw::TPushValue v) {
        W.Push(S(obj)).Op(A::acGetVariable).Push({S(member), v}).Op(A::acSetMember);
        return *this;
    }
    // var name = new Ctor() (Ctor a global, or Outer.Inner)
    TScript& New(const char* name, const char* ctor, const char* inner = nullptr) {
        W.Push(S(name));
        if (inner) W.Push({0.0, S(ctor)}).Op(A::acGetVariable).Push(S(inner)).Op(A::acNewMethod);
        else W.Push({0.0, S(ctor)}).Op(A::acNewObject);
        W.Op(A::acSetVariable);
        return *this;
    }
    TScript& TextField(const char* name) {
        W.Push({S(name), 20.0, 100.0, 200.0, 0.0, 0.0, 1.0, S(name), 6.0, S("_root")}).Op(A::acGetVariable);
        W.Push(S("createTextField")).Op(A::acCallMethod).Op(A::acPop);
        // name = _root[name]
        W.Push(S("_root")).Op(A::acGetVariable).Push(S(name)).Op(A::acGetMember).Op(A::acSetVariable);
        return *this;
    }
};

std::string Play(TScript& s, int version = 8) {
    sw::TSwfWriter w{uint8_t(version)};
    s.W.Stop();
    w.Add(sw::DoAction(s.W));
    w.ShowFrame();
    TTraceLines sink;
    player::TPlayerServices services;
    services.Trace = &sink;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    EXPECT_TRUE(p.Load(w.Finish(), "/tmp/sonavel-text-test/lesson.swf").Ok());
    p.AdvanceFrame();
    return sink.Lines;
}

} // namespace

TEST(TextScripts, TextFormatStoresValuesAsFlashNormalisesThem) {
    struct TCase {
        const char* Member;
        sw::TPushValue Value;
        const char* Swf8; // rounds half to even; only margins are kept at 0 or more
        const char* Swf7; // truncates; margins, indents and leading are kept at 0 or more
    } cases[] = {
        {"size", 2.5, "2", "2"},
        {"size", 3.5, "4", "3"},
        {"size", -3.5, "-4", "-3"},
        {"leftMargin", -3.0, "0", "0"},
        {"indent", -3.0, "-3", "0"},
        {"color", -1.0, "4294967295", "4294967295"},
        {"bold", S("x"), "true", "true"},
        {"align", S("bogus"), "null", "null"},
        {"align", S("CENTER"), "center", "center"},
        {"display", S("inline"), "inline", "inline"},
        {"display", S("other"), "block", "block"},
        {"size", sw::TPushNull{}, "null", "null"},
    };
    for (int version : {8, 7}) {
        TScript s;
        std::string expected;
        for (const TCase& c : cases) {
            s.New("f", "TextFormat").Set("f", c.Member, c.Value).TraceMember("f", c.Member);
            expected += std::string(version == 8 ? c.Swf8 : c.Swf7) + "\n";
        }
        EXPECT_EQ(Play(s, version), expected) << "SWF " << version;
    }
}

TEST(TextScripts, SelectionFocusesAFieldAndSelectsInIt) {
    TScript s;
    s.TextField("t").Set("t", "text", S("abcd"));
    s.Call("Selection", "setFocus", {S("t")}).Trace();
    s.Call("Selection", "getFocus", {}).Trace();
    // A field reached by a script shows all its text selected.
    s.Call("Selection", "getBeginIndex", {}).Trace().Call("Selection", "getEndIndex", {}).Trace();
    s.Call("Selection", "setSelection", {1.0, 3.0}).Pop();
    s.Call("Selection", "getBeginIndex", {}).Trace().Call("Selection", "getCaretIndex", {}).Trace();
    s.Call("Selection", "setFocus", {sw::TPushNull{}}).Pop();
    s.Call("Selection", "getFocus", {}).Trace();
    s.Call("Selection", "getBeginIndex", {}).Trace();
    EXPECT_EQ(Play(s), "true\n_level0.t\n0\n4\n1\n3\nnull\n-1\n");
}

TEST(TextScripts, StyleSheetRulesStyleAFieldsHtml) {
    TScript s;
    s.New("css", "TextField", "StyleSheet");
    s.Call("css", "parseCSS", {S(".red { color: #FF0000; font-size: 14px }  h { font-weight: bold }")}).Trace();
    s.Call("css", "parseCSS", {S("broken")}).Trace();
    s.Call("css", "getStyleNames", {}).Trace(); // newest first, as Flash enumerates
    s.W.Push({S(".red"), 1.0, S("css")}).Op(A::acGetVariable).Push(S("getStyle")).Op(A::acCallMethod);
    s.W.Push(S("fontSize")).Op(A::acGetMember).Op(A::acTrace); // the value as written, spaces after it kept
    s.Call("css", "getStyle", {S("missing")}).Trace();
    // transform: the rule as a TextFormat.
    s.W.Push({S(".red"), 1.0, S("css")}).Op(A::acGetVariable).Push(S("getStyle")).Op(A::acCallMethod);
    s.W.Push({1.0, S("css")}).Op(A::acGetVariable).Push(S("transform")).Op(A::acCallMethod);
    s.W.Push(S("color")).Op(A::acGetMember).Op(A::acTrace);
    // A field with a style sheet reads its text as HTML and gives back the source.
    s.TextField("t");
    s.W.Push(S("t")).Op(A::acGetVariable).Push(S("styleSheet")).Push(S("css")).Op(A::acGetVariable).Op(A::acSetMember);
    s.Set("t", "text", S("<span class=\"red\">x</span>y"));
    s.TraceMember("t", "text").TraceMember("t", "htmlText");
    s.Call("t", "getTextFormat", {0.0, 1.0});
    s.W.Push(S("color")).Op(A::acGetMember).Op(A::acTrace);
    EXPECT_EQ(Play(s), "true\nfalse\nh,.red\n14px \nnull\n16711680\nxy\n<span class=\"red\">x</span>y\n16711680\n");
}

TEST(TextScripts, SelectionListenersHearOfAFocusMoveOnce) {
    TScript s;
    s.TextField("a").TextField("b");
    // var l = {}; l.onSetFocus = function (o, n) { trace(o + " -> " + n); }; Selection.addListener(l);
    s.New("l", "Object");
    sw::TActionWriter body;
    body.Push(S("o")).Op(A::acGetVariable).Push(S(" -> ")).Op(A::acAdd2).Push(S("n")).Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
    s.W.Push(S("l")).Op(A::acGetVariable).Push(S("onSetFocus")).DefineFunction("", {"o", "n"}, body).Op(A::acSetMember);
    s.W.Push(S("l")).Op(A::acGetVariable).Push({1.0, S("Selection")}).Op(A::acGetVariable).Push(S("addListener")).Op(A::acCallMethod).Op(A::acPop);
    // Two moves in one script: the listeners hear of the final one only.
    s.Call("Selection", "setFocus", {S("a")}).Pop();
    s.Call("Selection", "setFocus", {S("b")}).Pop();
    s.W.Trace("script done");
    std::string out = Play(s);
    EXPECT_NE(out.find("script done\n"), std::string::npos);
    EXPECT_EQ(out.size(), std::string("script done\nnull -> _level0.b\n").size()) << out;
    EXPECT_NE(out.find("null -> _level0.b\n"), std::string::npos) << out;
}

TEST(TextScripts, FieldPropertiesLiveOnThePrototypeFromSwf6) {
    TScript s;
    s.TextField("t");
    // t.watch("text", function (p, o, n) { return n + "!"; }): the watcher's result is what is set.
    sw::TActionWriter body;
    body.Push(S("n")).Op(A::acGetVariable).Push(S("!")).Op(A::acAdd2).Op(A::acReturn);
    s.W.DefineFunction("", {"p", "o", "n"}, body);
    s.W.Push({S("text"), 2.0, S("t")}).Op(A::acGetVariable).Push(S("watch")).Op(A::acCallMethod).Op(A::acPop);
    s.Set("t", "text", S("hi")).TraceMember("t", "text");
    // On an object that is not a field the getters read undefined.
    s.New("o", "TextField").TraceMember("o", "text");
    // antiAliasType and gridFitType keep only the names Flash Player knows.
    s.Set("t", "antiAliasType", S("advanced")).Set("t", "antiAliasType", S("other")).TraceMember("t", "antiAliasType");
    s.Set("t", "gridFitType", S("none")).Set("t", "gridFitType", S("x")).TraceMember("t", "gridFitType");
    EXPECT_EQ(Play(s, 8), "hi!\nundefined\nadvanced\nnone\n");
    // SWF 6 has no anti-aliasing properties: a script's value is an ordinary member.
    TScript s6;
    s6.TextField("t").Set("t", "gridFitType", S("x")).TraceMember("t", "gridFitType");
    EXPECT_EQ(Play(s6, 6), "x\n");
}

TEST(TextScripts, FieldValuesAreStoredAsFlashPlayerStoresThem) {
    TScript s;
    s.TextField("t").Set("t", "autoSize", S("RIGHT")).TraceMember("t", "autoSize"); // names in any case
    s.Set("t", "autoSize", S("none"));
    // Twenty lines in a 100-pixel field: the top line is kept 0-based in 32 bits, so the line given
    // less one wraps.
    s.Set("t", "multiline", true).Set("t", "text", S("1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r11\r12\r13\r14\r15\r16\r17\r18\r19\r20"));
    s.Set("t", "scroll", 2147483648.0); // -2^31 less one: the largest line
    s.W.Push(S("t")).Op(A::acGetVariable).Push(S("scroll")).Op(A::acGetMember);
    s.W.Push(S("t")).Op(A::acGetVariable).Push(S("maxscroll")).Op(A::acGetMember).Op(A::acEquals2).Op(A::acTrace);
    s.Set("t", "scroll", 767100486418433.0).TraceMember("t", "scroll"); // wraps to 1
    // createTextField takes whole pixels; a negative size reaches back from the origin.
    s.Call("_root", "createTextField", {S("n"), 2.0, 50.9, 50.0, -50.0, -30.0}).Pop();
    s.W.Push(S("n")).Push(S("_root")).Op(A::acGetVariable).Push(S("n")).Op(A::acGetMember).Op(A::acSetVariable);
    s.TraceMember("n", "_x").TraceMember("n", "_width").TraceMember("n", "_height");
    EXPECT_EQ(Play(s), "right\ntrue\n1\n50\n50\n30\n");
}
