#pragma once
// The engine's mixer heard through the desktop's sound server (PulseAudio, or PipeWire's Pulse
// service): libpulse's threaded main loop pulls 44.1 kHz stereo from the mixer on its own thread,
// keeping about 40 ms queued at the server.

#include <atomic>
#include <cstdint>

#include "engine/audio/audio_output.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

class TPulseAudioOutput final : public sonavel::audio::TAudioOutput {
public:
    TPulseAudioOutput() = default;
    ~TPulseAudioOutput() override;
    TPulseAudioOutput(const TPulseAudioOutput&) = delete;
    TPulseAudioOutput& operator=(const TPulseAudioOutput&) = delete;

    // Connects (waiting at most about two seconds for the server) and starts pulling. UI thread.
    bool Open(sonavel::audio::TMixer& mixer) override;
    // Stops the loop thread; the mixer is not touched afterwards. UI thread.
    void Close() override;
    // False once the server has gone away. Any thread.
    bool IsOpen() const override;
    uint32_t LatencyFrames() const override { return FLatencyFrames.load(); }
    // Open, and the server asked for sound within the last half second. Any thread.
    bool Flowing() const override;

private:
    static void OnContextState(pa_context* context, void* self);
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnWrite(pa_stream* stream, size_t bytes, void* self);
    void Write(size_t bytes);

    pa_threaded_mainloop* FLoop = nullptr;
    pa_context* FContext = nullptr;
    pa_stream* FStream = nullptr;
    sonavel::audio::TMixer* FMixer = nullptr;
    std::atomic<bool> FFailed{false};
    std::atomic<uint32_t> FLatencyFrames{0};
    std::atomic<int64_t> FLastWriteMs{0}; // steady clock; 0: nothing asked for yet
};
