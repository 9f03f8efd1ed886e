// The sound system's stream clock: how far the timeline may run ahead of the leading stream, and
// where a frame's event sound belongs in it when blocks do not start at their frames' places.
#include <gtest/gtest.h>

#include "engine/audio/sound_system.h"

namespace sonavel::audio {
namespace {

// An output that is open but pulls only when the test does.
class TManualOutput final : public TAudioOutput {
public:
    // The mixer passed in is not kept: the tests pull from the system's own mixer, so stream time
    // moves only when they say so.
    bool Open(TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

// The format is PCM with one 16-bit sample per frame, which is why PcmBlock makes two bytes for
// each. At 44100 Hz and 12 timeline frames a second, one timeline frame lasts 44100 / 12 = 3675
// samples.
swf::TSoundStreamHead PcmHead(uint16_t samplesPerFrame) {
    swf::TSoundStreamHead head;
    head.Stream = {swf::TSoundCodec::scPcmLittle, 44100, true, false};
    head.Playback = head.Stream;
    head.SamplesPerFrame = samplesPerFrame;
    return head;
}

std::vector<uint8_t> PcmBlock(size_t frames) { return std::vector<uint8_t>(frames * 2, 0x10); }

// The samples are thrown away; the call matters only because it uses up queued frames and so
// advances the stream clock.
void Pull(TSoundSystem& system, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    system.Mixer().MixS16(out.data(), frames);
}

TEST(SoundSystem, AFrameIsDueWhenItsStreamRunsLow) {
    TManualOutput output;
    TSoundSystem system(&output);
    uint32_t stream = system.StreamBegin(1, PcmHead(3675), 12, true);
    ASSERT_NE(stream, 0u);
    const double lead = TSoundSystem::KStreamLeadFrames;
    EXPECT_DOUBLE_EQ(*system.LeadingStreamDrift(), -lead / 3675) << "no block yet: a frame is due";
    system.StreamBlock(stream, PcmBlock(3675));
    EXPECT_DOUBLE_EQ(*system.LeadingStreamDrift(), (3675 - lead) / 3675) << "ahead: wait";
    // This leaves one frame less than the lead in the queue, so the drift falls just below zero.
    // Drift is the queued frames minus the lead, measured in timeline frames.
    Pull(system, 3675 - size_t(lead) + 1);
    EXPECT_LT(*system.LeadingStreamDrift(), 0.0) << "low: the next frame is due";
    Pull(system, 3675);
    // An empty result differs from a negative one: a stream that has played and emptied no longer
    // leads, while one still waiting for its first block does.
    EXPECT_FALSE(system.LeadingStreamDrift()) << "run dry: the clock takes over";
}

TEST(SoundSystem, AFramesEventSoundBelongsAtTheFramesPlaceInTheStream) {
    TManualOutput output;
    TSoundSystem system(&output);
    EXPECT_EQ(system.FrameSoundDelay(false), 0u) << "no stream";
    uint32_t stream = system.StreamBegin(1, PcmHead(3675), 12, true);
    // Blocks of uneven length, as MP3 blocks of whole MP3 frames are.
    system.StreamBlock(stream, PcmBlock(4000));
    system.StreamBlock(stream, PcmBlock(3000));
    Pull(system, 1000);
    // Frame 2 runs: before its block is queued its place is 3675, after it too.
    EXPECT_EQ(system.FrameSoundDelay(true), 3675u - 1000u);
    // `true` says the frame's own block is already queued, `false` that it is still to come. With
    // two blocks queued the places are 1 * 3675 and 2 * 3675, less the 1000 already heard. The
    // places follow the header's samples per frame, not the real block sizes of 4000 and 3000.
    EXPECT_EQ(system.FrameSoundDelay(false), 2u * 3675u - 1000u);
    Pull(system, 6000);
    EXPECT_EQ(system.FrameSoundDelay(true), 0u) << "a place already heard starts at once";
}

TEST(SoundSystem, AnOddSamplesPerFrameCannotHoldAFramesSoundBack) {
    TManualOutput output;
    TSoundSystem system(&output);
    uint32_t stream = system.StreamBegin(1, PcmHead(60000), 12, true);
    system.StreamBlock(stream, PcmBlock(3675));
    system.StreamBlock(stream, PcmBlock(3675));
    // By the header the place would be 60000. The limit is the 7350 queued frames plus one
    // timeline frame of 3675, which makes 11025.
    EXPECT_EQ(system.FrameSoundDelay(true), 3u * 3675u) << "at most a frame beyond what is queued";
}

TEST(SoundSystem, AServerThatTakesNoSoundDoesNotHoldTheTimeline) {
    class TStalledOutput final : public audio::TAudioOutput {
    public:
        bool Open(TMixer&) override { return true; }
        void Close() override {}
        bool IsOpen() const override { return true; }
        // The output counts as open yet takes no samples. A timeline that followed this stream
        // would wait for ever on a queue that never shrinks.
        bool Flowing() const override { return false; }
        uint32_t LatencyFrames() const override { return 0; }
    } output;
    TSoundSystem system(&output);
    uint32_t stream = system.StreamBegin(1, PcmHead(3675), 12, true);
    ASSERT_NE(stream, 0u) << "sound still goes to the server";
    system.StreamBlock(stream, PcmBlock(3675));
    EXPECT_FALSE(system.LeadingStreamDrift()) << "the clock keeps time";
}

TEST(SoundSystem, NothingPlaysWithoutAnOutputAndTheClockKeepsTime) {
    TSoundSystem silent(nullptr);
    EXPECT_EQ(silent.StreamBegin(1, PcmHead(3675), 12, true), 0u);
    EXPECT_FALSE(silent.LeadingStreamDrift());
    swf::TDefineSound sound;
    sound.Format = {swf::TSoundCodec::scPcmLittle, 44100, true, false};
    auto data = PcmBlock(100);
    sound.Data = data;
    // The count agrees with the 200 bytes of data, so the refusal below comes from the absent
    // output and not from a malformed sound.
    sound.SampleCount = 100;
    EXPECT_EQ(silent.PlayEventSound(&sound, sound, {}, 1), 0u);
}

} // namespace
} // namespace sonavel::audio
