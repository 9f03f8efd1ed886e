#pragma once
// An event sound decoded once for the mixer: 44.1 kHz stereo, interleaved 16-bit, trimmed to the
// sample count the sound declares.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/result.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::audio {

struct TSoundBuffer {
    std::vector<int16_t> Samples; // L, R, L, R ...
    size_t Frames() const { return Samples.size() / 2; }
};

// The longest event sound decoded, in 44.1 kHz frames (ten minutes); longer ones are cut there.
constexpr size_t KMaxSoundFrames = size_t(44100) * 600;

// Decodes a whole DefineSound (any thread; CPU-bound, no blocking).
TResult<std::shared_ptr<const TSoundBuffer>> DecodeSound(const swf::TDefineSound& sound);

// Decodes only, at the codec's rate: for checking a decoder against reference PCM.
struct TPcmAtSourceRate {
    uint32_t Rate = 0;
    int Channels = 1;
    std::vector<int16_t> Samples;
};
TResult<TPcmAtSourceRate> DecodeSoundAtSourceRate(const swf::TDefineSound& sound);

} // namespace sonavel::audio
