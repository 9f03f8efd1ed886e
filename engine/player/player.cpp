#include "engine/player/player.h"
#include "engine/player/sound_hosts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/diagnostics.h"
#include "engine/movie/movie_clip.h"

namespace sonavel::player {

namespace {

// Frame rates outside this range are treated as its ends (a rate of 0 would never advance).
constexpr double kMinFrameRate = 0.1;
constexpr double kMaxFrameRate = 120.0;
constexpr double kDefaultFrameRate = 12.0;

TResult<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return IoError(path + ": " + std::strerror(errno));
    std::vector<uint8_t> data;
    uint8_t buf[64 * 1024];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (data.size() + n > kMaxMovieFileBytes) {
            std::fclose(f);
            return LimitExceeded(path + ": file larger than the movie size limit");
        }
        data.insert(data.end(), buf, buf + n);
    }
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return IoError(path + ": read error");
    return data;
}

} // namespace

TPlayer::TPlayer(TPlayerServices services) : FServices(std::move(services)) {
    if (!FServices.MakeScriptHost) FServices.MakeScriptHost = DefaultScriptHostFactory();
    if (!FServices.MakeSoundHost) FServices.MakeSoundHost = DefaultSoundHostFactory();
}

TPlayer::~TPlayer() { Unload(); }

void TPlayer::Unload() {
    if (FStage) {
        FStage->Sounds().StopAll();
        FStage->SetScriptHost(nullptr);
        FStage->SetSoundHost(nullptr);
    }
    FScripts.reset();
    FSounds.reset();
    FStage.reset();
    FMovie.reset();
    FAccumulatedMs = 0;
}

TResult<void> TPlayer::Load(std::span<const uint8_t> bytes, const std::string& path) {
    Unload();
    auto movie = movie::LoadMovie(bytes, path);
    if (!movie) return movie.Error().WithContext(path.empty() ? "movie" : path);
    FMovie = std::move(movie).Value();
    for (size_t i = 0; i < FMovie->Problems.size() && i < 5; ++i)
        ReportOnce("load:" + path + ":" + FMovie->Problems[i].Message,
                   (path.empty() ? std::string("movie") : path) + ": " + FMovie->Problems[i].Message);
    movie::TStageServices services;
    services.Images = FServices.Images;
    services.Fonts = FServices.Fonts;
    services.Clipboard = FServices.Clipboard;
    FStage = std::make_unique<movie::TStage>(FMovie, services);
    if (FServices.MakeScriptHost) FScripts = FServices.MakeScriptHost(*FStage, FServices);
    if (FServices.MakeSoundHost) FSounds = FServices.MakeSoundHost(*FStage, FServices);
    FStage->SetScriptHost(FScripts.get());
    FStage->SetSoundHost(FSounds.get());
    FAccumulatedMs = 0;
    // Until the first Render says otherwise, pointer positions are stage pixels.
    FDeviceToStage = FStage->StageToDevice(StageWidth(), StageHeight(), movie::TScaleMode::smNoScale).Inverted();
    return {};
}

TResult<void> TPlayer::LoadFile(const std::string& path) {
    auto data = ReadWholeFile(path);
    if (!data) {
        Unload();
        return data.Error();
    }
    return Load(*data, path);
}

void TPlayer::Rewind() {
    if (!FStage) return;
    if (!FStage->Started()) FStage->Start();
    FStage->Rewind();
}

void TPlayer::Play() {
    if (FStage) FStage->Root().Play();
}

void TPlayer::Stop() {
    if (FStage) FStage->Root().Stop();
}

double TPlayer::FrameIntervalMs() const {
    double rate = FMovie ? FMovie->FrameRate() : kDefaultFrameRate;
    if (!(rate > 0)) rate = kDefaultFrameRate;
    rate = std::clamp(rate, kMinFrameRate, kMaxFrameRate);
    return 1000.0 / rate;
}

double TPlayer::MsUntilNextFrame() const {
    // While a stream sound leads, the next frame is due when the sound queued for it runs low
    // (looked at again no sooner than 2 ms: the output takes sound in steps of several).
    if (FStage)
        if (auto drift = FStage->Sounds().StreamDrift())
            return *drift <= 0 ? 0.0 : std::clamp(*drift * FrameIntervalMs(), 2.0, FrameIntervalMs());
    return std::max(0.0, FrameIntervalMs() - FAccumulatedMs);
}

void TPlayer::AdvanceFrame() {
    if (!FStage) return;
    if (!FStage->Started()) FStage->Start();
    else FStage->AdvanceFrame(FrameIntervalMs());
}

int TPlayer::Tick(double elapsedMs) {
    if (!FStage) return 0;
    if (!(elapsedMs > 0)) return 0;
    double interval = FrameIntervalMs();
    // While a stream sound is heard, its clock leads: frames are run to keep up with it (drawn
    // once, so late drawing skips frames, never sound), and none while the timeline is ahead.
    if (auto drift = FStage->Sounds().StreamDrift()) {
        FAccumulatedMs = 0;
        int due = StreamFramesDue(*drift, kMaxCatchUpFrames);
        for (int i = 0; i < due && FStage; ++i) AdvanceFrame();
        return due;
    }
    FAccumulatedMs += elapsedMs;
    // A hair of slack so that ticks of exactly one interval each never lose a frame to rounding.
    int due = int((FAccumulatedMs + 1e-6) / interval);
    if (due > kMaxCatchUpFrames) {
        // Far behind (a stall, a suspended machine): run a few frames and forget the rest.
        due = kMaxCatchUpFrames;
        FAccumulatedMs = 0;
    } else {
        FAccumulatedMs = std::max(0.0, FAccumulatedMs - due * interval);
    }
    for (int i = 0; i < due && FStage; ++i) AdvanceFrame();
    return due;
}

void TPlayer::Render(render::TDrawBackend& backend, int32_t width, int32_t height, movie::TScaleMode mode,
                     const render::TFrameOptions& options) {
    if (!FStage) {
        backend.BeginFrame(width, height, TRgba{255, 255, 255, 255}, options);
        backend.EndFrame();
        return;
    }
    FDeviceToStage = FStage->StageToDevice(width, height, mode).Inverted();
    FStage->Render(backend, width, height, mode, options);
}

TPoint TPlayer::ToStage(double x, double y) const { return FDeviceToStage.Apply(TPoint{x, y}); }

void TPlayer::MouseMove(double x, double y) {
    if (FStage && FStage->Started()) FStage->MouseMove(ToStage(x, y));
}
void TPlayer::MouseDown(double x, double y) {
    if (FStage && FStage->Started()) FStage->MouseDown(ToStage(x, y));
}
void TPlayer::MouseUp(double x, double y) {
    if (FStage && FStage->Started()) FStage->MouseUp(ToStage(x, y));
}
void TPlayer::KeyDown(uint32_t keyCode, uint32_t charCode) {
    if (FStage && FStage->Started()) FStage->KeyDown(keyCode, charCode);
}
void TPlayer::KeyUp(uint32_t keyCode, uint32_t charCode) {
    if (FStage && FStage->Started()) FStage->KeyUp(keyCode, charCode);
}

int32_t TPlayer::StageWidth() const { return FMovie ? int32_t(FMovie->Stage().Width() / kTwipsPerPixel) : 0; }
int32_t TPlayer::StageHeight() const { return FMovie ? int32_t(FMovie->Stage().Height() / kTwipsPerPixel) : 0; }

TRgba TPlayer::Background() const { return FStage ? FStage->Background() : TRgba{255, 255, 255, 255}; }

} // namespace sonavel::player
