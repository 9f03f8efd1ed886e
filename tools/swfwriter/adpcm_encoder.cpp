/*
 * Encodes 16-bit samples as SWF ADPCM and decodes them again. Both directions advance a TChannel
 * through Step, so the encoder always measures its error against the value a decoder will hold,
 * and rounding errors do not pile up unseen. The stream starts with the code width, followed by
 * blocks of up to 4096 frames. Each block opens with a raw sample and step index per channel,
 * which restarts the state.
 */
#include "tools/swfwriter/adpcm_encoder.h"

#include <algorithm>
#include <cstdlib>

namespace sonavel::swfwriter {

namespace {

const int kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The row is bits - 2 and the column is the code without its sign bit. Small magnitudes shrink the
// step, large ones grow it.
const int kIndexTables[4][16] = {
    {-1, 2},
    {-1, -1, 2, 4},
    {-1, -1, -1, -1, 2, 4, 6, 8},
    {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16},
};

struct TChannel {
    int Predictor = 0;
    int Index = 0;
};

// One decoding step, exactly as a player does it.
void Step(TChannel& c, uint32_t code, int bits) {
    int step = kStepTable[c.Index];
    int signMask = 1 << (bits - 1);
    int diff = 0;
    // Each magnitude bit adds a halved step. With 4 bits, Index 0 and code 5, the step runs 7, 3,
    // 1: diff is 7 + 1 = 8, and Index rises by 4.
    for (int k = 1 << (bits - 2); k; k >>= 1) {
        if (code & k) diff += step;
        step >>= 1;
    }
    diff += step;
    c.Predictor += (code & signMask) ? -diff : diff;
    // Both clamps matter: the predictor must fit a 16-bit sample and the index must stay inside
    // the 89 steps.
    c.Predictor = std::clamp(c.Predictor, -32768, 32767);
    c.Index = std::clamp(c.Index + kIndexTables[bits - 2][code & (signMask - 1)], 0, 88);
}

// Finds the first step of at least half the opening jump, up to index 63: a delta of 1000 gives
// index 45, step 544.
int StartIndex(int delta) {
    int target = std::abs(delta);
    int i = 0;
    while (i < 63 && kStepTable[i] < target / 2)
        ++i; // the header holds 6 bits
    return i;
}

} // namespace

TBytes EncodeAdpcm(std::span<const int16_t> samples, int channels, int bits) {
    bits = std::clamp(bits, 2, 5);
    channels = std::clamp(channels, 1, 2);
    // Samples are interleaved by channel, and an incomplete last frame is dropped.
    size_t frames = samples.size() / size_t(channels);
    TBitWriter w;
    w.UBits(uint32_t(bits - 2), 2);
    TChannel state[2];
    for (size_t frame = 0; frame < frames; ++frame) {
        if (frame % 4096 == 0) {
            for (int ch = 0; ch < channels; ++ch) {
                int16_t first = samples[frame * channels + ch];
                // The last frame has no successor, so it is compared with itself and gets index 0.
                int next = frame + 1 < frames ? samples[(frame + 1) * channels + ch] : first;
                state[ch].Predictor = first;
                state[ch].Index = StartIndex(next - first);
                w.SBits(first, 16);
                w.UBits(uint32_t(state[ch].Index), 6);
            }
            continue;
        }
        for (int ch = 0; ch < channels; ++ch) {
            int target = samples[frame * channels + ch];
            uint32_t best = 0;
            int bestError = 1 << 30;
            for (uint32_t code = 0; code < (1u << bits); ++code) {
                // Each code is tried on a copy; the real state moves only once, with the winner.
                // On a tie the lowest code wins.
                TChannel trial = state[ch];
                Step(trial, code, bits);
                int error = std::abs(trial.Predictor - target);
                if (error < bestError) {
                    bestError = error;
                    best = code;
                }
            }
            Step(state[ch], best, bits);
            w.UBits(best, bits);
        }
    }
    return w.Take();
}

std::vector<int16_t> DecodeAdpcm(std::span<const uint8_t> data, int channels, size_t frameLimit) {
    std::vector<int16_t> out;
    size_t size = data.size() * 8, pos = 0;
    // Reads bits from the highest down without a bounds check, so the loops below test the
    // remaining size first.
    auto read = [&](int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++pos)
            v = (v << 1) | ((data[pos / 8] >> (7 - pos % 8)) & 1);
        return v;
    };
    if (size < 2 || channels < 1 || channels > 2) return out;
    int bits = int(read(2)) + 2;
    TChannel state[2];
    size_t frames = 0;
    // A block header takes 22 bits per channel, 16 for the sample and 6 for the index. The frame
    // limit matters because padding bits in the last byte can look like further codes.
    while (pos + 22 * size_t(channels) <= size && frames < frameLimit) {
        for (int ch = 0; ch < channels; ++ch) {
            state[ch].Predictor = int16_t(read(16));
            state[ch].Index = int(read(6));
            out.push_back(int16_t(state[ch].Predictor));
        }
        ++frames;
        // The header already gave one frame, so 4095 coded ones complete the encoder's block of
        // 4096.
        for (int n = 0; n < 4095 && pos + size_t(bits) * channels <= size && frames < frameLimit;
             ++n, ++frames) {
            for (int ch = 0; ch < channels; ++ch) {
                Step(state[ch], read(bits), bits);
                out.push_back(int16_t(state[ch].Predictor));
            }
        }
    }
    return out;
}

} // namespace sonavel::swfwriter
