// The CPU time to play 60 seconds of a stream-sound lesson movie through the whole player, as the
// program does: the timeline led by the stream's clock, stream blocks decoded, resampled and
// mixed (the output's pulls done here, 10 ms at a time), and every frame that runs drawn at the
// player's size (535 x 443, antialiased) through the QPainter back end. Sound in SWF ADPCM
// (22 kHz mono) and in MP3 (44.1 kHz stereo, made with sox and lame when they are installed).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/audio/sound_system.h"
#include "engine/player/player.h"
#include "engine/player/sound_hosts.h"
#include "platform/gui/qpainter_backend.h"
#include "tools/swfwriter/adpcm_encoder.h"
#include "tools/swfwriter/swfwriter.h"

namespace {

using namespace sonavel;
namespace sw = sonavel::swfwriter;

// Builds two 60-second movies in memory, one with ADPCM stream blocks and one with MP3 blocks, and
// measures the CPU time to play each through. AdpcmMovie and Mp3Movie cut their sound into one
// block a frame and hand the blocks to StreamMovie, which writes the pictures and tags around
// them. Each benchmark keeps its movie in a static and passes it to PlaySixtySeconds, which makes
// a new player for each run and steps it by 10 ms at a time. An empty movie means the sound could
// not be made, and skips the benchmark.
constexpr int KFps = 12, KSeconds = 60, KFrames = KFps * KSeconds;

// Open, and pulled by the benchmark loop rather than a thread of its own.
class TPulledOutput final : public audio::TAudioOutput {
public:
    bool Open(audio::TMixer&) override { return FOpen = true; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    uint32_t LatencyFrames() const override { return 0; }

private:
    bool FOpen = false;
};

// A lesson-like movie: a moving disc over a backdrop, and the stream blocks `blocks` (one a frame).
sw::TBytes StreamMovie(const sw::TSoundFormatInfo& format, uint16_t samplesPerFrame, int16_t latency,
                       const std::vector<sw::TBytes>& blocks) {
    sw::TSwfWriter w(8, 535, 443, KFps);
    w.SetBackground(sw::TColor::Rgb(0xFFFFCC));
    sw::TShapeBuilder back;
    back.SetFill0(back.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x336699))));
    back.Rectangle(sw::Px(20), sw::Px(20), sw::Px(495), sw::Px(403));
    sw::TShapeBuilder disc;
    disc.SetFill0(disc.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0xFFCC00))));
    disc.SetLine(disc.AddLine(sw::TLine::Solid(40, sw::TColor::Rgb(0x000000))));
    disc.Ellipse(0, 0, sw::Px(60), sw::Px(60));
    w.Add(sw::DefineShape(1, back, 1));
    w.Add(sw::DefineShape(2, disc, 3));
    sw::TPlace p;
    p.Depth = 1;
    p.CharacterId = 1;
    w.Add(sw::PlaceObject2(p));
    w.Add(sw::SoundStreamHead(format, format, samplesPerFrame, 2, latency));
    for (int f = 0; f < KFrames; ++f) {
        sw::TPlace d;
        d.Depth = 2;
        // The disc is placed once; later frames name no character and set Move, so they shift what
        // already stands at depth 2.
        d.CharacterId = f == 0 ? 2 : 0;
        d.Move = f > 0;
        d.Matrix = sw::TSwfMatrix::Translate(sw::Px(80 + 180 * std::sin(f * 0.05)), sw::Px(220));
        w.Add(sw::PlaceObject2(d));
        // There may be fewer blocks than frames, as when the MP3 data runs out early; the
        // remaining frames then carry pictures only.
        if (size_t(f) < blocks.size()) w.Add(sw::SoundStreamBlock(blocks[size_t(f)]));
        w.ShowFrame();
    }
    w.End();
    return w.Finish();
}

// Cuts a continuous tone at the exact frame boundaries. 22050 / 12 is 1837.5, so each boundary is
// worked out from the start of the movie and rounded down: frame 0 ends at 1837, frame 1 at 3675,
// and the blocks hold 1837 and 1838 samples in turn. Adding a rounded length each time would lose
// half a sample a frame.
sw::TBytes AdpcmMovie() {
    const int rate = 22050;
    std::vector<sw::TBytes> blocks;
    size_t at = 0;
    for (int f = 0; f < KFrames; ++f) {
        size_t next = size_t((f + 1) * double(rate) / KFps);
        std::vector<int16_t> pcm(next - at);
        // The phase counts from the start of the movie, so the tone runs on across blocks without
        // a jump.
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(9000 * std::sin((at + i) * 0.05));
        blocks.push_back(sw::EncodeAdpcm(pcm, 1, 4));
        at = next;
    }
    return StreamMovie({sw::TSoundFormat::sfAdpcm, sw::TSoundRate::sr22050, true, false}, uint16_t(rate / KFps), 0,
                       blocks);
}

