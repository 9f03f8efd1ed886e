// The core rules of the virtual machine as tables of script and expected trace: which operand a
// conversion reaches first, what each file version makes of strings and objects, how functions
// fill their registers and what `this` is, and the order and limits of property lookups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel::avm1;
using sonavel::swfwriter::TActionWriter;
using sonavel::swfwriter::TPushNull;
using sonavel::swfwriter::TPushRegister;
using sonavel::swfwriter::TPushUndefined;
using sonavel::swfwriter::TPushValue;
using A = sonavel::swfwriter::TActionCode;
namespace sw = sonavel::swfwriter;

namespace {

class TTraceHost : public IHost {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

std::string S(const char* s) { return std::string(s); }

std::string RunScript(const TActionWriter& w, int version, int maxDepth = 256) {
    TTraceHost host;
    TVm vm(version, &host);
    vm.SetLimits({maxDepth, 15});
    TObject* root = vm.NewObject();
    vm.RunBlock(w.Bytes(), root, version);
    std::string out;
    for (auto& l : host.Lines) out += l + "\n";
    return out;
}

// name = {method: function () { trace(name); return result; }}
TActionWriter& ObjectWith(TActionWriter& w, const std::string& name, const char* method, TPushValue result) {
    TActionWriter body;
    body.Trace(name).Push(result).Op(A::acReturn);
    w.Push({name, S(method)}).DefineFunction("", {}, body).Push(1.0).Op(A::acInitObject).Op(A::acSetVariable);
    return w;
}

TActionWriter& Get(TActionWriter& w, const std::string& name) { return w.Push(name).Op(A::acGetVariable); }

// trace(a OP b) for two objects whose valueOf traces its name.
TActionWriter TwoObjects(A op, TPushValue a, TPushValue b) {
    TActionWriter w;
    ObjectWith(w, "a", "valueOf", a);
    ObjectWith(w, "b", "valueOf", b);
    Get(w, "a");
    Get(w, "b");
    w.Op(op).Op(A::acTrace);
    return w;
}

TActionWriter TraceOf(std::vector<TPushValue> values, A op) {
    TActionWriter w;
    w.Push(std::move(values)).Op(op).Op(A::acTrace);
    return w;
}

// x = 5; trace(eval(":x"))
TActionWriter ColonX() {
    TActionWriter w;
    w.Push({S("x"), 5.0}).Op(A::acSetVariable).Push(S(":x")).Op(A::acGetVariable).Op(A::acTrace);
    return w;
}

} // namespace

TEST(Avm1CoreRules, ConversionsAndComparisons) {
    TActionWriter toStringNumber;
    ObjectWith(toStringNumber, "o", "toString", 5.0);
    Get(toStringNumber, "o").Op(A::acTrace);
    TActionWriter objectWithoutPrimitive; // a's valueOf gives an object: b is never asked
    {
        TActionWriter body;
        body.Trace("a").Push(0.0).Op(A::acInitObject).Op(A::acReturn);
        objectWithoutPrimitive.Push({S("a"), S("valueOf")}).DefineFunction("", {}, body).Push(1.0).Op(A::acInitObject).Op(A::acSetVariable);
        ObjectWith(objectWithoutPrimitive, "b", "valueOf", 1.0);
        Get(objectWithoutPrimitive, "a");
        Get(objectWithoutPrimitive, "b");
        objectWithoutPrimitive.Op(A::acLess2).Op(A::acTrace);
    }
    TActionWriter swf4Globals; // trace(NaN == 0): SWF 4 has no global NaN
    Get(swf4Globals, "NaN").Push(0.0).Op(A::acEquals).Op(A::acTrace);
    TActionWriter swf4Function; // a function keeps SWF 5 booleans even in a SWF 4 movie
    {
        TActionWriter body;
        body.Push({1.0, 1.0}).Op(A::acEquals2).Op(A::acTrace);
        swf4Function.DefineFunction("f", {}, body).Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop);
        swf4Function.Push({1.0, 1.0}).Op(A::acEquals2).Op(A::acTrace);
    }
    struct {
        const char* Name;
        TActionWriter Code;
        int Version;
        const char* Expected;
    } cases[] = {
        {"swf4 equals converts the right side first", TwoObjects(A::acEquals, 1.0, S("1")), 4, "b\na\n1\n"},
        {"swf4 less converts the left side first", TwoObjects(A::acLess, 1.0, 2.0), 4, "a\nb\n1\n"},
        {"add converts the right side first", TwoObjects(A::acAdd2, 1.0, 2.0), 8, "b\na\n3\n"},
        {"less2 stops at an object without a primitive", std::move(objectWithoutPrimitive), 8, "a\nfalse\n"},
        {"toString giving a number names the type", std::move(toStringNumber), 8, "o\n[type Object]\n"},
        {"swf4 sees no global NaN", std::move(swf4Globals), 4, "1\n"},
        {"swf4 :x names nothing", ColonX(), 4, "undefined\n"},
        {"swf5 :x is the timeline's x", ColonX(), 5, "5\n"},
        {"swf4 functions follow swf5", std::move(swf4Function), 4, "true\n1\n"},
        {"swf5 reads no hex", TraceOf({S("0x10")}, A::acToNumber), 5, "NaN\n"},
        {"swf6 hex with a sign after 0x", TraceOf({S("0x-10")}, A::acToNumber), 6, "-16\n"},
        {"swf6 string as boolean", TraceOf({S("0x-10")}, A::acNot), 6, "false\n"},
    };
    for (auto& c : cases) EXPECT_EQ(RunScript(c.Code, c.Version), c.Expected) << c.Name;
}

