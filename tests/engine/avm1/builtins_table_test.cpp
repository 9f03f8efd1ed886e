// Built-in classes and global functions as Flash Player answers them: each row calls one built-in
// from assembled actions and compares what trace prints.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/avm1/builtins_loading.h"
#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel::avm1;
using sonavel::swfwriter::TActionWriter;
using sonavel::swfwriter::TPushNull;
using sonavel::swfwriter::TPushUndefined;
using sonavel::swfwriter::TPushValue;
using A = sonavel::swfwriter::TActionCode;

namespace {

// Each traced line ends in a newline, so the expected strings show both the number of lines and
// their order, and an empty string means that nothing was traced.
class TTraceHost : public IHost {
public:
    void Trace(const std::string& line) override { Out += line + "\n"; }
    std::string Out;
};

// Every script gets a new VM and a new root object, so variables or changed built-ins cannot leak
// from one row to the next. The version goes to the VM and to the block alike.
std::string RunScript(const TActionWriter& w, int version) {
    TTraceHost host;
    TVm vm(version, &host);
    TObject* root = vm.NewObject();
    vm.RunBlock(w.Bytes(), root, version);
    return host.Out;
}

// A bare char pointer has a built-in conversion to bool, and bool is also a value that can be
// pushed. Making the std::string explicit leaves no doubt about which one is meant.
std::string S(const char* s) { return s; }

// Pushes the arguments as a call expects them: last first, then the count.
void PushArgs(TActionWriter& w, const std::vector<TPushValue>& args) {
    // The callee pops the count first and then its arguments in order. For (a, b) the stack is
    // therefore built as b, a, 2.
    for (auto it = args.rbegin(); it != args.rend(); ++it) w.Push(*it);
    w.Push(double(args.size()));
}

// trace(receiver.method(args...)) with a string receiver.
TActionWriter Method(const char* receiver, const char* method, std::vector<TPushValue> args) {
    TActionWriter w;
    PushArgs(w, args);
    // The call takes the method name from the top, then the receiver, the count and the arguments,
    // and leaves its result for the trace.
    w.Push({S(receiver), S(method)}).Op(A::acCallMethod).Op(A::acTrace);
    return w;
}

// trace(name(args...)) for a global function.
TActionWriter Function(const char* name, std::vector<TPushValue> args) {
    TActionWriter w;
    PushArgs(w, args);
    w.Push(S(name)).Op(A::acCallFunction).Op(A::acTrace);
    return w;
}

struct TCase {
    const char* Name;
    TActionWriter Code;
    // The SWF version is part of the case because some answers depend on it: charCodeAt past the
    // end is NaN in version 8 and 0 in version 5.
    int Version;
    const char* Expected;
};

void RunTable(const std::vector<TCase>& cases) {
    for (auto& c : cases) EXPECT_EQ(RunScript(c.Code, c.Version), c.Expected) << c.Name;
}

} // namespace

TEST(Avm1Builtins, StringMethodArguments) {
    // "test" occurs at 3 and at 10, so the answer shows which start position the search really
    // used.
    const char* s = "aaatestFOOtestaaanull";
    // Positions are reduced modulo 2^32 and read as signed. 4294967300 becomes 4, from which
    // indexOf finds 10 and lastIndexOf finds 3; -4294967294 becomes 2, so substr takes two
    // characters. A null start for lastIndexOf counts as 0, where nothing matches, while undefined
    // searches from the end. A method that lacks its required argument gives undefined, but
    // charCodeAt with a position past the end still gives a value.
    RunTable({
        {"indexOf wraps its start at 32 bits", Method(s, "indexOf", {S("test"), 4294967300.0}), 8, "10\n"},
        {"indexOf from a negative start", Method(s, "indexOf", {S("test"), -1.0}), 8, "3\n"},
        {"indexOf of nothing past the end", Method(s, "indexOf", {S(""), 100.0}), 8, "-1\n"},
        {"indexOf without arguments", Method(s, "indexOf", {}), 8, "undefined\n"},
        {"lastIndexOf from null", Method(s, "lastIndexOf", {S("test"), TPushNull{}}), 8, "-1\n"},
        {"lastIndexOf from undefined", Method(s, "lastIndexOf", {S("test"), TPushUndefined{}}), 5, "10\n"},
        {"lastIndexOf wraps", Method(s, "lastIndexOf", {S("test"), 4294967300.0}), 8, "3\n"},
        {"slice wraps", Method("Hello1234", "slice", {4294967296.0, 4294967298.0}), 8, "He\n"},
        {"slice without arguments", Method("Hello1234", "slice", {}), 8, "undefined\n"},
        {"substr wraps", Method("HELLO", "substr", {4294967296.0, -4294967294.0}), 8, "HE\n"},
        {"substring wraps", Method("HELLO", "substring", {4294967296.0, -4294967294.0}), 8, "HE\n"},
        {"substring without arguments", Method("HELLO", "substring", {}), 8, "undefined\n"},
        {"charCodeAt past the end", Method("foo", "charCodeAt", {9.0}), 8, "NaN\n"},
        {"charCodeAt past the end in SWF 5", Method("foo", "charCodeAt", {9.0}), 5, "0\n"},
        {"charAt of half a pair", Method("a\xF0\x9F\x98\x8B", "charAt", {1.0}), 8, "\xEF\xBF\xBD\n"},
    });
}

