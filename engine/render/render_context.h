#pragma once
// What display objects draw through. The context keeps the stack of matrices (local twips to
// device pixels) and colour transforms, resolves styles into paints, and issues back-end calls.
//
// A display object draws itself as:
//   ctx.PushTransform(matrix, colorTransform);
//   if (needs a layer: blend mode other than normal, filters, cache as bitmap) ctx.PushLayer(params);
//   ... its own shape (DrawShape / DrawMorph / DrawBitmap) and its children ...
//   if (layer) ctx.PopLayer();
//   ctx.PopTransform();
// and a mask as: ctx.PushMask(); draw the mask object; ctx.BeginMaskedContent(); draw the masked
// objects; ctx.PopMask(). Masks and layers nest. All of it runs on the UI thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/bitmap.h"
#include "engine/render/draw_backend.h"
#include "engine/render/filter.h"
#include "engine/render/paint.h"
#include "engine/render/shape_cache.h"

namespace sonavel::render {

struct TLayerParams {
    TBounds LocalBounds;          // twips, in the current (already pushed) coordinates: the content
    TBlendMode Blend = TBlendMode::bmNormal;
    std::vector<TFilter> Filters; // parameters in stage pixels; scaled here by the view only
    bool CacheAsBitmap = false;
    std::optional<TRgba> OpaqueBackground; // filled behind the content, inside LocalBounds
};

class TRenderContext {
public:
    // `stageToDevice` maps stage twips to device pixels (scale mode and /20 included).
    TRenderContext(TDrawBackend& backend, const TBitmapProvider* bitmaps, const TMatrix& stageToDevice,
                   int32_t deviceWidth, int32_t deviceHeight);

    TDrawBackend& Backend() { return FBackend; }
    // Where bitmap fills are looked up from now on (a movie loaded into a clip brings its own
    // library); returns the previous provider, to be put back afterwards.
    const TBitmapProvider* SwapBitmaps(const TBitmapProvider* bitmaps) {
        const TBitmapProvider* old = FBitmaps;
        FBitmaps = bitmaps;
        return old;
    }

    // Concatenates a child's matrix and colour transform onto the current ones.
    void PushTransform(const TMatrix& matrix, const TColorTransform& colorTransform);
    void PopTransform();
    const TMatrix& Matrix() const { return FStack.back().Matrix; }
    const TColorTransform& ColorTransform() const { return FStack.back().Color; }

    // Draws a cached shape in the current coordinates. With a scale-9 grid (its sprite's, given in
    // the shape's coordinates; the top of the stack is the shape, the entry below its sprite) the
    // corners keep their size under the sprite's scaling and the edges stretch along one axis.
    void DrawShape(const TCachedShape& shape, const TRect* scale9Grid = nullptr);
    // As above, with the sprite's bounds (in the shape's coordinates), which place the corners;
    // without them the shape's own bounds stand in.
    void DrawShape(const TCachedShape& shape, const TRect& scale9Grid, const TBounds& spriteBounds);
    // Draws a morph at `ratio` 0..65535.
    void DrawMorph(TCachedMorph& morph, uint16_t ratio);
    // Draws a bitmap with one bitmap pixel = one local pixel (20 twips).
    void DrawBitmap(const TBitmap& bitmap, bool smooth);
    // Fills a path (twips) with a solid colour through the current transforms: glyphs.
    void FillPath(const TPath& path, TRgba color);

    void PushMask();
    void BeginMaskedContent();
    void PopMask();
    // Whether what is drawn now is a mask's own shape (between PushMask and BeginMaskedContent).
    bool DrawingMaskShape() const { return InMaskShape(); }

    // Clips what follows to `rect` (current coordinates, twips) moved to the origin, and moves the
    // content with it; PopScrollRect ends both.
    void PushScrollRect(const TBounds& rect);
    void PopScrollRect();

    void PushLayer(const TLayerParams& params);
    void PopLayer();

    // Local twips bounds to device pixels under the current matrix (rounded outwards).
    TDeviceRect DeviceRect(const TBounds& local) const;
    int32_t DeviceWidth() const { return FDeviceWidth; }
    int32_t DeviceHeight() const { return FDeviceHeight; }

    // The paint of a fill style under the current colour transform; false when it draws nothing.
    bool ResolvePaint(const swf::TFillStyle& style, TPaint& paint) const;

private:
    struct TState {
        TMatrix Matrix;
        TColorTransform Color;
    };
    struct TLayerState {
        TLayerParams Params;
        double Alpha = 1;
        bool Open = false; // false when the layer lay wholly outside the device
        size_t StackSize = 0;
    };
    void DrawShapeWith(const TCachedShape& shape, const TMatrix& toDevice);
    void DrawScale9(const TCachedShape& shape, const TRect& grid, const TBounds* spriteBounds);
    bool InMaskShape() const { return !FMaskShapes.empty() && FMaskShapes.back(); }
    TStrokeStyle ResolveStroke(const swf::TLineStyle& style, const TMatrix& toDevice) const;

    TDrawBackend& FBackend;
    const TBitmapProvider* FBitmaps;
    int32_t FDeviceWidth, FDeviceHeight;
    std::vector<TState> FStack;
    std::vector<TLayerState> FLayers;
    std::vector<bool> FMasks; // per open mask: whether the back end saw it
    std::vector<bool> FMaskShapes; // per open mask: still drawing the mask's own shape
    std::vector<bool> FScrollClips; // per open scroll rectangle: whether it clips
    int FSuppressed = 0;      // > 0 inside a layer or mask wholly off the device
};

} // namespace sonavel::render
