#pragma once
// The engine's sound: the mixer, the output it is heard through (opened when the first sound
// plays; tried again at each new movie if there was no sound server), event sounds decoded once
// each, and stream sounds decoded block by block as their timelines play. The timeline asks it
// how far the leading stream's sound has got, to follow that clock.
//
// UI thread for everything; the output pulls the mixer on its own thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

#include "engine/audio/audio_output.h"
#include "engine/audio/decoder.h"
#include "engine/audio/mixer.h"
#include "engine/audio/resampler.h"

namespace sonavel::audio {

class TSoundSystem {
public:
    // `output` may be null (silent); it must outlive the system.
    explicit TSoundSystem(TAudioOutput* output);
    ~TSoundSystem();
    TSoundSystem(const TSoundSystem&) = delete;
    TSoundSystem& operator=(const TSoundSystem&) = delete;

    TMixer& Mixer() { return FMixer; }

    // A new movie starts: every sound stops, decoded sounds are forgotten, and an output that
    // could not be opened is tried again at the next sound.
    void BeginMovie();
    void StopAll();
    // Opens the output if that has not failed for this movie; true when sound is heard.
    bool EnsureOutput();
    bool Audible() const { return FOutput && FOutput->IsOpen(); }
    // Audible and the listener is taking sound now.
    bool Flowing() const { return FOutput && FOutput->Flowing(); }

    // Starts an event sound; `key` identifies the sound (its character) for decoding once and
    // for sync stop / no-multiple. Nothing plays (0) when nothing can be heard or the codec is not
    // decodable (reported once).
    // `delayFrames` (44.1 kHz) of silence come first: see FrameSoundDelay.
    uint32_t PlayEventSound(const void* key, const swf::TDefineSound& sound, const swf::TSoundInfo& info,
                            TSoundOwner owner, size_t delayFrames = 0);
    void StopEventSound(const void* key);
    // Starts an already decoded sound (a file a script loaded). 0 when nothing is heard.
    uint32_t PlayBuffer(std::shared_ptr<const TSoundBuffer> sound, const swf::TSoundInfo& info, TSoundOwner owner);
    // The decoded sound of `key` (decoding it now if needed); null when undecodable.
    std::shared_ptr<const TSoundBuffer> Decoded(const void* key, const swf::TDefineSound& sound);

    // Stream sound of one timeline. `frameRate` is the movie's. Returns 0 when nothing is heard or
    // the codec is not decodable.
    uint32_t StreamBegin(TSoundOwner owner, const swf::TSoundStreamHead& head, double frameRate,
                         bool leading);
    void StreamBlock(uint32_t stream, std::span<const uint8_t> body);
    void StreamStop(uint32_t stream);
    void StopOwner(TSoundOwner owner);

    // How far the timeline is ahead of the leading stream's sound, in frames (negative: behind,
    // so frames should be run without drawing until it is near 0; above 0: wait that long).
    // Nothing while no leading stream is heard: the timeline keeps time by the clock. A frame is
    // due when less than KStreamLeadFrames of its stream are still queued: enough that a frame
    // run a little late never leaves the stream without sound, little enough that what is seen
    // keeps close to what is heard.
    std::optional<double> LeadingStreamDrift() const;
    static constexpr double KStreamLeadFrames = KMixRate * 0.06;
    // Frames (44.1 kHz) until the listener reaches the current timeline frame's place in the
    // leading stream: where an event sound started by this frame belongs. `blockFed` says whether
    // this frame's block has been queued already. 0 when no leading stream plays.
    size_t FrameSoundDelay(bool blockFed) const;
    uint32_t LeadingStream() const { return FLeading; }
    // Frames the listener has heard of `stream` (44.1 kHz); nothing when it is not playing.
    std::optional<uint64_t> StreamHeardFrames(uint32_t stream) const;

private:
    struct TStreamState {
        swf::TSoundStreamHead Head;
        std::unique_ptr<TSoundDecoder> Decoder;
        std::unique_ptr<TResampler> Resampler;
        double FramesPerBlock = 0; // 44.1 kHz frames per timeline frame
        uint64_t Blocks = 0;
        size_t SkipLeft = 0;       // MP3 encoder delay still to drop (source samples)
        std::vector<int16_t> Pcm, Mixed;
    };

    TAudioOutput* FOutput;
    bool FOutputFailed = false;
    TMixer FMixer;
    std::map<const void*, std::shared_ptr<const TSoundBuffer>> FDecoded;
    std::map<uint32_t, TStreamState> FStreams;
    uint32_t FLeading = 0;
};

} // namespace sonavel::audio
