#include "engine/video/video_decoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include "engine/swf/bit_reader.h"
#include "engine/swf/video_tags.h"
#include "engine/video/h263_deblock.h"

namespace sonavel::video {
namespace {

// Studio-range BT.601 as Flash Player converts it, in 16.16 fixed point: luma scaled by 255/219,
// chroma taken from the sample that covers the pixel (no interpolation), each channel rounded to
// nearest once. Its factors are these exactly; the textbook ones round a few ties otherwise.
struct TYuvTables {
    int32_t Luma[256], RedV[256], GreenU[256], GreenV[256], BlueU[256];
    TYuvTables() {
        for (int i = 0; i < 256; ++i) {
            Luma[i] = 76309 * (i - 16) + 32768;
            RedV[i] = 104596 * (i - 128);
            GreenU[i] = -25675 * (i - 128);
            GreenV[i] = -53279 * (i - 128);
            BlueU[i] = 132201 * (i - 128);
        }
    }
};

uint8_t Fixed8(int32_t v) { return uint8_t(std::clamp(v >> 16, 0, 255)); }

struct TPlanes {
    const uint8_t* Data[4] = {};
    int Stride[4] = {};
};

void YuvToRgba(const TPlanes& f, bool withAlpha, TVideoImage& image) {
    static const TYuvTables t;
    const int w = image.Width, h = image.Height;
    for (int y = 0; y < h; ++y) {
        const uint8_t* yRow = f.Data[0] + ptrdiff_t(y) * f.Stride[0];
        const uint8_t* uRow = f.Data[1] + ptrdiff_t(y / 2) * f.Stride[1];
        const uint8_t* vRow = f.Data[2] + ptrdiff_t(y / 2) * f.Stride[2];
        const uint8_t* aRow = withAlpha ? f.Data[3] + ptrdiff_t(y) * f.Stride[3] : nullptr;
        uint8_t* out = image.Rgba.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            int32_t luma = t.Luma[yRow[x]];
            uint8_t u = uRow[x / 2], v = vRow[x / 2];
            out[4 * x] = Fixed8(luma + t.RedV[v]);
            out[4 * x + 1] = Fixed8(luma + t.GreenU[u] + t.GreenV[v]);
            out[4 * x + 2] = Fixed8(luma + t.BlueU[u]);
            out[4 * x + 3] = aRow ? aRow[x] : 255;
        }
    }
}

void BgrToRgba(const AVFrame* f, TVideoImage& image) {
    for (int y = 0; y < image.Height; ++y) {
        const uint8_t* src = f->data[0] + ptrdiff_t(y) * f->linesize[0];
        uint8_t* out = image.Rgba.data() + size_t(y) * size_t(image.Width) * 4;
        for (int x = 0; x < image.Width; ++x) {
            out[4 * x] = src[3 * x + 2];
            out[4 * x + 1] = src[3 * x + 1];
            out[4 * x + 2] = src[3 * x];
            out[4 * x + 3] = 255;
        }
    }
}

class TCodecVideoDecoder final : public TVideoDecoder {
public:
    ~TCodecVideoDecoder() override {
        avcodec_free_context(&FContext);
        av_frame_free(&FFrame);
        av_packet_free(&FPacket);
    }

    TResult<void> Open(uint8_t codecId, uint8_t deblocking) {
        AVCodecID id = AV_CODEC_ID_NONE;
        switch (swf::TVideoCodec(codecId)) {
        case swf::TVideoCodec::vcH263: id = AV_CODEC_ID_FLV1; break;
        case swf::TVideoCodec::vcScreen: id = AV_CODEC_ID_FLASHSV; break;
        case swf::TVideoCodec::vcVp6: id = AV_CODEC_ID_VP6F; break;
        case swf::TVideoCodec::vcVp6Alpha: id = AV_CODEC_ID_VP6A; break;
        case swf::TVideoCodec::vcScreen2: id = AV_CODEC_ID_FLASHSV2; break;
        case swf::TVideoCodec::vcAvc: id = AV_CODEC_ID_H264; break;
        }
        FCodec = avcodec_find_decoder(id);
        if (!FCodec) return Unsupported(std::string("no decoder for ") + swf::VideoCodecName(codecId));
        FDeblocking = deblocking;
        FCodecId = codecId;
        av_log_set_level(AV_LOG_QUIET);
        FFrame = av_frame_alloc();
        FPacket = av_packet_alloc();
        if (!FFrame || !FPacket) return LimitExceeded("out of memory for a video decoder");
        return OpenContext();
    }

