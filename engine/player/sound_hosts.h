#pragma once
// The sound host factory over the engine's sound system: each loaded movie gets a fresh
// TSoundPlayer, and loading it stops every sound of the movie before.

#include "engine/audio/sound_system.h"
#include "engine/player/player_services.h"

namespace sonavel::player {

// `system` must outlive every player that uses the factory. UI thread.
TSoundHostFactory MixerSoundHostFactory(audio::TSoundSystem& system);

// Frames to run now while a stream leads (drift from TSoundHost::StreamDrift): enough to bring
// the timeline back to the sound, at most `maxFrames`; none while it is ahead.
int StreamFramesDue(double drift, int maxFrames);

} // namespace sonavel::player
