// Action blocks assembled with the project's writer, run on the VM, compared by trace output.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel::avm1;
using sonavel::swfwriter::TActionCode;
using sonavel::swfwriter::TActionWriter;
using sonavel::swfwriter::TPushNull;
using sonavel::swfwriter::TPushUndefined;
using A = TActionCode;

namespace {

// Keeps traced lines in order and without line ends. Scripts hand their results to the tests
// through these lines, which Joined then turns into one string to compare.
class TTraceHost : public IHost {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

std::string S(const char* s) { return std::string(s); }

// Each call builds its own host and VM, so variables and functions from one run can't reach the
// next. The version goes both to the VM and to the block.
std::vector<std::string> RunCode(const TActionWriter& w, int version = 8) {
    TTraceHost host;
    TVm vm(version, &host);
    TObject* root = vm.NewObject();
    auto bytes = w.Bytes();
    vm.RunBlock(bytes, root, version);
    return host.Lines;
}

// Ending every line, the last included, keeps one empty traced line ("\n") apart from no trace at
// all ("").
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

// trace(a OP b)
TActionWriter Binary(sonavel::swfwriter::TPushValue a, sonavel::swfwriter::TPushValue b, A op) {
    TActionWriter w;
    // b ends on top of the stack and is the right operand: 7 modulo 3 traces 1, where the reverse
    // order would give 3.
    w.Push({a, b}).Op(op).Op(A::acTrace);
    return w;
}

} // namespace

TEST(Avm1Interpreter, OperatorTable) {
    // Version selects the rules a row runs under, which is why 1 / 0 appears twice with different
    // results. The bit rows work on 32 bits: -1 is all ones, and shifting it right by 28 leaves
    // four of them, 15; 1 shifted left by 31 lands on the sign bit; 1100 and 1010 share only 1000,
    // 8.
    struct {
        const char* Name;
        TActionWriter Code;
        int Version;
        const char* Expected;
    } cases[] = {
        {"add numbers", Binary(1.5, 2.0, A::acAdd2), 8, "3.5\n"},
        {"add string", Binary(S("a"), 2.0, A::acAdd2), 8, "a2\n"},
        {"swf4 add coerces", Binary(S("3"), S("4"), A::acAdd), 4, "7\n"},
        {"divide by zero", Binary(1.0, 0.0, A::acDivide), 8, "Infinity\n"},
        {"swf4 divide by zero", Binary(1.0, 0.0, A::acDivide), 4, "#ERROR#\n"},
        {"modulo", Binary(7.0, 3.0, A::acModulo), 8, "1\n"},
        {"less NaN is undefined", Binary(S("x"), 1.0, A::acLess2), 8, "undefined\n"},
        {"string compare", Binary(S("abc"), S("abd"), A::acLess2), 8, "true\n"},
        {"swf4 booleans are numbers", Binary(1.0, 2.0, A::acLess), 4, "1\n"},
        {"equals null undefined", Binary(TPushNull{}, TPushUndefined{}, A::acEquals2), 8, "true\n"},
        {"strict equals", Binary(TPushNull{}, TPushUndefined{}, A::acStrictEquals), 8, "false\n"},
        {"string number equality", Binary(S("1"), 1.0, A::acEquals2), 8, "true\n"},
        {"urshift", Binary(-1.0, 28.0, A::acBitURShift), 8, "15\n"},
        {"lshift wraps", Binary(1.0, 31.0, A::acBitLShift), 8, "-2147483648\n"},
        {"bitand", Binary(12.0, 10.0, A::acBitAnd), 8, "8\n"},
        {"undefined in swf6", Binary(S(""), TPushUndefined{}, A::acAdd2), 6, "\n"},
        {"undefined in swf7", Binary(S(""), TPushUndefined{}, A::acAdd2), 7, "undefined\n"},
    };
    for (auto& c : cases) EXPECT_EQ(Joined(RunCode(c.Code, c.Version)), c.Expected) << c.Name;
}

// The number readers' quirks as Flash Player shows them.
TEST(Avm1Interpreter, ParseIntAndParseFloatQuirks) {
    // 4294967297 is 2^32 + 1, so the wrapped exponent is 1 and the result 10. After a second dot
    // the digits go on as part of the fraction, but an exponent there no longer counts:
    // "1.2345.6e50" stays 1.23456.
    struct {
        const char* Function;
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"parseInt", "0x-100", "-256\n"},     // a sign may follow the hex mark
        {"parseInt", " 0x100", "0\n"},        // the hex mark counts only at the very start
        {"parseInt", "-0x100", "NaN\n"},      // a sign before it drops the zero
        {"parseInt", "-0100", "-64\n"},       // octal after a sign
        {"parseInt", "  077", "77\n"},        // but not after spaces
        {"parseInt", "077 ", "77\n"},         // nor with anything after the digits
        {"parseFloat", "1e4294967297", "10\n"},  // the exponent wraps at 32 bits
        {"parseFloat", "1.2345.678", "1.2345678\n"},
        {"parseFloat", "1.2345.6e50", "1.23456\n"},
        {"parseFloat", "-034.1+e20", "-34.1\n"},
    };
    for (auto& c : cases) {
        TActionWriter w;
        // A call takes the function name from the top, then the argument count, then that many
        // arguments, so the text lies deepest.
        w.Push({S(c.Text), 1.0, S(c.Function)}).Op(A::acCallFunction).Op(A::acTrace);
        EXPECT_EQ(Joined(RunCode(w)), c.Expected) << c.Function << "(" << c.Text << ")";
    }
}

