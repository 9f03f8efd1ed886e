/*
 * Keeps two sets of sources under one mutex: instances that read a shared decoded buffer, and
 * streams that own a queue filled from outside. Control calls only edit these sets and the gains;
 * the sound itself is made when Mix or MixS16 takes the lock and has MixLocked add both sets into
 * a float buffer. MixLocked, GainOf and EnvelopeAt take no lock themselves, so their caller must
 * hold it. Finished sources are removed during mixing, which is why lookups by id accept ids that
 * are already gone.
 */
#include "engine/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace sonavel::audio {

uint32_t TMixer::StartSound(std::shared_ptr<const TSoundBuffer> sound, const swf::TSoundInfo& info,
                            TSoundOwner owner, size_t delayFrames) {
    if (!sound) return 0;
    std::lock_guard lock(FLock);
    if (info.SyncStop) {
        // Instances are matched by buffer pointer, so two separately decoded copies of one sound
        // count as different sounds here.
        std::erase_if(FInstances, [&](const TInstance& i) { return i.Sound == sound; });
        return 0;
    }
    if (info.SyncNoMultiple &&
        std::any_of(FInstances.begin(), FInstances.end(), [&](const TInstance& i) { return i.Sound == sound; }))
        return 0;
    TInstance inst;
    // Instances and streams draw from the same counter, so an id names one or the other. It starts
    // at 1, which leaves 0 to mean that nothing was started.
    inst.Id = FNextId++;
    inst.Sound = std::move(sound);
    inst.Info = info;
    inst.Owner = owner;
    size_t frames = inst.Sound->Frames();
    // End is limited first and Begin is then limited to End, so mixing can index the samples
    // without a bounds check. With 3000 frames, an out point of 5000 gives End 3000, and an in
    // point of 4000 gives Begin 3000, an empty range that is refused below.
    inst.End = info.OutPoint ? std::min<size_t>(*info.OutPoint, frames) : frames;
    inst.Begin = info.InPoint ? std::min<size_t>(*info.InPoint, inst.End) : 0;
    inst.Position = inst.Begin;
    // A loop count of 0 still plays once; MixLocked treats 0 loops left as finished.
    inst.LoopsLeft = std::max<uint32_t>(1, info.Loops);
    inst.Delay = std::min(delayFrames, KMaxStreamQueue);
    if (inst.Begin >= inst.End) return 0; // nothing to play
    // New instances go to the back and removals keep the order, so the front one is the oldest.
    if (FInstances.size() >= KMaxInstances) FInstances.erase(FInstances.begin());
    FInstances.push_back(std::move(inst));
    return FInstances.back().Id;
}

void TMixer::StopSound(const TSoundBuffer* sound) {
    std::lock_guard lock(FLock);
    std::erase_if(FInstances, [&](const TInstance& i) { return i.Sound.get() == sound; });
}

void TMixer::StopInstance(uint32_t instance) {
    std::lock_guard lock(FLock);
    std::erase_if(FInstances, [&](const TInstance& i) { return i.Id == instance; });
}

void TMixer::StopOwner(TSoundOwner owner) {
    std::lock_guard lock(FLock);
    // Owner 0 is matched like any other value, so passing 0 stops the sounds that were started
    // without an owner.
    std::erase_if(FInstances, [&](const TInstance& i) { return i.Owner == owner; });
    std::erase_if(FStreams, [&](const auto& s) { return s.second.Owner == owner; });
}

void TMixer::StopAll() {
    std::lock_guard lock(FLock);
    FInstances.clear();
    FStreams.clear();
}

void TMixer::ResetTransforms() {
    std::lock_guard lock(FLock);
    // An owner without an entry gets the identity mix in GainOf, so clearing the map is enough.
    FGains.clear();
    FGlobal = {};
}

bool TMixer::IsPlaying(const TSoundBuffer* sound) const {
    std::lock_guard lock(FLock);
    return std::any_of(FInstances.begin(), FInstances.end(), [&](const TInstance& i) { return i.Sound.get() == sound; });
}

bool TMixer::InstancePlaying(uint32_t instance) const {
    std::lock_guard lock(FLock);
    return std::any_of(FInstances.begin(), FInstances.end(), [&](const TInstance& i) { return i.Id == instance; });
}

size_t TMixer::PlayingCount() const {
    std::lock_guard lock(FLock);
    return FInstances.size() + FStreams.size();
}

void TMixer::SetOwnerGain(TSoundOwner owner, float left, float right) {
    // Takes no lock here because SetOwnerTransform does, and the mutex is not recursive. The zero
    // cross terms also replace any crossfeed set for this owner before.
    SetOwnerTransform(owner, TChannelMix{left, 0, right, 0});
}

namespace {
TMixer::TChannelMix Clamped(const TMixer::TChannelMix& m) {
    // The finite test must come first, since std::clamp passes NaN through and it would then
    // spread into the sum. For example 9.5 becomes 8, while -1 and NaN become 0.
    auto c = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 8.0f) : 0.0f; };
    return {c(m.LeftToLeft), c(m.RightToLeft), c(m.RightToRight), c(m.LeftToRight)};
}
} // namespace

