// XML, LoadVars, BitmapData and SharedObject driven by action blocks from the project's writer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/avm1/builtins_loading.h"
#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel::avm1;
using sonavel::swfwriter::TActionWriter;
using sonavel::swfwriter::TPushValue;
using A = sonavel::swfwriter::TActionCode;

namespace {

// An in-memory host: a file exists only if its exact name is a key in Files, so these tests read
// no real files through it.
class TFilesHost : public IHost {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    bool ReadLocalFile(const std::string& url, std::string& bytes) override {
        // The name is noted before the lookup, so Asked also shows requests that fail.
        Asked.push_back(url);
        auto it = Files.find(url);
        if (it == Files.end()) return false;
        bytes = it->second;
        return true;
    }
    std::vector<std::string> Lines, Asked;
    std::map<std::string, std::string> Files;
};

// Small script builders: each leaves the stack as it found it.
struct TScript {
    TActionWriter W;
    // Arguments go in last first, so the first one ends up just under the count: {0, 1} is pushed
    // as 1, 0, 2. An empty list pushes only the count 0, which the call still needs.
    void PushArgs(const std::vector<TPushValue>& args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) W.Push(*it);
        W.Push(double(args.size()));
    }
    // var = new Ctor(args)
    TScript& New(const std::string& var, const std::string& ctor, const std::vector<TPushValue>& args = {}) {
        // The variable name goes in first and waits under the constructor's operands until
        // acSetVariable pops the new object and then the name.
        W.Push(var);
        PushArgs(args);
        W.Push(ctor).Op(A::acNewObject).Op(A::acSetVariable);
        return *this;
    }
    // var = new flash.display.BitmapData(args)
    TScript& NewBitmap(const std::string& var, const std::vector<TPushValue>& args) {
        W.Push(var);
        PushArgs(args);
        // Two lookups leave the display object on the stack under the class name, which is the
        // order acNewMethod needs for a constructor that is a member and not a global.
        W.Push("flash").Op(A::acGetVariable).Push("display").Op(A::acGetMember).Push("BitmapData").Op(A::acNewMethod);
        W.Op(A::acSetVariable);
        return *this;
    }
    // var.method(args), traced or dropped
    TScript& Call(const std::string& var, const std::string& method, const std::vector<TPushValue>& args = {},
                  bool trace = true) {
        PushArgs(args);
        // A call always leaves one result, and acTrace and acPop each consume one value, so the
        // stack balances either way.
        W.Push(var).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(trace ? A::acTrace : A::acPop);
        return *this;
    }
    TScript& TraceMember(const std::string& var, const std::string& name) {
        W.Push(var).Op(A::acGetVariable).Push(name).Op(A::acGetMember).Op(A::acTrace);
        return *this;
    }
    TScript& SetMember(const std::string& var, const std::string& name, TPushValue v) {
        W.Push(var).Op(A::acGetVariable).Push(name).Push(v).Op(A::acSetMember);
        return *this;
    }
    TScript& TraceVar(const std::string& var) {
        W.Push(var).Op(A::acGetVariable).Op(A::acTrace);
        return *this;
    }
};

// Variables live on the root object. Pass the same root to let a later block see what an earlier
// one set; without one, the block gets a new empty object.
void RunIn(TVm& vm, const TScript& s, TObject* root = nullptr) {
    if (!root) root = vm.NewObject();
    auto bytes = s.W.Bytes();
    vm.RunBlock(bytes, root, vm.Version());
}

// Each run gets its own host and machine, so nothing carries over in memory between two calls;
// only what a script wrote to disk can.
std::vector<std::string> RunFresh(const TScript& s, int version = 8) {
    TFilesHost host;
    TVm vm(version, &host);
    RunIn(vm, s);
    return host.Lines;
}

} // namespace

