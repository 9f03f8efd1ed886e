#pragma once
// Bitmap characters (the tag's fields, decoded to pixels on first use through the library) and the
// display object of a bitmap placed directly on a timeline.

#include <memory>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/render/bitmap_decode.h"

namespace sonavel::movie {

class TBitmapCharacter final : public TCharacter {
public:
    TBitmapCharacter(uint16_t id, render::TBitmapTagData data) : TCharacter(id), FData(std::move(data)) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckBitmap; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const render::TBitmapTagData& Data() const { return FData; }
    // The decoded pixels; null when they cannot be decoded (reported once). UI thread.
    std::shared_ptr<const render::TBitmap> Decoded(const std::vector<uint8_t>& jpegTables,
                                                   render::TImageDecoder* decoder) const;

private:
    render::TBitmapTagData FData;
    mutable std::shared_ptr<const render::TBitmap> FDecoded;
    mutable bool FTried = false;
};

class TBitmapObject final : public TDisplayObject {
public:
    TBitmapObject(TStage& stage, std::shared_ptr<const TBitmapCharacter> bitmap);
    TDisplayKind Kind() const override { return TDisplayKind::dkBitmap; }
    TBounds LocalBounds() const override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<const TBitmapCharacter> FBitmap;
};

} // namespace sonavel::movie