TEST(Avm1Interpreter, VariablesPathsAndCase) {
    TActionWriter w;
    w.Push({S("Foo"), 5.0}).Op(A::acSetVariable);
    w.Push(S("foo")).Op(A::acGetVariable).Op(A::acTrace);
    // The same code runs twice, each time on a new VM, so the second result can't come from the
    // Foo set by the first.
    EXPECT_EQ(Joined(RunCode(w, 6)), "5\n");  // names ignore case up to SWF 6
    EXPECT_EQ(Joined(RunCode(w, 7)), "undefined\n");

    TActionWriter o; // o = {}; o.a = {b: 3}; trace(eval("o.a.b"))
    // The name "o" is pushed before the object is built. InitObject consumes only the 0, its count
    // of pairs, and leaves the object above the name, as SetVariable needs.
    o.Push({S("o"), 0.0}).Op(A::acInitObject).Op(A::acSetVariable);
    // InitObject takes the count 1, the value 3 and the name "b", leaving o, "a" and {b: 3} for
    // SetMember.
    o.Push(S("o")).Op(A::acGetVariable).Push({S("a"), S("b"), 3.0, 1.0}).Op(A::acInitObject).Op(A::acSetMember);
    // The whole dotted path goes to GetVariable as one name, with no GetMember, so resolving the
    // path is the VM's work.
    o.Push(S("o.a.b")).Op(A::acGetVariable).Op(A::acTrace);
    EXPECT_EQ(Joined(RunCode(o)), "3\n");
}

TEST(Avm1Interpreter, FunctionsRegistersAndRecursion) {
    // function fact(n) { if (n <= 1) return 1; return n * fact(n - 1); } trace(fact(10));
    TActionWriter body;
    // n <= 1 is written as not (n > 1), and If jumps to "base" when that holds.
    body.Push(S("n")).Op(A::acGetVariable).Push(1.0).Op(A::acGreater).Op(A::acNot).If("base");
    // This n waits on the stack while the recursive call runs and becomes Multiply's left operand,
    // so a call must leave its caller's operands untouched.
    body.Push(S("n")).Op(A::acGetVariable);
    body.Push(S("n")).Op(A::acGetVariable).Push(1.0).Op(A::acSubtract).Push({1.0, S("fact")}).Op(A::acCallFunction);
    body.Op(A::acMultiply).Op(A::acReturn);
    body.Label("base").Push(1.0).Op(A::acReturn);
    TActionWriter w;
    w.DefineFunction("fact", {"n"}, body);
    w.Push({10.0, 1.0, S("fact")}).Op(A::acCallFunction).Op(A::acTrace);
    EXPECT_EQ(Joined(RunCode(w)), "3628800\n");

    // DefineFunction2 with a parameter in register 2 and this preloaded into register 1.
    TActionWriter body2;
    // The body reads its parameter by register number, not by the name "word"; register 1 is
    // already taken by the preloaded this.
    body2.Push({sonavel::swfwriter::TPushRegister{2}, S("!")}).Op(A::acAdd2).Op(A::acReturn);
    TActionWriter w2;
    w2.DefineFunction2("shout", 3, sonavel::swfwriter::ffPreloadThis | sonavel::swfwriter::ffSuppressArguments,
                       {{2, "word"}}, body2);
    w2.Push({S("hey"), 1.0, S("shout")}).Op(A::acCallFunction).Op(A::acTrace);
    EXPECT_EQ(Joined(RunCode(w2)), "hey!\n");
}

