// Each SWF codec decoded by the engine, checked against reference PCM that sox and ffmpeg make
// from the same source: uncompressed, ADPCM and G.711 bit-exact, MP3, Nellymoser and Speex within
// a small error. Every fixture is a movie written with the project's SWF writer and read back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/decoder.h"
#include "engine/audio/mp3_file.h"
#include "engine/audio/sound_buffer.h"
#include "engine/swf/sound_tags.h"
#include "engine/swf/tag_codes.h"
#include "tests/engine/audio/audio_test_support.h"
#include "tools/swfwriter/adpcm_encoder.h"
#include "tools/swfwriter/tags_media.h"

namespace sonavel::audiotest {
namespace {

namespace sw = swfwriter;

// Decodes sounds with the engine and compares the samples with PCM made by outside tools. Most
// cases take a WAV from Source, have a tool encode it and decode it again as the reference, and
// pass the encoded bytes through DecodeThroughMovie, which wraps them in a movie, reads that back
// and returns the engine's samples. The stream cases feed packets to a single decoder instead.
// Intermediate files have fixed names in the process's folder and are overwritten by the next
// round, so each round reads its results before moving on. The last two tests need no tools.
struct TRef {
    std::vector<int16_t> Decoded, Reference;
    int Channels = 1;
    uint32_t Rate = 0;
};

// Picks the highest SWF rate code that is not above the given rate, so 5512 and 8000 both give 0.
// FLV numbers its rates the same way, which lets the ADPCM test use this for its format byte too.
uint8_t RateCode(uint32_t rate) { return rate >= 44100 ? 3 : rate >= 22050 ? 2 : rate >= 11025 ? 1 : 0; }

// A movie with one DefineSound of `data`, written and read back, decoded by the engine.
TRef DecodeThroughMovie(uint8_t codec, uint32_t rate, bool is16, int channels, uint32_t sampleCount,
                        const std::vector<uint8_t>& data) {
    sw::TSwfWriter writer(8);
    sw::TSoundFormatInfo format{sw::TSoundFormat(codec), sw::TSoundRate(RateCode(rate)), is16, channels == 2};
    writer.Add(sw::DefineSound(1, format, sampleCount, data));
    writer.Add(sw::StartSound(1));
    writer.ShowFrame();
    // Must stay alive until decoding is done, because the tag found below points into the bytes it
    // owns.
    auto back = ReadBack(writer.Finish());
    TRef r;
    const swf::TTag* tag = back.Find(swf::tcDefineSound);
    EXPECT_NE(tag, nullptr);
    // EXPECT_NE records the failure but carries on, so this return keeps the null tag from being
    // used. The caller then gets an empty result with rate 0.
    if (!tag) return r;
    auto sound = swf::ParseDefineSound(*tag);
    EXPECT_TRUE(sound.Ok());
    // Decodes without resampling, so the samples can be compared one by one with a reference at
    // the codec's own rate.
    auto pcm = audio::DecodeSoundAtSourceRate(*sound);
    EXPECT_TRUE(pcm.Ok()) << (pcm ? "" : pcm.Error().Message);
    if (!pcm) return r;
    r.Decoded = pcm->Samples;
    r.Channels = pcm->Channels;
    r.Rate = pcm->Rate;
    return r;
}

// The source every case starts from: a sweep with a second tone, made by sox.
std::string Source(uint32_t rate, int channels) {
    // The name holds the rate and the channel count, so sources of different formats do not
    // overwrite each other.
    std::string wav = Path("src_" + std::to_string(rate) + "_" + std::to_string(channels) + ".wav");
    // In stereo the right channel is the left at half volume, so swapped or merged channels would
    // show up in the comparison. The gain of -2 dB leaves some headroom below full scale.
    EXPECT_TRUE(RunTool("sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + wav +
                    " synth 0.6 sine 200-4000 sine 330 remix - " + (channels == 2 ? "remix 1 1v0.5" : "") +
                    " gain -2"));
    return wav;
}

// The result is in 16-bit sample steps. Both vectors must hold at least n samples, which is why
// the callers compare the sizes first. Working in double keeps the difference of two int16_t
// extremes exact.
double MaxError(const std::vector<int16_t>& a, const std::vector<int16_t>& b, size_t n) {
    double worst = 0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::abs(double(a[i]) - b[i]));
    return worst;
}

// Signal-to-error ratio in dB over the first n samples.
double Snr(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded, size_t n) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        error += (double(decoded[i]) - reference[i]) * (double(decoded[i]) - reference[i]);
    }
    // Identical samples would divide by zero, so they count as 200 dB, above all the limits used
    // here. At 20 dB the error has a hundredth of the signal's energy.
    return error == 0 ? 200 : 10 * std::log10(signal / error);
}

