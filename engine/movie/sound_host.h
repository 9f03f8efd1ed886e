#pragma once
// What the timeline asks of the sound engine: event sounds started by frames, stream sound
// blocks that follow a clip's timeline, and stopping a clip's sounds when it goes away. The
// default does nothing. UI thread; no hook blocks.

#include <cstdint>
#include <optional>

#include "engine/movie/timeline.h"
#include "engine/swf/sound_tags.h"

namespace sonavel::movie {

class TMovieClip;
class TDisplayObject;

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
    // While a stream sound leads the main timeline: how many frames the timeline is ahead of
    // what the sound has played (negative: behind; run frames without drawing them). Nothing
    // when no stream is heard: the timeline keeps time by the clock.
    virtual std::optional<double> StreamDrift() const { return std::nullopt; }
};

} // namespace sonavel::movie