void TMixer::SetOwnerTransform(TSoundOwner owner, const TChannelMix& mix) {
    std::lock_guard lock(FLock);
    FGains[owner] = Clamped(mix);
}

void TMixer::SetGlobalTransform(const TChannelMix& mix) {
    std::lock_guard lock(FLock);
    FGlobal = Clamped(mix);
}

std::optional<size_t> TMixer::InstancePosition(uint32_t instance) const {
    std::lock_guard lock(FLock);
    for (const auto& i : FInstances)
        if (i.Id == instance) return i.Delay > 0 ? i.Begin : i.Position;
    return std::nullopt;
}

uint32_t TMixer::OpenStream(TSoundOwner owner, size_t prerollFrames) {
    std::lock_guard lock(FLock);
    uint32_t id = FNextId++;
    TStream& s = FStreams[id];
    s.Owner = owner;
    // The queue drops frames beyond KMaxStreamQueue, so a larger preroll could never be reached
    // and the stream would stay silent. Half the limit keeps it reachable.
    s.Preroll = std::min(prerollFrames, KMaxStreamQueue / 2);
    s.Started = s.Preroll == 0;
    return id;
}

void TMixer::QueueStream(uint32_t stream, std::span<const int16_t> stereo) {
    std::lock_guard lock(FLock);
    auto it = FStreams.find(stream);
    if (it == FStreams.end()) return;
    TStream& s = it->second;
    // Compact what has been played before growing.
    if (s.ReadPos > 0 && s.ReadPos * 2 >= s.Queue.size()) {
        // At this point no more samples remain than were already played, so the cost of moving
        // them stays in proportion to the audio consumed.
        s.Queue.erase(s.Queue.begin(), s.Queue.begin() + long(s.ReadPos));
        s.ReadPos = 0;
    }
    // An odd trailing sample is left out, so 7 samples append 3 frames; keeping it would swap left
    // and right for everything queued afterwards.
    s.Queue.insert(s.Queue.end(), stereo.begin(), stereo.begin() + long(stereo.size() & ~size_t(1)));
    size_t queued = (s.Queue.size() - s.ReadPos) / 2;
    if (queued > KMaxStreamQueue) {
        // Dropped frames count as pulled, so the stream's clock moves past them as if they had
        // played. With 1000 frames too many, ReadPos advances by 2000 samples and Pulled by 1000
        // frames.
        size_t drop = queued - KMaxStreamQueue;
        s.ReadPos += drop * 2;
        s.Pulled += drop;
    }
    // Started is not cleared again, so a stream that runs dry later resumes with the next block
    // instead of waiting for a new preroll.
    if (!s.Started && (s.Queue.size() - s.ReadPos) / 2 >= s.Preroll) s.Started = true;
}

void TMixer::EndStream(uint32_t stream) {
    std::lock_guard lock(FLock);
    auto it = FStreams.find(stream);
    if (it == FStreams.end()) return;
    it->second.Ended = true;
    // A stream shorter than its preroll would otherwise never start, and MixLocked only drains and
    // removes started streams.
    it->second.Started = true;
}

void TMixer::CloseStream(uint32_t stream) {
    std::lock_guard lock(FLock);
    FStreams.erase(stream);
}

bool TMixer::StreamOpen(uint32_t stream) const {
    std::lock_guard lock(FLock);
    return FStreams.count(stream) != 0;
}

uint64_t TMixer::StreamPulledFrames(uint32_t stream) const {
    std::lock_guard lock(FLock);
    auto it = FStreams.find(stream);
    return it == FStreams.end() ? 0 : it->second.Pulled;
}

size_t TMixer::StreamQueuedFrames(uint32_t stream) const {
    std::lock_guard lock(FLock);
    auto it = FStreams.find(stream);
    return it == FStreams.end() ? 0 : (it->second.Queue.size() - it->second.ReadPos) / 2;
}

uint64_t TMixer::MixedFrames() const {
    std::lock_guard lock(FLock);
    return FMixed;
}

// The owner's mix followed by the global one.
TMixer::TGain TMixer::GainOf(TSoundOwner owner) const {
    auto it = FGains.find(owner);
    TGain o = it == FGains.end() ? TGain{} : it->second;
    const TGain& g = FGlobal;
    // This is the product of two 2x2 matrices, with the owner's applied first. Each output side
    // sums both routes through the owner's sides: an owner LeftToRight of 0.4 and a global
    // RightToLeft of 0.5 add 0.2 to the combined LeftToLeft.
    return TGain{g.LeftToLeft * o.LeftToLeft + g.RightToLeft * o.LeftToRight,
                 g.LeftToLeft * o.RightToLeft + g.RightToLeft * o.RightToRight,
                 g.RightToRight * o.RightToRight + g.LeftToRight * o.RightToLeft,
                 g.RightToRight * o.LeftToRight + g.LeftToRight * o.LeftToLeft};
}