TEST(Avm1Builtins, StringSplitLimitsAndSeparators) {
    auto splitLength = [](std::vector<TPushValue> args) {
        TActionWriter w;
        PushArgs(w, args);
        // The array that split returns stays on the stack as the object for the member read, so
        // only its length is traced.
        w.Push({S("A,,b,c"), S("split")}).Op(A::acCallMethod).Push(S("length")).Op(A::acGetMember).Op(A::acTrace);
        return w;
    };
    // The text has four pieces, one of them empty. An undefined separator in SWF 8 returns the
    // whole string and ignores even a limit of 0, hence 1. With a real separator a null limit
    // counts as 0 and a negative one also gives an empty array.
    RunTable({
        {"negative limit gives nothing", splitLength({S(","), -100.0}), 8, "0\n"},
        {"null limit gives nothing", splitLength({S(","), TPushNull{}}), 8, "0\n"},
        {"limit", splitLength({S(","), 2.0}), 8, "2\n"},
        {"no separator keeps the string whole", splitLength({TPushUndefined{}, 0.0}), 8, "1\n"},
        {"SWF 5 splits at commas without a separator", splitLength({}), 5, "4\n"},
    });
}

TEST(Avm1Builtins, StringCaseTable) {
    // The strings are UTF-8, and a change of case may change the byte length: in the first row a
    // two-byte letter becomes the single byte i. Code that converts in place or assumes equal
    // lengths would fail here.
    RunTable({
        {"Latin and Greek", Method("\xC3\x80\xC4\xB0\xCE\xA3", "toLowerCase", {}), 8, "\xC3\xA0i\xCF\x83\n"},
        {"Georgian capitals lower to Mkhedruli", Method("\xE1\x82\xA0", "toLowerCase", {}), 8, "\xE1\x83\x90\n"},
        {"dotless i and long s upper", Method("\xC4\xB1\xC5\xBF", "toUpperCase", {}), 8, "IS\n"},
        {"ypogegrammeni uppers to prosgegrammeni", Method("\xE1\xBE\xB3", "toUpperCase", {}), 8, "\xE1\xBE\xBC\n"},
        {"y with diaeresis", Method("\xC3\xBF", "toUpperCase", {}), 8, "\xC5\xB8\n"},
    });
}

TEST(Avm1Builtins, Unescape) {
    // After a percent sign two hex digits are read. In "%2re" the second one is bad, so 2 and r
    // both go and "moe" is left. In "%zz" the first is bad and only that one goes. The same rule
    // drops the u of "%u0100" and the second sign of "%%_a"; if that sign began a new escape, the
    // underscore would be lost too. A plus becomes a space.
    RunTable({
        {"bytes make UTF-8", Function("unescape", {S("%C4%80+%41")}), 8, "\xC4\x80 A\n"},
        {"a bad pair drops both characters", Function("unescape", {S("mo%2re")}), 8, "moe\n"},
        {"a bad first character drops one", Function("unescape", {S("aaa%zz")}), 8, "aaaz\n"},
        {"no %u form", Function("unescape", {S("%u0100")}), 8, "0100\n"},
        {"a sign at the end", Function("unescape", {S("aaa%4")}), 8, "aaa\n"},
        {"signs in a row", Function("unescape", {S("%%_a")}), 8, "_a\n"},
    });
}

