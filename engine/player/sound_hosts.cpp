/*
 * Gives each loaded movie its own started sound player and turns a stream's lead into a frame
 * count.
 */
#include "engine/player/sound_hosts.h"

#include <algorithm>
#include <cmath>

#include "engine/movie/sound_player.h"

namespace sonavel::player {

TSoundHostFactory MixerSoundHostFactory(audio::TSoundSystem& system) {
    return [&system](movie::TStage&, const TPlayerServices&) -> std::unique_ptr<movie::TSoundHost> {
        auto host = std::make_unique<movie::TSoundPlayer>(system);
        host->BeginMovie();
        return host;
    };
}

int StreamFramesDue(double drift, int maxFrames) {
    // The negated test also sends NaN to 0. A drift of -2.3 rounds up to 3 frames.
    if (!(drift < 0)) return 0;
    return std::min(maxFrames, int(std::ceil(-drift)));
}

} // namespace sonavel::player