TEST(Avm1Interpreter, TryCatchFinally) {
    TActionWriter tryBody, catchBody, finallyBody;
    // The trace after the throw must stay out of the output, which shows that a throw leaves the
    // body at once.
    tryBody.Trace("try").Push(S("boom")).Op(A::acThrow).Trace("not reached");
    // The thrown value is found under "e", the name given to Try below; the two must agree.
    catchBody.Push(S("e")).Op(A::acGetVariable).Op(A::acTrace);
    finallyBody.Trace("finally");
    TActionWriter w;
    w.Try(tryBody, &catchBody, &finallyBody, "e");
    w.Trace("after");
    EXPECT_EQ(Joined(RunCode(w)), "try\nboom\nfinally\nafter\n");

    TActionWriter uncaught;
    // With no catch the block ends, and the error reaches the host as an ordinary trace line.
    uncaught.Push(S("Oh no!")).Op(A::acThrow).Trace("not reached");
    EXPECT_EQ(Joined(RunCode(uncaught)), "Warning: Uncaught exception, Oh no!\n");
}

TEST(Avm1Interpreter, ClassesWithExtendsAndSuper) {
    // function A() { this.x = 1 } A.prototype.f = function () { return "A.f" }
    // function B() { super(); } B extends A; B.prototype.f = function () { return "B>" + super.f() }
    TActionWriter aCtor, aF, bCtor, bF;
    aCtor.Push(S("this")).Op(A::acGetVariable).Push({S("x"), 1.0}).Op(A::acSetMember);
    aF.Push(S("A.f")).Op(A::acReturn);
    // The 0 is the argument count. The result of super() is popped, since the constructor has no
    // use for it.
    bCtor.Push({0.0, S("super")}).Op(A::acCallFunction).Op(A::acPop);
    // "B>" stays at the bottom while super.f() is called; its result lands above it, so Add2 joins
    // them in the order "B>A.f".
    bF.Push(S("B>")).Push({0.0, S("super")}).Op(A::acGetVariable).Push(S("f")).Op(A::acCallMethod).Op(A::acAdd2).Op(A::acReturn);
    TActionWriter w;
    w.DefineFunction("A", {}, aCtor);
    w.DefineFunction("B", {}, bCtor);
    // Extends gives B a new prototype object, so it must run before B.prototype.f is set; a method
    // stored earlier would be lost with the old prototype.
    w.Push(S("B")).Op(A::acGetVariable).Push(S("A")).Op(A::acGetVariable).Op(A::acExtends);
    w.Push(S("A")).Op(A::acGetVariable).Push(S("prototype")).Op(A::acGetMember).Push(S("f"));
    // The function is left on the stack as the value for SetMember, above the prototype and "f".
    w.DefineFunction("", {}, aF).Op(A::acSetMember);
    w.Push(S("B")).Op(A::acGetVariable).Push(S("prototype")).Op(A::acGetMember).Push(S("f"));
    w.DefineFunction("", {}, bF).Op(A::acSetMember);
    w.Push({S("b"), 0.0, S("B")}).Op(A::acNewObject).Op(A::acSetVariable);
    w.Push({0.0, S("b")}).Op(A::acGetVariable).Push(S("f")).Op(A::acCallMethod).Op(A::acTrace);
    // x is 1 only if super() ran A's constructor with the new B object as its this.
    w.Push(S("b")).Op(A::acGetVariable).Push(S("x")).Op(A::acGetMember).Op(A::acTrace);
    w.Push(S("b")).Op(A::acGetVariable).Push(S("A")).Op(A::acGetVariable).Op(A::acInstanceOf).Op(A::acTrace);
    EXPECT_EQ(Joined(RunCode(w)), "B>A.f\n1\ntrue\n");
}

// Hostile scripts: each is stopped, said once, and the next block still runs.
TEST(Avm1Interpreter, EndlessLoopIsStopped) {
    TTraceHost host;
    TVm vm(8, &host);
    // The loop makes no calls, so the nesting limit can't end it; the second limit, 0.3, has to.
    vm.SetLimits({256, 0.3});
    TObject* root = vm.NewObject();
    TActionWriter loop;
    loop.Label("top").Jump("top");
    auto start = std::chrono::steady_clock::now();
    vm.RunBlock(loop.Bytes(), root, 8);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Far above the 0.3 limit, so a slow machine still passes.
    EXPECT_LT(seconds, 5.0);
    TActionWriter next;
    next.Trace("still playing");
    // Same VM and root as the stopped block: hitting the limit ends that block, not the VM. The
    // expected output also shows that the stop adds no trace line.
    vm.RunBlock(next.Bytes(), root, 8);
    EXPECT_EQ(Joined(host.Lines), "still playing\n");
}