TEST(Avm1Builtins, GlobalFunctionsWithoutArguments) {
    // A missing argument is not simply undefined passed along: Number() gives 0, while isNaN() is
    // true, as if the absent value were not a number.
    RunTable({
        {"Boolean()", Function("Boolean", {}), 6, "undefined\n"},
        {"isNaN()", Function("isNaN", {}), 6, "true\n"},
        {"isFinite()", Function("isFinite", {}), 6, "false\n"},
        {"Number()", Function("Number", {}), 6, "0\n"},
    });
}

TEST(Avm1Builtins, AsNativeTable) {
    // d = new Date(1234); d.t = ASnative(103, 16); trace(d.t());
    TActionWriter w;
    // The name "d" goes in first and stays under the constructor's operands. Once the object is
    // made the stack holds name and value, as acSetVariable needs.
    w.Push({S("d"), 1234.0, 1.0, S("Date")}).Op(A::acNewObject).Op(A::acSetVariable);
    w.Push(S("d")).Op(A::acGetVariable).Push(S("t"));
    // The object and the name "t" are already waiting below, so the function that ASnative returns
    // lands on top as the value for acSetMember. Arguments go last first, which makes this
    // ASnative(103, 16).
    w.Push({16.0, 103.0, 2.0, S("ASnative")}).Op(A::acCallFunction).Op(A::acSetMember);
    w.Push({0.0, S("d")}).Op(A::acGetVariable).Push(S("t")).Op(A::acCallMethod).Op(A::acTrace);
    // ASSetNative(d, 103, ",,g", 14): the empty names skip indices 14 and 15.
    w.Push({14.0, S(",,g"), 103.0, S("d")}).Op(A::acGetVariable).Push({4.0, S("ASSetNative")});
    // The call leaves a result even when nobody wants it. It is popped so that the stack is clear
    // for the next statement.
    w.Op(A::acCallFunction).Op(A::acPop);
    // The list starts at 14 and has two empty names, so `g` is bound to 16, the same native
    // function as `t`. That is why both calls print 1234.
    w.Push({0.0, S("d")}).Op(A::acGetVariable).Push(S("g")).Op(A::acCallMethod).Op(A::acTrace);
    // An unknown Math number answers NaN.
    w.Push({0.0, 50.0, 200.0, 2.0, S("ASnative")}).Op(A::acCallFunction).Push(TPushUndefined{});
    // The method name is undefined, so the call runs the function value itself. The zero pushed
    // first is the argument count of this second call.
    w.Op(A::acCallMethod).Op(A::acTrace);
    EXPECT_EQ(RunScript(w, 8), "1234\n1234\nNaN\n");
}

namespace {

// trace(path.method(args...)) for a method of a global object reached by a dot path.
TActionWriter StaticMethod(const char* path, const char* method, std::vector<TPushValue> args) {
    TActionWriter w;
    PushArgs(w, args);
    // acGetVariable resolves the dotted path, so the receiver is the object itself and not a
    // string as in Method.
    w.Push(S(path)).Op(A::acGetVariable).Push(S(method)).Op(A::acCallMethod).Op(A::acTrace);
    return w;
}

} // namespace

