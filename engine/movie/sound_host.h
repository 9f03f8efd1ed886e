#pragma once
// What the timeline asks of the sound engine: event sounds started by frames, stream sound
// blocks that follow a clip's timeline, and stopping a clip's sounds when it goes away. The
// default does nothing. UI thread; no hook blocks.

#include <cstdint>
#include <optional>
#include <span>

#include "engine/movie/timeline.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::movie {

class TMovieClip;
class TDisplayObject;
class TStage;

// How a Sound object hears its sounds, in percent as scripts give them: the channel mix of
// Sound.setTransform (LeftToLeft is ll, RightToLeft is lr: how much of the right input the left
// speaker plays) and the volume of Sound.setVolume on top.
struct TSoundTransform {
    double LeftToLeft = 100, RightToLeft = 0, RightToRight = 100, LeftToRight = 0;
    double Volume = 100;
};

class TSoundHost {
public:
    virtual ~TSoundHost() = default;

    // A StartSound or StartSound2 tag of `clip`'s current frame (not called for frames skipped
    // by a goto).
    virtual void StartSound(TMovieClip& clip, const TFrameTag& tag) {}
    // `clip` played into `frame` (1-based) normally; `block` is that frame's SoundStreamBlock and
    // `head` the timeline's SoundStreamHead.
    virtual void StreamBlock(TMovieClip& clip, const TFrameTag& head, const TFrameTag& block, uint16_t frame) {}
    // `clip` jumped (goto, rewind or loop) to `frame`: any stream sound it plays stops or resyncs.
    virtual void StreamSeek(TMovieClip& clip, uint16_t frame) {}
    // `clip` was stopped (stop()); its stream sound stops.
    virtual void ClipStopped(TMovieClip& clip) {}
    // `clip` leaves the display list; its stream sound stops. Event sounds play on.
    virtual void ClipRemoved(TMovieClip& clip) {}
    // A button went through a transition that has a sound (DefineButtonSound): library sound
    // `soundId` of the button's movie starts with `info`.
    virtual void ButtonSound(TDisplayObject& button, uint16_t soundId, const swf::TSoundInfo& info) {}
    // The whole movie is being replaced or rewound: everything stops.
    virtual void StopAll() {}
    // ---- scripts: the Sound class. `target` is the clip a Sound object was made for (its own
    // and its timeline's sounds); null: the whole movie.

    // Starts library sound `soundId` `offsetSeconds` in, `loops` times (each from the offset).
    // Returns the instance; 0 when nothing plays.
    virtual uint32_t ScriptStartSound(TStage& stage, uint16_t soundId, double offsetSeconds, int loops,
                                      const TDisplayObject* target) { return 0; }
    // Stops every instance of `soundId`, or with 0 every sound of `target` (null: every sound).
    virtual void ScriptStopSounds(TStage& stage, uint16_t soundId, const TDisplayObject* target) {}
    virtual void SetSoundTransform(const TDisplayObject* target, const TSoundTransform& transform) {}
    virtual TSoundTransform SoundTransform(const TDisplayObject* target) const { return {}; }
    // The library sound's length in milliseconds (0: not a sound).
    virtual double SoundDurationMs(TStage& stage, uint16_t soundId) const { return 0; }
    // Sound.loadSound of a local file: decodes the MP3 file `bytes` and returns a key for
    // ScriptStartLoaded (0: nothing that decodes). Its length in milliseconds by LoadedDurationMs.
    virtual uint32_t ScriptLoadSound(std::span<const uint8_t> bytes) { return 0; }
    virtual uint32_t ScriptStartLoaded(uint32_t loaded, double offsetSeconds, int loops, const TDisplayObject* target) {
        return 0;
    }
    virtual double LoadedDurationMs(uint32_t loaded) const { return 0; }
    // Milliseconds played of `instance` in its current loop; nothing once it has ended (the
    // moment for onSoundComplete).
    virtual std::optional<double> SoundPositionMs(uint32_t instance) const { return std::nullopt; }

    // While a stream sound leads the main timeline: how many frames the timeline is ahead of
    // what the sound has played (negative: behind; run frames without drawing them). Nothing
    // when no stream is heard: the timeline keeps time by the clock.
    virtual std::optional<double> StreamDrift() const { return std::nullopt; }
};

} // namespace sonavel::movie
