#pragma once
// The facade the widget and the headless runner drive: load a movie, rewind, play, advance the
// clock, draw into a back end, and feed the pointer and keys. One movie at a time; loading a new
// one replaces the old. UI thread only; nothing here blocks except Load (parsing).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/result.h"
#include "engine/movie/stage.h"
#include "engine/player/player_services.h"
#include "engine/render/draw_backend.h"

namespace sonavel::player {

// Largest movie file the player reads (the container's own limit applies to the uncompressed size).
constexpr size_t kMaxMovieFileBytes = 256u * 1024u * 1024u;
// Frames run at most per Tick when the clock is late; older debt is dropped, not queued.
constexpr int kMaxCatchUpFrames = 4;

class TPlayer {
public:
    explicit TPlayer(TPlayerServices services = {});
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Loads a movie from bytes (`path` is where it came from: relative loads and messages). The
    // new movie replaces the current one and starts at frame 1, playing. An error leaves no movie.
    TResult<void> Load(std::span<const uint8_t> bytes, const std::string& path);
    // Reads the file, then Load. A missing or unreadable file is an ekIo error.
    TResult<void> LoadFile(const std::string& path);
    void Unload();
    bool Loaded() const { return FStage != nullptr; }

    // The main timeline back to frame 1, stopped. No-op without a movie.
    void Rewind();
    // The main timeline plays.
    void Play();
    void Stop();

    // Advances the clock by `elapsedMs` (from a monotonic source) and runs every frame that is due,
    // at most kMaxCatchUpFrames; the remainder carries over, so frames keep the movie's rate
    // without drift. Returns the number of frames run.
    int Tick(double elapsedMs);
    // Runs exactly one frame now (the first call enters frame 1).
    void AdvanceFrame();
    // Milliseconds between frames at the movie's rate.
    double FrameIntervalMs() const;
    // Milliseconds until the next frame is due.
    double MsUntilNextFrame() const;

    // Draws the stage into `width` x `height` device pixels, fitted by `mode`.
    void Render(render::TDrawBackend& backend, int32_t width, int32_t height,
                movie::TScaleMode mode = movie::TScaleMode::smShowAll, const render::TFrameOptions& options = {});

    // Pointer in device pixels of the last Render's area; keys as Flash key codes.
    void MouseMove(double x, double y);
    void MouseDown(double x, double y);
    void MouseUp(double x, double y);
    void KeyDown(uint32_t keyCode, uint32_t charCode);
    void KeyUp(uint32_t keyCode, uint32_t charCode);

    movie::TStage* Stage() { return FStage.get(); }
    const movie::TMovieDefinition* Movie() const { return FMovie.get(); }
    // The stage size in pixels (0 x 0 without a movie).
    int32_t StageWidth() const;
    int32_t StageHeight() const;
    TRgba Background() const;
    const TPlayerServices& Services() const { return FServices; }

private:
    TPoint ToStage(double x, double y) const;

    TPlayerServices FServices;
    std::shared_ptr<movie::TMovieDefinition> FMovie;
    std::unique_ptr<movie::TStage> FStage;
    std::unique_ptr<movie::TScriptHost> FScripts;
    std::unique_ptr<movie::TSoundHost> FSounds;
    double FAccumulatedMs = 0;
    TMatrix FDeviceToStage;
};

} // namespace sonavel::player
