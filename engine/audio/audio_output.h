#pragma once
// The device the mixer is heard through. The platform provides one (a sound server connection);
// the engine only opens it when the first sound plays and asks it how far behind the mixer the
// listener is.

#include <cstdint>

namespace sonavel::audio {

class TMixer;

class TAudioOutput {
public:
    virtual ~TAudioOutput() = default;

    // Starts pulling from `mixer` on the output's own thread; true when sound can be heard. Does
    // nothing when already open. UI thread; may wait briefly (bounded) for the server.
    virtual bool Open(TMixer& mixer) = 0;
    // Stops pulling; after it returns the mixer is no longer touched. UI thread; blocks briefly.
    virtual void Close() = 0;
    // Any thread.
    virtual bool IsOpen() const = 0;
    // Frames already taken from the mixer that the listener has not heard yet. Any thread.
    virtual uint32_t LatencyFrames() const = 0;
    // Open and taking sound from the mixer as time passes (a server that has stopped answering
    // takes none; the timeline then keeps time by the clock). Any thread.
    virtual bool Flowing() const { return IsOpen(); }
};

// No device: nothing is ever heard, and the timeline keeps time by the clock.
class TNullAudioOutput final : public TAudioOutput {
public:
    bool Open(TMixer&) override { return false; }
    void Close() override {}
    bool IsOpen() const override { return false; }
    uint32_t LatencyFrames() const override { return 0; }
};

} // namespace sonavel::audio