TEST(Avm1Builtins, ExternalInterfaceWithoutContainer) {
    const char* ei = "flash.external.ExternalInterface";
    // [true, "", "a<b"]
    TActionWriter arr;
    // Elements are pushed last first, as arguments are, so `true` becomes element 0. The 1.0 after
    // the array is the argument count for _toXML.
    arr.Push({S("a<b"), S(""), true, 3.0}).Op(A::acInitArray).Push(1.0).Push(S(ei)).Op(A::acGetVariable);
    arr.Push(S("_toXML")).Op(A::acCallMethod).Op(A::acTrace);
    // Two rules are easy to break here. Unescaping makes a single pass and minds case, so
    // "&amp;gt;" becomes "&gt;" and goes no further, and "&Lt;" stays as it is. An empty string is
    // written as null in both directions. In SWF 7 the object does not answer at all, and the call
    // traces undefined.
    RunTable({
        {"not available", [&] {
             TActionWriter w;
             w.Push(S("flash.external.ExternalInterface.available")).Op(A::acGetVariable).Op(A::acTrace);
             return w;
         }(), 8, "false\n"},
        {"calls answer null", StaticMethod(ei, "call", {S("f")}), 8, "null\n"},
        {"callbacks are refused", StaticMethod(ei, "addCallback", {S("f"), TPushNull{}, TPushNull{}}), 8, "false\n"},
        {"number", StaticMethod(ei, "_toXML", {-2.0}), 8, "<number>-2</number>\n"},
        {"undefined", StaticMethod(ei, "_toXML", {}), 8, "<undefined/>\n"},
        {"array elements, empty string as null, escaped text", arr, 8,
         "<array><property id=\"0\"><true/></property><property id=\"1\"><string>null</string></property>"
         "<property id=\"2\"><string>a&lt;b</string></property></array>\n"},
        {"a string's characters are not elements", StaticMethod(ei, "_argumentsToXML", {S("ab")}), 8,
         "<arguments><undefined/></arguments>\n"},
        {"unescape the five entities only", StaticMethod(ei, "_unescapeXML", {S("&amp;gt;&Lt;&quot;")}), 8,
         "&gt;&Lt;\"\n"},
        {"unescape of nothing", StaticMethod(ei, "_unescapeXML", {S("")}), 8, "null\n"},
        {"not in SWF 7", StaticMethod(ei, "call", {S("f")}), 7, "undefined\n"},
    });
}

TEST(Avm1Builtins, FileDialogsAnswerAsCancelled) {
    // l = new flash.net.FileReferenceList(); l.addListener({onCancel: function() { trace("cancel") }});
    // trace(l.browse(ARG)); then the deliveries that follow the frame's scripts.
    auto browse = [](std::vector<TPushValue> arg, bool arrayOfString) {
        TActionWriter cancel;
        cancel.Trace("cancel");
        TActionWriter w;
        // acNewMethod takes the constructor name, the object that holds it and the argument count,
        // here 0. The "l" below them is left for acSetVariable.
        w.Push({S("l"), 0.0, S("flash.net")}).Op(A::acGetVariable).Push(S("FileReferenceList")).Op(A::acNewMethod);
        w.Op(A::acSetVariable);
        // The first 1.0 is the number of properties in the listener object, the second the number
        // of arguments for addListener.
        w.Push(S("onCancel")).DefineFunction("", {}, cancel).Push(1.0).Op(A::acInitObject).Push(1.0);
        w.Push(S("l")).Op(A::acGetVariable).Push(S("addListener")).Op(A::acCallMethod).Op(A::acPop);
        for (auto& v : arg) w.Push(v);
        if (arrayOfString) w.Push(1.0).Op(A::acInitArray);
        // The count must tell browse() from browse(undefined): the first is accepted, the second
        // refused.
        w.Push(double(arg.empty() ? 0 : 1)).Push(S("l")).Op(A::acGetVariable).Push(S("browse"));
        w.Op(A::acCallMethod).Op(A::acTrace);
        return w;
    };
    // RunScript cannot be used, because the pending deliveries have to run on the same VM. The
    // "--" line separates what the script printed from what came later, so a callback made too
    // early would show up above it.
    auto run = [](const TActionWriter& w) {
        TTraceHost host;
        TVm vm(8, &host);
        vm.RunBlock(w.Bytes(), vm.NewObject(), 8);
        host.Out += "--\n";
        RunPendingLoads(vm);
        return host.Out;
    };
    // An accepted dialog returns true at once and reports the cancel only afterwards. A refused
    // one returns false and calls no listener.
    EXPECT_EQ(run(browse({}, false)), "true\n--\ncancel\n");
    EXPECT_EQ(run(browse({S("x")}, true)), "false\n--\n"); // a filter must be an object
    EXPECT_EQ(run(browse({TPushUndefined{}}, false)), "false\n--\n");
}

