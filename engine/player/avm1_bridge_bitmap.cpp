// MovieClip.attachBitmap on the display side: a script's pixels placed as a child at a depth.

#include "engine/movie/script_bitmap_object.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

bool TClipAdapter::AttachBitmap(std::shared_ptr<avm1::IBitmapPixels> pixels, int32_t depth, bool smoothing) {
    if (!pixels || !Clip()) return false;
    auto object = std::make_shared<movie::TScriptBitmapObject>(FBridge.Stage(), std::move(pixels), smoothing);
    Place(object, "", depth, nullptr);
    return true;
}

} // namespace sonavel::player
