// A movie loaded into a level starts the sounds of its own library from its frames, not those of
// the movie that loaded it under the same ids.
#include <gtest/gtest.h>

#include "engine/movie/levels.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/sound_character.h"
#include "engine/movie/sound_player.h"
#include "movie_test_support.h"

namespace sonavel::movie::test {
namespace {

class TOpenOutput final : public audio::TAudioOutput {
public:
    bool Open(audio::TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

// Sound 11 of `samples` bytes; with `start`, frame 1 starts it.
sw::TBytes MovieWithSound(size_t samples, bool start) {
    sw::TSwfWriter w(8, 100, 100, 12);
    const std::vector<uint8_t> pcm(samples, 0x20);
    w.Add(sw::DefineSound(11, {sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr44100, true, false}, uint32_t(samples / 2), pcm));
    if (start) w.Add(sw::StartSound(11));
    w.ShowFrame();
    return w.Finish();
}

TEST(LoadedMovieSound, FrameSoundsComeFromTheLoadedMoviesLibrary) {
    TOpenOutput output;
    audio::TSoundSystem system(&output);
    TSoundPlayer sounds(system);
    TLoaded l = LoadBytes(MovieWithSound(2000, false), nullptr, &sounds);
    ASSERT_TRUE(l.Stage);
    TStage& s = *l.Stage;
    s.Start();
    auto bytes = MovieWithSound(4000, true);
    auto child = LoadMovie(bytes, "");
    ASSERT_TRUE(child.Ok());
    std::shared_ptr<const TMovieDefinition> loaded = std::move(child).Value();
    ASSERT_NE(s.Levels().Load(1, loaded), nullptr);
    s.AdvanceFrame();
    auto playing = [&](const TLibrary& library) {
        auto character = library.Get(11);
        const auto& sound = static_cast<const TSoundCharacter&>(*character).Sound();
        return system.Mixer().IsPlaying(system.Decoded(character.get(), sound).get());
    };
    EXPECT_TRUE(playing(loaded->Library));
    EXPECT_FALSE(playing(s.Library()));
}

} // namespace
} // namespace sonavel::movie::test
