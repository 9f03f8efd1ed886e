/*
 * Wraps a libswresample context that is created only when the source differs from the mixer's
 * format. Convert copies matching input, runs the context when there is one, and otherwise falls
 * back to picking the nearest earlier samples. The context keeps filter state between calls, so
 * blocks must arrive in order and Flush belongs after the last one.
 */
#include "engine/audio/resampler.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace sonavel::audio {

TResampler::TResampler(uint32_t inRate, int inChannels) : FInRate(inRate ? inRate : KMixRate), FInChannels(inChannels) {
    // FContext is also null after a failed setup, so Convert tests the format before it tests the
    // context.
    if (FInRate == KMixRate && FInChannels == 2) return; // already the mixer's format
    AVChannelLayout inLayout, outLayout;
    av_channel_layout_default(&inLayout, FInChannels);
    av_channel_layout_default(&outLayout, 2);
    if (swr_alloc_set_opts2(&FContext, &outLayout, AV_SAMPLE_FMT_S16, int(KMixRate), &inLayout, AV_SAMPLE_FMT_S16,
                            int(FInRate), 0, nullptr) < 0) {
        swr_free(&FContext);
        return;
    }
    // A mono sound is heard at full level on both sides, as Flash Player plays it (not panned
    // down by 3 dB).
    if (FInChannels == 1) {
        const double matrix[2] = {1.0, 1.0};
        // The matrix only takes effect if it is set before swr_init.
        swr_set_matrix(FContext, matrix, 1);
    }
    if (swr_init(FContext) < 0) {
        swr_free(&FContext);
    }
}

TResampler::~TResampler() { swr_free(&FContext); }

void TResampler::Run(const int16_t* in, int inFrames, std::vector<int16_t>& out) {
    // This is an upper bound that includes samples held in the filter. The output grows to it and
    // is then cut to what was really made; a failed conversion leaves the output as it was.
    int capacity = swr_get_out_samples(FContext, inFrames);
    if (capacity <= 0) return;
    size_t base = out.size();
    out.resize(base + size_t(capacity) * 2);
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + base);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in);
    // A null input tells libswresample to drain its buffered samples, which is how Flush uses this
    // method.
    int made = swr_convert(FContext, &dst, capacity, in ? &src : nullptr, inFrames);
    out.resize(base + size_t(made > 0 ? made : 0) * 2);
}

void TResampler::Convert(std::span<const int16_t> in, std::vector<int16_t>& out) {
    size_t frames = in.size() / size_t(FInChannels);
    if (frames == 0) return;
    if (FInRate == KMixRate && FInChannels == 2) {
        out.insert(out.end(), in.begin(), in.begin() + long(frames * 2));
        return;
    }
    if (!FContext) {
        // Without a resampler, at least keep the sound's length: repeat or drop samples.
        double step = double(FInRate) / KMixRate;
        // At 22050 Hz the step is 0.5, so 100 input frames give 200 output frames and each is used
        // twice.
        size_t outFrames = size_t(frames / step);
        for (size_t i = 0; i < outFrames; ++i) {
            size_t s = std::min(frames - 1, size_t(i * step));
            // For mono both indexes name the same sample; with more than two channels the first
            // and last are taken.
            int16_t l = in[s * FInChannels], r = in[s * FInChannels + (FInChannels - 1)];
            out.push_back(l);
            out.push_back(r);
        }
        return;
    }
    Run(in.data(), int(frames), out);
}

void TResampler::Flush(std::vector<int16_t>& out) {
    if (FContext) Run(nullptr, 0, out);
}

} // namespace sonavel::audio
