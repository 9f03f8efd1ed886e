#pragma once
// A bitmap a script made (BitmapData) shown by attachBitmap: drawn from the script's pixels,
// converted again only when they changed.

#include <memory>

#include "engine/avm1/host.h"
#include "engine/movie/display_object.h"
#include "engine/render/bitmap.h"

namespace sonavel::movie {

class TScriptBitmapObject final : public TDisplayObject {
public:
    TScriptBitmapObject(TStage& stage, std::shared_ptr<avm1::IBitmapPixels> pixels, bool smoothing);
    TDisplayKind Kind() const override { return TDisplayKind::dkBitmap; }
    TBounds LocalBounds() const override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<avm1::IBitmapPixels> FPixels;
    bool FSmoothing;
    render::TBitmap FCopy;
    uint64_t FCopiedVersion = ~uint64_t(0);
};

} // namespace sonavel::movie