    TResult<void> Decode(std::span<const uint8_t> packet, TVideoImage& image) override {
        if (packet.empty()) return {};
        av_packet_unref(FPacket);
        if (av_new_packet(FPacket, int(packet.size())) < 0) return LimitExceeded("video packet too large");
        std::copy(packet.begin(), packet.end(), FPacket->data);
        // Screen video 2 keeps a keyframe's data for the frames after it: tell it which those are.
        if (IsKeyframe(FCodecId, packet).value_or(FFirst)) FPacket->flags |= AV_PKT_FLAG_KEY;
        FSmooth = 0;
        if (swf::TVideoCodec(FCodecId) == swf::TVideoCodec::vcH263)
            if (auto picture = ParseH263Picture(packet))
                if (FDeblocking == 0 ? picture->Deblocking : FDeblocking >= 2) FSmooth = picture->Quantiser;
        FFirst = false;
        if (avcodec_send_packet(FContext, FPacket) < 0) return Corrupt("video frame could not be decoded");
        int got = avcodec_receive_frame(FContext, FFrame);
        if (got < 0) return got == AVERROR(EAGAIN) ? TResult<void>{} : Corrupt("video frame could not be decoded");
        TResult<void> result = Convert(image);
        av_frame_unref(FFrame);
        return result;
    }

    void Reset() override {
        // A fresh context: some of these decoders keep the previous picture past a flush.
        avcodec_free_context(&FContext);
        FFirst = true;
        (void)OpenContext();
    }

private:
    TResult<void> OpenContext() {
        FContext = avcodec_alloc_context3(FCodec);
        if (!FContext) return LimitExceeded("out of memory for a video decoder");
        // Flash Player runs one frame in, one frame out: no frame threading and no delay.
        FContext->thread_count = 1;
        // Flash Player's Sorenson decoder inverts the DCT in floating point (AAN); the integer
        // ones differ from it by a level here and there.
        FContext->idct_algo = FF_IDCT_FAAN;
        if (FDeblocking == 1) FContext->skip_loop_filter = AVDISCARD_ALL;
        if (avcodec_open2(FContext, FCodec, nullptr) < 0) return Unsupported("cannot open the video decoder");
        return {};
    }

    TResult<void> Convert(TVideoImage& image) {
        int w = FFrame->width, h = FFrame->height;
        if (w <= 0 || h <= 0 || w > KMaxVideoSide || h > KMaxVideoSide) return LimitExceeded("video frame size");
        image.Width = w;
        image.Height = h;
        image.Rgba.assign(size_t(w) * size_t(h) * 4, 0);
        switch (AVPixelFormat(FFrame->format)) {
        case AV_PIX_FMT_YUV420P:
        case AV_PIX_FMT_YUVJ420P: YuvToRgba(Planes(), false, image); break;
        case AV_PIX_FMT_YUVA420P: YuvToRgba(Planes(), true, image); break;
        case AV_PIX_FMT_BGR24: BgrToRgba(FFrame, image); break;
        default:
            return Unsupported(std::string("video pixel format ") +
                               (av_get_pix_fmt_name(AVPixelFormat(FFrame->format)) ?: "?"));
        }
        return {};
    }

