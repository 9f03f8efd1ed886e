// The compressed codecs (MP3, Nellymoser, Speex, G.711) through libavcodec. Output is converted
// to interleaved 16-bit samples with the channel count the sound's header declares.
#include "engine/audio/decoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace sonavel::audio {
namespace {

// Full scale is 32768, so 0.5 becomes 16384 and 1.0 is clamped to 32767. The clamp comes before
// the cast because converting an out-of-range float to an integer is undefined.
int16_t ToS16(float v) {
    float s = std::nearbyint(v * 32768.0f);
    return int16_t(std::clamp(s, -32768.0f, 32767.0f));
}

// The byte length of the MPEG audio frame whose header starts at `h`, or 0 when it is none.
size_t Mp3FrameLength(const uint8_t* h) {
    // A header opens with eleven set bits. Only h[0] to h[2] are read here, and the caller makes
    // sure that four bytes are present.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
    int version = (h[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    int layer = (h[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    int bitrateIndex = h[2] >> 4;
    int rateIndex = (h[2] >> 2) & 3;
    int padding = (h[2] >> 1) & 1;
    // Reserved values and the free-format bitrate index 0 count as no header. This also keeps the
    // lookups below in range: the bitrate rows end at index 14 and KRates at 2.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const int KRates[3] = {44100, 48000, 32000};
    // MPEG 2 halves the rate and 2.5 quarters it: 44100 becomes 22050 or 11025.
    int rate = KRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    static const int KV1[3][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // II
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // I
    };
    static const int KV2[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},        // II and III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},   // I
    };
    int kbps = version == 3 ? KV1[layer == 1 ? 0 : layer == 2 ? 1 : 2][bitrateIndex]
                            : KV2[layer == 3 ? 1 : 0][bitrateIndex];
    if (layer == 3) return size_t((12000 * kbps / rate + padding) * 4);
    // The factor is samples per frame / 8 * 1000: 1152 samples, or 576 for Layer III below MPEG 1.
    // At 128 kbit/s and 44100 Hz that is 417 bytes, 418 with padding.
    int factor = (layer == 1 && version != 3) ? 72000 : 144000;
    return size_t(factor * kbps / rate + padding);
}

// Open must succeed before Decode or Reset is called, since both use FContext; MakeCodecDecoder
// hands out a decoder only after that. The object owns the libavcodec context, frame and packet,
// and reuses them for each packet.
class TCodecDecoder : public TSoundDecoder {
public:
    // The three free functions accept null pointers, so a decoder whose Open stopped halfway is
    // released here too.
    ~TCodecDecoder() override {
        avcodec_free_context(&FContext);
        av_frame_free(&FFrame);
        av_packet_free(&FPacket);
    }

    TResult<void> Open(const swf::TSoundFormat& format) {
        FFormat = format;
        FRate = format.DecodedRate();
        // A codec the switch does not name keeps this value, finds no decoder and is reported as
        // unsupported.
        AVCodecID id = AV_CODEC_ID_NONE;
        using swf::TSoundCodec;
        switch (format.Codec) {
        case TSoundCodec::scMp3: id = AV_CODEC_ID_MP3; break;
        case TSoundCodec::scNellymoser16k:
        case TSoundCodec::scNellymoser8k:
        case TSoundCodec::scNellymoser: id = AV_CODEC_ID_NELLYMOSER; break;
        case TSoundCodec::scAlaw: id = AV_CODEC_ID_PCM_ALAW; break;
        case TSoundCodec::scMulaw: id = AV_CODEC_ID_PCM_MULAW; break;
        case TSoundCodec::scSpeex: id = AV_CODEC_ID_SPEEX; break;
        case TSoundCodec::scAac: id = AV_CODEC_ID_AAC; break;
        default: break;
        }
        // The float MP3 decoder is preferred by name; a library built without it falls back to its
        // default one for that id.
        const AVCodec* codec = id == AV_CODEC_ID_MP3 ? avcodec_find_decoder_by_name("mp3float") : nullptr;
        if (!codec) codec = avcodec_find_decoder(id);
        if (!codec) return Unsupported(std::string("no decoder for ") + swf::SoundCodecName(format.Codec));
        // A broken movie's packets are reported by the engine once, not by the library per packet.
        av_log_set_level(AV_LOG_QUIET);
        FContext = avcodec_alloc_context3(codec);
        FFrame = av_frame_alloc();
        FPacket = av_packet_alloc();
        if (!FContext || !FFrame || !FPacket) return LimitExceeded("out of memory for a sound decoder");
        // Rate and channel layout are set before opening because raw codecs such as G.711 carry
        // neither in their data.
        FContext->sample_rate = int(FRate);
        // Nellymoser and Speex in SWF are always mono, whatever the header says.
        int channels = id == AV_CODEC_ID_NELLYMOSER || id == AV_CODEC_ID_SPEEX ? 1 : format.Channels();
        av_channel_layout_default(&FContext->ch_layout, channels);
        if (avcodec_open2(FContext, codec, nullptr) < 0)
            return Unsupported(std::string("cannot open the ") + swf::SoundCodecName(format.Codec) + " decoder");
        FMp3 = id == AV_CODEC_ID_MP3;
        return {};
    }

    TResult<void> Decode(std::span<const uint8_t> data, std::vector<int16_t>& out) override {
        if (FMp3) {
            // Whole frames go to the decoder; a frame cut at the end of a stream block waits
            // for the rest in the next one.
            FCarry.insert(FCarry.end(), data.begin(), data.end());
            size_t pos = 0;
            // Four bytes must be there before a header is looked at; fewer stay in FCarry for the
            // next call.
            while (pos + 4 <= FCarry.size()) {
                size_t length = Mp3FrameLength(&FCarry[pos]);
                if (length == 0) {
                    ++pos; // not a frame header: resynchronise
                    continue;
                }
                if (pos + length > FCarry.size()) break;
                SendAndReceive(&FCarry[pos], int(length), out);
                pos += length;
            }
            // Drops what was decoded or skipped. Of 1000 bytes holding 418-byte frames, two frames
            // go out and 164 bytes stay.
            FCarry.erase(FCarry.begin(), FCarry.begin() + long(pos));
            return {};
        }
        if (!data.empty()) SendAndReceive(data.data(), int(data.size()), out);
        return {};
    }

    // Clears the decoder's history and the held MP3 bytes together, so that data from a new
    // position is not joined to half a frame from the old one.
    void Reset() override {
        avcodec_flush_buffers(FContext);
        FCarry.clear();
    }

    uint32_t Rate() const override { return FRate; }
    int Channels() const override { return FFormat.Channels(); }

private:
    void SendAndReceive(const uint8_t* bytes, int size, std::vector<int16_t>& out) {
        av_packet_unref(FPacket);
        // The data is copied into a packet of its own because libavcodec may read a little past
        // the end, and av_new_packet adds the padding for that.
        if (av_new_packet(FPacket, size) < 0) return;
        std::copy(bytes, bytes + size, FPacket->data);
        // A broken packet is dropped; the decoder goes on with the next one.
        if (avcodec_send_packet(FContext, FPacket) < 0) return;
        // One packet may give no frame or several, so frames are taken until the decoder has none
        // ready.
        while (avcodec_receive_frame(FContext, FFrame) == 0) {
            Append(out);
            av_frame_unref(FFrame);
        }
    }

    void Append(std::vector<int16_t>& out) {
        const int srcChannels = FFrame->ch_layout.nb_channels;
        const int dstChannels = FFormat.Channels();
        const int n = FFrame->nb_samples;
        if (srcChannels <= 0 || n <= 0) return;
        // The rate found in the data replaces the declared one, so Rate can change once decoding
        // has begun.
        if (FFrame->sample_rate > 0) FRate = uint32_t(FFrame->sample_rate);
        auto sample = [&](int ch, int i) -> int16_t {
            // A channel the source lacks repeats its last one, so mono fills both sides of a
            // stereo sound.
            ch = std::min(ch, srcChannels - 1);
            // Planar formats keep one array per channel, packed ones interleave channels in
            // data[0]. A format not listed gives silence.
            switch (AVSampleFormat(FFrame->format)) {
            case AV_SAMPLE_FMT_FLTP: return ToS16(reinterpret_cast<const float*>(FFrame->extended_data[ch])[i]);
            case AV_SAMPLE_FMT_FLT: return ToS16(reinterpret_cast<const float*>(FFrame->data[0])[i * srcChannels + ch]);
            case AV_SAMPLE_FMT_S16P: return reinterpret_cast<const int16_t*>(FFrame->extended_data[ch])[i];
            case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(FFrame->data[0])[i * srcChannels + ch];
            case AV_SAMPLE_FMT_S32P:
                return int16_t(reinterpret_cast<const int32_t*>(FFrame->extended_data[ch])[i] >> 16);
            default: return 0;
            }
        };
        size_t base = out.size();
        out.resize(base + size_t(n) * dstChannels);
        for (int i = 0; i < n; ++i) {
            // Stereo to mono is averaged in int, where the sum cannot overflow: 30000 and 20000
            // give 25000.
            if (dstChannels == 1 && srcChannels == 2) {
                out[base + i] = int16_t((int(sample(0, i)) + int(sample(1, i))) / 2);
            } else {
                for (int c = 0; c < dstChannels; ++c) out[base + size_t(i) * dstChannels + c] = sample(c, i);
            }
        }
    }

    swf::TSoundFormat FFormat;
    uint32_t FRate = 0;
    AVCodecContext* FContext = nullptr;
    bool FMp3 = false;
    // MP3 bytes received but not yet decoded; stays empty for the other codecs.
    std::vector<uint8_t> FCarry;
    AVFrame* FFrame = nullptr;
    AVPacket* FPacket = nullptr;
};

} // namespace

// When Open fails, its error is returned and the half-built decoder is destroyed on the way out.
TResult<std::unique_ptr<TSoundDecoder>> MakeCodecDecoder(const swf::TSoundFormat& format) {
    auto decoder = std::make_unique<TCodecDecoder>();
    if (auto opened = decoder->Open(format); !opened) return opened.Error();
    return std::unique_ptr<TSoundDecoder>(std::move(decoder));
}

} // namespace sonavel::audio
