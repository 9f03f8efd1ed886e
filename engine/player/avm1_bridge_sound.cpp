// The Sound class on the player side: library sounds and MP3 files from the lesson folder started
// and stopped for a clip through the stage's sound host, the volumes and channel mixes scripts set (kept here as scripts gave them,
// handed to the sound host as the mix it plays), and onSoundComplete when an instance ends.

#include <algorithm>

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

uint32_t TAvm1Bridge::StartSound(avm1::IClip* owner, const std::string& linkage, double offsetSeconds, int loops,
                                 avm1::TObject* sound) {
    uint16_t id = 0;
    if (!LibrarySound(FStage, linkage, id)) return 0;
    uint32_t instance = FStage.Sounds().ScriptStartSound(FStage, id, offsetSeconds, loops, DisplayOf(owner));
    Watch(FSoundWatches, sound, instance);
    return instance;
}

void TAvm1Bridge::StopSound(avm1::IClip* owner, const std::string& linkage) {
    if (!linkage.empty()) {
        uint16_t id = 0;
        if (LibrarySound(FStage, linkage, id)) FStage.Sounds().ScriptStopSounds(FStage, id, nullptr);
    } else {
        FStage.Sounds().ScriptStopSounds(FStage, 0, DisplayOf(owner));
    }
    DropStoppedSounds();
}

uint32_t TAvm1Bridge::LoadSound(const std::string& url, avm1::TObject* sound, double& ms) {
    std::string bytes;
    bool ok = ReadLocalFile(url, bytes) && FLoadedSounds.size() < 4096;
    uint32_t key = 0;
    if (ok) {
        auto data = std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        uint32_t hostKey = FStage.Sounds().ScriptLoadSound(data);
        if (hostKey) {
            ms = FStage.Sounds().LoadedDurationMs(hostKey);
        } else if (auto decoded = audio::DecodeMp3File(data)) {
            // Nothing plays it (no sound engine): it is still a sound, with a length.
            ms = double((*decoded)->Frames()) * 1000.0 / audio::KMixRate;
        } else {
            ReportOnce("sound-load:" + url.substr(0, 64), "Sound.loadSound: not an MP3 file: " + url.substr(0, 200));
            ok = false;
        }
        if (ok) {
            FLoadedSounds.push_back(hostKey);
            key = uint32_t(FLoadedSounds.size());
        }
    }
    if (sound && FSoundLoads.size() < 1024) FSoundLoads.emplace_back(sound, ok);
    return key;
}

uint32_t TAvm1Bridge::StartLoadedSound(avm1::IClip* owner, uint32_t key, double offsetSeconds, int loops,
                                       avm1::TObject* sound) {
    if (key == 0 || key > FLoadedSounds.size() || !FLoadedSounds[key - 1]) return 0;
    uint32_t instance = FStage.Sounds().ScriptStartLoaded(FLoadedSounds[key - 1], offsetSeconds, loops, DisplayOf(owner));
    Watch(FSoundWatches, sound, instance);
    return instance;
}

bool TAvm1Bridge::SoundPosition(uint32_t instance, double& ms) {
    auto position = FStage.Sounds().SoundPositionMs(instance);
    if (!position) return false;
    ms = *position;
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
    std::erase_if(FSoundWatches, [&](const TSoundWatch& w) { return !FStage.Sounds().SoundPositionMs(w.Instance); });
}

void TAvm1Bridge::PollSounds() {
    std::vector<std::pair<avm1::TObject*, bool>> loads = std::move(FSoundLoads);
    FSoundLoads.clear();
    for (const auto& [sound, ok] : loads) {
        if (FVm->Aborted()) break;
        FVm->CallMethod(sound, "onLoad", {avm1::TValue(ok)});
        if (FVm->Unwinding() == avm1::TUnwind::uwThrow) FVm->TakeThrown();
    }
    if (FSoundWatches.empty()) return;
    std::vector<TSoundWatch> ended;
    std::erase_if(FSoundWatches, [&](const TSoundWatch& w) {
        if (FStage.Sounds().SoundPositionMs(w.Instance)) return false;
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
