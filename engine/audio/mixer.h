#pragma once
// The mixer: every playing event-sound instance and every clip's stream sound, summed into
// 44.1 kHz stereo.
//
// Threading contract: the engine (UI) thread starts and stops sounds and queues stream audio;
// the audio output's own thread calls Mix/MixS16 to pull the next frames. Every method takes one
// short internal lock; none waits for the other thread's work, none allocates on the audio thread
// beyond what the UI thread already queued.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/audio/resampler.h"
#include "engine/audio/sound_buffer.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::audio {

// Who a sound belongs to (a movie, a clip), so that unloading it stops its sounds. 0: nobody.
using TSoundOwner = uint64_t;

class TMixer {
public:
    TMixer() = default;
    TMixer(const TMixer&) = delete;
    TMixer& operator=(const TMixer&) = delete;

    // ---- event sounds (UI thread)

    // Starts `sound` with `info`'s in and out points, loops and envelope. Sync stop stops every
    // instance of the sound and starts nothing; sync no-multiple starts nothing while one plays.
    // It is heard after `delayFrames` of silence (to start where a frame's stream sound starts).
    // Returns the new instance's id, 0 when nothing was started.
    uint32_t StartSound(std::shared_ptr<const TSoundBuffer> sound, const swf::TSoundInfo& info,
                        TSoundOwner owner = 0, size_t delayFrames = 0);
    void StopSound(const TSoundBuffer* sound);  // every instance of it
    void StopInstance(uint32_t instance);
    void StopOwner(TSoundOwner owner);          // its event sounds and streams
    void StopAll();                             // every sound; transforms stay
    void ResetTransforms();                     // every owner's and the global one back to 1
    bool IsPlaying(const TSoundBuffer* sound) const;
    bool InstancePlaying(uint32_t instance) const;
    size_t PlayingCount() const;                // event instances and open streams
    // Scales every sound of `owner` (0..1 each side; 1 is as authored).
    void SetOwnerGain(TSoundOwner owner, float left, float right);
    // How every sound of `owner` reaches the speakers: left out = LeftToLeft * left in +
    // RightToLeft * right in, and so on (1 is as authored, up to 8). SetGlobalTransform applies
    // on top, to every sound.
    struct TChannelMix {
        float LeftToLeft = 1, RightToLeft = 0, RightToRight = 1, LeftToRight = 0;
    };
    void SetOwnerTransform(TSoundOwner owner, const TChannelMix& mix);
    void SetGlobalTransform(const TChannelMix& mix);
    // Frames of the sound played in the instance's current loop (from the sound's start);
    // nothing when the instance has ended.
    std::optional<size_t> InstancePosition(uint32_t instance) const;

    // ---- stream sounds (UI thread)

    // A new stream for `owner`, silent until `prerollFrames` are queued (or it is ended), so
    // that blocks queued a frame at a time play without gaps. Returns its id.
    uint32_t OpenStream(TSoundOwner owner, size_t prerollFrames = 0);
    // Appends 44.1 kHz stereo frames. A stream holds at most KMaxStreamQueue frames; older
    // ones are dropped when nothing pulls (no output).
    void QueueStream(uint32_t stream, std::span<const int16_t> stereo);
    // No more blocks will come: the stream plays out what it holds, then closes itself.
    void EndStream(uint32_t stream);
    void CloseStream(uint32_t stream); // stops at once
    bool StreamOpen(uint32_t stream) const;
    // Frames of the stream the audio thread has taken so far (its clock); 0 for an unknown one.
    uint64_t StreamPulledFrames(uint32_t stream) const;
    size_t StreamQueuedFrames(uint32_t stream) const;

    // ---- audio thread

    // Writes `frames` stereo frames (L, R) of the sum of everything playing; silence when idle.
    // Sums beyond full scale saturate (never wrap).
    void Mix(float* out, size_t frames);
    void MixS16(int16_t* out, size_t frames);
    uint64_t MixedFrames() const;

    static constexpr size_t KMaxStreamQueue = size_t(KMixRate) * 10;
    static constexpr size_t KMaxInstances = 256; // the oldest instance gives way beyond this

private:
    struct TInstance {
        uint32_t Id = 0;
        std::shared_ptr<const TSoundBuffer> Sound;
        swf::TSoundInfo Info;
        TSoundOwner Owner = 0;
        size_t Position = 0;  // frame within the sound
        size_t Begin = 0, End = 0;
        uint32_t LoopsLeft = 1;
        size_t EnvelopeIndex = 0;
        size_t Delay = 0;     // frames of silence still to pass before it is heard
    };
    struct TStream {
        TSoundOwner Owner = 0;
        std::vector<int16_t> Queue; // from ReadPos on
        size_t ReadPos = 0;          // in samples
        size_t Preroll = 0;
        bool Started = false;
        bool Ended = false;
        uint64_t Pulled = 0;
    };
    using TGain = TChannelMix;

    TGain GainOf(TSoundOwner owner) const;
    static void EnvelopeAt(TInstance& inst, size_t position, float& left, float& right);
    void MixLocked(float* out, size_t frames);

    mutable std::mutex FLock;
    std::vector<TInstance> FInstances;
    std::map<uint32_t, TStream> FStreams;
    std::map<TSoundOwner, TGain> FGains;
    TGain FGlobal;
    uint32_t FNextId = 1;
    uint64_t FMixed = 0;
    std::vector<float> FScratch; // audio thread only
};

} // namespace sonavel::audio
