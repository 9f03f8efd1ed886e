// flash.geom and flash.filters as scripts see them, driven by action blocks from the project's
// writer: values as Flash Player stores and prints them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/avm1/vm.h"
#include "tools/swfwriter/action_writer.h"

using namespace sonavel::avm1;
using sonavel::swfwriter::TActionWriter;
using sonavel::swfwriter::TPushValue;
using A = sonavel::swfwriter::TActionCode;

namespace {

class TLinesHost : public IHost {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

struct TScript {
    TActionWriter W;
    void PushArgs(const std::vector<TPushValue>& args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) W.Push(*it);
        W.Push(double(args.size()));
    }
    // var = new flash.PKG.CLASS(args)
    TScript& New(const std::string& var, const char* pkg, const char* cls, const std::vector<TPushValue>& args = {}) {
        W.Push(var);
        PushArgs(args);
        W.Push("flash").Op(A::acGetVariable).Push(pkg).Op(A::acGetMember).Push(cls).Op(A::acNewMethod);
        W.Op(A::acSetVariable);
        return *this;
    }
    TScript& Call(const std::string& var, const std::string& method, const std::vector<TPushValue>& args = {}) {
        PushArgs(args);
        W.Push(var).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acTrace);
        return *this;
    }
    TScript& Do(const std::string& var, const std::string& method, const std::vector<TPushValue>& args = {}) {
        PushArgs(args);
        W.Push(var).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(A::acPop);
        return *this;
    }
    TScript& Set(const std::string& var, const std::string& name, TPushValue v) {
        W.Push(var).Op(A::acGetVariable).Push(name).Push(v).Op(A::acSetMember);
        return *this;
    }
    TScript& TraceVar(const std::string& var) {
        W.Push(var).Op(A::acGetVariable).Op(A::acTrace);
        return *this;
    }
};

std::vector<std::string> Traces(const TScript& s) {
    TLinesHost host;
    TVm vm(8, &host);
    auto bytes = s.W.Bytes();
    vm.RunBlock(bytes, vm.NewObject(), vm.Version());
    return host.Lines;
}

const TPushValue kUndefined = sonavel::swfwriter::TPushUndefined{};

} // namespace

TEST(Avm1Geom, RectangleEdgesMoveOneSideAndCompareAsScript) {
    struct {
        const char* Property;
        TPushValue Value;
        const char* Rect;
    } edges[] = {
        {"top", 0.0, "(x=1, y=0, w=5, h=10)"},
        {"left", 100.0, "(x=100, y=3, w=-94, h=7)"},
        {"right", 0.0, "(x=1, y=3, w=-1, h=7)"},
        {"bottom", std::string("x"), "(x=1, y=3, w=5, h=NaN)"},
        {"left", kUndefined, "(x=undefined, y=3, w=NaN, h=7)"},
        {"size", 100.0, "(x=1, y=3, w=undefined, h=undefined)"},
        {"bottomRight", kUndefined, "(x=1, y=3, w=NaN, h=NaN)"},
    };
    for (const auto& e : edges) {
        TScript s;
        s.New("r", "geom", "Rectangle", {1.0, 3.0, 5.0, 7.0}).Set("r", e.Property, e.Value).TraceVar("r");
        EXPECT_EQ(Traces(s), std::vector<std::string>{e.Rect}) << e.Property;
    }
    // A comparison with NaN answers undefined; a plain object is no Rectangle to equal.
    TScript s;
    s.New("r", "geom", "Rectangle", {1.0, 3.0, 5.0, 7.0});
    s.Call("r", "contains", {1.0, 3.0}).Call("r", "contains", {6.0, 10.0}).Call("r", "contains", {4.0, kUndefined});
    s.Call("r", "containsRectangle", {}).Call("r", "intersection", {}).Call("r", "union", {});
    EXPECT_EQ(Traces(s), (std::vector<std::string>{"true", "false", "undefined", "undefined", "(x=0, y=0, w=0, h=0)",
                                                "(x=NaN, y=NaN, w=NaN, h=NaN)"}));
    // A one-argument rectangle's corners keep the undefined it holds.
    TScript t;
    t.New("r", "geom", "Rectangle", {1.0});
    t.W.Push("r").Op(A::acGetVariable).Push("topLeft").Op(A::acGetMember).Op(A::acTrace);
    t.W.Push("r").Op(A::acGetVariable).Push("size").Op(A::acGetMember).Op(A::acTrace);
    EXPECT_EQ(Traces(t), (std::vector<std::string>{"(x=1, y=undefined)", "(x=undefined, y=undefined)"}));
}

