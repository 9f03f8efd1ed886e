// Sound and Color in the real player: library sounds attached by export name, volumes and channel
// mixes shared by every Sound object of a clip, targets given as paths found again at each call,
// and a clip's colour transform as Color reads and writes it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

class TLines : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

// Script helpers over one action block; each leaves the stack as it found it.
struct TScript {
    sw::TActionWriter W;
    void Args(const std::vector<sw::TPushValue>& args) {
        for (auto it = args.rbegin(); it != args.rend(); ++it) W.Push(*it);
        W.Push(double(args.size()));
    }
    // var = new Sound(target) (no target when `target` is empty; "=name" passes variable `name`)
    TScript& NewSound(const std::string& var, const std::string& target) {
        W.Push(var);
        if (target.empty()) {
            W.Push(0.0);
        } else {
            if (target[0] == '=') W.Push(target.substr(1)).Op(A::acGetVariable);
            else W.Push(target);
            W.Push(1.0);
        }
        W.Push("Sound").Op(A::acNewObject).Op(A::acSetVariable);
        return *this;
    }
    TScript& Call(const std::string& var, const std::string& method, const std::vector<sw::TPushValue>& args = {},
                  bool trace = false) {
        Args(args);
        W.Push(var).Op(A::acGetVariable).Push(method).Op(A::acCallMethod).Op(trace ? A::acTrace : A::acPop);
        return *this;
    }
    TScript& Show(const std::string& var, const std::string& method) { return Call(var, method, {}, true); }
};

std::vector<std::string> Play(const TScript& s) {
    sw::TSwfWriter w(8);
    // One second of 8-bit mono PCM at 11 kHz, exported as "tone".
    std::vector<uint8_t> pcm(11025, 128);
    sw::TSoundFormatInfo format{sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr11025, false, false};
    w.Add(sw::DefineSound(1, format, uint32_t(pcm.size()), pcm));
    w.Add(sw::ExportAssets({{1, "tone"}}));
    sw::TActionWriter make;
    make.Push("clip").Push(1.0).Push("mc").Push(2.0).Push("createEmptyMovieClip").Op(A::acCallFunction);
    make.Op(A::acSetVariable);
    w.Add(sw::DoAction(make));
    w.Add(sw::DoAction(s.W));
    w.ShowFrame();
    TLines lines;
    player::TPlayerServices services;
    services.Trace = &lines;
    services.MakeScriptHost = player::Avm1ScriptHostFactory();
    player::TPlayer p(services);
    auto bytes = w.Finish();
    EXPECT_TRUE(p.Load(bytes, "/tmp/sonavel-sound-test/lesson.swf").Ok());
    p.AdvanceFrame();
    return lines.Lines;
}

} // namespace

TEST(SoundScripts, AttachedSoundsAndTheClipsTheyBelongTo) {
    TScript s;
    s.NewSound("a", "=clip").NewSound("b", "mc").NewSound("g", "").NewSound("lost", "nowhere");
    s.Show("a", "getDuration");        // nothing attached yet
    s.Call("a", "attachSound", {std::string("tone")}).Show("a", "getDuration").Show("a", "getPosition");
    s.Call("g", "attachSound", {std::string("no such sound")}).Show("g", "getDuration");
    s.Call("a", "setVolume", {40.0}).Show("b", "getVolume").Show("g", "getVolume");
    s.Call("lost", "setVolume", {10.0}).Show("lost", "getVolume");
    s.Call("b", "setPan", {-30.0}).Show("a", "getPan");
    // The pan read back comes from the mix: a left side turned down to -150 reads as -50.
    s.W.Push("ll").Push(-150.0).Push("rr").Push(20.0).Push(2.0).Op(A::acInitObject).Push(1.0);
    s.W.Push("g").Op(A::acGetVariable).Push("setTransform").Op(A::acCallMethod).Op(A::acPop);
    s.Show("g", "getPan");
    // Out-of-range numbers turn into the lowest integer, as Flash Player's conversion does.
    s.Call("g", "setVolume", {3e9}).Show("g", "getVolume").Show("a", "getVolume");
    EXPECT_EQ(Play(s), (std::vector<std::string>{"undefined", "1000", "0", "undefined", "40", "100", "undefined",
                                                 "-30", "-50", "-2147483648", "40"}));
}

TEST(SoundScripts, ATargetPathIsFoundAgainAtEachCall) {
    TScript s;
    s.NewSound("b", "mc").Call("b", "setVolume", {60.0});
    s.W.Push("clip").Op(A::acGetVariable).Push("_name").Push("renamed").Op(A::acSetMember);
    s.Show("b", "getVolume").Call("b", "setVolume", {5.0});
    s.W.Push("clip").Op(A::acGetVariable).Push("_name").Push("mc").Op(A::acSetMember);
    s.Show("b", "getVolume");
    // An undefined target is the whole movie.
    s.NewSound("n", "=undefinedThing").Show("n", "getVolume");
    EXPECT_EQ(Play(s), (std::vector<std::string>{"undefined", "60", "100"}));
}

TEST(ColorScripts, TransformsAsFlashPlayerStoresThem) {
    TScript s;
    s.W.Push("c").Push("clip").Op(A::acGetVariable).Push(1.0).Push("Color").Op(A::acNewObject).Op(A::acSetVariable);
    // Only own fields count; multipliers are 8.8 fixed point and offsets 16-bit, both wrapping.
    s.W.Push("Object").Op(A::acGetVariable).Push("prototype").Op(A::acGetMember).Push("ab").Push(-66.0).Op(A::acSetMember);
    s.W.Push("ra").Push(12800.0).Push("rb").Push(65546.0).Push("gb").Push(-25.0).Push("bb").Push(25.0).Push(4.0);
    s.W.Op(A::acInitObject).Push(1.0).Push("c").Op(A::acGetVariable).Push("setTransform").Op(A::acCallMethod).Op(A::acPop);
    s.W.Push("t").Push(0.0).Push("c").Op(A::acGetVariable).Push("getTransform").Op(A::acCallMethod).Op(A::acSetVariable);
    for (const char* f : {"ra", "rb", "gb", "ab"}) s.W.Push("t").Op(A::acGetVariable).Push(f).Op(A::acGetMember).Op(A::acTrace);
    // getRGB joins the offsets as script integers: a negative one carries its sign upwards.
    s.Show("c", "getRGB");
    // An empty target names no clip.
    s.W.Push("e").Push("").Push(1.0).Push("Color").Op(A::acNewObject).Op(A::acSetVariable);
    s.Call("e", "setRGB", {3355443.0}).Show("e", "getRGB");
    EXPECT_EQ(Play(s), (std::vector<std::string>{"-12800", "10", "-25", "0", "-6375", "undefined"}));
}
