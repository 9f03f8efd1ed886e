// The Sound class on the player side: library sounds and MP3 files from the lesson folder started
// and stopped for a clip through the stage's sound host, the volumes and channel mixes scripts set (kept here as scripts gave them,
// handed to the sound host as the mix it plays), and onSoundComplete when an instance ends.

#include <algorithm>
#include <cmath>

#include "engine/audio/mp3_file.h"
#include "engine/audio/mixer.h"
#include "engine/base/diagnostics.h"
#include "engine/movie/display_object.h"
#include "engine/movie/sound_character.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

namespace {

const movie::TDisplayObject* DisplayOf(avm1::IClip* clip) {
    return clip ? static_cast<TClipAdapter*>(clip)->Get() : nullptr;
}

uint32_t KeyOf(avm1::IClip* clip) {
    const movie::TDisplayObject* o = DisplayOf(clip);
    return o ? o->InstanceId() : 0;
}

const swf::TDefineSound* LibrarySound(movie::TStage& stage, const std::string& linkage, uint16_t& id) {
    auto found = stage.Library().FindExport(linkage);
    if (!found) return nullptr;
    auto character = stage.Library().Get(*found);
    if (!character || character->Kind() != movie::TCharacterKind::ckSound) return nullptr;
    id = *found;
    return &static_cast<const movie::TSoundCharacter&>(*character).Sound();
}

// One watch per Sound object: starting again follows the newest instance.
template <class TWatch>
void Watch(std::vector<TWatch>& watches, avm1::TObject* sound, uint32_t instance) {
    if (!instance || !sound) return;
    auto it = std::find_if(watches.begin(), watches.end(), [&](const TWatch& w) { return w.Sound == sound; });
    if (it != watches.end()) it->Instance = instance;
    else if (watches.size() < 1024) watches.push_back({sound, instance});
}

} // namespace

bool TAvm1Bridge::SoundDuration(const std::string& linkage, double& ms) {
    uint16_t id = 0;
    const swf::TDefineSound* sound = LibrarySound(FStage, linkage, id);
    if (!sound) return false;
    uint32_t rate = sound->Format.DecodedRate();
    ms = rate ? double(sound->SampleCount) * 1000.0 / rate : 0;
    return true;
}

uint32_t TAvm1Bridge::BeginPlaying(const TPlaying& p) {
    // A movie that starts sounds without end keeps the latest few thousand.
    if (FPlaying.size() >= 4096) FPlaying.erase(FPlaying.begin());
    uint32_t id = FNextPlaying++;
    if (FNextPlaying == 0) FNextPlaying = 1;
    FPlaying[id] = p;
    return id;
}

// Starts what `p` names through the sound host; when nothing is heard the clock keeps its time.
void TAvm1Bridge::BeginHeard(TPlaying& p, avm1::IClip* owner) {
    p.Started = true;
    p.StartMs = FTimeMs;
    if (p.SoundId)
        p.Host = FStage.Sounds().ScriptStartSound(FStage, p.SoundId, p.OffsetMs / 1000, p.Loops, DisplayOf(owner));
    else if (p.Loaded && FLoadedSounds[p.Loaded - 1].HostKey)
        p.Host = FStage.Sounds().ScriptStartLoaded(FLoadedSounds[p.Loaded - 1].HostKey, p.OffsetMs / 1000, p.Loops,
                                                   DisplayOf(owner));
}

uint32_t TAvm1Bridge::StartSound(avm1::IClip* owner, const std::string& linkage, double offsetSeconds, int loops,
                                 avm1::TObject* sound) {
    uint16_t id = 0;
    const swf::TDefineSound* found = LibrarySound(FStage, linkage, id);
    if (!found) return 0;
    TPlaying p;
    p.SoundId = id;
    p.OffsetMs = offsetSeconds * 1000;
    p.Loops = loops;
    p.OwnerKey = KeyOf(owner);
    SoundDuration(linkage, p.LengthMs);
    BeginHeard(p, owner);
    uint32_t instance = BeginPlaying(p);
    Watch(FSoundWatches, sound, instance);
    return instance;
}

