/*
 * Turns a bitmap tag into premultiplied pixels and draws them for objects placed on a timeline.
 * The object does not decode; it asks its movie's library by character id on each bounds or render
 * call, and a null answer gives empty bounds and no drawing.
 */
#include "engine/movie/bitmap_object.h"

#include "engine/base/diagnostics.h"
#include "engine/movie/stage.h"
#include "engine/render/render_context.h"

namespace sonavel::movie {

std::shared_ptr<const render::TBitmap> TBitmapCharacter::Decoded(const std::vector<uint8_t>& jpegTables,
                                                                 render::TImageDecoder* decoder) const {
    if (FTried) return FDecoded;
    // Set before decoding, so a failure is remembered too: later calls return null without another
    // attempt, whatever tables or decoder they pass.
    FTried = true;
    render::TNullImageDecoder none;
    auto result = render::DecodeBitmapTag(FData, jpegTables, decoder ? *decoder : none);
    if (result) {
        auto bitmap = std::make_shared<render::TBitmap>(std::move(result).Value());
        bitmap->Premultiply();
        FDecoded = std::move(bitmap);
    } else {
        // The key leaves out the id, so bitmaps failing with the same message share one printed
        // line, naming the first.
        ReportOnce("bitmap:" + result.Error().Message,
                   "bitmap " + std::to_string(Id()) + " not shown: " + result.Error().Message);
    }
    return FDecoded;
}

std::shared_ptr<TDisplayObject> TBitmapCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TBitmapObject>(stage, std::static_pointer_cast<const TBitmapCharacter>(shared_from_this()));
}

TBitmapObject::TBitmapObject(TStage& stage, std::shared_ptr<const TBitmapCharacter> bitmap)
    : TDisplayObject(stage, bitmap), FBitmap(std::move(bitmap)) {}

TBounds TBitmapObject::LocalBounds() const {
    TBounds b;
    auto bmp = OwnerMovie().Library.FindBitmap(FBitmap->Id());
    if (!bmp) return b;
    b.Include(0, 0);
    // Pixels become twips: a 10 by 5 bitmap reaches to 200, 100.
    b.Include(bmp->Width * kTwipsPerPixel, bmp->Height * kTwipsPerPixel);
    return b;
}

void TBitmapObject::RenderSelf(render::TRenderContext& ctx) {
    auto bmp = OwnerMovie().Library.FindBitmap(FBitmap->Id());
    // A bitmap placed directly is drawn smoothed only when the object asks for it (AS3 smoothing);
    // timeline bitmaps in AVM1 movies draw unsmoothed.
    if (bmp) ctx.DrawBitmap(*bmp, false);
}

} // namespace sonavel::movie