// The MPEG-1 layer III frames of an MP3 file spread over the frames, a frame's worth each.
sw::TBytes Mp3Movie() {
    auto dir = std::filesystem::temp_directory_path() / "sonavel-bench-mp3";
    std::filesystem::create_directories(dir);
    std::string wav = (dir / "tone.wav").string(), mp3 = (dir / "tone.mp3").string();
    // With -t lame leaves out its information frame, which has an ordinary frame header and would
    // be counted as sound below.
    std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 60 sine 300-900 >/dev/null 2>&1 && lame --quiet -t --cbr -b 128 '" +
                       wav + "' '" + mp3 + "' >/dev/null 2>&1";
    // The empty result tells PlaySixtySeconds to skip the run.
    if (std::system(make.c_str()) != 0) return {};
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    std::vector<sw::TBytes> frames;
    for (size_t at = 0; at + 4 <= file.size();) {
        const uint8_t* h = &file[at];
        int bitrate = bitrates[h[2] >> 4];
        // Accepts an MPEG-1 layer III header at 44.1 kHz with a usable bitrate. Anything else
        // moves the scan on by one byte, so data before or between frames is passed over.
        if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFA || !bitrate || ((h[2] >> 2) & 3) != 0) {
            ++at;
            continue;
        }
        // Frame length in bytes, the padding bit adding one: at 128 kbit/s 144 * 128000 / 44100
        // rounds down to 417, or 418 with padding.
        size_t length = size_t(144 * bitrate * 1000 / 44100 + ((h[2] >> 1) & 1));
        // A last frame cut short by the end of the file is dropped.
        if (at + length > file.size()) break;
        frames.emplace_back(file.begin() + long(at), file.begin() + long(at + length));
        at += length;
    }
    const long perFrame = 44100 / KFps, latency = 1105;
    std::vector<sw::TBytes> blocks;
    size_t next = 0;
    long decoded = 0;
    for (int f = 1; f <= KFrames && next < frames.size(); ++f) {
        // Four bytes are held for the block's header: the sample count, filled in once it is
        // known, and two bytes left at zero.
        sw::TBytes block(4, 0);
        uint16_t count = 0;
        // Keeps the decoded sound ahead of the frame's end by the latency. Frame 1 needs 3675 +
        // 1105 = 4780 samples, so it takes five MP3 frames (5760); frame 2 needs 8455 and takes
        // three more (9216).
        while (decoded < f * perFrame + latency && next < frames.size()) {
            block.insert(block.end(), frames[next].begin(), frames[next].end());
            decoded += 1152;
            count += 1152;
            ++next;
        }
        // The count goes in low byte first, as SWF stores its numbers.
        block[0] = uint8_t(count);
        block[1] = uint8_t(count >> 8);
        blocks.push_back(std::move(block));
    }
    return StreamMovie({sw::TSoundFormat::sfMp3, sw::TSoundRate::sr44100, true, true}, uint16_t(perFrame),
                       int16_t(latency), blocks);
}

void EnsureGuiApp() {
    // QGuiApplication keeps references to argc and argv for as long as it lives, so they must be
    // static and not locals.
    static int argc = 1;
    static char name[] = "bench_audio_player";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // The last argument 0 keeps a platform already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

void PlaySixtySeconds(benchmark::State& state, const sw::TBytes& movie) {
    EnsureGuiApp();
    if (movie.empty()) {
        state.SkipWithError("could not make the movie (sox and lame needed)");
        return;
    }
    int64_t drawn = 0;
    for (auto _ : state) {
        // The order of these locals matters: they are destroyed in reverse, so the player goes
        // before the sound system it plays through, and that before its output.
        TPulledOutput output;
        audio::TSoundSystem sound(&output);
        player::TPlayerServices services;
        services.MakeSoundHost = player::MixerSoundHostFactory(sound);
        player::TPlayer player(std::move(services));
        if (!player.Load(movie, "bench.swf")) {
            state.SkipWithError("the movie did not load");
            return;
        }
        platform::TQPainterBackend backend;
        render::TFrameOptions options;
        options.Antialias = true;
        options.SmoothBitmaps = true;
        std::vector<int16_t> out(441 * 2);
        player.AdvanceFrame();
        for (int tick = 0; tick < KSeconds * 100; ++tick) { // 10 ms at a time
            // The pull comes before Tick, so 10 ms of sound (441 stereo pairs at 44.1 kHz) has
            // left the mixer when the player decides whether a frame is due.
            sound.Mixer().MixS16(out.data(), 441);
            // Draws at most once a tick, however many frames ran in it.
            if (player.Tick(10.0) > 0) {
                player.Render(backend, 535, 443, movie::TScaleMode::smShowAll, options);
                ++drawn;
            }
        }
        benchmark::DoNotOptimize(backend.Frame().constBits());
    }
    // The count runs over all iterations; kAvgIterations divides it back to one run.
    state.counters["frames_drawn_per_run"] =
        benchmark::Counter(double(drawn), benchmark::Counter::kAvgIterations);
    state.SetLabel("CPU for 60 s of movie");
}

void BM_PlayerAdpcmStreamSixtySeconds(benchmark::State& state) {
    // Made on the first call and kept, so neither the encoding nor the external tools fall inside
    // the timed loop.
    static const sw::TBytes movie = AdpcmMovie();
    PlaySixtySeconds(state, movie);
}
// Process CPU time also counts work done on threads other than the benchmark's own.
BENCHMARK(BM_PlayerAdpcmStreamSixtySeconds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PlayerMp3StreamSixtySeconds(benchmark::State& state) {
    static const sw::TBytes movie = Mp3Movie();
    PlaySixtySeconds(state, movie);
}
BENCHMARK(BM_PlayerMp3StreamSixtySeconds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

BENCHMARK_MAIN();