TEST(Avm1CoreRules, FunctionRegistersAndThis) {
    auto traceRegisters = [](int count) {
        TActionWriter body;
        for (int r = 1; r <= count; ++r) body.Push(TPushRegister{uint8_t(r)}).Op(A::acTypeOf).Op(A::acTrace);
        return body;
    };
    // No _parent (the timeline here has none): _global takes the register _parent would have had.
    TActionWriter noParent;
    noParent.DefineFunction2("f", 3, sw::ffSuppressThis | sw::ffPreloadParent | sw::ffPreloadGlobal, {}, traceRegisters(2));
    noParent.Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop);
    // this preloaded and suppressed keeps its register empty; the arguments are loaded anyway.
    TActionWriter suppressed;
    suppressed.DefineFunction2("f", 3,
                               sw::ffPreloadThis | sw::ffSuppressThis | sw::ffPreloadArguments | sw::ffSuppressArguments,
                               {}, traceRegisters(2));
    suppressed.Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop);
    // this = "text" holds for the rest of the block.
    TActionWriter assigned;
    assigned.Push({S("this"), S("text")}).Op(A::acSetVariable);
    assigned.Push(S("this")).Op(A::acGetVariable).Op(A::acTypeOf).Op(A::acTrace);
    // A nested function called plainly runs with the outer call's locals as this: they have no
    // toString, unlike the timeline object.
    TActionWriter nested;
    {
        TActionWriter inner;
        inner.Push(S("this")).Op(A::acGetVariable).Push(S("marker")).Op(A::acGetMember).Op(A::acTrace);
        TActionWriter outer;
        outer.DefineFunction("inner", {}, inner).Push({0.0, S("inner")}).Op(A::acCallFunction).Op(A::acPop);
        nested.Push({S("marker"), S("timeline")}).Op(A::acSetVariable);
        nested.DefineFunction("outer", {}, outer).Push({0.0, S("outer")}).Op(A::acCallFunction).Op(A::acPop);
    }
    // SWF 5: a function that preloads this has no `this` name (ordinary, undefined variable).
    TActionWriter swf5This;
    {
        TActionWriter body;
        body.Push(S("this")).Op(A::acGetVariable).Op(A::acTypeOf).Op(A::acTrace);
        swf5This.DefineFunction2("f", 2, sw::ffPreloadThis, {}, body).Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop);
    }
    // function B() { super(); } B extends Array; b = new B(); b[3] = 1; trace(b.length)
    TActionWriter superArray;
    {
        TActionWriter body;
        body.Push({0.0, S("super")}).Op(A::acCallFunction).Op(A::acPop);
        superArray.DefineFunction("B", {}, body);
        Get(superArray, "B");
        Get(superArray, "Array").Op(A::acExtends);
        superArray.Push({S("b"), 0.0, S("B")}).Op(A::acNewObject).Op(A::acSetVariable);
        Get(superArray, "b").Push({3.0, 1.0}).Op(A::acSetMember);
        Get(superArray, "b").Push(S("length")).Op(A::acGetMember).Op(A::acTrace);
    }
    struct {
        const char* Name;
        TActionWriter Code;
        int Version;
        const char* Expected;
    } cases[] = {
        {"super() into Array makes an array", std::move(superArray), 8, "4\n"},
        {"missing _parent takes no register", std::move(noParent), 8, "object\nundefined\n"},
        {"suppressed preload stays empty", std::move(suppressed), 8, "undefined\nobject\n"},
        {"this may be assigned", std::move(assigned), 8, "string\n"},
        {"plain call from locals", std::move(nested), 8, "undefined\n"},
        {"swf5 preloaded this is no name", std::move(swf5This), 5, "undefined\n"},
    };
    for (auto& c : cases) EXPECT_EQ(RunScript(c.Code, c.Version), c.Expected) << c.Name;
}