    // The decoded picture's planes; smoothed copies when deblocking is asked for (the decoder's
    // own picture is the next frame's reference and stays as it is).
    TPlanes Planes() {
        TPlanes p;
        for (int i = 0; i < 4; ++i) {
            p.Data[i] = FFrame->data[i];
            p.Stride[i] = FFrame->linesize[i];
        }
        if (!FSmooth) return p;
        const int w = FFrame->width, h = FFrame->height;
        for (int i = 0; i < 3; ++i) {
            int pw = i == 0 ? w : (w + 1) / 2, ph = i == 0 ? h : (h + 1) / 2;
            FSmoothed[i].resize(size_t(pw) * size_t(ph));
            for (int y = 0; y < ph; ++y)
                std::copy_n(FFrame->data[i] + ptrdiff_t(y) * FFrame->linesize[i], pw, FSmoothed[i].data() + size_t(y) * pw);
            DeblockPlane(FSmoothed[i].data(), pw, ph, pw, FSmooth);
            p.Data[i] = FSmoothed[i].data();
            p.Stride[i] = pw;
        }
        return p;
    }

    const AVCodec* FCodec = nullptr;
    int FSmooth = 0; // quantiser of the picture to smooth; 0: none
    std::vector<uint8_t> FSmoothed[3];
    uint8_t FDeblocking = 0;
    uint8_t FCodecId = 0;
    bool FFirst = true;
    AVCodecContext* FContext = nullptr;
    AVFrame* FFrame = nullptr;
    AVPacket* FPacket = nullptr;
};

} // namespace

TResult<std::unique_ptr<TVideoDecoder>> MakeVideoDecoder(uint8_t codec, uint8_t deblocking) {
    auto decoder = std::make_unique<TCodecVideoDecoder>();
    if (auto ok = decoder->Open(codec, deblocking); !ok) return ok.Error();
    return std::unique_ptr<TVideoDecoder>(std::move(decoder));
}

std::optional<bool> IsKeyframe(uint8_t codec, std::span<const uint8_t> packet) {
    switch (swf::TVideoCodec(codec)) {
    case swf::TVideoCodec::vcH263: {
        auto picture = ParseH263Picture(packet);
        if (!picture) return std::nullopt;
        return picture->Keyframe;
    }
    case swf::TVideoCodec::vcVp6:
        if (packet.empty()) return std::nullopt;
        return (packet[0] & 0x80) == 0;
    case swf::TVideoCodec::vcVp6Alpha:
        if (packet.size() < 4) return std::nullopt;
        return (packet[3] & 0x80) == 0;
    case swf::TVideoCodec::vcScreen:
    case swf::TVideoCodec::vcScreen2: {
        // A frame that sends every block is complete on its own.
        swf::TBitReader r(packet);
        uint32_t bw = (r.UBits(4) + 1) * 16, w = r.UBits(12);
        uint32_t bh = (r.UBits(4) + 1) * 16, h = r.UBits(12);
        if (r.Failed() || w == 0 || h == 0) return std::nullopt;
        // Version 2 adds a flags byte; a palette header we do not walk.
        if (swf::TVideoCodec(codec) == swf::TVideoCodec::vcScreen2 && (r.U8() & 0x01)) return std::nullopt;
        uint32_t blocks = ((w + bw - 1) / bw) * ((h + bh - 1) / bh);
        for (uint32_t i = 0; i < blocks; ++i) {
            uint32_t size = uint32_t(r.U8()) << 8;
            size |= r.U8();
            if (r.Failed()) return std::nullopt;
            if (size == 0) return false;
            // Version 2 blocks may send only a difference, or lean on the previous frame's data.
            if (swf::TVideoCodec(codec) == swf::TVideoCodec::vcScreen2) {
                auto block = packet.subspan(std::min(packet.size(), r.Position()));
                if (!block.empty() && (block[0] & 0x05)) return false;
            }
            r.Skip(size);
        }
        return !r.Failed();
    }
    default: return std::nullopt;
    }
}

} // namespace sonavel::video
