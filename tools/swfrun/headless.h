#pragma once
// A player without a window: the engine with the Qt image decoder and the QPainter back end
// drawing into an image, a trace sink that collects lines, and an fscommand sink that notes
// picture requests and quit.

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "engine/player/player.h"
#include "engine/text/clipboard.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_device_fonts.h"
#include "platform/gui/qt_image_decoder.h"

namespace sonavel::swfrun {

class TCollectingTrace final : public player::TTraceSink {
public:
    void Trace(const std::string& line) override { Lines.push_back(line); }
    std::vector<std::string> Lines;
};

// The addresses a movie asks to open are not opened; with logging on (a case's log_fetch) each
// is written to the trace as the recording harness wrote it.
class TLoggingUrls final : public player::TUrlOpener {
public:
    explicit TLoggingUrls(TCollectingTrace& trace) : FTrace(trace) {}
    void OpenUrl(const std::string& url, const std::string& window) override;
    void OpenForm(const std::string& url, const std::string& window,
                  const std::vector<std::pair<std::string, std::string>>& variables) override;
    bool Logging = false;

private:
    TCollectingTrace& FTrace;
};

class TRecordingFsCommands final : public player::TFsCommandSink {
public:
    void FsCommand(const std::string& command, const std::string& args) override;
    bool QuitRequested = false;
    std::vector<std::string> Captures; // captureImage names not yet taken
};

// Feeds recorded mouse and key events in (a case's input.json). The default feeds nothing.
class TInputFeeder {
public:
    virtual ~TInputFeeder() = default;
    // Called after frame (or tick) `frame` (1-based) has run, before its pictures are taken.
    virtual void AfterFrame(uint32_t frame, player::TPlayer& player) {}
};

// Makes the feeder for a case folder (input.json when there is one); never null. Pointer
// positions are pixels of a `viewWidth` x `viewHeight` viewport showing the whole stage.
std::unique_ptr<TInputFeeder> MakeInputFeeder(const std::string& caseDir, int viewWidth, int viewHeight);

class THeadlessPlayer {
public:
    explicit THeadlessPlayer(int playerVersion = 32);
    player::TPlayer& Player() { return *FPlayer; }
    TCollectingTrace& Trace() { return FTrace; }
    TRecordingFsCommands& FsCommands() { return FFs; }
    TLoggingUrls& Urls() { return FUrls; }
    platform::TQtDeviceFonts& Fonts() { return FFonts; }
    // The stage drawn at `width` x `height` (ShowAll), as a straight-alpha RGBA image.
    QImage Snapshot(int width, int height, bool antialias);

private:
    platform::TQtImageDecoder FDecoder;
    platform::TQtDeviceFonts FFonts;
    text::TMemoryClipboard FClipboard; // the desktop clipboard a case's input sets and reads
    platform::TQPainterBackend FBackend;
    TCollectingTrace FTrace;
    TRecordingFsCommands FFs;
    TLoggingUrls FUrls{FTrace};
    std::unique_ptr<player::TPlayer> FPlayer;
};

} // namespace sonavel::swfrun
