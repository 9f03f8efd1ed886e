// Sound, Color and filters in the real player: library sounds attached by export name, volumes and channel
// mixes shared by every Sound object of a clip, targets given as paths found again at each call,
// a clip's colour transform as Color reads and writes it, and its filters as scripts set them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

const char* const kLessonFolder = "/tmp/sonavel-sound-test";

std::vector<std::string> Play(const TScript& s, int frames = 1) {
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
    EXPECT_TRUE(p.Load(bytes, std::string(kLessonFolder) + "/lesson.swf").Ok());
    for (int i = 0; i < frames; ++i) p.AdvanceFrame();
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

TEST(SoundScripts, LoadSoundReadsMp3FilesOfTheLessonFolderOnly) {
    std::filesystem::create_directories(kLessonFolder);
    const std::string folder = kLessonFolder;
    std::ofstream(folder + "/notes.mp3") << "not a sound";
    // Half a second of a tone, made MP3 by lame when it is there.
    bool haveLame = std::system("command -v lame >/dev/null 2>&1") == 0;
    if (haveLame) {
        std::ofstream raw(folder + "/tone.raw", std::ios::binary);
        for (int i = 0; i < 22050; ++i) {
            int16_t v = int16_t((i / 50) % 2 ? 8000 : -8000);
            raw.write(reinterpret_cast<const char*>(&v), 2);
        }
        raw.close();
        haveLame = std::system(("lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -m m " + folder +
                                "/tone.raw " + folder + "/tone.mp3 2>/dev/null").c_str()) == 0;
    }
    // Each Sound reports onLoad with its success and its length then.
    TScript s;
    sw::TActionWriter onLoad;
    onLoad.Push("loaded ").Push("ok").Op(A::acGetVariable).Op(A::acAdd2).Push(" ").Op(A::acAdd2);
    onLoad.Push(0.0).Push("this").Op(A::acGetVariable).Push("getDuration").Op(A::acCallMethod).Op(A::acAdd2).Op(A::acTrace);
    for (const char* file : {"tone.mp3", "notes.mp3", "../outside.mp3", "missing.mp3"}) {
        s.NewSound("s", "");
        s.W.Push("s").Op(A::acGetVariable).Push("onLoad").DefineFunction("", {"ok"}, onLoad).Op(A::acSetMember);
        s.Call("s", "loadSound", {std::string(file), false});
        s.W.Push(std::string("keep_") + file).Push("s").Op(A::acGetVariable).Op(A::acSetVariable);
    }
    auto lines = Play(s, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"loaded false undefined", "loaded false undefined", "loaded false undefined"}));
    if (haveLame) {
        EXPECT_EQ(lines[0].substr(0, 12), "loaded true ") << lines[0];
        double ms = std::atof(lines[0].c_str() + 12);
        // What the decoder gives, with the encoder's delay and padding (up to a few frames).
        EXPECT_TRUE(ms >= 500 && ms < 620) << ms;
    }
}

TEST(FilterScripts, AFilterTheDisplayDoesNotDrawStillReadsBack) {
    TScript s;
    auto filtersClass = [&](const char* name) {
        s.W.Push("flash").Op(A::acGetVariable).Push("filters").Op(A::acGetMember).Push(name);
    };
    // clip.filters = [new BlurFilter(), new DisplacementMapFilter(null, new Point(1, 2), 1, 1, 2, 2, "clamp")]
    s.W.Push("clip").Op(A::acGetVariable).Push("filters");
    s.W.Push("clamp").Push(2.0).Push(2.0).Push(1.0).Push(1.0);
    s.W.Push(2.0).Push(1.0).Push(2.0).Push("flash").Op(A::acGetVariable).Push("geom").Op(A::acGetMember);
    s.W.Push("Point").Op(A::acNewMethod);
    s.W.Push(sw::TPushValue(sw::TPushNull{})).Push(7.0);
    filtersClass("DisplacementMapFilter");
    s.W.Op(A::acNewMethod).Push(0.0);
    filtersClass("BlurFilter");
    s.W.Op(A::acNewMethod).Push(2.0).Op(A::acInitArray).Op(A::acSetMember);
    s.W.Push("f").Push("clip").Op(A::acGetVariable).Push("filters").Op(A::acGetMember).Op(A::acSetVariable);
    s.W.Push("f").Op(A::acGetVariable).Push("length").Op(A::acGetMember).Op(A::acTrace);
    for (const char* p : {"mode", "mapPoint", "scaleX"}) {
        s.W.Push("f").Op(A::acGetVariable).Push(1.0).Op(A::acGetMember).Push(p).Op(A::acGetMember).Op(A::acTrace);
    }
    EXPECT_EQ(Play(s), (std::vector<std::string>{"2", "clamp", "(x=1, y=2)", "2"}));
}

TEST(SoundScripts, WithNothingHeardTheClockPlaysTheSound) {
    // No sound engine here: the one-second sound still ends after a second of frames (24 a
    // second), and onSoundComplete comes once.
    TScript s;
    s.NewSound("s", "").Call("s", "attachSound", {std::string("tone")});
    sw::TActionWriter done;
    done.Push("complete at ").Push(0.0).Push("this").Op(A::acGetVariable).Push("getPosition").Op(A::acCallMethod);
    done.Op(A::acAdd2).Op(A::acTrace);
    s.W.Push("s").Op(A::acGetVariable).Push("onSoundComplete").DefineFunction("", {}, done).Op(A::acSetMember);
    s.Call("s", "start");
    EXPECT_EQ(Play(s, 12), std::vector<std::string>{});
    EXPECT_EQ(Play(s, 40), std::vector<std::string>{"complete at 1000"});
}

TEST(SoundScripts, ASoundCompleteHandlerStartsTheSoundAgain) {
    // The replay pattern of lessons: a clip's sound that starts itself again when it ends.
    TScript s;
    s.NewSound("s", "=clip").Call("s", "attachSound", {std::string("tone")});
    sw::TActionWriter again;
    again.Trace("complete");
    again.Push(0.0).Push("this").Op(A::acGetVariable).Push("start").Op(A::acCallMethod).Op(A::acPop);
    s.W.Push("s").Op(A::acGetVariable).Push("onSoundComplete").DefineFunction("", {}, again).Op(A::acSetMember);
    s.Call("s", "start");
    EXPECT_EQ(Play(s, 60), (std::vector<std::string>{"complete", "complete"}));
}
