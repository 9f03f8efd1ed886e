#pragma once
// Typed tag builders for scripts, buttons, sounds and video.

#include <optional>
#include <string>
#include <vector>

#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/filters.h"
#include "tools/swfwriter/tags.h"

namespace sonavel::swfwriter {

// ---- scripts
TTag DoAction(const TActionWriter& actions);
TTag DoAction(const TBytes& actionBytes); // as given (a closing 0 is the caller's)
TTag DoInitAction(uint16_t spriteId, const TActionWriter& actions);

// ---- buttons
enum TButtonState : uint8_t { bsUp = 0x01, bsOver = 0x02, bsDown = 0x04, bsHitTest = 0x08 };
struct TButtonRecord {
    uint8_t States = bsUp | bsOver | bsDown | bsHitTest;
    uint16_t CharacterId = 0;
    uint16_t Depth = 1;
    TSwfMatrix Matrix;
    TCxform Cxform;               // DefineButton2 only
    std::vector<TFilter> Filters; // DefineButton2; written when not empty
    std::optional<TBlendMode> Blend;
};
// Conditions of a BUTTONCONDACTION as the little-endian word stores them.
enum TButtonCondition : uint16_t {
    bcIdleToOverUp = 0x0001,
    bcOverUpToIdle = 0x0002,
    bcOverUpToOverDown = 0x0004,
    bcOverDownToOverUp = 0x0008, // on (release)
    bcOverDownToOutDown = 0x0010,
    bcOutDownToOverDown = 0x0020,
    bcOutDownToIdle = 0x0040,
    bcIdleToOverDown = 0x0080,
    bcOverDownToIdle = 0x0100,
};
inline uint16_t ButtonKeyCondition(uint8_t key) {
    return uint16_t((key & 0x7F) << 9);
}
struct TButtonAction {
    uint16_t Conditions = bcOverDownToOverUp;
    TActionWriter Actions;
};
TTag DefineButton(uint16_t id, const std::vector<TButtonRecord>& records, const TActionWriter& actions);
TTag DefineButton2(uint16_t id, const std::vector<TButtonRecord>& records,
                   const std::vector<TButtonAction>& actions, bool trackAsMenu = false);
TTag DefineButtonCxform(uint16_t id, const TCxform& c);

// ---- sounds
enum class TSoundFormat : uint8_t {
    sfPcmNative = 0,
    sfAdpcm = 1,
    sfMp3 = 2,
    sfPcmLittle = 3,
    sfNellymoser16k = 4,
    sfNellymoser8k = 5,
    sfNellymoser = 6,
    sfSpeex = 11,
};
enum class TSoundRate : uint8_t { sr5512 = 0, sr11025 = 1, sr22050 = 2, sr44100 = 3 };
struct TSoundFormatInfo {
    TSoundFormat Format = TSoundFormat::sfAdpcm;
    TSoundRate Rate = TSoundRate::sr22050;
    bool Is16Bit = true;
    bool Stereo = false;
};
struct TSoundEnvelopePoint {
    uint32_t Pos44 = 0;
    uint16_t Left = 32768, Right = 32768;
};
struct TSoundInfo {
    bool SyncStop = false, SyncNoMultiple = false;
    std::optional<uint32_t> InPoint, OutPoint;
    std::optional<uint16_t> Loops;
    std::vector<TSoundEnvelopePoint> Envelope;
};
void EncodeSoundInfo(TBitWriter& w, const TSoundInfo& info);
// `data` is the sound data as stored (for MP3 it starts with the 16-bit seek samples).
TTag DefineSound(uint16_t id, const TSoundFormatInfo& format, uint32_t sampleCount,
                 std::span<const uint8_t> data);
TTag StartSound(uint16_t soundId, const TSoundInfo& info = {});
TTag StartSound2(const std::string& className, const TSoundInfo& info = {});
// Sounds per button transition (0: none): OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp.
struct TButtonSound {
    uint16_t SoundId = 0;
    TSoundInfo Info;
};
TTag DefineButtonSound(uint16_t buttonId, const TButtonSound& overUpToIdle, const TButtonSound& idleToOverUp,
                       const TButtonSound& overUpToOverDown, const TButtonSound& overDownToOverUp);
// SoundStreamHead (version 1) or SoundStreamHead2 (2). Latency seek is written for MP3.
TTag SoundStreamHead(const TSoundFormatInfo& playback, const TSoundFormatInfo& stream,
                     uint16_t samplesPerFrame, int version = 2, int16_t latencySeek = 0);
TTag SoundStreamBlock(std::span<const uint8_t> data);

// ---- video
TTag DefineVideoStream(uint16_t id, uint16_t frames, uint16_t width, uint16_t height, uint8_t codec,
                       uint8_t deblocking = 0, bool smoothing = false);
TTag VideoFrame(uint16_t streamId, uint16_t frame, std::span<const uint8_t> data);

} // namespace sonavel::swfwriter