void TAvm1Bridge::StopSound(avm1::IClip* owner, const std::string& linkage) {
    uint16_t id = 0;
    if (!linkage.empty()) {
        if (!LibrarySound(FStage, linkage, id)) return;
        FStage.Sounds().ScriptStopSounds(FStage, id, nullptr);
    } else {
        FStage.Sounds().ScriptStopSounds(FStage, 0, DisplayOf(owner));
    }
    uint32_t key = KeyOf(owner);
    std::erase_if(FPlaying, [&](const auto& e) {
        const TPlaying& p = e.second;
        return id ? p.SoundId == id : (!owner || p.OwnerKey == key);
    });
    DropStoppedSounds();
}

uint32_t TAvm1Bridge::LoadSound(avm1::IClip* owner, const std::string& url, avm1::TObject* sound, bool streaming,
                                double& ms, uint32_t& instance) {
    std::string bytes;
    bool ok = ReadLocalFile(url, bytes) && FLoadedSounds.size() < 4096;
    uint32_t key = 0;
    instance = 0;
    if (ok) {
        auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        TLoadedSound loaded;
        loaded.HostKey = FStage.Sounds().ScriptLoadSound(data);
        if (loaded.HostKey) {
            loaded.Ms = FStage.Sounds().LoadedDurationMs(loaded.HostKey);
        } else if (auto decoded = audio::DecodeMp3File(data)) {
            // Nothing plays it (no sound engine): it is still a sound, with a length.
            loaded.Ms = double((*decoded)->Frames()) * 1000.0 / audio::KMixRate;
        } else {
            ReportOnce("sound-load:" + url.substr(0, 64), "Sound.loadSound: not an MP3 file: " + url.substr(0, 200));
            ok = false;
        }
        if (ok) {
            FLoadedSounds.push_back(loaded);
            key = uint32_t(FLoadedSounds.size());
            ms = loaded.Ms;
        }
    }
    TSoundLoad load;
    load.Sound = sound;
    load.Ok = ok;
    load.Id3 = ok && bytes.size() >= 3 && bytes.compare(0, 3, "ID3") == 0;
    load.Key = key;
    load.Owner = owner;
    if (ok && streaming) {
        TPlaying p;
        p.OwnerKey = KeyOf(owner);
        p.Loaded = key;
        p.LengthMs = ms;
        p.Started = false;
        instance = BeginPlaying(p);
        load.Instance = instance;
        Watch(FSoundWatches, sound, instance);
    }
    if (sound && FSoundLoads.size() < 1024) FSoundLoads.push_back(load);
    else if (key) FLoadedSounds[key - 1].Pending = false;
    return key;
}

bool TAvm1Bridge::SoundLoading(uint32_t key) { return key && key <= FLoadedSounds.size() && FLoadedSounds[key - 1].Pending; }

uint32_t TAvm1Bridge::StartLoadedSound(avm1::IClip* owner, uint32_t key, double offsetSeconds, int loops,
                                       avm1::TObject* sound) {
    if (key == 0 || key > FLoadedSounds.size()) return 0;
    TPlaying p;
    p.Loaded = key;
    p.LengthMs = FLoadedSounds[key - 1].Ms;
    p.OffsetMs = offsetSeconds * 1000;
    p.Loops = loops;
    p.OwnerKey = KeyOf(owner);
    BeginHeard(p, owner);
    uint32_t instance = BeginPlaying(p);
    Watch(FSoundWatches, sound, instance);
    return instance;
}

