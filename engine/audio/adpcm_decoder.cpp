// SWF ADPCM: a 2-bit field (bits per code minus 2), then packets of up to 4096 sample frames.
// Each packet starts, per channel, with a 16-bit sample and a 6-bit step index, followed by the
// codes, channels interleaved code by code. The step arithmetic is IMA ADPCM's.
#include "engine/audio/decoder.h"

#include <algorithm>

#include "engine/swf/bit_reader.h"

namespace sonavel::audio {
namespace {

constexpr int16_t KStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr int KIndex2[2] = {-1, 2};
constexpr int KIndex3[4] = {-1, -1, 2, 4};
constexpr int KIndex4[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int KIndex5[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
constexpr const int* KIndexTables[4] = {KIndex2, KIndex3, KIndex4, KIndex5};

struct TChannelState {
    int Sample = 0;
    int Index = 0;
};

class TAdpcmDecoder : public TSoundDecoder {
public:
    explicit TAdpcmDecoder(const swf::TSoundFormat& f) : FFormat(f) {}

    TResult<void> Decode(std::span<const uint8_t> data, std::vector<int16_t>& out) override {
        swf::TBitReader r(data);
        const int channels = FFormat.Channels();
        const int bits = int(r.UBits(2)) + 2;
        const int* indexTable = KIndexTables[bits - 2];
        const uint32_t signMask = 1u << (bits - 1);
        TChannelState state[2];
        // A packet header is 22 bits per channel; stop when not even one more code fits.
        while (!r.Failed()) {
            for (int c = 0; c < channels; ++c) {
                state[c].Sample = r.SBits(16);
                state[c].Index = int(r.UBits(6));
            }
            if (r.Failed()) break;
            for (int c = 0; c < channels; ++c) out.push_back(int16_t(state[c].Sample));
            for (int n = 1; n < 4096; ++n) {
                int16_t decoded[2];
                for (int c = 0; c < channels; ++c) {
                    uint32_t code = r.UBits(bits);
                    decoded[c] = Step(state[c], code, bits, signMask, indexTable);
                }
                if (r.Failed()) return {};
                for (int c = 0; c < channels; ++c) out.push_back(decoded[c]);
            }
        }
        return {};
    }
    uint32_t Rate() const override { return FFormat.Rate; }
    int Channels() const override { return FFormat.Channels(); }

private:
    static int16_t Step(TChannelState& s, uint32_t code, int bits, uint32_t signMask, const int* indexTable) {
        int step = KStepTable[s.Index];
        // Sum of step shifted by each magnitude bit, plus half a step's lowest bit.
        int diff = step >> (bits - 1);
        for (int k = bits - 2, shift = 0; k >= 0; --k, ++shift)
            if (code & (1u << k)) diff += step >> shift;
        if (code & signMask)
            s.Sample -= diff;
        else
            s.Sample += diff;
        s.Sample = std::clamp(s.Sample, -32768, 32767);
        s.Index += indexTable[code & (signMask - 1)];
        s.Index = std::clamp(s.Index, 0, 88);
        return int16_t(s.Sample);
    }

    swf::TSoundFormat FFormat;
};

} // namespace

std::unique_ptr<TSoundDecoder> MakeAdpcmDecoder(const swf::TSoundFormat& format) {
    return std::make_unique<TAdpcmDecoder>(format);
}

} // namespace sonavel::audio
