// The timeline's sound host over a real mixer: a button's transition sounds (DefineButtonSound)
// start as the pointer moves over, presses, releases and leaves it, and loading stops nothing but
// what belongs to the movie.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/movie/sound_character.h"
#include "engine/movie/sound_player.h"
#include "movie_test_support.h"

namespace sonavel::movie::test {
namespace {

// An output that is open but never pulls: what plays stays playing.
class TOpenOutput final : public audio::TAudioOutput {
public:
    // The assignment both marks the output open and returns true. The mixer is not kept, so time
    // passes for a sound only when a test mixes frames itself.
    bool Open(audio::TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

// Sounds 11..14 (one per transition), a button (id 2) over a 400-twip square, placed at 0,0.
sw::TBytes ButtonWithSounds() {
    sw::TSwfWriter w(8, 100, 100, 12);
    w.Add(Square(1, 0x00ff00));
    // 2000 bytes are 1000 samples of 16-bit mono, the count given to DefineSound below.
    const std::vector<uint8_t> pcm(2000, 0x20);
    for (uint16_t id = 11; id <= 14; ++id)
        w.Add(sw::DefineSound(id, {sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr44100, true, false}, 1000, pcm));
    sw::TButtonRecord rec;
    rec.CharacterId = 1;
    w.Add(sw::DefineButton2(2, {rec}, {}));
    // The four slots are, in order, over to idle, idle to over, over to down and down to over, so
    // leaving the button plays 11 and entering it plays 12.
    w.Add(sw::DefineButtonSound(2, {11, {}}, {12, {}}, {13, {}}, {14, {}}));
    w.Add(Place(2, 1));
    w.ShowFrame();
    return w.Finish();
}

TEST(ButtonSounds, EachTransitionStartsItsSound) {
    // Each object here is handed to the next one, so the order of declaration matters: destruction
    // runs in reverse and the stage goes before the player, system and output it relies on.
    TOpenOutput output;
    audio::TSoundSystem system(&output);
    TSoundPlayer sounds(system);
    TLoaded l = LoadBytes(ButtonWithSounds(), nullptr, &sounds);
    ASSERT_TRUE(l.Stage);
    TStage& s = *l.Stage;
    s.Start();
    // Looks the sound up by its library character and asks the mixer about the decoded data
    // belonging to it, so a sound is recognised whoever started it.
    auto playing = [&](uint16_t id) {
        auto character = s.Library().Get(id);
        const auto& sound = static_cast<const TSoundCharacter&>(*character).Sound();
        return system.Mixer().IsPlaying(system.Decoded(character.get(), sound).get());
    };
    // Lists what is playing and then silences the mixer. Without StopAll a sound would still be
    // playing at the next step, since nothing pulls it to its end, and would be reported again.
    auto heard = [&] {
        std::string ids;
        for (uint16_t id = 11; id <= 14; ++id)
            if (playing(id)) ids += std::to_string(id) + " ";
        system.Mixer().StopAll();
        return ids;
    };
    // The steps build on each other: each starts from the pointer and button state the previous
    // one left, so they can't be reordered. (100, 100) is on the 400-twip square and (1000, 1000)
    // is off it.
    const struct {
        const char* Step;
        std::function<void()> Act;
        std::string Heard;
    } steps[] = {
        {"pointer elsewhere", [&] { s.MouseMove({1000, 1000}); }, ""},
        {"idle to over", [&] { s.MouseMove({100, 100}); }, "12 "},
        {"over to down", [&] { s.MouseDown({100, 100}); }, "13 "},
        {"down to over", [&] { s.MouseUp({100, 100}); }, "14 "},
        {"over to idle", [&] { s.MouseMove({1000, 1000}); }, "11 "},
    };
    for (const auto& step : steps) {
        step.Act();
        EXPECT_EQ(heard(), step.Heard) << step.Step;
    }
}

TEST(ButtonSounds, SoundsForAButtonThatDoesNotExistAreAProblemNotACrash) {
    sw::TSwfWriter w(8, 100, 100, 12);
    // The file defines no button 9. The stage must still be created, with the trouble recorded in
    // the movie's problem list.
    w.Add(sw::DefineButtonSound(9, {0, {}}, {12, {}}, {0, {}}, {0, {}}));
    w.ShowFrame();
    TLoaded l = LoadBytes(w.Finish());
    ASSERT_TRUE(l.Stage);
    EXPECT_FALSE(l.Movie->Problems.empty());
}

} // namespace
} // namespace sonavel::movie::test

namespace sonavel::movie::test {
namespace {

// Sound 11 (one second of a constant level, 44.1 kHz mono) and a sprite (id 3) at depth 2.
sw::TBytes SoundAndSprite() {
    sw::TSwfWriter w(8, 100, 100, 12);
    std::vector<uint8_t> pcm;
    // Low byte first, so each sample is 0x1000 = 4096. With a constant level, a mixed sample is
    // simply the sum of the playing sounds' volume shares, wherever each one has got to.
    for (int i = 0; i < 44100; ++i) {
        pcm.push_back(0x00);
        pcm.push_back(0x10); // 4096
    }
    w.Add(sw::DefineSound(11, {sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr44100, true, false}, 44100, pcm));
    // One empty frame is enough: the sprite serves as a target for volumes and stops, and as an id
    // that is not a sound.
    sw::TTagList inner;
    inner.ShowFrame();
    w.Add(sw::DefineSprite(3, inner));
    w.Add(Place(3, 2));
    w.ShowFrame();
    return w.Finish();
}

// Holds a started movie whose sounds advance only through Pull. Loaded is declared after Sounds
// because its stage was given a pointer to the player and must be destroyed first. Sprite points
// into that stage and is valid only while the sprite stays on it.
struct TScriptSounds : ::testing::Test {
    void SetUp() override {
        Loaded = LoadBytes(SoundAndSprite(), nullptr, &Sounds);
        ASSERT_TRUE(Loaded.Stage);
        Loaded.Stage->Start();
        Sprite = Loaded.Stage->Root().ChildAtDepth(2);
        ASSERT_TRUE(Sprite);
    }
    // Mixes the given number of stereo frames at 44.1 kHz and so moves playback on by that much.
    // Left and right alternate in the result: [0] is the first left sample, [1] the first right.
    std::vector<int16_t> Pull(size_t frames) {
        std::vector<int16_t> out(frames * 2);
        System.Mixer().MixS16(out.data(), frames);
        return out;
    }
    TOpenOutput Output;
    audio::TSoundSystem System{&Output};
    TSoundPlayer Sounds{System};
    TLoaded Loaded;
    TDisplayObject* Sprite = nullptr;
};

TEST_F(TScriptSounds, StartAtAnOffsetLoopsFromItAndEnds) {
    TStage& s = *Loaded.Stage;
    EXPECT_DOUBLE_EQ(Sounds.SoundDurationMs(s, 11), 1000.0);
    EXPECT_EQ(Sounds.SoundDurationMs(s, 3), 0.0) << "not a sound";
    // Each of the two loops runs from 0.5 s to the end, 22050 frames, so the instance lasts 44100
    // frames in all.
    uint32_t instance = Sounds.ScriptStartSound(s, 11, 0.5, 2, nullptr);
    ASSERT_NE(instance, 0u);
    EXPECT_DOUBLE_EQ(*Sounds.SoundPositionMs(instance), 500.0);
    Pull(22050 + 441); // the first loop, and 10 ms of the second
    // 441 frames into the second loop is 10 ms, counted from the 500 ms offset and not from the
    // start of the sound.
    EXPECT_DOUBLE_EQ(*Sounds.SoundPositionMs(instance), 510.0);
    // This brings the total to 44541 frames, past the 44100 that the two loops hold.
    Pull(22050);
    EXPECT_FALSE(Sounds.SoundPositionMs(instance)) << "ended: time for onSoundComplete";
}

TEST_F(TScriptSounds, ATargetsVolumeIsItsOwnAndOutlivesStoppedSounds) {
    TStage& s = *Loaded.Stage;
    TSoundTransform half;
    half.Volume = 50;
    Sounds.SetSoundTransform(Sprite, half);
    EXPECT_EQ(Sounds.SoundTransform(Sprite).Volume, 50);
    EXPECT_EQ(Sounds.SoundTransform(nullptr).Volume, 100);
    Sounds.ScriptStartSound(s, 11, 0, 1, Sprite);
    Sounds.ScriptStartSound(s, 11, 0, 1, &s.Root());
    // The root's sound is at full level, 4096, and the sprite's at half, 2048. The sprite's volume
    // does not affect its parent.
    EXPECT_EQ(Pull(1)[0], 4096 + 2048);
    // Sound id 0 stands for any sound, leaving the target to decide which instances stop.
    Sounds.ScriptStopSounds(s, 0, Sprite); // the sprite's only
    EXPECT_EQ(Pull(1)[0], 4096);
    Sounds.ScriptStopSounds(s, 0, nullptr); // every sound, as stopAllSounds
    EXPECT_EQ(Pull(1)[0], 0);
    Sounds.ScriptStartSound(s, 11, 0, 1, Sprite);
    EXPECT_EQ(Pull(1)[0], 2048) << "the volume stays after the sounds were stopped";

    TSoundTransform leftToRight; // for the whole movie: both inputs on the right speaker
    leftToRight.LeftToLeft = 0;
    leftToRight.LeftToRight = 100;
    Sounds.SetSoundTransform(nullptr, leftToRight);
    auto out = Pull(1);
    EXPECT_EQ(out[0], 0);
    // The mono sound feeds both inputs with 2048 at the sprite's half volume; the right speaker
    // gets both, 2048 + 2048. The change reaches a sound that is already playing.
    EXPECT_EQ(out[1], 4096) << "on top of the sprite's half volume";
    Sounds.ScriptStopSounds(s, 11, nullptr); // every instance of the sound
    EXPECT_EQ(Pull(1)[1], 0);
}

TEST_F(TScriptSounds, AnMp3FileLoadedByAScriptPlaysForItsTarget) {
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'm', 'p', '3'};
    // Bytes that are not MP3 give handle 0. This is checked before the tools are needed, so it
    // holds even where the rest is skipped.
    EXPECT_EQ(Sounds.ScriptLoadSound(text), 0u);
    auto dir = std::filesystem::temp_directory_path() / "sonavel-test-movie-mp3";
    std::filesystem::create_directories(dir);
    std::string wav = (dir / "word.wav").string(), mp3 = (dir / "word.mp3").string();
    if (std::system(("sox -n -r 22050 -c 1 -b 16 '" + wav + "' synth 0.5 sine 500 >/dev/null 2>&1 && lame --silent -t '" +
                     wav + "' '" + mp3 + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "sox and lame make the file";
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    uint32_t loaded = Sounds.ScriptLoadSound(file);
    ASSERT_NE(loaded, 0u);
    // Whole MP3 frames, with the encoder's delay in front.
    EXPECT_GE(Sounds.LoadedDurationMs(loaded), 500.0);
    // Three times 1152 samples at 22050 Hz allows about 157 ms of padding over the half second
    // encoded.
    EXPECT_LE(Sounds.LoadedDurationMs(loaded), 500.0 + 3 * 1152 * 1000.0 / 22050);
    TSoundTransform silent;
    silent.Volume = 0;
    Sounds.SetSoundTransform(Sprite, silent);
    uint32_t instance = Sounds.ScriptStartLoaded(loaded, 0, 1, Sprite);
    ASSERT_NE(instance, 0u);
    EXPECT_TRUE(Sounds.SoundPositionMs(instance));
    // 4410 frames are 100 ms, well inside the sound, so the zeros come from the volume and not
    // from its having ended.
    EXPECT_EQ(Pull(4410), std::vector<int16_t>(4410 * 2, 0)) << "at its target's volume";
    Sounds.BeginMovie();
    EXPECT_EQ(Sounds.ScriptStartLoaded(loaded, 0, 1, nullptr), 0u) << "a new movie forgets the files";
}

} // namespace
} // namespace sonavel::movie::test
