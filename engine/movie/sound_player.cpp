/*
 * Turns frame tags, button events and script calls into calls on the sound system, mapping each
 * clip to an owner id there. That id joins a generation number to the clip's instance id, so
 * raising the generation cuts new sounds off from the owners of old ones. Library sounds pass
 * through PlayLibrarySound, stream sound is fed frame by frame through StreamBlock, and sounds
 * loaded by scripts are played from buffers kept under handles. Volumes are stored here as well as
 * in the mixer, because StopAll has to send them again.
 */
#include "engine/movie/sound_player.h"

#include <algorithm>

#include "engine/audio/mp3_file.h"
#include "engine/base/diagnostics.h"
#include "engine/movie/display_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/sound_character.h"
#include "engine/movie/stage.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

uint64_t TSoundPlayer::OwnerOf(const TMovieClip& clip) const { return OwnerOf(clip.InstanceId()); }

// FNextLoaded is not reset, so a handle left over from the previous movie finds nothing instead of
// a newer sound.
void TSoundPlayer::BeginMovie() {
    FSystem.BeginMovie();
    FStreams.clear();
    FTransforms.clear();
    FLoaded.clear();
    ++FGeneration;
}

void TSoundPlayer::StopAll() {
    FSystem.StopAll();
    FStreams.clear();
    // With a new generation the mixer's owner ids no longer match, which is why the kept
    // transforms are sent again below.
    ++FGeneration;
    // Volumes outlive the sounds they were set for.
    ApplyTransforms();
}

void TSoundPlayer::StartSound(TMovieClip& clip, const TFrameTag& frameTag) {
    if (frameTag.Code != swf::tcStartSound) return; // StartSound2 names AS3 classes
    swf::TTag tag{frameTag.Code, frameTag.Offset, frameTag.Offset, frameTag.Body};
    auto start = swf::ParseStartSound(tag);
    if (!start) return;
    // While the main timeline's stream is heard, the frame's sound starts where that frame's
    // stream sound does, not when the frame is run (which is ahead of what is heard).
    size_t delay = 0;
    TMovieClip& root = clip.Stage().Root();
    auto it = FStreams.find(root.InstanceId());
    if (it != FStreams.end() && it->second.Stream && it->second.Stream == FSystem.LeadingStream())
        delay = FSystem.FrameSoundDelay(it->second.LastFrame == root.CurrentFrame());
    PlayLibrarySound(clip.Stage(), start->SoundId, start->Info, OwnerOf(clip), delay, &clip.OwnerMovie().Library);
}

uint32_t TSoundPlayer::PlayLibrarySound(TStage& stage, uint16_t soundId, const swf::TSoundInfo& info, uint64_t owner,
                                        size_t delayFrames, const TLibrary* library) {
    auto character = (library ? *library : stage.Library()).Get(soundId);
    if (!character || character->Kind() != TCharacterKind::ckSound) return 0;
    const auto& sound = static_cast<const TSoundCharacter&>(*character).Sound();
    // A stop request goes by character alone: owner and delay are ignored, and 0 comes back since
    // nothing was started.
    if (info.SyncStop) {
        FSystem.StopEventSound(character.get());
        return 0;
    }
    // Owner 0 becomes the generation with instance id 0, which no clip is given because
    // NextInstanceId starts at 1.
    return FSystem.PlayEventSound(character.get(), sound, info, owner ? owner : (FGeneration << 32), delayFrames);
}

// A button's sound belongs to the movie, not to the button: it plays on when the button goes.
void TSoundPlayer::ButtonSound(TDisplayObject& button, uint16_t soundId, const swf::TSoundInfo& info) {
    PlayLibrarySound(button.Stage(), soundId, info, 0, 0, &button.OwnerMovie().Library);
}

namespace {
// Percentages multiply with the volume: LeftToLeft 50 at Volume 80 gives 0.5 * 0.8 = 0.4. The
// gains are positional, so their order here must match the members of TChannelMix.
audio::TMixer::TChannelMix MixOf(const TSoundTransform& t) {
    auto f = [&](double percent) { return float(percent / 100.0 * t.Volume / 100.0); };
    return {f(t.LeftToLeft), f(t.RightToLeft), f(t.RightToRight), f(t.LeftToRight)};
}
} // namespace

void TSoundPlayer::ApplyTransforms() {
    FSystem.Mixer().ResetTransforms(); // the owners of before are gone
    for (const auto& [id, t] : FTransforms) {
        if (id == 0) FSystem.Mixer().SetGlobalTransform(MixOf(t));
        else FSystem.Mixer().SetOwnerTransform(OwnerOf(id), MixOf(t));
    }
}

namespace {
swf::TSoundInfo ScriptInfo(double offsetSeconds, int loops) {
    swf::TSoundInfo info;
    if (offsetSeconds > 0 && offsetSeconds < 1e6) info.InPoint = uint32_t(offsetSeconds * audio::KMixRate);
    // Clamped before narrowing to 16 bits: 0 or a negative count becomes 1, and 65536 would
    // otherwise wrap to 0.
    info.Loops = uint16_t(std::clamp(loops, 1, 65535));
    return info;
}
} // namespace

uint32_t TSoundPlayer::ScriptStartSound(TStage& stage, uint16_t soundId, double offsetSeconds, int loops,
                                        const TDisplayObject* target) {
    return PlayLibrarySound(stage, soundId, ScriptInfo(offsetSeconds, loops), target ? OwnerOf(target->InstanceId()) : 0);
}

