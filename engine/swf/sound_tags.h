#pragma once
// The sound tags, parsed into plain structs: DefineSound, StartSound, StartSound2 (with the whole
// SOUNDINFO), SoundStreamHead 1-2, SoundStreamBlock and DefineButtonSound. Spans point into the
// movie's bytes, which outlive every parsed tag.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "engine/swf/bit_reader.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

// The 4-bit codec field of sound tags.
enum class TSoundCodec : uint8_t {
    scPcmNative = 0,     // uncompressed, the author's machine byte order (little-endian in practice)
    scAdpcm = 1,
    scMp3 = 2,
    scPcmLittle = 3,
    scNellymoser16k = 4,
    scNellymoser8k = 5,
    scNellymoser = 6,
    scAlaw = 7,
    scMulaw = 8,
    scAac = 10,
    scSpeex = 11,
};

const char* SoundCodecName(TSoundCodec codec);

struct TSoundFormat {
    TSoundCodec Codec = TSoundCodec::scPcmNative;
    uint32_t Rate = 5512; // samples per second as stored (5512, 11025, 22050, 44100)
    bool Is16Bit = true;
    bool Stereo = false;

    int Channels() const { return Stereo ? 2 : 1; }
    // The rate a decoder really produces: Nellymoser 8k/16k and Speex ignore the rate field.
    uint32_t DecodedRate() const;
};

struct TDefineSound {
    uint16_t Id = 0;
    TSoundFormat Format;
    uint32_t SampleCount = 0;        // sample frames, at the format's rate
    std::span<const uint8_t> Data;   // as stored; for MP3 it starts after the 16-bit seek samples
    int16_t Mp3SeekSamples = 0;      // MP3 only: samples to skip at the start
};

struct TSoundEnvelopePoint {
    uint32_t Pos44 = 0;   // position in 44.1 kHz sample frames from the start of the sound
    uint16_t Left = 0;    // 0..32768
    uint16_t Right = 0;
};

struct TSoundInfo {
    bool SyncStop = false;
    bool SyncNoMultiple = false;
    std::optional<uint32_t> InPoint;  // 44.1 kHz sample frames
    std::optional<uint32_t> OutPoint;
    uint16_t Loops = 1;               // plays this many times (0 stored counts as 1)
    std::vector<TSoundEnvelopePoint> Envelope;
};

struct TStartSound {
    uint16_t SoundId = 0;      // StartSound
    std::string ClassName;     // StartSound2 (AS3 class; kept for completeness)
    TSoundInfo Info;
};

struct TSoundStreamHead {
    uint8_t Version = 1;
    TSoundFormat Playback;
    TSoundFormat Stream;
    uint16_t SamplesPerFrame = 0;
    int16_t LatencySeek = 0; // MP3 only
};

struct TSoundStreamBlock {
    std::span<const uint8_t> Data; // codec data (for MP3 after the 4-byte prefix)
    uint16_t Mp3SampleCount = 0;   // MP3 only: sample frames in this block
    int16_t Mp3SeekSamples = 0;    // MP3 only
};

struct TButtonSoundEntry {
    uint16_t SoundId = 0; // 0: no sound for this transition
    TSoundInfo Info;
};

struct TDefineButtonSound {
    uint16_t ButtonId = 0;
    // OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp.
    TButtonSoundEntry Sounds[4];
};

// Reads a SOUNDINFO record; failure is seen through reader.Failed().
TSoundInfo ReadSoundInfo(TBitReader& reader);

TResult<TDefineSound> ParseDefineSound(const TTag& tag);
TResult<TStartSound> ParseStartSound(const TTag& tag);  // StartSound or StartSound2 by tag code
TResult<TSoundStreamHead> ParseSoundStreamHead(const TTag& tag);
// `codec` is the stream's, from its head.
TResult<TSoundStreamBlock> ParseSoundStreamBlock(std::span<const uint8_t> body, TSoundCodec codec);
TResult<TDefineButtonSound> ParseDefineButtonSound(const TTag& tag);

} // namespace sonavel::swf