TEST(Avm1Geom, ColorTransformFieldsAreNumbersOnThePrototype) {
    TScript s;
    s.New("c", "geom", "ColorTransform").Set("c", "redMultiplier", std::string("Test123"));
    s.Set("c", "greenOffset", 1000.0).TraceVar("c");
    EXPECT_EQ(Traces(s).front(), "(redMultiplier=NaN, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
                              "greenOffset=1000, blueOffset=0, alphaOffset=0)");
}

TEST(Avm1Filters, ConvolutionGivenAColourShowsItOpaque) {
    TScript s;
    s.New("a", "filters", "ConvolutionFilter", {3.0, 3.0, kUndefined, 9.0, 0.0, true, true, 128.0});
    s.New("b", "filters", "ConvolutionFilter", {3.0, 3.0, kUndefined, 9.0, 0.0, true, true});
    s.W.Push("a").Op(A::acGetVariable).Push("alpha").Op(A::acGetMember).Op(A::acTrace);
    s.W.Push("b").Op(A::acGetVariable).Push("alpha").Op(A::acGetMember).Op(A::acTrace);
    EXPECT_EQ(Traces(s), (std::vector<std::string>{"1", "0"}));
}

TEST(Avm1BitmapData, ColourBoundsAndNoiseAsFlashPlayerGivesThem) {
    const double white = 4294967295.0, green = 4278255360.0;
    TScript s;
    // One pixel unlike the rest in the first corner: Flash Player's far corner never leaves the
    // origin, so it answers an empty rectangle; one further in is found.
    s.New("b", "display", "BitmapData", {3.0, 3.0, true, white});
    s.Do("b", "setPixel32", {0.0, 0.0, green});
    s.Call("b", "getColorBoundsRect", {white, white, false});
    s.Do("b", "setPixel32", {0.0, 0.0, white});
    s.Do("b", "setPixel32", {1.0, 1.0, green});
    s.Call("b", "getColorBoundsRect", {white, white, false});
    // An opaque bitmap compares alpha always, with the colour unmasked: a mask of 0 finds no red.
    s.New("o", "display", "BitmapData", {3.0, 3.0, false, 2864434397.0});
    s.Call("o", "getColorBoundsRect", {0.0, 16711680.0, true});
    s.Call("o", "getColorBoundsRect", {255.0, 221.0, true});
    // Noise asking for alpha on an opaque bitmap draws the same numbers as without it.
    s.New("n1", "display", "BitmapData", {2.0, 1.0, false, 0.0}).New("n2", "display", "BitmapData", {2.0, 1.0, false, 0.0});
    s.Do("n1", "noise", {128.0, 0.0, 255.0, 15.0, true});
    s.Do("n2", "noise", {128.0, 0.0, 255.0, 7.0, true});
    s.Call("n1", "getPixel32", {1.0, 0.0}).Call("n2", "getPixel32", {1.0, 0.0});
    // On a transparent one, noise scales by alpha with a shift: 214 at alpha 247 reads back 213.
    s.New("t", "display", "BitmapData", {9.0, 1.0, true, 0.0});
    s.Do("t", "noise", {128.0, 0.0, 255.0, 15.0, true});
    s.Call("t", "getPixel", {4.0, 0.0});
    EXPECT_EQ(Traces(s), (std::vector<std::string>{"(x=0, y=0, w=0, h=0)", "(x=1, y=1, w=1, h=1)", "(x=0, y=0, w=0, h=0)",
                                                   "(x=0, y=0, w=3, h=3)", "-7303024", "-7303024", "14013909"}));
}

