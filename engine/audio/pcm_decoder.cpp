// Uncompressed sound. "Native" byte order is the authoring machine's; every SWF in circulation
// was written on little-endian machines, so both formats read as little-endian. 8-bit samples
// are unsigned.
#include "engine/audio/decoder.h"

namespace sonavel::audio {
namespace {

class TPcmDecoder : public TSoundDecoder {
public:
    explicit TPcmDecoder(const swf::TSoundFormat& f) : FFormat(f) {}

    TResult<void> Decode(std::span<const uint8_t> data, std::vector<int16_t>& out) override {
        int channels = FFormat.Channels();
        if (FFormat.Is16Bit) {
            size_t frames = data.size() / (2 * channels);
            size_t base = out.size();
            out.resize(base + frames * channels);
            for (size_t i = 0; i < frames * channels; ++i)
                out[base + i] = int16_t(data[2 * i] | (data[2 * i + 1] << 8));
        } else {
            size_t frames = data.size() / channels;
            size_t base = out.size();
            out.resize(base + frames * channels);
            for (size_t i = 0; i < frames * channels; ++i) out[base + i] = int16_t((int(data[i]) - 128) << 8);
        }
        return {};
    }
    uint32_t Rate() const override { return FFormat.Rate; }
    int Channels() const override { return FFormat.Channels(); }

private:
    swf::TSoundFormat FFormat;
};

} // namespace

std::unique_ptr<TSoundDecoder> MakePcmDecoder(const swf::TSoundFormat& format) {
    return std::make_unique<TPcmDecoder>(format);
}

} // namespace sonavel::audio