// Levels between envelope points are interpolated linearly; before the first point the first
// level holds, after the last the last one.
void TMixer::EnvelopeAt(TInstance& inst, size_t position, float& left, float& right) {
    const auto& env = inst.Info.Envelope;
    if (env.empty()) {
        left = right = 1.0f;
        return;
    }
    // Playback moves forward, so the search resumes at the segment found last time. When a loop
    // returns to Begin, the remembered point may lie ahead of the position, and the search
    // restarts from the first point.
    size_t& k = inst.EnvelopeIndex;
    if (k >= env.size() || env[k].Pos44 > position) k = 0;
    while (k + 1 < env.size() && env[k + 1].Pos44 <= position) ++k;
    const auto& a = env[k];
    if (position <= a.Pos44 || k + 1 == env.size()) {
        left = a.Left / 32768.0f;
        right = a.Right / 32768.0f;
        return;
    }
    const auto& b = env[k + 1];
    // The search stopped with b beyond the position and a before it, so the divisor is above zero
    // even when points share a position. Between level 0 at frame 100 and level 32768 at frame
    // 300, frame 150 gives t = 0.25 and a gain of 0.25.
    float t = float(position - a.Pos44) / float(b.Pos44 - a.Pos44);
    left = (a.Left + (float(b.Left) - a.Left) * t) / 32768.0f;
    right = (a.Right + (float(b.Right) - a.Right) * t) / 32768.0f;
}

void TMixer::MixLocked(float* out, size_t frames) {
    std::fill(out, out + frames * 2, 0.0f);
    constexpr float KScale = 1.0f / 32768.0f;
    for (auto& inst : FInstances) {
        TGain gain = GainOf(inst.Owner);
        const int16_t* src = inst.Sound->Samples.data();
        // The delay can end inside a buffer, which makes the start exact to the frame. With a
        // delay of 300 and buffers of 256, the first call is silent and leaves 44, and the second
        // starts at frame 44.
        size_t wait = std::min(inst.Delay, frames);
        inst.Delay -= wait;
        for (size_t i = wait; i < frames && inst.LoopsLeft > 0; ++i) {
            float l, r;
            EnvelopeAt(inst, inst.Position, l, r);
            float left = src[2 * inst.Position] * KScale * l, right = src[2 * inst.Position + 1] * KScale * r;
            out[2 * i] += left * gain.LeftToLeft + right * gain.RightToLeft;
            out[2 * i + 1] += right * gain.RightToRight + left * gain.LeftToRight;
            // End is exclusive. The position wraps within the same buffer, so loops join without a
            // gap.
            if (++inst.Position >= inst.End) {
                inst.Position = inst.Begin;
                --inst.LoopsLeft;
            }
        }
    }
    // Removal waits until the loop is over, because erasing inside it would invalidate the
    // iteration.
    std::erase_if(FInstances, [](const TInstance& i) { return i.LoopsLeft == 0; });
    for (auto it = FStreams.begin(); it != FStreams.end();) {
        TStream& s = it->second;
        if (s.Started) {
            TGain gain = GainOf(s.Owner);
            size_t available = (s.Queue.size() - s.ReadPos) / 2;
            // A stream with too little queued leaves the rest of the buffer to the other sources
            // and stays open unless it was ended.
            size_t n = std::min(available, frames);
            const int16_t* src = s.Queue.data() + s.ReadPos;
            for (size_t i = 0; i < n; ++i) {
                float left = src[2 * i] * KScale, right = src[2 * i + 1] * KScale;
                out[2 * i] += left * gain.LeftToLeft + right * gain.RightToLeft;
                out[2 * i + 1] += right * gain.RightToRight + left * gain.LeftToRight;
            }
            s.ReadPos += n * 2;
            s.Pulled += n;
            if (s.Ended && s.ReadPos >= s.Queue.size()) {
                it = FStreams.erase(it);
                continue;
            }
        }
        ++it;
    }
    FMixed += frames;
}

void TMixer::Mix(float* out, size_t frames) {
    std::lock_guard lock(FLock);
    MixLocked(out, frames);
    // Saturation comes after the whole sum, so loud sources can still cancel each other before the
    // limit applies.
    for (size_t i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void TMixer::MixS16(int16_t* out, size_t frames) {
    std::lock_guard lock(FLock);
    if (FScratch.size() < frames * 2) FScratch.resize(frames * 2);
    MixLocked(FScratch.data(), frames);
    // Scaling by 32768 maps -1.0 exactly to -32768, while 1.0 would give 32768, one too many for
    // 16 bits, and is held at 32767. MixLocked's sum is not limited yet, so this clamp also
    // handles the overshoot.
    for (size_t i = 0; i < frames * 2; ++i)
        out[i] = int16_t(std::clamp(std::lrint(FScratch[i] * 32768.0f), -32768L, 32767L));
}

} // namespace sonavel::audio