TEST(Avm1Builtins, StageSettingsKeepFlashPlayersForms) {
    // Stage[name] = value; trace(Stage[name])
    auto set = [](const char* name, TPushValue value) {
        TActionWriter w;
        w.Push(S("Stage")).Op(A::acGetVariable).Push(S(name)).Push(value).Op(A::acSetMember);
        w.Push(S("Stage")).Op(A::acGetVariable).Push(S(name)).Op(A::acGetMember).Op(A::acTrace);
        return w;
    };
    // For align, the letters L, T, R and B are picked out in any case, repeats are dropped and the
    // order is fixed. The value `true` is first turned into the text "true", whose t and r give
    // "TR". For the two modes a known word is stored in its standard spelling, and an unknown one
    // reads back as showAll or normal.
    RunTable({
        {"align letters in LTRB order", set("align", S("TllLBbbtRrrlBr")), 8, "LTRB\n"},
        {"align from other text", set("align", true), 8, "TR\n"},
        {"align without letters", set("align", S("asdf")), 8, "\n"},
        {"scale mode ignores case", set("scaleMode", S("EXACTFIT")), 8, "exactFit\n"},
        {"unknown scale mode", set("scaleMode", S("stretch")), 8, "showAll\n"},
        {"display state ignores case", set("displayState", S("FULLSCREEN")), 8, "fullScreen\n"},
        {"unknown display state", set("displayState", S("A")), 8, "normal\n"},
    });
}

TEST(Avm1Builtins, MenusAndPrintJobs) {
    // m = new ContextMenu(); for (k in m.builtInItems) trace(k);
    TActionWriter items;
    items.Push({S("m"), 0.0, S("ContextMenu")}).Op(A::acNewObject).Op(A::acSetVariable);
    // acEnumerate2 leaves the names on the stack above a null, which marks the end of the list for
    // the loop below.
    items.Push(S("m")).Op(A::acGetVariable).Push(S("builtInItems")).Op(A::acGetMember).Op(A::acEnumerate2);
    // acStoreRegister copies the top value without popping it. The comparison then uses up the
    // stack copy, so the loop body has to read the name from the register. On the last round the
    // null itself is consumed, which leaves the stack clean.
    items.Label("next").StoreRegister(0).Push(TPushNull{}).Op(A::acEquals2).If("done");
    items.Push(sonavel::swfwriter::TPushRegister{0}).Op(A::acTrace).Jump("next").Label("done");
    // j = new PrintJob(); j.pageWidth = 5; trace(j.pageWidth); trace(j.start());
    TActionWriter job;
    job.Push({S("j"), 0.0, S("PrintJob")}).Op(A::acNewObject).Op(A::acSetVariable);
    // The assignment is made on purpose with a value other than 0: reading back 0 proves that the
    // write had no effect.
    job.Push(S("j")).Op(A::acGetVariable).Push({S("pageWidth"), 5.0}).Op(A::acSetMember);
    job.Push(S("j")).Op(A::acGetVariable).Push(S("pageWidth")).Op(A::acGetMember).Op(A::acTrace);
    job.Push(0.0).Push(S("j")).Op(A::acGetVariable).Push(S("start")).Op(A::acCallMethod).Op(A::acTrace);
    RunTable({
        {"built-in menu items", items, 8, "save\nzoom\nquality\nplay\nloop\nrewind\nforward_back\nprint\n"},
        {"a print job never starts and its sizes stay 0", job, 7, "0\nfalse\n"},
    });
}

TEST(Avm1Builtins, AsSetPropFlagsNamesAsText) {
    // o = {a: 1, undefined: 2}; ASSetPropFlags(o, NAMES, 1, 0); for (k in o) trace(k);
    auto hide = [](TPushValue names) {
        TActionWriter w;
        w.Push({S("o"), S("a"), 1.0, S("undefined"), 2.0, 2.0}).Op(A::acInitObject).Op(A::acSetVariable);
        // From the bottom these are the bits to clear, the bits to set, the names and the object.
        // Setting bit 1 hides a property from enumeration, so a name that is no longer printed was
        // matched by the list.
        w.Push({0.0, 1.0, names}).Push(S("o")).Op(A::acGetVariable).Push({4.0, S("ASSetPropFlags")});
        w.Op(A::acCallFunction).Op(A::acPop);
        w.Push(S("o")).Op(A::acGetVariable).Op(A::acEnumerate2);
        w.Label("next").StoreRegister(0).Push(TPushNull{}).Op(A::acEquals2).If("done");
        w.Push(sonavel::swfwriter::TPushRegister{0}).Op(A::acTrace).Jump("next").Label("done");
        return w;
    };
    // Undefined is turned into text and hides the property of that name, which leaves only `a`.
    // Null is a special case that means every property, and a string is split at its commas. In
    // the last two rows nothing is left to enumerate, so the output is empty.
    RunTable({
        {"undefined names the property undefined", hide(TPushUndefined{}), 8, "a\n"},
        {"null names every property", hide(TPushNull{}), 8, ""},
        {"a list in a string", hide(S("a,undefined")), 8, ""},
    });
}