class DecoderReference : public ::testing::Test {
protected:
    // A skip raised in SetUp also keeps the test body from running, so the cases below can use
    // both tools without asking again.
    void SetUp() override {
        if (!HaveTool("sox") || !HaveTool("ffmpeg")) GTEST_SKIP() << "sox and ffmpeg make the reference PCM";
    }
};

TEST_F(DecoderReference, UncompressedSixteenBitIsTheSourceItself) {
    // Codecs 0 and 3 are the two uncompressed formats. Both are given the same little-endian bytes
    // here and must return them unchanged.
    for (uint8_t codec : {uint8_t(0), uint8_t(3)}) {
        for (int channels : {1, 2}) {
            std::string wav = Source(22050, channels);
            std::string raw = Path("pcm16.raw");
            ASSERT_TRUE(RunTool("sox " + wav + " -t s16 -e signed -b 16 " + raw));
            auto data = ReadBytes(raw);
            // The sample count is per channel: 0.6 seconds of stereo at 22050 Hz is 52920 bytes,
            // and divided by 4 that is 13230.
            auto r = DecodeThroughMovie(codec, 22050, true, channels, uint32_t(data.size() / (2 * channels)), data);
            EXPECT_EQ(r.Decoded, ReadS16(raw)) << "codec " << int(codec) << ", " << channels << " channels";
            EXPECT_EQ(r.Channels, channels);
        }
    }
}

TEST_F(DecoderReference, UncompressedEightBitMatchesFfmpeg) {
    for (int channels : {1, 2}) {
        std::string wav = Source(11025, channels);
        std::string u8 = Path("pcm8.u8"), ref = Path("pcm8.ref");
        ASSERT_TRUE(RunTool("sox " + wav + " -t u8 -e unsigned -b 8 " + u8));
        // Raw bytes have no header, so ffmpeg must be told the format, rate and channels. It
        // widens the unsigned bytes to 16 bits, and the engine has to widen them in the same way.
        ASSERT_TRUE(RunTool("ffmpeg -y -f u8 -ar 11025 -ac " + std::to_string(channels) + " -i " + u8 + " -f s16le " + ref));
        auto data = ReadBytes(u8);
        auto r = DecodeThroughMovie(3, 11025, false, channels, uint32_t(data.size() / channels), data);
        EXPECT_EQ(r.Decoded, ReadS16(ref)) << channels << " channels";
    }
}

TEST_F(DecoderReference, AdpcmAtEveryCodeSizeMatchesFfmpegBitForBit) {
    struct TCase {
        int Bits, Channels;
        uint32_t Rate;
    };
    for (TCase c : {TCase{2, 1, 22050}, TCase{3, 1, 11025}, TCase{4, 1, 22050}, TCase{5, 1, 44100},
                    TCase{4, 2, 22050}, TCase{5, 2, 5512}}) {
        std::string wav = Source(c.Rate, c.Channels);
        std::string raw = Path("adpcm_src.raw"), flv = Path("adpcm.flv"), ref = Path("adpcm.ref");
        ASSERT_TRUE(RunTool("sox " + wav + " -t s16 " + raw));
        auto source = ReadS16(raw);
        auto data = sw::EncodeAdpcm(source, c.Channels, c.Bits);
        // FLV packs the codec into the top four bits, then two bits of rate, one for 16-bit and
        // one for stereo. ADPCM in mono at 22050 Hz gives 16 + 8 + 2 = 26.
        uint8_t flvFormat = uint8_t(1 << 4 | RateCode(c.Rate) << 2 | 1 << 1 | (c.Channels == 2));
        WriteBytes(flv, FlvWithAudio(flvFormat, data));
        // ffmpeg decodes the very bytes the engine gets, so this comparison tests the decoder
        // alone, whatever the quality of the encoder.
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + flv + " -f s16le " + ref));
        auto r = DecodeThroughMovie(1, c.Rate, true, c.Channels, uint32_t(source.size() / c.Channels), data);
        auto reference = ReadS16(ref);
        // The last packet's padding codes are not samples: the sound's sample count ends it.
        reference.resize(std::min(reference.size(), source.size()));
        EXPECT_EQ(r.Decoded, reference) << c.Bits << " bits, " << c.Channels << " channels at " << c.Rate;
        // Compares with the sound before encoding, which also covers the encoder: if encoder and
        // decoders shared a mistake, the bit-exact check above could still pass. Codes of 2 and 3
        // bits are coarse, hence the lower limit.
        EXPECT_GT(Snr(source, r.Decoded, std::min(source.size(), r.Decoded.size())), c.Bits >= 4 ? 20.0 : 5.0);
    }
}