// Printing normalises the source: attributes get double quotes, empty elements become "<b />",
// comments vanish and CDATA comes back as escaped text. After an error the tree built so far is
// kept, so "<a><b>" still prints both elements, while a tag broken inside its own attributes adds
// nothing.
TEST(Avm1Xml, ParseAndPrintTable) {
    struct {
        const char* Source;
        bool IgnoreWhite;
        const char* Printed;
        const char* Status;
    } cases[] = {
        {"<a x=\"1\" y='2'><b/>text</a>", false, "<a x=\"1\" y=\"2\"><b />text</a>", "0"},
        {"<a>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;</a>", false, "<a>&lt;&amp;&gt;&quot;&apos;AB</a>", "0"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", false, "<?xml version=\"1.0\"?><!DOCTYPE a><a />", "0"},
        {"<a> <b/> </a>", true, "<a><b /></a>", "0"},
        {"<a> <b/> </a>", false, "<a> <b /> </a>", "0"},
        {"<a><!-- note --><![CDATA[<raw>]]></a>", false, "<a>&lt;raw&gt;</a>", "0"},
        {"<a><b></a>", false, "<a><b /></a>", "-10"},
        {"<a><b>", false, "<a><b /></a>", "-9"},
        {"<a x=\"1></a>", false, "", "-8"},
        {"<a><!-- open", false, "<a />", "-5"},
        {"<a><![CDATA[open", false, "<a />", "-2"},
        {"<a x></a>", false, "", "-6"},
    };
    for (const auto& c : cases) {
        TScript s;
        s.New("x", "XML");
        // This has to be set before parseXML, because blank text is dropped while the tree is
        // being built.
        s.SetMember("x", "ignoreWhite", c.IgnoreWhite);
        s.Call("x", "parseXML", {std::string(c.Source)}, false);
        s.Call("x", "toString");
        s.TraceMember("x", "status");
        auto lines = RunFresh(s);
        // The count is asserted first because the lines are indexed next; parseXML's own result is
        // dropped, which leaves two.
        ASSERT_EQ(lines.size(), 2u) << c.Source;
        EXPECT_EQ(lines[0], c.Printed) << c.Source;
        EXPECT_EQ(lines[1], c.Status) << c.Source;
    }
}

TEST(Avm1Xml, TreeEditsKeepOneParent) {
    // b moves from a into the document; a node cannot go inside its own descendant.
    TScript s;
    s.New("x", "XML", {std::string("<a><b/></a><c/>")});
    s.W.Push("a").Push("x").Op(A::acGetVariable).Push("firstChild").Op(A::acGetMember).Op(A::acSetVariable);
    s.W.Push("b").Push("a").Op(A::acGetVariable).Push("firstChild").Op(A::acGetMember).Op(A::acSetVariable);
    s.Call("x", "appendChild", {}, false); // no argument: nothing happens
    // Written out by hand because the argument is a node held in a variable, while Call pushes
    // only literal values. This is x.appendChild(b), which takes b out of a.
    s.W.Push("b").Op(A::acGetVariable).Push(1.0).Push("x").Op(A::acGetVariable).Push("appendChild").Op(A::acCallMethod).Op(A::acPop);
    s.Call("x", "toString");
    // b.appendChild(a) is allowed, since b has already left a and is now its sibling.
    s.W.Push("a").Op(A::acGetVariable).Push(1.0).Push("b").Op(A::acGetVariable).Push("appendChild").Op(A::acCallMethod).Op(A::acPop);
    s.Call("b", "appendChild", {}, false);
    // The document holds b, so b.appendChild(x) would close a loop and must leave the tree
    // unchanged, as the next print shows.
    s.W.Push("x").Op(A::acGetVariable).Push(1.0).Push("b").Op(A::acGetVariable).Push("appendChild").Op(A::acCallMethod).Op(A::acPop);
    s.Call("x", "toString");
    s.Call("b", "cloneNode", {true});
    auto lines = RunFresh(s);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "<a /><c /><b />");
    EXPECT_EQ(lines[1], "<c /><b><a /></b>");
    EXPECT_EQ(lines[2], "<b><a /></b>");
}

TEST(Avm1Loading, FilesArriveAfterTheScriptAndOnlyThroughTheHost) {
    TFilesHost host;
    host.Files["data/words.xml"] = "<w>cat</w>";
    host.Files["vars.txt"] = "a=1&b=two+words&c=%41";
    TVm vm(8, &host);
    TObject* root = vm.NewObject();
    TScript s;
    s.New("x", "XML");
    // The traced "true" means only that the request was accepted; the file itself is delivered by
    // RunPendingLoads.
    s.Call("x", "load", {std::string("data/words.xml")});
    s.Call("x", "getBytesLoaded");
    s.Call("x", "toString"); // still empty: nothing arrives while the script runs
    s.New("bad", "XML");
    s.Call("bad", "load", {std::string("../../etc/passwd")}, false);
    s.New("v", "LoadVars");
    s.Call("v", "load", {std::string("vars.txt")}, false);
    RunIn(vm, s, root);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"true", "0", ""}));
    EXPECT_TRUE(RunPendingLoads(vm));
    EXPECT_FALSE(RunPendingLoads(vm)); // each file is delivered once
    // A second block on the same root still finds x, bad and v, and reads what the delivery
    // changed in them.
    TScript t;
    t.Call("x", "toString");
    t.TraceMember("x", "loaded");
    t.Call("x", "getBytesTotal");
    t.TraceMember("bad", "loaded");
    t.TraceMember("v", "b");
    t.TraceMember("v", "c");
    host.Lines.clear();
    RunIn(vm, t, root);
    EXPECT_EQ(host.Lines, (std::vector<std::string>{"<w>cat</w>", "true", "10", "false", "two words", "A"}));
    // The host was asked once for each file, in load order and with the names exactly as the
    // script gave them.
    EXPECT_EQ(host.Asked, (std::vector<std::string>{"data/words.xml", "../../etc/passwd", "vars.txt"}));
}

