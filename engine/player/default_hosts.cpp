#include "engine/player/player_services.h"

namespace sonavel::player {

// The script bridge and the sound engine plug in here when they exist.
TScriptHostFactory DefaultScriptHostFactory() { return {}; }
TSoundHostFactory DefaultSoundHostFactory() { return {}; }

} // namespace sonavel::player