TEST(Avm1BitmapData, PixelDissolveVisitsEachPixelOfTheCutAreaOnce) {
    // A bitmap dissolving into red: a call writes the seed's pixel and numPixels more and returns
    // where it ended, the next call's seed. The area is cut to the bitmap: a rectangle reaching
    // past a 4 x 4 bitmap has its 16 pixels, all red after five calls of 3.
    const double red = -65536.0, white = 4294967295.0;
    TScript s;
    s.New("b", "display", "BitmapData", {4.0, 4.0, false, 0.0}).New("o", "geom", "Point", {0.0, 0.0});
    s.New("r", "geom", "Rectangle", {0.0, 0.0, 8.0, 8.0});
    s.W.Push("seed").Push(0.0).Op(A::acSetVariable);
    for (int i = 0; i < 6; ++i) {
        // seed = b.pixelDissolve(b, r, o, seed, 3, red)
        s.W.Push("seed").Push(red).Push(3.0).Push("seed").Op(A::acGetVariable).Push("o").Op(A::acGetVariable);
        s.W.Push("r").Op(A::acGetVariable).Push("b").Op(A::acGetVariable).Push(6.0).Push("b").Op(A::acGetVariable);
        s.W.Push("pixelDissolve").Op(A::acCallMethod).Op(A::acSetVariable);
        // threshold answers how many pixels are red (and leaves them so).
        s.W.Push(false).Push(white).Push(red).Push(red).Push("==").Push("o").Op(A::acGetVariable);
        s.W.Push("b").Op(A::acGetVariable).Push("rectangle").Op(A::acGetMember).Push("b").Op(A::acGetVariable);
        s.W.Push(8.0).Push("b").Op(A::acGetVariable).Push("threshold").Op(A::acCallMethod).Op(A::acTrace);
    }
    // No rectangle: refused, naming the rectangle's place.
    s.W.Push(TPushValue(sonavel::swfwriter::TPushNull{})).Push("b").Op(A::acGetVariable).Push(2.0);
    s.W.Push("b").Op(A::acGetVariable).Push("pixelDissolve").Op(A::acCallMethod).Op(A::acTrace);
    EXPECT_EQ(Traces(s), (std::vector<std::string>{"4", "7", "10", "13", "16", "16", "-4"}));
}

TEST(Avm1BitmapData, DrawOfABitmapThroughAMatrixInsideTheClip) {
    // A red 4 x 4 drawn into a blue 8 x 8 moved by (2, 2), clipped to x 0..4: red only where
    // both the moved source and the clip are.
    const double red = -65536.0, blue = -16776961.0;
    TScript s;
    s.New("d", "display", "BitmapData", {8.0, 8.0, false, blue}).New("src", "display", "BitmapData", {4.0, 4.0, false, red});
    s.New("m", "geom", "Matrix").Do("m", "translate", {2.0, 2.0}).New("c", "geom", "Rectangle", {0.0, 0.0, 4.0, 8.0});
    s.W.Push(TPushValue(sonavel::swfwriter::TPushNull{})).Push("c").Op(A::acGetVariable);
    s.W.Push(TPushValue(sonavel::swfwriter::TPushNull{})).Push(TPushValue(sonavel::swfwriter::TPushNull{}));
    s.W.Push("m").Op(A::acGetVariable).Push("src").Op(A::acGetVariable).Push(6.0);
    s.W.Push("d").Op(A::acGetVariable).Push("draw").Op(A::acCallMethod).Op(A::acPop);
    for (auto [x, y] : {std::pair{1.0, 1.0}, {2.0, 2.0}, {3.0, 5.0}, {4.0, 4.0}, {3.0, 6.0}})
        s.Call("d", "getPixel", {x, y});
    EXPECT_EQ(Traces(s), (std::vector<std::string>{"255", "16711680", "16711680", "255", "255"}));
}

TEST(Avm1BitmapData, ReadingBackRoundsUpFromFourTenthsOfAStep) {
    // 175 at alpha 168 is kept as 115, which reads back as 174.55: Flash Player gives 174.
    TScript s;
    s.New("b", "display", "BitmapData", {1.0, 1.0, true, 0.0}).Do("b", "setPixel32", {0.0, 0.0, 2830086063.0});
    s.Call("b", "getPixel32", {0.0, 0.0});
    EXPECT_EQ(Traces(s), std::vector<std::string>{"-1464947026"});
}
