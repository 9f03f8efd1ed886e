// BitmapData on the display side: MovieClip.attachBitmap places a script's pixels as a child at a
// depth; BitmapData.loadBitmap reads an exported library bitmap.

#include "engine/movie/display_object.h"
#include "engine/movie/library.h"
#include "engine/movie/script_bitmap_object.h"
#include "engine/movie/stage.h"
#include "engine/player/avm1_bridge.h"
#include "engine/render/render_context.h"

namespace sonavel::player {

// The null name and depth handling are left to Place, which moves the script depth onto the
// timeline's scale by adding 16384, so depth 1 becomes 16385. Null pixels or an adapter whose
// object is gone or is no movie clip give false before anything is made.
bool TClipAdapter::AttachBitmap(std::shared_ptr<avm1::IBitmapPixels> pixels, int32_t depth, bool smoothing) {
    if (!pixels || !Clip()) return false;
    auto object = std::make_shared<movie::TScriptBitmapObject>(FBridge.Stage(), std::move(pixels), smoothing);
    Place(object, "", depth, nullptr);
    return true;
}

// Fills argb row by row with premultiplied pixels. The outputs are written only once the export
// and a non-empty bitmap are found, so a false result leaves them untouched.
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
            // Adding 127 before dividing rounds to nearest: red 255 at alpha 128 gives (32640 +
            // 127) / 255 = 128. Opaque pixels would not change, so they skip this.
            if (straight && a != 255) r = (r * a + 127) / 255, g = (g * a + 127) / 255, b = (b * a + 127) / 255;
            argb[size_t(y) * size_t(width) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    return true;
}

bool TAvm1Bridge::DrawClip(avm1::IClip* clip, int width, int height, const double* m6, const double* ct8,
                           std::vector<uint32_t>& argb) {
    // A null clip, or one whose display object is gone, ends up as a null object and is refused
    // below.
    auto* adapter = dynamic_cast<TClipAdapter*>(clip);
    movie::TDisplayObject* object = adapter ? adapter->Get() : nullptr;
    if (!object || !FServices.MakeOffscreenBackend || width <= 0 || height <= 0) return false;
    std::unique_ptr<render::TDrawBackend> backend = FServices.MakeOffscreenBackend();
    if (!backend) return false;
    // The object's own placement does not apply: it is drawn as if it sat at the origin, shown,
    // with no colour of its own; everything is put back afterwards.
    TMatrix ownMatrix = object->Matrix();
    TColorTransform ownColor = object->ColorTransform();
    bool ownVisible = object->Visible();
    object->SetMatrix(TMatrix{});
    object->SetColorTransform(TColorTransform{});
    object->SetVisible(true);
    // Shapes are in twips and the target in pixels, so the scale and skew terms are divided; the
    // offsets are already in pixels. At scale 1, 200 twips land on pixel 10.
    TMatrix toDevice{m6[0] / kTwipsPerPixel, m6[1] / kTwipsPerPixel, m6[2] / kTwipsPerPixel,
                     m6[3] / kTwipsPerPixel, m6[4], m6[5]};
    TColorTransform color;
    if (ct8) color = {ct8[0], ct8[1], ct8[2], ct8[3], ct8[4], ct8[5], ct8[6], ct8[7]};
    render::TFrameOptions options;
    options.Transparent = true;
    backend->BeginFrame(width, height, TRgba{}, options);
    {
        render::TRenderContext ctx(*backend, &FStage.Library(), toDevice, width, height);
        ctx.PushTransform(TMatrix{}, color);
        object->Render(ctx);
        ctx.PopTransform();
    }
    backend->EndFrame();
    // Restoring comes before the read-back, so a failed ReadFrame still leaves the object as it
    // was.
    object->SetMatrix(ownMatrix);
    object->SetColorTransform(ownColor);
    object->SetVisible(ownVisible);
    int32_t w = 0, h = 0;
    if (!backend->ReadFrame(w, h, argb) || w != width || h != height) return false;
    return true;
}

} // namespace sonavel::player
