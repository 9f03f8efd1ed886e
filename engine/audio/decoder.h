#pragma once
// Sound decoders behind one small interface: a decoder turns the codec bytes of one DefineSound
// body or one SoundStreamBlock into interleaved 16-bit PCM at the codec's own rate and channel
// count. Which library does the work is hidden in the decoder's own source file.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/base/result.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::audio {

class TSoundDecoder {
public:
    virtual ~TSoundDecoder() = default;

    // Decodes one packet (a whole event sound, or one stream block) and appends interleaved
    // samples to `out`. Keeps codec state between calls, so stream blocks decode as one stream.
    // Any thread, but one decoder is used by one thread at a time. Never blocks.
    virtual TResult<void> Decode(std::span<const uint8_t> data, std::vector<int16_t>& out) = 0;

    // Forgets codec state (after a seek).
    virtual void Reset() {}

    // What Decode produces.
    virtual uint32_t Rate() const = 0;
    virtual int Channels() const = 0;
};

// A decoder for `format`; an unsupported error for a codec nothing here can decode.
TResult<std::unique_ptr<TSoundDecoder>> MakeSoundDecoder(const swf::TSoundFormat& format);

// The decoders by family (MakeSoundDecoder picks one).
std::unique_ptr<TSoundDecoder> MakePcmDecoder(const swf::TSoundFormat& format);
std::unique_ptr<TSoundDecoder> MakeAdpcmDecoder(const swf::TSoundFormat& format);
TResult<std::unique_ptr<TSoundDecoder>> MakeCodecDecoder(const swf::TSoundFormat& format); // libavcodec

} // namespace sonavel::audio
