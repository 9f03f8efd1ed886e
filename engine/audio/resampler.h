#pragma once
// Converts interleaved 16-bit PCM at any rate and channel count to the mixer's format: 44.1 kHz
// stereo, interleaved 16-bit. One resampler follows one source (an event sound, or a stream whose
// blocks it joins seamlessly). libswresample does the work, hidden in the .cpp.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct SwrContext;

namespace sonavel::audio {

constexpr uint32_t KMixRate = 44100;

class TResampler {
public:
    TResampler(uint32_t inRate, int inChannels);
    ~TResampler();
    TResampler(const TResampler&) = delete;
    TResampler& operator=(const TResampler&) = delete;

    // Appends the converted frames of `in` (interleaved, inChannels) to `out`. The filter holds a
    // few samples back until more input or Flush. Same thread as the owner; never blocks.
    void Convert(std::span<const int16_t> in, std::vector<int16_t>& out);
    // Appends what the filter still holds (end of a sound).
    void Flush(std::vector<int16_t>& out);

    uint32_t InRate() const { return FInRate; }
    int InChannels() const { return FInChannels; }

private:
    void Run(const int16_t* in, int inFrames, std::vector<int16_t>& out);

    uint32_t FInRate;
    int FInChannels;
    ::SwrContext* FContext = nullptr;
};

} // namespace sonavel::audio