TEST_F(DecoderReference, AdpcmPacketsFromFfmpegDecodeAsStreamBlocks) {
    std::string wav = Source(22050, 1), flv = Path("adpcm_ff.flv"), ref = Path("adpcm_ff.ref");
    ASSERT_TRUE(RunTool("ffmpeg -y -i " + wav + " -c:a adpcm_swf " + flv));
    ASSERT_TRUE(RunTool("ffmpeg -y -i " + flv + " -f s16le " + ref));
    auto packets = FlvAudioPackets(ReadBytes(flv));
    // With a single packet the step from one block to the next would not be tested.
    ASSERT_GT(packets.size(), 1u);
    auto decoder = audio::MakeSoundDecoder({swf::TSoundCodec::scAdpcm, 22050, true, false});
    ASSERT_TRUE(decoder.Ok());
    std::vector<int16_t> out;
    // One decoder takes the packets in order and adds to the same vector, so the result can be
    // compared with the whole reference.
    for (const auto& p : packets) ASSERT_TRUE((*decoder)->Decode(p, out).Ok());
    EXPECT_EQ(out, ReadS16(ref));
}

TEST_F(DecoderReference, G711MatchesFfmpeg) {
    // The name serves both as ffmpeg's raw format and as the file's ending. Each sample is one
    // byte, so the sample count below is simply the data size.
    for (auto [codec, name] : {std::pair{uint8_t(7), "alaw"}, std::pair{uint8_t(8), "mulaw"}}) {
        std::string wav = Source(11025, 1), law = Path(std::string("g711.") + name), ref = Path("g711.ref");
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + wav + " -f " + name + " " + law));
        ASSERT_TRUE(RunTool("ffmpeg -y -f " + std::string(name) + " -ar 11025 -ac 1 -i " + law + " -f s16le " + ref));
        auto data = ReadBytes(law);
        auto r = DecodeThroughMovie(codec, 11025, false, 1, uint32_t(data.size()), data);
        EXPECT_EQ(r.Decoded, ReadS16(ref)) << name;
    }
}

TEST_F(DecoderReference, Mp3MatchesFfmpegWithinRounding) {
    if (!HaveTool("lame")) GTEST_SKIP() << "lame makes the MP3";
    for (auto [rate, channels] : {std::pair{44100u, 2}, std::pair{22050u, 1}, std::pair{11025u, 1}}) {
        std::string wav = Source(rate, channels), mp3 = Path("sound.mp3"), ref = Path("mp3.ref");
        // The -t option leaves out LAME's information frame, so the file holds audio frames only.
        // The --resample option takes kHz, hence the division by 1000.
        ASSERT_TRUE(RunTool("lame --silent -t -b 64 --resample " + std::to_string(rate / 1000.0) + " " + wav + " " + mp3));
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + mp3 + " -f s16le " + ref));
        auto frames = ReadBytes(mp3);
        auto reference = ReadS16(ref);
        std::vector<uint8_t> data = {0, 0}; // seek samples
        data.insert(data.end(), frames.begin(), frames.end());
        // The sample count comes from the reference, so the engine's output has to end exactly
        // where ffmpeg's does.
        auto r = DecodeThroughMovie(2, rate, true, channels, uint32_t(reference.size() / channels), data);
        ASSERT_EQ(r.Rate, rate);
        ASSERT_EQ(r.Decoded.size(), reference.size()) << rate;
        // MP3 decoders may round differently, so a difference of one 16-bit step is accepted.
        EXPECT_LE(MaxError(reference, r.Decoded, reference.size()), 1.0) << rate;
    }
}