TEST(Avm1Interpreter, UnboundedRecursionIsStopped) {
    TActionWriter body;
    // The trace comes before the call, so each level entered leaves exactly one "in".
    body.Trace("in").Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acReturn);
    TActionWriter w;
    w.DefineFunction("f", {}, body);
    // "not reached" shows that the limit abandons the whole block, not just the innermost call.
    w.Push({0.0, S("f")}).Op(A::acCallFunction).Op(A::acPop).Trace("not reached");
    TTraceHost host;
    TVm vm(8, &host);
    vm.SetLimits({4, 15});
    TObject* root = vm.NewObject();
    vm.RunBlock(w.Bytes(), root, 8);
    TActionWriter next;
    next.Trace("next block");
    vm.RunBlock(next.Bytes(), root, 8);
    // The block itself is the first of the four levels.
    EXPECT_EQ(Joined(host.Lines), "in\nin\nin\nnext block\n");
}

TEST(Avm1Interpreter, HugeArrayKeepsOnlyItsLength) {
    // An array's length is a signed 32-bit number, so two billion is about the largest there is.
    TActionWriter w; // a = new Array(2000000000); trace(a.length); a.push(1); trace(a.length)
    w.Push({S("a"), 2000000000.0, 1.0, S("Array")}).Op(A::acNewObject).Op(A::acSetVariable);
    w.Push(S("a")).Op(A::acGetVariable).Push(S("length")).Op(A::acGetMember).Op(A::acTrace);
    // The first 1.0 is the element and the second the argument count. push returns the new length,
    // which is what gets traced.
    w.Push({1.0, 1.0, S("a")}).Op(A::acGetVariable).Push(S("push")).Op(A::acCallMethod).Op(A::acTrace);
    EXPECT_EQ(Joined(RunCode(w)), "2000000000\n2000000001\n");
}

// Objects nothing refers to are freed between scripts; what the global object reaches stays.
TEST(Avm1Interpreter, CollectorFreesGarbageAndKeepsReachable) {
    TTraceHost host;
    TVm vm(8, &host);
    TObject* root = vm.NewObject();
    // Hangs root on the global object, from which the collector finds what to keep; otherwise root
    // and the variables on it could be freed while the test still uses them.
    vm.Global->SetOwn("root", root);
    TActionWriter w; // for (i = 0; i < 5000; i++) tmp = {a: i}; keep = {v: "kept"};
    w.Push({S("i"), 0.0}).Op(A::acSetVariable);
    w.Label("top").Push(S("i")).Op(A::acGetVariable).Push(5000.0).Op(A::acLess2).Op(A::acNot).If("done");
    // Each pass replaces tmp and so drops the object made before it: 5000 passes leave 4999
    // unreachable objects.
    w.Push({S("tmp"), S("a"), S("i")}).Op(A::acGetVariable).Push(1.0).Op(A::acInitObject).Op(A::acSetVariable);
    // The first "i" is the name to set; the second is read and incremented to give the value.
    w.Push({S("i"), S("i")}).Op(A::acGetVariable).Op(A::acIncrement).Op(A::acSetVariable).Jump("top");
    w.Label("done").Push({S("keep"), S("v"), S("kept"), 1.0}).Op(A::acInitObject).Op(A::acSetVariable);
    vm.RunBlock(w.Bytes(), root, 8);
    size_t before = vm.ObjectCount();
    vm.Collect(true);
    // Asks for over 4000 fewer objects, leaving slack below the 4999 dropped. The margin is added
    // on the left because before - 4000 would wrap, being unsigned, if before were smaller.
    EXPECT_LT(vm.ObjectCount() + 4000, before);
    TActionWriter check;
    check.Push(S("keep")).Op(A::acGetVariable).Push(S("v")).Op(A::acGetMember).Op(A::acTrace);
    check.Push(S("tmp")).Op(A::acGetVariable).Push(S("a")).Op(A::acGetMember).Op(A::acTrace);
    // Reading tmp.a as 4999 shows that the last object, still referred to, survived the
    // collection.
    vm.RunBlock(check.Bytes(), root, 8);
    EXPECT_EQ(Joined(host.Lines), "kept\n4999\n");
}