TEST(Avm1BitmapData, PixelsSizesAndPremultipliedReadBack) {
    TScript s;
    // Colours are multiplied by 1.0 to become doubles, the number type the script pushes. They
    // read back as signed 32-bit values: 0x80FF0000 is 2164195328, less 2^32 gives -2130771968.
    s.NewBitmap("b", {3.0, 2.0, true, 0x80FF0000 * 1.0});
    s.Call("b", "getPixel32", {0.0, 0.0});
    // Colour is stored multiplied by alpha, so some precision is lost: blue 0xDD is 221, 221 * 170
    // / 255 is kept as 147, and 147 * 255 / 170 reads back as 220. The result is 0xAABBCCDC, one
    // below what was set.
    s.Call("b", "setPixel32", {1.0, 1.0, 0xAABBCCDD * 1.0}, false);
    s.Call("b", "getPixel32", {1.0, 1.0});
    s.Call("b", "getPixel", {5.0, 0.0}); // outside: 0
    s.Call("b", "getPixel"); // arguments missing: -1
    s.TraceMember("b", "width");
    s.NewBitmap("o", {2.0, 2.0, false, 0x00123456 * 1.0});
    s.Call("o", "getPixel32", {0.0, 0.0}); // an opaque bitmap is opaque whatever the fill says
    s.Call("o", "floodFill", {0.0, 0.0, 0xFF00FF00 * 1.0}, false);
    s.Call("o", "getPixel", {1.0, 1.0});
    s.Call("o", "dispose", {}, false);
    s.TraceMember("o", "width");
    // One pixel over the 2880 a side that SWF 8 permits; the constructor then yields undefined
    // instead of a bitmap, as it does for the zero side below.
    s.NewBitmap("big", {2881.0, 1.0});
    s.TraceVar("big");
    s.NewBitmap("zero", {0.0, 1.0});
    s.TraceVar("zero");
    auto lines = RunFresh(s, 8);
    EXPECT_EQ(lines, (std::vector<std::string>{"-2130771968", "-1430532900", "0", "-1", "3", "-15584170",
                                               "65280", "-1", "undefined", "undefined"}));
    // SWF 10 allows up to 8191 a side and 16,777,215 pixels.
    TScript t;
    // 8191 * 2048 is 16,775,168 and fits the pixel limit; one more row makes 16,783,359, which is
    // refused although both sides are within bounds.
    t.NewBitmap("a", {8191.0, 2048.0});
    t.TraceMember("a", "height");
    t.NewBitmap("b", {8191.0, 2049.0});
    t.TraceVar("b");
    EXPECT_EQ(RunFresh(t, 10), (std::vector<std::string>{"2048", "undefined"}));
}

TEST(Avm1SharedObject, StaysInTheDataFolderAndSurvivesARun) {
    // The process id keeps runs at the same time apart, and clearing the folder first makes the
    // later count of exactly one file meaningful.
    auto dir = std::filesystem::temp_directory_path() / ("sonavel_so_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ::setenv("XDG_DATA_HOME", dir.c_str(), 1);
    {
        TScript s;
        s.W.Push("so").Push("../../escape/me").Push(1.0).Push("SharedObject").Op(A::acGetVariable);
        s.W.Push("getLocal").Op(A::acCallMethod).Op(A::acSetVariable);
        s.W.Push("so").Op(A::acGetVariable).Push("data").Op(A::acGetMember).Push("score").Push(42.5).Op(A::acSetMember);
        s.W.Push("so").Op(A::acGetVariable).Push("data").Op(A::acGetMember).Push("word").Push("ship").Op(A::acSetMember);
        s.Call("so", "flush");
        EXPECT_EQ(RunFresh(s), (std::vector<std::string>{"true"}));
    }
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path());
    // The name climbs two folders, yet the file must turn up inside the data folder; had it landed
    // elsewhere, this search would find none. Asserting also protects the use of files[0].
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].parent_path(), dir / "sonavel" / "shared_objects");
    {
        // This run has a new machine and host, so the score and word can only come from the file
        // written by the first one.
        TScript s;
        s.W.Push("so").Push("../../escape/me").Push(1.0).Push("SharedObject").Op(A::acGetVariable);
        s.W.Push("getLocal").Op(A::acCallMethod).Op(A::acSetVariable);
        s.W.Push("so").Op(A::acGetVariable).Push("data").Op(A::acGetMember).Push("score").Op(A::acGetMember).Op(A::acTrace);
        s.W.Push("so").Op(A::acGetVariable).Push("data").Op(A::acGetMember).Push("word").Op(A::acGetMember).Op(A::acTrace);
        s.Call("so", "clear", {}, false);
        s.W.Push("so").Op(A::acGetVariable).Push("data").Op(A::acGetMember).Push("word").Op(A::acGetMember).Op(A::acTrace);
        s.W.Push("").Push(1.0).Push("SharedObject").Op(A::acGetVariable).Push("getLocal").Op(A::acCallMethod).Op(A::acTrace);
        EXPECT_EQ(RunFresh(s), (std::vector<std::string>{"42.5", "ship", "undefined", "null"}));
    }
    // The script's clear removes the stored file as well as the values in memory.
    EXPECT_FALSE(std::filesystem::exists(files[0]));
    std::filesystem::remove_all(dir);
    ::unsetenv("XDG_DATA_HOME");
}