uint32_t TSoundPlayer::ScriptLoadSound(std::span<const uint8_t> bytes) {
    auto decoded = audio::DecodeMp3File(bytes);
    if (!decoded) {
        ReportOnce("sound-load-file", "sound: a loaded sound file is not MP3 audio: " + decoded.Error().Message);
        return 0;
    }
    // A movie that loads sound after sound in a loop keeps only the latest few hundred.
    if (FLoaded.size() >= 256) FLoaded.erase(FLoaded.begin());
    // Handles count upwards, so the map's first entry is the oldest; with handles 1 to 256 stored,
    // the next load drops 1. Numbering starts at 1, leaving 0 to mean failure.
    FLoaded[FNextLoaded] = *decoded;
    return FNextLoaded++;
}

uint32_t TSoundPlayer::ScriptStartLoaded(uint32_t loaded, double offsetSeconds, int loops, const TDisplayObject* target) {
    auto it = FLoaded.find(loaded);
    if (it == FLoaded.end()) return 0;
    uint64_t owner = target ? OwnerOf(target->InstanceId()) : (FGeneration << 32);
    return FSystem.PlayBuffer(it->second, ScriptInfo(offsetSeconds, loops), owner);
}

double TSoundPlayer::LoadedDurationMs(uint32_t loaded) const {
    auto it = FLoaded.find(loaded);
    return it == FLoaded.end() ? 0 : double(it->second->Frames()) * 1000.0 / audio::KMixRate;
}

// A nonzero soundId wins over target, which is then ignored; with neither, everything stops.
void TSoundPlayer::ScriptStopSounds(TStage& stage, uint16_t soundId, const TDisplayObject* target) {
    if (soundId) {
        StopLibrarySound(stage, soundId);
    } else if (target) {
        FSystem.StopOwner(OwnerOf(target->InstanceId()));
        // Without its record the clip's next StreamBlock begins a new stream.
        FStreams.erase(target->InstanceId());
    } else {
        StopAll();
    }
}

void TSoundPlayer::SetSoundTransform(const TDisplayObject* target, const TSoundTransform& transform) {
    uint32_t id = target ? target->InstanceId() : 0;
    FTransforms[id] = transform;
    if (id == 0) FSystem.Mixer().SetGlobalTransform(MixOf(transform));
    else FSystem.Mixer().SetOwnerTransform(OwnerOf(id), MixOf(transform));
}

TSoundTransform TSoundPlayer::SoundTransform(const TDisplayObject* target) const {
    auto it = FTransforms.find(target ? target->InstanceId() : 0);
    return it == FTransforms.end() ? TSoundTransform{} : it->second;
}

double TSoundPlayer::SoundDurationMs(TStage& stage, uint16_t soundId) const {
    auto character = stage.Library().Get(soundId);
    if (!character || character->Kind() != TCharacterKind::ckSound) return 0;
    const auto& sound = static_cast<const TSoundCharacter&>(*character).Sound();
    uint32_t rate = sound.Format.DecodedRate();
    // 22050 samples at a rate of 11025 give 2000 ms; a rate of 0 gives 0 instead of a division by
    // zero.
    return rate ? double(sound.SampleCount) * 1000.0 / rate : 0;
}

std::optional<double> TSoundPlayer::SoundPositionMs(uint32_t instance) const {
    auto frames = FSystem.Mixer().InstancePosition(instance);
    if (!frames) return std::nullopt;
    return double(*frames) * 1000.0 / audio::KMixRate;
}

void TSoundPlayer::StopLibrarySound(TStage& stage, uint16_t soundId) {
    auto character = stage.Library().Get(soundId);
    if (character) FSystem.StopEventSound(character.get());
}

void TSoundPlayer::StreamBlock(TMovieClip& clip, const TFrameTag& head, const TFrameTag& block, uint16_t frame) {
    TClipStream& cs = FStreams[clip.InstanceId()];
    // A stream goes on only when the block follows directly: after frame 11, frame 12 continues,
    // while 11 again or 13 starts afresh. The head is compared by address, so a different head tag
    // also restarts it, as does a stream the mixer no longer reports open.
    bool continues = cs.Stream && cs.Head == head.Body.data() && frame == cs.LastFrame + 1 &&
                     FSystem.Mixer().StreamOpen(cs.Stream);
    if (!continues) {
        if (cs.Stream) FSystem.StreamStop(cs.Stream);
        // Cleared before parsing, so a head that fails to parse leaves Stream at 0 and the next
        // block tries again.
        cs = {};
        swf::TTag headTag{head.Code, head.Offset, head.Offset, head.Body};
        auto parsed = swf::ParseSoundStreamHead(headTag);
        if (!parsed) return;
        cs.Stream = FSystem.StreamBegin(OwnerOf(clip), *parsed, clip.Stage().Movie().FrameRate(), clip.IsRoot());
        cs.Head = head.Body.data();
        if (!cs.Stream) return;
    }
    cs.LastFrame = frame;
    FSystem.StreamBlock(cs.Stream, block.Body);
}

// Does nothing for a clip without a record, so stop, seek and removal may follow one another in
// any order.
void TSoundPlayer::StopClipStream(const TMovieClip& clip) {
    auto it = FStreams.find(clip.InstanceId());
    if (it == FStreams.end()) return;
    if (it->second.Stream) FSystem.StreamStop(it->second.Stream);
    FStreams.erase(it);
}

// The target frame is not needed: with the record gone, the next block fed starts a new stream at
// its own frame.
void TSoundPlayer::StreamSeek(TMovieClip& clip, uint16_t) { StopClipStream(clip); }
void TSoundPlayer::ClipStopped(TMovieClip& clip) { StopClipStream(clip); }
void TSoundPlayer::ClipRemoved(TMovieClip& clip) { StopClipStream(clip); }

} // namespace sonavel::movie