TEST(Avm1CoreRules, LookupOrderAndLimits) {
    // b = {c: 1, e: 2} over a = {a, b, c} with d added last: inherited names first.
    TActionWriter enumerate;
    enumerate.Push({S("a"), S("a"), 1.0, S("b"), 2.0, S("c"), 3.0, 3.0}).Op(A::acInitObject).Op(A::acSetVariable);
    Get(enumerate, "a").Push({S("d"), 4.0}).Op(A::acSetMember);
    enumerate.Push({S("b"), S("__proto__")});
    Get(enumerate, "a").Push(1.0).Op(A::acInitObject).Op(A::acSetVariable);
    Get(enumerate, "b").Push({S("c"), 5.0}).Op(A::acSetMember);
    Get(enumerate, "b").Push({S("e"), 6.0}).Op(A::acSetMember);
    Get(enumerate, "b").Op(A::acEnumerate2);
    enumerate.Label("next").StoreRegister(0).Push(TPushNull{}).Op(A::acEquals2).If("done");
    enumerate.Push(TPushRegister{0}).Op(A::acTrace).Jump("next").Label("done");
    // A count of more pairs than the stack holds takes nothing.
    TActionWriter badCount;
    badCount.Push({S("kept"), 4294967297.0}).Op(A::acInitObject).Op(A::acTrace).Op(A::acTrace);
    // a.__proto__ = a; trace(a.x) stops the block.
    TActionWriter loop;
    loop.Push({S("a"), 0.0}).Op(A::acInitObject).Op(A::acSetVariable);
    Get(loop, "a").Push(S("__proto__"));
    Get(loop, "a").Op(A::acSetMember);
    Get(loop, "a").Push(S("x")).Op(A::acGetMember).Op(A::acTrace).Trace("not reached");
    // Recursion: with a limit of 3 the block and two calls fit.
    TActionWriter recursion;
    {
        TActionWriter body;
        body.Trace("in").Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop);
        recursion.DefineFunction("f", {}, body).Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop).Trace("not reached");
    }
    // o.addProperty("prop", get, set) where the setter stores "f" and the getter reads o.prop:
    // both nest to the limit; the outer assignment is what the innermost getter finds.
    TActionWriter virtualNesting;
    {
        TActionWriter setter, getter;
        Get(setter, "o").Push({S("prop"), S("f")}).Op(A::acSetMember);
        Get(getter, "o").Push(S("prop")).Op(A::acGetMember).Op(A::acReturn);
        virtualNesting.Push({S("o"), 0.0}).Op(A::acInitObject).Op(A::acSetVariable);
        virtualNesting.DefineFunction("", {}, setter).DefineFunction("", {}, getter).Push({S("prop"), 3.0});
        Get(virtualNesting, "o").Push(S("addProperty")).Op(A::acCallMethod).Op(A::acPop);
        Get(virtualNesting, "o").Push({S("prop"), S("b")}).Op(A::acSetMember);
        Get(virtualNesting, "o").Push(S("prop")).Op(A::acGetMember).Op(A::acTrace);
    }
    struct {
        const char* Name;
        TActionWriter Code;
        int MaxDepth;
        const char* Expected;
    } cases[] = {
        {"getter past the nesting limit", std::move(virtualNesting), 256, "b\n"},
        {"for-in order", std::move(enumerate), 256, "d\na\nb\ne\nc\n"},
        {"init object count past the stack", std::move(badCount), 256, "undefined\nkept\n"},
        {"looping prototype chain", std::move(loop), 256, ""},
        {"recursion limit counts the block", std::move(recursion), 3, "in\nin\n"},
    };
    for (auto& c : cases) EXPECT_EQ(RunScript(c.Code, 8, c.MaxDepth), c.Expected) << c.Name;
}
