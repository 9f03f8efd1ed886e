// The sandbox a movie plays in, as System.security.sandboxType reports it.

#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

// A local file may reach other local files, or the network instead when its FileAttributes ask
// for that.
std::string TAvm1Bridge::SandboxType() {
    constexpr uint32_t kUseNetwork = 0x01; // FileAttributes flag
    return (FStage.Movie().FileAttributes & kUseNetwork) ? "localWithNetwork" : "localWithFile";
}

} // namespace sonavel::player
