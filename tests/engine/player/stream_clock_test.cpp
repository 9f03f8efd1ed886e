// While the main timeline's stream sound is heard, frames follow what the listener has heard, not
// the clock: a clock running ahead runs no frames, sound heard ahead of the timeline runs several
// frames in one tick (drawn once), and without a sound server the clock keeps time.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/sound_system.h"
#include "engine/movie/movie_clip.h"
#include "engine/player/player.h"
#include "engine/player/sound_hosts.h"
#include "tools/swfwriter/swfwriter.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;

namespace {

// Open, and pulled only when the test pulls.
class TPulledOutput final : public audio::TAudioOutput {
public:
    bool Open(audio::TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

constexpr int KBlock = 3675; // 44.1 kHz frames of sound per frame at 12 frames per second

// 48 frames at 12 per second, each with a block of 16-bit mono PCM stream sound.
sw::TBytes StreamMovie() {
    sw::TSwfWriter w(8, 100, 100, 12);
    sw::TSoundFormatInfo pcm{sw::TSoundFormat::sfPcmLittle, sw::TSoundRate::sr44100, true, false};
    w.Add(sw::SoundStreamHead(pcm, pcm, KBlock, 2));
    for (int f = 0; f < 48; ++f) {
        sw::TBytes block(KBlock * 2);
        for (int i = 0; i < KBlock; ++i) block[size_t(2 * i + 1)] = uint8_t(0x10 + (i & 7));
        w.Add(sw::SoundStreamBlock(block));
        w.ShowFrame();
    }
    return w.Finish();
}

void Pull(audio::TSoundSystem& sound, int frames) {
    std::vector<int16_t> out(441 * 2);
    for (int done = 0; done < frames; done += 441) sound.Mixer().MixS16(out.data(), size_t(std::min(441, frames - done)));
}

struct TStreamClock : ::testing::Test {
    void Start(audio::TAudioOutput* output) {
        Sound = std::make_unique<audio::TSoundSystem>(output);
        player::TPlayerServices services;
        services.MakeSoundHost = player::MixerSoundHostFactory(*Sound);
        Player = std::make_unique<player::TPlayer>(std::move(services));
        auto bytes = StreamMovie();
        ASSERT_TRUE(Player->Load(bytes, "stream.swf"));
        Player->AdvanceFrame();
    }
    int Frame() { return Player->Stage()->Root().CurrentFrame(); }
    TPulledOutput Output;
    std::unique_ptr<audio::TSoundSystem> Sound;
    std::unique_ptr<player::TPlayer> Player;
};

TEST_F(TStreamClock, FramesWaitForTheSoundAndCatchUpWithIt) {
    Start(&Output);
    ASSERT_EQ(Frame(), 1);
    // Two seconds on the clock, nothing heard: the timeline waits for the sound.
    EXPECT_EQ(Player->Tick(1000) + Player->Tick(1000), 0);
    EXPECT_EQ(Frame(), 1);
    EXPECT_GT(Player->MsUntilNextFrame(), 0.0);
    // Heard until little of frame 1 is left: frame 2 is due.
    Pull(*Sound, KBlock - int(audio::TSoundSystem::KStreamLeadFrames) + 1);
    EXPECT_EQ(Player->MsUntilNextFrame(), 0.0);
    EXPECT_EQ(Player->Tick(10), 1);
    EXPECT_EQ(Frame(), 2);
    // Heard 10 ms at a time, the timeline keeps up frame by frame and the sound never runs out.
    const auto queued = [&] { return Sound->Mixer().StreamQueuedFrames(Sound->LeadingStream()); };
    for (int step = 0; step < 250; ++step) {
        Pull(*Sound, 441);
        Player->Tick(10);
        ASSERT_GT(queued(), 0u) << "step " << step;
    }
    EXPECT_NEAR(Frame(), 2 + 250 * 441 / KBlock, 1);
    // Drawing stalled for 300 ms and the sound ran out: three frames run in one tick, drawn once.
    Pull(*Sound, int(queued()) + 441 * 30);
    int before = Frame();
    EXPECT_EQ(Player->Tick(300), 3);
    EXPECT_EQ(Frame(), before + 3);
    EXPECT_GT(queued(), size_t(2 * KBlock)) << "the sound goes on from there";
}

TEST_F(TStreamClock, WithoutASoundServerTheClockKeepsTime) {
    Start(nullptr);
    for (int i = 0; i < 12; ++i) Player->Tick(1000.0 / 12);
    EXPECT_EQ(Frame(), 13);
}

} // namespace
