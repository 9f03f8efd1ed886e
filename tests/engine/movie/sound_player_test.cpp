// The timeline's sound host over a real mixer: a button's transition sounds (DefineButtonSound)
// start as the pointer moves over, presses, releases and leaves it, and loading stops nothing but
// what belongs to the movie.
#include <gtest/gtest.h>

#include "engine/movie/sound_character.h"
#include "engine/movie/sound_player.h"
#include "movie_test_support.h"

namespace sonavel::movie::test {
namespace {

// An output that is open but never pulls: what plays stays playing.
class TOpenOutput final : public audio::TAudioOutput {
public:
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
    const std::vector<uint8_t> pcm(2000, 0x20);
    for (uint16_t id = 11; id <= 14; ++id)
        w.Add(sw::DefineSound(id, {sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr44100, true, false}, 1000, pcm));
    sw::TButtonRecord rec;
    rec.CharacterId = 1;
    w.Add(sw::DefineButton2(2, {rec}, {}));
    w.Add(sw::DefineButtonSound(2, {11, {}}, {12, {}}, {13, {}}, {14, {}}));
    w.Add(Place(2, 1));
    w.ShowFrame();
    return w.Finish();
}

TEST(ButtonSounds, EachTransitionStartsItsSound) {
    TOpenOutput output;
    audio::TSoundSystem system(&output);
    TSoundPlayer sounds(system);
    TLoaded l = LoadBytes(ButtonWithSounds(), nullptr, &sounds);
    ASSERT_TRUE(l.Stage);
    TStage& s = *l.Stage;
    s.Start();
    auto playing = [&](uint16_t id) {
        auto character = s.Library().Get(id);
        const auto& sound = static_cast<const TSoundCharacter&>(*character).Sound();
        return system.Mixer().IsPlaying(system.Decoded(character.get(), sound).get());
    };
    auto heard = [&] {
        std::string ids;
        for (uint16_t id = 11; id <= 14; ++id)
            if (playing(id)) ids += std::to_string(id) + " ";
        system.Mixer().StopAll();
        return ids;
    };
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
    w.Add(sw::DefineButtonSound(9, {0, {}}, {12, {}}, {0, {}}, {0, {}}));
    w.ShowFrame();
    TLoaded l = LoadBytes(w.Finish());
    ASSERT_TRUE(l.Stage);
    EXPECT_FALSE(l.Movie->Problems.empty());
}

} // namespace
} // namespace sonavel::movie::test
