/*
 * Streams the mixer's output to a PulseAudio server as 16-bit stereo. Opening starts a threaded
 * main loop, connects a context and then a stream, waiting for each to become ready; from then on
 * the server's write requests arrive on the loop thread and are filled straight from the mixer.
 * The caller's thread and the loop thread share the failure flag, the latency and the time of the
 * last request as atomics, while libpulse objects are touched under the loop's lock once it runs.
 * Closing stops the loop first, so no request can reach objects being released.
 */
#include "platform/audio_output.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/audio/mixer.h"

namespace {
constexpr uint32_t KRate = 44100;
// One frame is two 16-bit samples, left and right.
constexpr size_t KFrameBytes = 4;
// Waits (the loop locked) until `ready` or `failed` says so, or the time is up; the loop thread
// needs the lock to make progress, so it is released between looks.
template <typename TReady, typename TFailed>
bool WaitFor(pa_threaded_mainloop* loop, TReady ready, TFailed failed) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        pa_threaded_mainloop_lock(loop);
        // Both states are read under one lock, and readiness wins if both hold.
        bool ok = ready(), bad = failed();
        pa_threaded_mainloop_unlock(loop);
        if (ok) return true;
        if (bad || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
} // namespace

TPulseAudioOutput::~TPulseAudioOutput() { Close(); }

// Runs on the loop thread, so it only raises the flag: the loop cannot be stopped from its own
// thread, and teardown is left to Close.
void TPulseAudioOutput::OnContextState(pa_context* context, void* self) {
    auto s = pa_context_get_state(context);
    if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) static_cast<TPulseAudioOutput*>(self)->FFailed = true;
}

void TPulseAudioOutput::OnStreamState(pa_stream* stream, void* self) {
    auto s = pa_stream_get_state(stream);
    if (s == PA_STREAM_FAILED || s == PA_STREAM_TERMINATED) static_cast<TPulseAudioOutput*>(self)->FFailed = true;
}

void TPulseAudioOutput::OnWrite(pa_stream*, size_t bytes, void* self) { static_cast<TPulseAudioOutput*>(self)->Write(bytes); }

namespace {
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

bool TPulseAudioOutput::Flowing() const {
    if (!IsOpen()) return false;
    // Zero marks a stream not yet asked for sound. Otherwise half a second of silence means about
    // 50 requests of 10 ms were missed.
    int64_t last = FLastWriteMs.load();
    // The server asks every 10 ms or so while it plays; before its first request, trust it.
    return last == 0 || NowMs() - last < 500;
}

// Loop thread: the server asks for `bytes` more.
void TPulseAudioOutput::Write(size_t bytes) {
    FLastWriteMs = NowMs();
    // The server may offer a smaller buffer than requested, so the request is filled in pieces.
    // Only whole frames are written: of 1766 bytes, 1764 go out as 441 frames and the last 2 end
    // the loop.
    while (bytes >= KFrameBytes) {
        void* data = nullptr;
        size_t size = bytes;
        if (pa_stream_begin_write(FStream, &data, &size) < 0 || !data) return;
        size_t frames = std::min(size, bytes) / KFrameBytes;
        if (frames == 0) {
            // A begun write must be either committed or cancelled.
            pa_stream_cancel_write(FStream);
            return;
        }
        FMixer->MixS16(static_cast<int16_t*>(data), frames);
        pa_stream_write(FStream, data, frames * KFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        bytes -= frames * KFrameBytes;
    }
    // Microseconds become frames: 40000 gives 1764. When no timing is known yet, or the value is
    // negative, the previous latency stays.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(FStream, &latency, &negative) == 0 && !negative)
        FLatencyFrames = uint32_t(latency * KRate / 1000000);
}

bool TPulseAudioOutput::IsOpen() const { return FStream && !FFailed; }

bool TPulseAudioOutput::Open(sonavel::audio::TMixer& mixer) {
    if (IsOpen() && FMixer == &mixer) return true;
    Close();
    FMixer = &mixer;
    // Cleared after Close, since disconnecting can itself report a terminated state.
    FFailed = false;
    FLoop = pa_threaded_mainloop_new();
    if (!FLoop) return false;
    FContext = pa_context_new(pa_threaded_mainloop_get_api(FLoop), "Sonavel");
    if (!FContext) {
        Close();
        return false;
    }
    pa_context_set_state_callback(FContext, &OnContextState, this);
    // With no autospawn, a missing server makes this fail instead of starting one. Connecting
    // before the loop thread starts needs no lock.
    if (pa_context_connect(FContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(FLoop) < 0) {
        Close();
        return false;
    }
    if (!WaitFor(FLoop, [&] { return pa_context_get_state(FContext) == PA_CONTEXT_READY; },
                 [&] { return FFailed.load(); })) {
        Close();
        return false;
    }
    // The loop thread is running now, so the stream is built under its lock, which is released
    // before the next wait so that the connection can progress.
    pa_threaded_mainloop_lock(FLoop);
    pa_sample_spec spec{PA_SAMPLE_S16LE, KRate, 2};
    FStream = pa_stream_new(FContext, "Movie sound", &spec, nullptr);
    bool started = false;
    if (FStream) {
        pa_stream_set_state_callback(FStream, &OnStreamState, this);
        pa_stream_set_write_callback(FStream, &OnWrite, this);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        // 40 ms is 7056 bytes, and the 10 ms minimum request below is 1764. Fields set to -1 leave
        // the choice to the server.
        attr.tlength = uint32_t(KRate * KFrameBytes * 40 / 1000);
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(KRate * KFrameBytes * 10 / 1000);
        attr.fragsize = uint32_t(-1);
        auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                       PA_STREAM_AUTO_TIMING_UPDATE);
        started = pa_stream_connect_playback(FStream, nullptr, &attr, flags, nullptr, nullptr) == 0;
    }
    pa_threaded_mainloop_unlock(FLoop);
    if (!started || !WaitFor(FLoop, [&] { return pa_stream_get_state(FStream) == PA_STREAM_READY; },
                             [&] { return FFailed.load(); })) {
        Close();
        return false;
    }
    return true;
}

void TPulseAudioOutput::Close() {
    // Must be called without the loop's lock held, because stopping waits for the thread to end.
    // The stream is then released before its context, and the context before the loop that serves
    // it.
    if (FLoop) pa_threaded_mainloop_stop(FLoop);
    if (FStream) {
        pa_stream_disconnect(FStream);
        pa_stream_unref(FStream);
        FStream = nullptr;
    }
    if (FContext) {
        pa_context_disconnect(FContext);
        pa_context_unref(FContext);
        FContext = nullptr;
    }
    if (FLoop) {
        pa_threaded_mainloop_free(FLoop);
        FLoop = nullptr;
    }
    FLatencyFrames = 0;
    FLastWriteMs = 0;
}
