#pragma once
// Embedded video: the DefineVideoStream character with the VideoFrame packets the movie holds
// for it, and the display object that shows the frame its placement's ratio names.

#include <memory>

#include "engine/movie/character.h"
#include "engine/movie/display_object.h"
#include "engine/render/bitmap.h"
#include "engine/swf/video_tags.h"
#include "engine/video/video_stream.h"

namespace sonavel::movie {

class TDefinitionRegistry;

class TVideoCharacter final : public TCharacter {
public:
    explicit TVideoCharacter(const swf::TDefineVideoStream& header) : TCharacter(header.Id), FStream(header) {}
    TCharacterKind Kind() const override { return TCharacterKind::ckVideo; }
    std::shared_ptr<TDisplayObject> Instantiate(TStage& stage) const override;

    const swf::TDefineVideoStream& Header() const { return FStream.Header(); }
    // The stream's decoding state is shared by every instance (they show the same frames).
    video::TVideoStream& Stream() const { return FStream; }

private:
    mutable video::TVideoStream FStream;
};

class TVideoObject final : public TDisplayObject {
public:
    TVideoObject(TStage& stage, std::shared_ptr<const TVideoCharacter> video);
    TDisplayKind Kind() const override { return TDisplayKind::dkVideo; }
    TBounds LocalBounds() const override;
    // The frame to show (the placement's ratio).
    void SetRatio(uint16_t ratio) override;

protected:
    void RenderSelf(render::TRenderContext& ctx) override;

private:
    std::shared_ptr<const TVideoCharacter> FVideo;
    std::shared_ptr<render::TBitmap> FBitmap;
    std::optional<uint16_t> FShown;
};

// DefineVideoStream and VideoFrame.
void RegisterVideoDefinitions(TDefinitionRegistry& registry);

} // namespace sonavel::movie
