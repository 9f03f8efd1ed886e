#pragma once
// Opens the web addresses a lesson movie's getURL asks for, through the desktop's opener.

#include "engine/player/player_services.h"

namespace sonavel::platform {

class TMovieUrlOpener final : public player::TUrlOpener {
public:
    // UI thread. Returns at once; the desktop's browser or mail program opens the address. Any
    // address other than http, https or mailto is refused here too, whatever the player passed.
    void OpenUrl(const std::string& url, const std::string& window) override;
};

} // namespace sonavel::platform
