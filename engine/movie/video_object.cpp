/*
 * Holds embedded video streams and shows their frames. One tag handler adds a stream's character
 * to the library and the other appends packets to it, so the stream's definition must come before
 * its frames. A placed object asks the shared stream for a picture only while drawing, and only
 * when its ratio differs from the last one it tried. Each object keeps its own converted bitmap
 * between draws.
 */
#include "engine/movie/video_object.h"

#include <cstring>

#include "engine/movie/definition_registry.h"
#include "engine/movie/movie_definition.h"
#include "engine/movie/stage.h"
#include "engine/render/render_context.h"
#include "engine/swf/tag_codes.h"

namespace sonavel::movie {

std::shared_ptr<TDisplayObject> TVideoCharacter::Instantiate(TStage& stage) const {
    return std::make_shared<TVideoObject>(stage, std::static_pointer_cast<const TVideoCharacter>(shared_from_this()));
}

// The base is built first and takes its copy of `video` before the pointer is moved into the
// member.
TVideoObject::TVideoObject(TStage& stage, std::shared_ptr<const TVideoCharacter> video)
    : TDisplayObject(stage, video), FVideo(std::move(video)) {}

// Taken from the declared size in twips, so the bounds are known before any frame is decoded.
TBounds TVideoObject::LocalBounds() const {
    TBounds b;
    b.Include(0, 0);
    b.Include(FVideo->Header().Width * kTwipsPerPixel, FVideo->Header().Height * kTwipsPerPixel);
    return b;
}

void TVideoObject::SetRatio(uint16_t ratio) { TDisplayObject::SetRatio(ratio); }

void TVideoObject::RenderSelf(render::TRenderContext& ctx) {
    uint16_t frame = Ratio();
    if (!FShown || *FShown != frame) {
        // Recorded before the outcome is known: a frame that yields no image is not asked for
        // again on each draw, and the previous picture stays up.
        FShown = frame;
        const video::TVideoImage* image = FVideo->Stream().FrameAt(frame);
        if (image) {
            auto bitmap = std::make_shared<render::TBitmap>();
            bitmap->Width = image->Width;
            bitmap->Height = image->Height;
            // The pixels must be marked as straight alpha before Premultiply converts them.
            bitmap->Alpha = render::TAlphaKind::akStraight;
            bitmap->Pixels = image->Rgba;
            bitmap->Serial = render::NextBitmapSerial();
            bitmap->Premultiply();
            FBitmap = std::move(bitmap);
        }
    }
    if (!FBitmap || FBitmap->Empty()) return;
    const auto& h = FVideo->Header();
    // The picture fills the stream's declared size, whatever size the codec decoded.
    double sx = h.Width ? double(h.Width) / FBitmap->Width : 1.0;
    // A declared height of 120 over a decoded 128 gives 0.9375. A declared size of zero leaves
    // that axis unscaled.
    double sy = h.Height ? double(h.Height) / FBitmap->Height : 1.0;
    bool scaled = sx != 1.0 || sy != 1.0;
    if (scaled) ctx.PushTransform(TMatrix::Scale(sx, sy), TColorTransform{});
    ctx.DrawBitmap(*FBitmap, h.Smoothing);
    if (scaled) ctx.PopTransform();
}

void RegisterVideoDefinitions(TDefinitionRegistry& registry) {
    registry.Register(swf::tcDefineVideoStream, [](const swf::TTag& tag, TLoadContext& context) -> TResult<void> {
        auto header = swf::ParseDefineVideoStream(tag);
        if (!header) return header.Error();
        context.Movie.Library.Add(std::make_shared<TVideoCharacter>(*header));
        return {};
    });
    registry.Register(swf::tcVideoFrame, [](const swf::TTag& tag, TLoadContext& context) -> TResult<void> {
        auto frame = swf::ParseVideoFrame(tag);
        if (!frame) return frame.Error();
        auto character = context.Movie.Library.GetMutable(frame->StreamId);
        // The kind check must come before the cast below, since the id in the packet may belong to
        // any character.
        if (!character || character->Kind() != TCharacterKind::ckVideo)
            return Corrupt("VideoFrame for stream " + std::to_string(frame->StreamId) + ", which is not a video");
        static_cast<TVideoCharacter&>(*character).Stream().AddFrame(frame->FrameNumber, frame->Data);
        return {};
    });
}

} // namespace sonavel::movie