bool TAvm1Bridge::SoundPosition(uint32_t instance, double& ms) {
    auto it = FPlaying.find(instance);
    if (it == FPlaying.end()) return false;
    TPlaying& p = it->second;
    if (!p.Started) {
        ms = 0;
        return true;
    }
    if (p.Host) {
        auto position = FStage.Sounds().SoundPositionMs(p.Host);
        if (!position) {
            FPlaying.erase(it);
            return false;
        }
        ms = *position;
        return true;
    }
    // Heard by nobody: the clock plays it.
    double played = p.OffsetMs + (FTimeMs - p.StartMs);
    double length = std::max(p.LengthMs, 0.0);
    if (length <= 0 || FTimeMs - p.StartMs >= (length - p.OffsetMs) + length * (p.Loops - 1)) {
        FPlaying.erase(it);
        return false;
    }
    ms = std::fmod(played, length);
    return true;
}

void TAvm1Bridge::GetSoundTransform(avm1::IClip* owner, int32_t* t5) {
    auto it = FSoundTransforms.find(KeyOf(owner));
    const std::array<int32_t, 5> plain{100, 0, 100, 0, 100};
    const auto& t = it == FSoundTransforms.end() ? plain : it->second;
    std::copy(t.begin(), t.end(), t5);
}

void TAvm1Bridge::SetSoundTransform(avm1::IClip* owner, const int32_t* t5) {
    uint32_t key = KeyOf(owner);
    if (owner && !key) return; // the clip is gone
    // One entry per clip scripts gave a volume; a movie that makes clips without end keeps the
    // latest ones (and the whole movie's).
    if (FSoundTransforms.size() >= 65536 && !FSoundTransforms.count(key))
        if (auto oldest = FSoundTransforms.upper_bound(0); oldest != FSoundTransforms.end()) FSoundTransforms.erase(oldest);
    std::array<int32_t, 5>& t = FSoundTransforms[key];
    std::copy(t5, t5 + 5, t.begin());
    // What is heard: scripts may give any integer; the mix keeps to what a speaker can take
    // (each factor up to 8 times as authored).
    auto heard = [](int32_t percent) { return std::clamp(double(percent), -800.0, 800.0); };
    movie::TSoundTransform mix;
    mix.LeftToLeft = heard(t[0]);
    mix.RightToLeft = heard(t[1]);
    mix.RightToRight = heard(t[2]);
    mix.LeftToRight = heard(t[3]);
    mix.Volume = std::clamp(double(t[4]), 0.0, 800.0);
    FStage.Sounds().SetSoundTransform(DisplayOf(owner), mix);
}

void TAvm1Bridge::DropStoppedSounds() {
    double ms;
    std::erase_if(FSoundWatches, [&](const TSoundWatch& w) { return !SoundPosition(w.Instance, ms); });
}

void TAvm1Bridge::PollSounds() {
    std::vector<TSoundLoad> loads = std::move(FSoundLoads);
    FSoundLoads.clear();
    for (const TSoundLoad& l : loads) {
        if (FVm->Aborted()) break;
        // The tag comes while the sound still loads (no length yet), then the load itself.
        if (l.Id3) {
            FVm->CallMethod(l.Sound, "onID3", {});
            if (FVm->Unwinding() == avm1::TUnwind::uwThrow) FVm->TakeThrown();
        }
        if (l.Key) FLoadedSounds[l.Key - 1].Pending = false;
        if (auto it = FPlaying.find(l.Instance); l.Instance && it != FPlaying.end() && !it->second.Started)
            BeginHeard(it->second, l.Owner);
        FVm->CallMethod(l.Sound, "onLoad", {avm1::TValue(l.Ok)});
        if (FVm->Unwinding() == avm1::TUnwind::uwThrow) FVm->TakeThrown();
    }
    if (FSoundWatches.empty()) return;
    std::vector<TSoundWatch> ended;
    double ms;
    std::erase_if(FSoundWatches, [&](const TSoundWatch& w) {
        if (SoundPosition(w.Instance, ms)) return false;
        ended.push_back(w);
        return true;
    });
    for (const TSoundWatch& w : ended) {
        if (FVm->Aborted()) break;
        FVm->CallMethod(w.Sound, "onSoundComplete", {});
        if (FVm->Unwinding() == avm1::TUnwind::uwThrow) FVm->TakeThrown();
    }
}

} // namespace sonavel::player
