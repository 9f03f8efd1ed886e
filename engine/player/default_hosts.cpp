#include "engine/player/avm1_bridge.h"
#include "engine/player/player_services.h"

namespace sonavel::player {

// The script bridge and the sound engine plug in here when they exist.
TScriptHostFactory DefaultScriptHostFactory() { return Avm1ScriptHostFactory(); }
TSoundHostFactory DefaultSoundHostFactory() { return {}; }

} // namespace sonavel::player
