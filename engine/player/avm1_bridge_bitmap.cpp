// BitmapData on the display side: MovieClip.attachBitmap places a script's pixels as a child at a
// depth; BitmapData.loadBitmap reads an exported library bitmap.

#include "engine/movie/library.h"
#include "engine/movie/script_bitmap_object.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"

namespace sonavel::player {

bool TClipAdapter::AttachBitmap(std::shared_ptr<avm1::IBitmapPixels> pixels, int32_t depth, bool smoothing) {
    if (!pixels || !Clip()) return false;
    auto object = std::make_shared<movie::TScriptBitmapObject>(FBridge.Stage(), std::move(pixels), smoothing);
    Place(object, "", depth, nullptr);
    return true;
}

bool TAvm1Bridge::LibraryBitmap(const std::string& linkage, int& width, int& height, std::vector<uint32_t>& argb) {
    auto id = FStage.Library().FindExport(linkage);
    if (!id) return false;
    auto bitmap = FStage.Library().FindBitmap(*id);
    if (!bitmap || bitmap->Empty()) return false;
    width = bitmap->Width;
    height = bitmap->Height;
    argb.resize(size_t(width) * size_t(height));
    bool straight = bitmap->Alpha != render::TAlphaKind::akPremultiplied;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = bitmap->Row(y);
        for (int32_t x = 0; x < width; ++x, in += 4) {
            uint32_t a = in[3], r = in[0], g = in[1], b = in[2];
            if (straight && a != 255) r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            argb[size_t(y) * size_t(width) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return true;
}

} // namespace sonavel::player
