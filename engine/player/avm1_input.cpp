#include "engine/player/avm1_input.h"

#include <cmath>
#include <vector>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

bool TAvm1Bridge::KeyToggled(int code) { return code >= 0 && code < 256 && FStage.KeyToggled(uint8_t(code)); }

void NoteButtonClipActions(movie::TDisplayObject& object, const std::vector<swf::TClipActionRecord>& actions) {
    constexpr uint32_t kButtonEvents = swf::cePress | swf::ceRelease | swf::ceReleaseOutside | swf::ceRollOver |
                                       swf::ceRollOut | swf::ceDragOver | swf::ceDragOut;
    movie::TMovieClip* clip = object.AsMovieClip();
    if (!clip) return;
    for (const auto& rec : actions)
        if (rec.Events & kButtonEvents) clip->SetHandlesMouse(true);
}

void StartDragFromScript(TAvm1Bridge& bridge, movie::TDisplayObject& object, bool lockCenter,
                         const avm1::TClipBounds* constraint) {
    if (!constraint) {
        bridge.Stage().StartDrag(object, lockCenter, nullptr);
        return;
    }
    auto twips = [](double px) { return std::isfinite(px) ? std::clamp(px, -1e7, 1e7) * kTwipsPerPixel : 0.0; };
    TBounds b{twips(constraint->XMin), twips(constraint->YMin), twips(constraint->XMax), twips(constraint->YMax)};
    bridge.Stage().StartDrag(object, lockCenter, &b);
}

std::string DropTargetPath(TAvm1Bridge& bridge, movie::TDisplayObject& object) {
    movie::TDisplayObject* target = bridge.Stage().DropTarget(object);
    if (!target) return std::string();
    std::vector<const movie::TDisplayObject*> chain;
    for (const movie::TDisplayObject* o = target; o && o->Parent(); o = o->Parent()) chain.push_back(o);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += "/" + (*it)->Name();
    return path.empty() ? "/" : path;
}

} // namespace sonavel::player