TEST(Avm1Builtins, ArrayLengthIsSigned32Bit) {
    // a = new Array(LEN); a[NAME] = 1; trace(a.length)
    auto set = [](double length, const char* name) {
        TActionWriter w;
        // A single number given to the constructor is the length and not an element, so -1 is kept
        // as a length.
        w.Push({S("a"), length, 1.0, S("Array")}).Op(A::acNewObject).Op(A::acSetVariable);
        w.Push(S("a")).Op(A::acGetVariable).Push({S(name), 1.0}).Op(A::acSetMember);
        w.Push(S("a")).Op(A::acGetVariable).Push(S("length")).Op(A::acGetMember).Op(A::acTrace);
        return w;
    };
    // Writing index n raises the length to n + 1 in signed 32-bit arithmetic. Index 9 gives 10,
    // and 2147483647 gives 2147483648, which wraps to -2147483648. The name is wrapped before it
    // is compared: 2147483648 becomes negative and leaves the length at 4. The 24-digit index is a
    // multiple of 2^32, so it means index 0 and the length becomes 1.
    RunTable({
        {"a negative length", set(-1.0, "x"), 8, "-1\n"},
        {"an index past the end", set(4.0, "9"), 8, "10\n"},
        {"an index below zero", set(4.0, "-5"), 8, "4\n"},
        {"an index that wraps below the length", set(4.0, "2147483648"), 8, "4\n"},
        {"the last index wraps the length", set(4.0, "2147483647"), 8, "-2147483648\n"},
        {"an index read with wrapping", set(0.0, "302231454903657293676544"), 8, "1\n"},
        {"setting the length wraps", [] {
             TActionWriter w; // a = []; a.length = 4294967297; trace(a.length)
             w.Push({S("a"), 0.0}).Op(A::acInitArray).Op(A::acSetVariable);
             w.Push(S("a")).Op(A::acGetVariable).Push({S("length"), 4294967297.0}).Op(A::acSetMember);
             w.Push(S("a")).Op(A::acGetVariable).Push(S("length")).Op(A::acGetMember).Op(A::acTrace);
             return w;
         }(), 8, "1\n"},
    });
}

TEST(Avm1Builtins, StringActionsOnUtf16Units) {
    // The emoji takes two UTF-16 units and each of the four other characters one, so "testing!"
    // begins at the seventh unit.
    const char* emojiAndText = "\xF0\x9F\x98\x8B\xE8\x88\xAA\xE7\xA9\xBA\xE6\xAF\x8D\xE8\x89\xA6testing!"; // U+1F60B, four CJK
    auto extract = [&](A op, double index, double count) {
        TActionWriter w;
        w.Push({S(emojiAndText), index, count}).Op(op).Op(A::acTrace);
        return w;
    };
    auto unary = [](A op, TPushValue v) {
        TActionWriter w;
        w.Push(v).Op(op).Op(A::acTrace);
        return w;
    };
    // Positions count from 1 and in UTF-16 units. 4294967303 wraps to 7 and -4294967294 to 2,
    // which gives "te"; counting the emoji as one character would give "es". Half of a pair has no
    // UTF-8 form of its own, so it is written as the replacement character, whose code is the
    // 65533 in the third row.
    RunTable({
        {"substring positions wrap", extract(A::acMBStringExtract, 4294967303.0, -4294967294.0), 6, "te\n"},
        {"half a pair", extract(A::acStringExtract, 2.0, 1.0), 6, "\xEF\xBF\xBD\n"},
        {"ord of a pair", unary(A::acMBCharToAscii, S("\xF0\x9F\x98\x8B")), 6, "65533\n"},
        {"chr of a lone surrogate", unary(A::acMBAsciiToChar, 55297.0), 6, "\xEF\xBF\xBD\n"},
    });
}

