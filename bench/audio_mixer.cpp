// The mixer's cost per second of audio (eight event sounds with envelopes and one stream), and the
// CPU time to play 60 seconds of a stream-sound movie (ADPCM blocks decoded, resampled and mixed
// as the timeline would feed them).
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/audio/mixer.h"
#include "engine/audio/sound_system.h"
#include "tools/swfwriter/adpcm_encoder.h"

namespace {

using namespace sonavel;

void BM_MixOneSecond(benchmark::State& state) {
    audio::TMixer mixer;
    auto sound = std::make_shared<audio::TSoundBuffer>();
    for (int i = 0; i < 44100 * 2; ++i) sound->Samples.push_back(int16_t(8000 * std::sin(i * 0.01)));
    swf::TSoundInfo info;
    info.Loops = 1000;
    info.Envelope = {{0, 0, 32768}, {44100, 32768, 0}};
    for (int i = 0; i < 8; ++i) mixer.StartSound(sound, info);
    uint32_t stream = mixer.OpenStream(1);
    std::vector<int16_t> out(441 * 2), block(441 * 2, 100);
    for (auto _ : state) {
        for (int chunk = 0; chunk < 100; ++chunk) { // 100 pulls of 10 ms: one second
            mixer.QueueStream(stream, block);
            mixer.MixS16(out.data(), 441);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("per second of audio, 8 sounds + 1 stream");
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMicrosecond);

class TPulled final : public audio::TAudioOutput {
public:
    bool Open(audio::TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

void BM_StreamMovieSixtySeconds(benchmark::State& state) {
    // 22 kHz mono ADPCM at 12 frames per second: 1837.5 samples per block.
    const int fps = 12, rate = 22050, seconds = 60;
    std::vector<int16_t> pcm(rate / fps + 1);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(9000 * std::sin(i * 0.05));
    auto block = swfwriter::EncodeAdpcm(pcm, 1, 4);
    swf::TSoundStreamHead head;
    head.Stream = {swf::TSoundCodec::scAdpcm, uint32_t(rate), true, false};
    head.Playback = head.Stream;
    head.SamplesPerFrame = uint16_t(rate / fps);
    std::vector<int16_t> out(size_t(44100 / fps + 1) * 2);
    for (auto _ : state) {
        TPulled output;
        audio::TSoundSystem system(&output);
        uint32_t stream = system.StreamBegin(1, head, fps, true);
        for (int f = 0; f < fps * seconds; ++f) {
            system.StreamBlock(stream, block);
            system.Mixer().MixS16(out.data(), 44100 / fps);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("CPU for 60 s of stream sound");
}
BENCHMARK(BM_StreamMovieSixtySeconds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
