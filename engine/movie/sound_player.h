#pragma once
// The timeline's sound host over the engine's sound system: frames start event sounds and feed
// their clip's stream sound; stopping, seeking and unloading a clip stop what belongs to it.
// Scripts and buttons start library sounds through PlayLibrarySound. UI thread.

#include <cstdint>
#include <map>
#include <memory>

#include "engine/audio/sound_system.h"
#include "engine/movie/sound_host.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::movie {

class TLibrary;

class TStage;

class TSoundPlayer final : public TSoundHost {
public:
    explicit TSoundPlayer(audio::TSoundSystem& system) : FSystem(system) {}

    // A new movie (or Rewind) is starting: every sound stops.
    void BeginMovie();

    void StartSound(TMovieClip& clip, const TFrameTag& tag) override;
    void StreamBlock(TMovieClip& clip, const TFrameTag& head, const TFrameTag& block, uint16_t frame) override;
    void StreamSeek(TMovieClip& clip, uint16_t frame) override;
    void ClipStopped(TMovieClip& clip) override;
    void ClipRemoved(TMovieClip& clip) override;
    void StopAll() override;
    void ButtonSound(TDisplayObject& button, uint16_t soundId, const swf::TSoundInfo& info) override;
    uint32_t ScriptStartSound(TStage& stage, uint16_t soundId, double offsetSeconds, int loops,
                              const TDisplayObject* target) override;
    void ScriptStopSounds(TStage& stage, uint16_t soundId, const TDisplayObject* target) override;
    void SetSoundTransform(const TDisplayObject* target, const TSoundTransform& transform) override;
    TSoundTransform SoundTransform(const TDisplayObject* target) const override;
    double SoundDurationMs(TStage& stage, uint16_t soundId) const override;
    std::optional<double> SoundPositionMs(uint32_t instance) const override;
    uint32_t ScriptLoadSound(std::span<const uint8_t> bytes) override;
    uint32_t ScriptStartLoaded(uint32_t loaded, double offsetSeconds, int loops, const TDisplayObject* target) override;
    double LoadedDurationMs(uint32_t loaded) const override;

    // Starts library sound `soundId` of `stage`'s movie with `info`, owned by `owner` (0:
    // the movie), heard after `delayFrames` (44.1 kHz). Returns the instance, 0 when nothing plays.
    // `library`: the one `soundId` belongs to (a movie loaded into a clip has its own); null: the
    // stage's.
    uint32_t PlayLibrarySound(TStage& stage, uint16_t soundId, const swf::TSoundInfo& info, uint64_t owner = 0,
                              size_t delayFrames = 0, const TLibrary* library = nullptr);
    void StopLibrarySound(TStage& stage, uint16_t soundId);

    // How far the timeline is ahead of the main stream sound, in frames (see TSoundSystem).
    std::optional<double> StreamDrift() const override { return FSystem.LeadingStreamDrift(); }
    audio::TSoundSystem& System() { return FSystem; }

private:
    struct TClipStream {
        uint32_t Stream = 0;
        uint16_t LastFrame = 0;
        const uint8_t* Head = nullptr;
    };
    uint64_t OwnerOf(const TMovieClip& clip) const;
    uint64_t OwnerOf(uint32_t instanceId) const { return (FGeneration << 32) | instanceId; }
    void StopClipStream(const TMovieClip& clip);
    // Hands the transforms to the mixer under the current owners.
    void ApplyTransforms();

    audio::TSoundSystem& FSystem;
    uint64_t FGeneration = 1;
    std::map<uint32_t, TClipStream> FStreams; // by clip instance id
    std::map<uint32_t, TSoundTransform> FTransforms; // by clip instance id; 0: the whole movie
    std::map<uint32_t, std::shared_ptr<const audio::TSoundBuffer>> FLoaded; // files scripts loaded
    uint32_t FNextLoaded = 1;
};

} // namespace sonavel::movie
