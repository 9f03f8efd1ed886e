/*
 * Connects the player engine to in-memory services so that a movie runs and draws with no window.
 * What the movie asks of its host comes back as data: quit and picture requests as fields to poll
 * after a frame, opened addresses as trace lines among the movie's own.
 */
#include "tools/swfrun/headless.h"

namespace sonavel::swfrun {

void TRecordingFsCommands::FsCommand(const std::string& command, const std::string& args) {
    if (command == "quit") QuitRequested = true;
    else if (command == "captureImage") Captures.push_back(args);
}

void TLoggingUrls::OpenUrl(const std::string& url, const std::string& window) {
    if (!Logging) return;
    FTrace.Lines.push_back("Navigator::navigate_to_url:");
    FTrace.Lines.push_back("  URL: " + url);
    FTrace.Lines.push_back("  Target: " + window);
}

void TLoggingUrls::OpenForm(const std::string& url, const std::string& window,
                            const std::vector<std::pair<std::string, std::string>>& variables) {
    if (!Logging) return;
    // A form logs the same three lines as a plain request, then its method and its variables in
    // the order given.
    OpenUrl(url, window);
    FTrace.Lines.push_back("  Method: POST");
    for (auto& [name, value] : variables) FTrace.Lines.push_back("  Param: " + name + "=" + value);
}

THeadlessPlayer::THeadlessPlayer(int playerVersion) {
    // The player gets pointers to this object's own members. FPlayer is declared last, so it is
    // destroyed before anything it points to.
    player::TPlayerServices services;
    services.Images = &FDecoder;
    services.Fonts = &FFonts;
    services.Clipboard = &FClipboard;
    services.Trace = &FTrace;
    services.FsCommands = &FFs;
    services.Urls = &FUrls;
    services.PlayerVersion = playerVersion;
    services.MakeOffscreenBackend = [] { return std::make_unique<platform::TQPainterBackend>(); };
    FPlayer = std::make_unique<player::TPlayer>(std::move(services));
}

QImage THeadlessPlayer::Snapshot(int width, int height, bool antialias) {
    render::TFrameOptions options;
    options.Antialias = antialias;
    options.SmoothBitmaps = antialias;
    FPlayer->Render(FBackend, width, height, movie::TScaleMode::smShowAll, options);
    return FBackend.Frame().convertToFormat(QImage::Format_RGBA8888);
}

} // namespace sonavel::swfrun