TEST(Avm1Builtins, DateInTheLocalZone) {
    // The C library's zone, fixed here at 5:45 east of UTC (no daylight saving).
    const char* oldTz = std::getenv("TZ");
    // The value is copied at once, because the setenv below may invalidate the pointer that getenv
    // returned.
    std::string saved = oldTz ? oldTz : "";
    // POSIX writes the offset with the sign reversed, so -5:45 means east of UTC. The part in
    // angle brackets is only the zone's name.
    setenv("TZ", "<+0545>-5:45", 1);
    tzset();
    // trace(new Date(ARGS...).method())
    auto date = [](std::vector<TPushValue> args, const char* method) {
        TActionWriter w;
        // This zero is the argument count for the method called at the end. It must lie below the
        // constructor's operands, which acNewObject removes.
        w.Push(0.0);
        PushArgs(w, args);
        w.Push(S("Date")).Op(A::acNewObject).Push(S(method)).Op(A::acCallMethod).Op(A::acTrace);
        return w;
    };
    // The offset is -(5 * 60 + 45) = -345. The fields 2001, 1, 3, 4, 5, 6 mean 3 February at
    // 04:05:06 local time, since months count from 0, and that is 22:20:06 UTC the day before.
    // Overflowing fields carry: month 13 is February of 7003, day 32 there is 4 March, and hour 24
    // makes it 5 March.
    RunTable({
        {"printed in local time", date({0.0}, "toString"), 8, "Thu Jan 1 05:45:00 GMT+0545 1970\n"},
        {"zone offset in minutes west", date({0.0}, "getTimezoneOffset"), 8, "-345\n"},
        {"local hours", date({0.0}, "getHours"), 8, "5\n"},
        {"UTC hours", date({0.0}, "getUTCHours"), 8, "0\n"},
        {"UTC year", date({-1000.0}, "getUTCYear"), 8, "69\n"},
        {"fields are local time", date({2001.0, 1.0, 3.0, 4.0, 5.0, 6.0}, "getTime"), 8, "981152406000\n"},
        {"fractions of fields are dropped", date({7002.5, 13.5, 32.5, 24.5, 60.5, 60.5, 1000.5}, "getDate"), 8,
         "5\n"},
        {"whole milliseconds", date({5.5}, "getMilliseconds"), 8, "5\n"},
        {"NaN is an invalid date", date({TPushUndefined{}, 0.0}, "toString"), 8, "Invalid Date\n"},
    });
    // The zone belongs to the whole process, so it has to be put back for the tests that follow. A
    // variable that was unset is removed again, as an empty TZ is not the same as none. RunTable
    // uses EXPECT and so returns here even when a row fails.
    if (oldTz) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(Avm1Builtins, FunctionCalledAsAFunction) {
    // The text "return 5" is handed back as it is and not compiled, and the second argument is
    // ignored.
    RunTable({
        {"hands back its argument", Function("Function", {true}), 8, "true\n"},
        {"even a string", Function("Function", {S("return 5"), 2.0}), 8, "return 5\n"},
        {"or a bare object", Function("Function", {}), 8, "[type Object]\n"},
    });
}

TEST(Avm1Builtins, LocalConnectionWithinThePlayer) {
    // r = new LocalConnection(); r.hi = function(x) { trace("hi " + x) }; trace(r.connect(NAME));
    // s = new LocalConnection(); s.onStatus = function(i) { trace(i.level) }; trace(s.send(TO, "hi", 7));
    auto talk = [](const char* name, const char* to) {
        TActionWriter hi;
        hi.Push({S("hi "), S("x")}).Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
        TActionWriter status;
        // The level is the only sign of whether the message arrived, so the handler traces just
        // that.
        status.Push(S("i")).Op(A::acGetVariable).Push(S("level")).Op(A::acGetMember).Op(A::acTrace);
        TActionWriter w;
        w.Push({S("r"), 0.0, S("LocalConnection")}).Op(A::acNewObject).Op(A::acSetVariable);
        w.Push(S("r")).Op(A::acGetVariable).Push(S("hi")).DefineFunction("", {"x"}, hi).Op(A::acSetMember);
        w.Push({S(name), 1.0, S("r")}).Op(A::acGetVariable).Push(S("connect")).Op(A::acCallMethod).Op(A::acTrace);
        w.Push({S("s"), 0.0, S("LocalConnection")}).Op(A::acNewObject).Op(A::acSetVariable);
        w.Push(S("s")).Op(A::acGetVariable).Push(S("onStatus")).DefineFunction("", {"i"}, status).Op(A::acSetMember);
        // The stack order makes this send(to, "hi", 7): connection name, then method name, then
        // the argument for the method.
        w.Push({7.0, S("hi"), S(to), 3.0, S("s")}).Op(A::acGetVariable).Push(S("send")).Op(A::acCallMethod);
        w.Op(A::acTrace);
        TTraceHost host;
        TVm vm(8, &host);
        vm.RunBlock(w.Bytes(), vm.NewObject(), 8);
        host.Out += "--\n";
        // Neither the status nor the call to `hi` happens inside send. Both wait for this step, so
        // they print below the "--" line.
        RunPendingLoads(vm);
        return host.Out;
    };
    // The lines are the result of connect, the result of send, then the status and last the
    // receiver's own output. send returns true even when nobody listens; only the later status
    // tells.
    EXPECT_EQ(talk("room", "ROOM"), "true\ntrue\n--\nstatus\nhi 7\n");       // names ignore case
    EXPECT_EQ(talk("room", "localhost:room"), "true\ntrue\n--\nstatus\nhi 7\n");
    EXPECT_EQ(talk("room", "elsewhere"), "true\ntrue\n--\nerror\n");          // nobody took it
    // The refused connect leaves no receiver under that name, so the send that follows ends in an
    // error as well.
    EXPECT_EQ(talk("a:room", "room"), "false\ntrue\n--\nerror\n");             // no prefix when connecting
    EXPECT_EQ(talk("_room", "localhost:_room"), "true\ntrue\n--\nerror\n");    // nor before an underscore
}

TEST(Avm1Builtins, NetworkConnectionsAreRefused) {
    // s = new XMLSocket(); s.onConnect = function(ok) { trace("connected " + ok) }; trace(s.connect("example.com", 80));
    TActionWriter onConnect;
    onConnect.Push({S("connected "), S("ok")}).Op(A::acGetVariable).Op(A::acAdd2).Op(A::acTrace);
    TActionWriter w;
    w.Push({S("s"), 0.0, S("XMLSocket")}).Op(A::acNewObject).Op(A::acSetVariable);
    w.Push(S("s")).Op(A::acGetVariable).Push(S("onConnect")).DefineFunction("", {"ok"}, onConnect).Op(A::acSetMember);
    // Pushed last first, this is connect("example.com", 80). The handler is set before it, so it
    // is in place when the result is delivered.
    w.Push({80.0, S("example.com"), 2.0, S("s")}).Op(A::acGetVariable).Push(S("connect")).Op(A::acCallMethod);
    w.Op(A::acTrace);
    TTraceHost host;
    TVm vm(8, &host);
    vm.RunBlock(w.Bytes(), vm.NewObject(), 8);
    host.Out += "--\n";
    RunPendingLoads(vm);
    // connect returns true although no connection will be made. The refusal reaches the script
    // later, as onConnect(false), when the pending loads run.
    EXPECT_EQ(host.Out, "true\n--\nconnected false\n");
}

TEST(Avm1Builtins, ExternalInterfaceXmlOfASelfReferencingArrayEnds) {
    // a = []; a[0] = a; a[1] = a; x = ExternalInterface._toXML(a); trace(x.length > 0)
    TActionWriter w;
    w.Push({S("a"), 0.0}).Op(A::acInitArray).Op(A::acSetVariable);
    // Both elements refer to the array that holds them, so a writer that follows references would
    // never come to an end.
    for (const char* i : {"0", "1"}) w.Push(S("a")).Op(A::acGetVariable).Push({S(i), S("a")}).Op(A::acGetVariable).Op(A::acSetMember);
    // "x" stays at the bottom of the stack until acSetVariable stores the finished text under it.
    w.Push({S("x"), S("a")}).Op(A::acGetVariable).Push(1.0).Push(S("flash.external.ExternalInterface")).Op(A::acGetVariable);
    w.Push(S("_toXML")).Op(A::acCallMethod).Op(A::acSetVariable);
    // acGreater tests whether the lower value exceeds the top one, so this asks length > 0. Only
    // the fact that some text came back is checked, not where the writer stopped.
    w.Push(S("x")).Op(A::acGetVariable).Push(S("length")).Op(A::acGetMember).Push(0.0).Op(A::acGreater).Op(A::acTrace);
    // Without a bound on the values written, this doubles at each of 64 levels and the script
    // is stopped by the time limit before trace runs.
    EXPECT_EQ(RunScript(w, 8), "true\n");
}
