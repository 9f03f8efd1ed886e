#pragma once
// What the player is given from outside: where trace lines and fscommands go, which web
// addresses may be opened, the image decoder and device fonts, and how the script and sound hosts
// are made for each loaded movie. Every piece may be left null (nothing of that kind happens).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/movie/script_host.h"
#include "engine/movie/sound_host.h"
#include "engine/render/draw_backend.h"
#include "engine/render/image_decoder.h"

namespace sonavel::text {
class TDeviceFonts;
class TClipboard;
}
namespace sonavel::movie {
class TStage;
}

namespace sonavel::player {

// Receives the lines a movie's trace() prints. UI thread; must not block for long.
class TTraceSink {
public:
    virtual ~TTraceSink() = default;
    virtual void Trace(const std::string& line) = 0;
};

// Receives fscommand(command, args) calls. The host acts on none that could run anything.
class TFsCommandSink {
public:
    virtual ~TFsCommandSink() = default;
    virtual void FsCommand(const std::string& command, const std::string& args) = 0;
};

// Opens web addresses on the script's behalf; the player passes only http, https and mailto.
class TUrlOpener {
public:
    virtual ~TUrlOpener() = default;
    virtual void OpenUrl(const std::string& url, const std::string& window) = 0;
    // A form posted to `url` (the player has put GET forms into the address already). The
    // desktop cannot post through a browser: by default the address alone is opened.
    virtual void OpenForm(const std::string& url, const std::string& window,
                          const std::vector<std::pair<std::string, std::string>>& variables) {
        OpenUrl(url, window);
    }
};

struct TPlayerServices;

// Makes a draw back end for pictures drawn offscreen (BitmapData.draw of a display object) whose
// frames ReadFrame hands back (null: such drawing does nothing). UI thread.
using TOffscreenBackendFactory = std::function<std::unique_ptr<render::TDrawBackend>()>;

// Makes the script host of a freshly loaded stage (null: scripts do not run).
using TScriptHostFactory =
    std::function<std::unique_ptr<movie::TScriptHost>(movie::TStage& stage, const TPlayerServices& services)>;
// Makes the sound host of a freshly loaded stage (null: silent).
using TSoundHostFactory =
    std::function<std::unique_ptr<movie::TSoundHost>(movie::TStage& stage, const TPlayerServices& services)>;

struct TPlayerServices {
    render::TImageDecoder* Images = nullptr;
    text::TDeviceFonts* Fonts = nullptr;
    text::TClipboard* Clipboard = nullptr; // text fields' copy and paste
    TTraceSink* Trace = nullptr;
    TFsCommandSink* FsCommands = nullptr;
    TUrlOpener* Urls = nullptr;
    TScriptHostFactory MakeScriptHost; // empty: DefaultScriptHostFactory()
    TSoundHostFactory MakeSoundHost;   // empty: DefaultSoundHostFactory()
    TOffscreenBackendFactory MakeOffscreenBackend; // empty: scripts cannot draw display objects
    // Flash Player version the movie's scripts see (e.g. "WIN 32,0,0,0" style comes from it).
    int PlayerVersion = 32;
};

// The engine's own hosts where they exist (the ActionScript bridge, the mixer); empty functions
// until those are built. Defined in default_hosts.cpp.
TScriptHostFactory DefaultScriptHostFactory();
TSoundHostFactory DefaultSoundHostFactory();

} // namespace sonavel::player
