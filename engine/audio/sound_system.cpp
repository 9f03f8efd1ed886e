/*
 * Connects movie sounds to the mixer and opens the audio output when the first sound needs it.
 * Event sounds are decoded whole, cached by key and started as mixer instances. Stream blocks pass
 * through a decoder and resampler kept per stream and then into the mixer's queue, under the id
 * the mixer gave out. One stream may be leading, and its queue and pulled frames tell the timeline
 * how far it is from the sound.
 */
#include "engine/audio/sound_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/diagnostics.h"

namespace sonavel::audio {

TSoundSystem::TSoundSystem(TAudioOutput* output) : FOutput(output) {}

TSoundSystem::~TSoundSystem() {
    // The output thread must stop touching the mixer before it goes.
    if (FOutput) FOutput->Close();
}

void TSoundSystem::BeginMovie() {
    StopAll();
    FMixer.ResetTransforms();
    // Keys are bare addresses, so an entry kept from the previous movie could match a different
    // sound at the same address.
    FDecoded.clear();
    // Lets the new movie try the output once more after an earlier failure.
    FOutputFailed = false;
}

void TSoundSystem::StopAll() {
    FMixer.StopAll();
    FStreams.clear();
    FLeading = 0;
}

bool TSoundSystem::EnsureOutput() {
    if (!FOutput) return false;
    if (FOutput->IsOpen()) return true;
    // A failed open is remembered until BeginMovie, so a missing device does not cost an attempt
    // for every sound.
    if (FOutputFailed) return false;
    if (FOutput->Open(FMixer)) return true;
    FOutputFailed = true;
    ReportOnce("audio-output", "sound: no sound server; movies play silently");
    return false;
}

std::shared_ptr<const TSoundBuffer> TSoundSystem::Decoded(const void* key, const swf::TDefineSound& sound) {
    auto it = FDecoded.find(key);
    // Returning the same buffer for a key matters beyond speed: the mixer compares buffer pointers
    // for sync stop and no-multiple.
    if (it != FDecoded.end()) return it->second;
    std::shared_ptr<const TSoundBuffer> buffer;
    auto decoded = DecodeSound(sound);
    if (decoded)
        buffer = *decoded;
    else
        ReportOnce("sound-codec-" + std::to_string(int(sound.Format.Codec)),
                   "sound: skipped a " + std::string(swf::SoundCodecName(sound.Format.Codec)) +
                       " sound: " + decoded.Error().Message);
    // A failure is cached as null, so an undecodable sound is tried only once per movie.
    FDecoded[key] = buffer;
    return buffer;
}

uint32_t TSoundSystem::PlayEventSound(const void* key, const swf::TDefineSound& sound, const swf::TSoundInfo& info,
                                      TSoundOwner owner, size_t delayFrames) {
    if (!EnsureOutput()) return 0;
    auto buffer = Decoded(key, sound);
    if (!buffer) return 0;
    return FMixer.StartSound(buffer, info, owner, delayFrames);
}

uint32_t TSoundSystem::PlayBuffer(std::shared_ptr<const TSoundBuffer> sound, const swf::TSoundInfo& info,
                                  TSoundOwner owner) {
    if (!sound || !EnsureOutput()) return 0;
    return FMixer.StartSound(std::move(sound), info, owner);
}

void TSoundSystem::StopEventSound(const void* key) {
    auto it = FDecoded.find(key);
    if (it != FDecoded.end() && it->second) FMixer.StopSound(it->second.get());
}

uint32_t TSoundSystem::StreamBegin(TSoundOwner owner, const swf::TSoundStreamHead& head, double frameRate,
                                   bool leading) {
    if (!EnsureOutput()) return 0;
    auto decoder = MakeSoundDecoder(head.Stream);
    if (!decoder) {
        ReportOnce("stream-codec-" + std::to_string(int(head.Stream.Codec)),
                   "sound: skipped a " + std::string(swf::SoundCodecName(head.Stream.Codec)) +
                       " stream: " + decoder.Error().Message);
        return 0;
    }
    TStreamState state;
    state.Head = head;
    state.Decoder = std::move(*decoder);
    // At 12 frames a second this is 3675 mixer frames. The lower bound of 1 keeps a zero or
    // negative rate from breaking the division.
    state.FramesPerBlock = KMixRate / std::max(1.0, frameRate);
    if (head.Stream.Codec == swf::TSoundCodec::scMp3) state.SkipLeft = size_t(std::max<int>(0, head.LatencySeek));
    // Half a frame of sound queued before it starts, so that blocks arriving a frame at a time join.
    uint32_t id = FMixer.OpenStream(owner, size_t(state.FramesPerBlock / 2));
    FStreams.emplace(id, std::move(state));
    if (leading) FLeading = id;
    return id;
}

void TSoundSystem::StreamBlock(uint32_t stream, std::span<const uint8_t> body) {
    auto it = FStreams.find(stream);
    if (it == FStreams.end()) return;
    TStreamState& s = it->second;
    auto block = swf::ParseSoundStreamBlock(body, s.Head.Stream.Codec);
    if (!block) return;
    s.Pcm.clear();
    (void)s.Decoder->Decode(block->Data, s.Pcm);
    const int channels = s.Decoder->Channels();
    size_t frames = s.Pcm.size() / size_t(channels);
    // The encoder delay can be longer than one block, so the rest carries over: with 1000 to skip
    // and blocks of 576 frames, the first loses 576, the second 424 and the third nothing.
    size_t skip = std::min(s.SkipLeft, frames);
    s.SkipLeft -= skip;
    // The resampler is kept across blocks so that its filter joins them, and is replaced when the
    // decoder's rate changes, because its input rate is fixed at construction.
    if (!s.Resampler || s.Resampler->InRate() != s.Decoder->Rate())
        s.Resampler = std::make_unique<TResampler>(s.Decoder->Rate(), channels);
    s.Mixed.clear();
    s.Resampler->Convert(std::span<const int16_t>(s.Pcm).subspan(skip * size_t(channels)), s.Mixed);
    FMixer.QueueStream(stream, s.Mixed);
    // Counts a block even when the skip left nothing of it, because FrameSoundDelay takes this
    // count as the frame number.
    ++s.Blocks;
}

void TSoundSystem::StreamStop(uint32_t stream) {
    FMixer.CloseStream(stream);
    FStreams.erase(stream);
    if (FLeading == stream) FLeading = 0;
}

void TSoundSystem::StopOwner(TSoundOwner owner) {
    FMixer.StopOwner(owner);
    for (auto it = FStreams.begin(); it != FStreams.end();) {
        // Owners are known only to the mixer, so the states to drop are found by asking which
        // streams it no longer has.
        if (!FMixer.StreamOpen(it->first)) {
            // This must come before the erase, which invalidates the iterator.
            if (FLeading == it->first) FLeading = 0;
            it = FStreams.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<double> TSoundSystem::LeadingStreamDrift() const {
    // A server that takes no sound must not hold the timeline still.
    if (!FLeading || !Flowing()) return std::nullopt;
    auto it = FStreams.find(FLeading);
    if (it == FStreams.end() || !FMixer.StreamOpen(FLeading)) return std::nullopt;
    const TStreamState& s = it->second;
    // Run dry: no more blocks came (the stream ended, or drawing stalled for longer than what was
    // queued); the clock takes over until blocks arrive again.
    size_t queued = FMixer.StreamQueuedFrames(FLeading);
    // Before the first block an empty queue is expected, so it still counts as drift rather than
    // as having run dry.
    if (s.Blocks > 0 && queued == 0) return std::nullopt;
    // The result is in movie frames: positive when more than the intended lead is queued, negative
    // when less. At 3675 per block, 3675 frames above the lead give 1.
    return (double(queued) - KStreamLeadFrames) / s.FramesPerBlock;
}

size_t TSoundSystem::FrameSoundDelay(bool blockFed) const {
    if (!FLeading) return 0;
    auto it = FStreams.find(FLeading);
    if (it == FStreams.end()) return 0;
    const TStreamState& s = it->second;
    // A frame's place in the stream is its count of frames times the samples a frame holds;
    // blocks themselves need not start there (MP3 blocks hold whole MP3 frames).
    double perFrame = s.FramesPerBlock;
    // The head counts samples at the codec's rate, so they are scaled to the mixer's: 1837 at
    // 22050 Hz become 3674.
    if (s.Head.SamplesPerFrame > 0 && s.Decoder && s.Decoder->Rate() > 0)
        perFrame = double(s.Head.SamplesPerFrame) * KMixRate / double(s.Decoder->Rate());
    // Once this frame's block is fed, the count is already one ahead. The test for blocks keeps
    // the subtraction from going below zero.
    uint64_t frame = blockFed && s.Blocks > 0 ? s.Blocks - 1 : s.Blocks;
    double place = double(frame) * perFrame;
    double pulled = double(FMixer.StreamPulledFrames(FLeading));
    // Never much beyond what is queued: a head that claims odd samples per frame cannot hold a
    // sound back.
    double limit = double(FMixer.StreamQueuedFrames(FLeading)) + s.FramesPerBlock;
    // With three blocks fed at 3675 each, the current frame starts at 7350; if 5000 were pulled,
    // the sound waits 2350 frames. A place already passed gives no delay.
    return place > pulled ? size_t(std::min(place - pulled, limit)) : 0;
}

std::optional<uint64_t> TSoundSystem::StreamHeardFrames(uint32_t stream) const {
    if (!Audible() || !FMixer.StreamOpen(stream)) return std::nullopt;
    // Pulled frames still pass through the output's buffer, so its latency is taken off: 5000
    // pulled with a latency of 2048 means 2952 heard. Until the latency is exceeded the answer is
    // 0, not a wrapped unsigned value.
    uint64_t pulled = FMixer.StreamPulledFrames(stream);
    uint64_t latency = FOutput->LatencyFrames();
    return pulled > latency ? pulled - latency : 0;
}

} // namespace sonavel::audio