TEST_F(DecoderReference, Mp3SeekSamplesAreSkipped) {
    if (!HaveTool("lame")) GTEST_SKIP();
    std::string wav = Source(22050, 1), mp3 = Path("seek.mp3"), ref = Path("seek.ref");
    ASSERT_TRUE(RunTool("lame --silent -t -b 64 " + wav + " " + mp3));
    ASSERT_TRUE(RunTool("ffmpeg -y -i " + mp3 + " -f s16le " + ref));
    auto frames = ReadBytes(mp3);
    auto reference = ReadS16(ref);
    const uint16_t seek = 1105;
    // The seek count is stored low byte first in front of the frames: 1105 is 0x0451, so the bytes
    // are 0x51 and 0x04.
    std::vector<uint8_t> data = {uint8_t(seek & 0xFF), uint8_t(seek >> 8)};
    data.insert(data.end(), frames.begin(), frames.end());
    auto r = DecodeThroughMovie(2, 22050, true, 1, 5000, data);
    ASSERT_EQ(r.Decoded.size(), 5000u);
    // The sound must begin 1105 samples into the full decode and stop after its 5000 samples,
    // although the frames hold more.
    std::vector<int16_t> expected(reference.begin() + seek, reference.begin() + seek + 5000);
    EXPECT_LE(MaxError(expected, r.Decoded, 5000), 1.0);
}

TEST_F(DecoderReference, Mp3FilesAsScriptsLoadThem) {
    if (!HaveTool("lame")) GTEST_SKIP() << "lame makes the MP3";
    // A tag in front, the file's own rate and channels, heard as 44.1 kHz stereo.
    for (auto [rate, channels, minSnr] : {std::tuple{44100u, 2, 60.0}, std::tuple{22050u, 1, 30.0}}) {
        std::string wav = Source(rate, channels), mp3 = Path("file.mp3"), ref = Path("file.ref");
        ASSERT_TRUE(RunTool("lame --silent -t -b 64 --id3v2-only --tt word --resample " + std::to_string(rate / 1000.0) +
                            " " + wav + " " + mp3));
        // Mono is heard at full level on both sides.
        std::string upmix = channels == 1 ? " -af 'pan=stereo|c0=c0|c1=c0'" : "";
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + mp3 + upmix + " -ar 44100 -f s16le " + ref));
        auto file = ReadBytes(mp3);
        // Makes sure the file really starts with a tag, or the case would not test skipping one.
        ASSERT_EQ(std::string(file.begin(), file.begin() + 3), "ID3");
        auto reference = ReadS16(ref);
        auto decoded = audio::DecodeMp3File(file);
        ASSERT_TRUE(decoded) << decoded.Error().Message;
        const auto& samples = (*decoded)->Samples;
        // The sizes count left and right values separately, so 8 allows a difference of four
        // stereo frames at the end. The shorter length is then used for the comparison.
        EXPECT_NEAR(double(samples.size()), double(reference.size()), 8.0) << rate;
        size_t n = std::min(samples.size(), reference.size());
        EXPECT_GT(Snr(reference, samples, n), minSnr) << rate;
    }
    std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'm', 'p', '3'};
    EXPECT_FALSE(audio::DecodeMp3File(text));
}

TEST_F(DecoderReference, NellymoserAtItsThreeRatesMatchesFfmpeg) {
    // 4: the 16 kHz codec, 5: the 8 kHz one, 6: the rate field's rate.
    for (auto [codec, rate] : {std::pair{uint8_t(4), 16000u}, std::pair{uint8_t(5), 8000u},
                               std::pair{uint8_t(6), 22050u}, std::pair{uint8_t(6), 11025u}}) {
        std::string wav = Source(rate, 1), flv = Path("nelly.flv"), ref = Path("nelly.ref");
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + wav + " -c:a nellymoser " + flv));
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + flv + " -f s16le " + ref));
        std::vector<uint8_t> data;
        // The packets are joined into one run, as a DefineSound holds the whole sound in a single
        // block of data.
        for (const auto& p : FlvAudioPackets(ReadBytes(flv))) data.insert(data.end(), p.begin(), p.end());
        auto reference = ReadS16(ref);
        // The rate field says 5.5/11/22/44 kHz; 8 and 16 kHz Nellymoser ignore it.
        auto r = DecodeThroughMovie(codec, rate == 8000 || rate == 16000 ? 5512 : rate, true, 1,
                                    uint32_t(reference.size()), data);
        // For codecs 4 and 5 the movie was written with rate code 0, so 16000 and 8000 can only
        // come from the codec itself.
        EXPECT_EQ(r.Rate, rate);
        ASSERT_EQ(r.Decoded.size(), reference.size()) << rate;
        EXPECT_LE(MaxError(reference, r.Decoded, reference.size()), 1.0) << rate;
        EXPECT_GT(Snr(ReadS16(Path("nelly.ref")), r.Decoded, reference.size()), 60.0);
    }
}