// Each row sets a property and reads it from a clone, so it checks both the limit and the copying.
// Alpha is held as a byte: 0.5 becomes 127, and 127 / 255 reads 0.498039215686275. Colour keeps
// its low 24 bits, an angle of 366 wraps to 6, and type names match by exact case, so "INNER"
// falls back to "full".
TEST(Avm1Filters, DefaultsLimitsAndClone) {
    struct {
        const char* Class;
        const char* Property;
        TPushValue Value;
        const char* Read;
    } cases[] = {
        {"BlurFilter", "blurX", 300.0, "255"},
        {"BlurFilter", "quality", 2.5, "2"},
        {"GlowFilter", "alpha", 0.5, "0.498039215686275"},
        {"GlowFilter", "color", -305419896.0, "13347208"},
        {"DropShadowFilter", "angle", 366.0, "6"},
        {"DropShadowFilter", "strength", -1.0, "0"},
        {"BevelFilter", "type", std::string("INNER"), "full"},
        {"BevelFilter", "type", std::string("outer"), "outer"},
        {"DisplacementMapFilter", "mode", std::string("clamp"), "clamp"},
        {"DisplacementMapFilter", "scaleX", 70000.0, "65535"},
        {"ConvolutionFilter", "matrixX", 100.0, "15"},
    };
    for (const auto& c : cases) {
        TScript s;
        s.W.Push("f").Push(0.0).Push("flash").Op(A::acGetVariable).Push("filters").Op(A::acGetMember);
        s.W.Push(c.Class).Op(A::acNewMethod).Op(A::acSetVariable);
        s.SetMember("f", c.Property, c.Value);
        s.W.Push(0.0).Push("f").Op(A::acGetVariable).Push("clone").Op(A::acCallMethod);
        s.W.Push(c.Property).Op(A::acGetMember).Op(A::acTrace);
        EXPECT_EQ(RunFresh(s), (std::vector<std::string>{c.Read})) << c.Class << "." << c.Property;
    }
    // Defaults as Flash Player gives them.
    TScript d;
    d.W.Push("g").Push(0.0).Push("flash").Op(A::acGetVariable).Push("filters").Op(A::acGetMember);
    d.W.Push("GlowFilter").Op(A::acNewMethod).Op(A::acSetVariable);
    // The order of these names must match the expected list below, since only values are traced.
    for (const char* p : {"color", "alpha", "blurX", "strength", "quality", "inner"}) d.TraceMember("g", p);
    EXPECT_EQ(RunFresh(d), (std::vector<std::string>{"16711680", "1", "6", "2", "1", "false"}));
}

TEST(Avm1BitmapData, StatusNumbersOfOperations) {
    // Flash Player's methods answer numbers: 0 done, -1 disposed or arguments missing, and
    // negative codes naming the argument it refused.
    TScript s;
    s.NewBitmap("b", {3.0, 3.0, true, 0xFFFFFFFF * 1.0});
    s.Call("b", "setPixel", {1.0, 1.0, 0.0});
    // The first fill answers 1 because it changed pixels; the repeat finds the colour already
    // there and answers 0.
    s.Call("b", "floodFill", {0.0, 0.0, 0xFF00FF00 * 1.0});
    s.Call("b", "floodFill", {0.0, 0.0, 0xFF00FF00 * 1.0}); // same colour: nothing to fill
    s.New("plain", "Object");
    s.W.Push("plain").Op(A::acGetVariable).Push(1.0).Push("b").Op(A::acGetVariable).Push("rectangle").Op(A::acGetMember);
    s.W.Push(2.0).Push("b").Op(A::acGetVariable).Push("colorTransform").Op(A::acCallMethod).Op(A::acTrace);
    s.Call("b", "fillRect", {std::string("no rectangle"), 0.0});
    s.Call("b", "dispose", {}, false);
    // Pixel 0,0 was inside the bitmap, and a point outside a live one reads 0, so the -1 here
    // comes from the disposal.
    s.Call("b", "getPixel", {0.0, 0.0});
    EXPECT_EQ(RunFresh(s), (std::vector<std::string>{"0", "1", "0", "-3", "-1", "-1"}));
}