TEST_F(DecoderReference, SpeexBlocksMatchFfmpeg) {
    std::string wav = Source(16000, 1), flv = Path("speex.flv"), ref = Path("speex.ref");
    // Not every ffmpeg is built with the Speex library, so a failed encode skips the test instead
    // of failing it.
    if (!RunTool("ffmpeg -y -i " + wav + " -c:a libspeex " + flv)) GTEST_SKIP() << "no Speex encoder";
    ASSERT_TRUE(RunTool("ffmpeg -y -c:a speex -i " + flv + " -f s16le " + ref));
    auto decoder = audio::MakeSoundDecoder({swf::TSoundCodec::scSpeex, 5512, true, false});
    ASSERT_TRUE(decoder.Ok());
    // The format says 5512 Hz, but Speex in SWF runs at 16 kHz, so the decoder must report its own
    // rate.
    EXPECT_EQ((*decoder)->Rate(), 16000u);
    std::vector<int16_t> out;
    for (const auto& p : FlvAudioPackets(ReadBytes(flv))) ASSERT_TRUE((*decoder)->Decode(p, out).Ok());
    auto reference = ReadS16(ref);
    ASSERT_EQ(out.size(), reference.size());
    EXPECT_LE(MaxError(reference, out, reference.size()), 1.0);
}

TEST(DecoderErrors, UnknownCodecsAreRefusedAndBrokenDataDecodesToWhatThereIs) {
    for (uint8_t codec : {9, 12, 15}) {
        swf::TSoundFormat format{swf::TSoundCodec(codec), 22050, true, false};
        EXPECT_FALSE(audio::MakeSoundDecoder(format).Ok()) << int(codec);
    }
    // Garbage given to each real codec: no crash, no error leaves the decoder, output bounded.
    std::vector<uint8_t> junk(3000);
    // A fixed pattern makes a failure repeatable. As 131 is odd, the bytes go through all 256
    // values before they repeat: 7, 138, 13, 144 and so on.
    for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 131 + 7);
    for (uint8_t codec : {0, 1, 2, 3, 4, 5, 6, 7, 8, 11}) {
        swf::TSoundFormat format{swf::TSoundCodec(codec), 22050, true, true};
        auto decoder = audio::MakeSoundDecoder(format);
        ASSERT_TRUE(decoder.Ok()) << int(codec);
        std::vector<int16_t> out;
        EXPECT_TRUE((*decoder)->Decode(junk, out).Ok());
        // The limit is 1048576 values for 3000 bytes of input, so that damaged sizes in the data
        // cannot make the output grow without end.
        EXPECT_LT(out.size(), size_t(1) << 20);
        // An empty block must be accepted as well, even right after the garbage.
        EXPECT_TRUE((*decoder)->Decode({}, out).Ok());
    }
}

TEST(DecodeSound, ResamplesToStereoAt44100KeepingTheLength) {
    // 11025 Hz mono, 1000 samples of a constant: 4000 stereo frames of (about) the same value.
    std::vector<uint8_t> data;
    for (int i = 0; i < 1000; ++i) data.insert(data.end(), {0x00, 0x10}); // 4096
    swf::TDefineSound sound;
    sound.Format = {swf::TSoundCodec::scPcmLittle, 11025, true, false};
    sound.SampleCount = 1000;
    sound.Data = data;
    auto buffer = audio::DecodeSound(sound);
    ASSERT_TRUE(buffer.Ok());
    // The rate rises by 44100 / 11025 = 4, so 1000 samples become 4000 frames of two values each.
    ASSERT_EQ((*buffer)->Frames(), 4000u);
    // Samples are interleaved, so this is the left value of frame 2000, in the middle and far from
    // both ends. The next check compares it with the right value beside it.
    EXPECT_NEAR((*buffer)->Samples[2000 * 2], 4096, 8);
    EXPECT_EQ((*buffer)->Samples[2000 * 2], (*buffer)->Samples[2000 * 2 + 1]);
}

} // namespace
} // namespace sonavel::audiotest
