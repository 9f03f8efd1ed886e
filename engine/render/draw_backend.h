#pragma once
// The draw back end: the only way the engine puts pixels anywhere. The renderer (TRenderContext)
// turns display objects into these calls once per frame; the platform implements them (QPainter),
// and TNullDrawBackend swallows them for tests and headless runs. All calls are made on the UI
// thread between BeginFrame and EndFrame, and none blocks on anything but drawing.
//
// Nesting: masks and layers form one stack. BeginMask ... BeginMaskedContent ... EndMask draws
// the content only where the mask drew (by the mask's coverage, as Flash does), and masks nest;
// BeginLayer ... EndLayer draws into an offscreen surface that is then composited with a blend
// mode, filters and an alpha.

#include <cstdint>
#include <vector>

#include "engine/base/geom.h"
#include "engine/render/bitmap.h"
#include "engine/render/filter.h"
#include "engine/render/paint.h"
#include "engine/render/path.h"

namespace sonavel::render {

// An integer rectangle in device pixels (right and bottom exclusive).
struct TDeviceRect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

struct TFrameOptions {
    bool Antialias = true;     // quality "High"
    bool SmoothBitmaps = true; // smoothed bitmaps may be drawn filtered
    bool Transparent = false;  // the frame starts fully transparent instead of the background
};

class TDrawBackend {
public:
    virtual ~TDrawBackend() = default;

    // Starts a frame of width x height device pixels cleared to `background` (opaque).
    virtual void BeginFrame(int32_t width, int32_t height, TRgba background, const TFrameOptions& options) = 0;
    // Finishes the frame; every open mask or layer has been closed by then.
    virtual void EndFrame() = 0;

    // Fills `path` (own coordinates) mapped to device pixels by `toDevice`.
    virtual void FillPath(const TPath& path, const TMatrix& toDevice, const TPaint& paint) = 0;
    // Maps `path` to device pixels by `toDevice`, then strokes it with `stroke` (device widths).
    virtual void StrokePath(const TPath& path, const TMatrix& toDevice, const TStrokeStyle& stroke,
                            const TPaint& paint) = 0;
    // Draws a whole bitmap; `toDevice` maps bitmap pixels to device pixels.
    virtual void DrawBitmap(const TBitmap& bitmap, const TMatrix& toDevice, const TColorTransform& transform,
                            bool smooth) = 0;
    // Fills a device rectangle with an opaque colour (a display object's opaque background).
    virtual void FillDeviceRect(const TDeviceRect& rect, TRgba color) = 0;

    // Starts drawing a mask: what follows, until BeginMaskedContent, only shapes the mask.
    virtual void BeginMask() = 0;
    // Ends the mask; what follows, until EndMask, is drawn clipped by it.
    virtual void BeginMaskedContent() = 0;
    // Ends the masked content and composites it.
    virtual void EndMask() = 0;

    // True while the frame is drawn aliased (low quality); valid between BeginFrame and EndFrame.
    virtual bool Aliased() const { return false; }

    // Starts an offscreen layer covering `bounds` (device pixels, already grown for filters).
    virtual void BeginLayer(const TDeviceRect& bounds) = 0;
    // Applies `filters` in order to the layer, multiplies it by `alpha` (0..1) and composites it
    // onto what lies beneath with `blend`.
    virtual void EndLayer(TBlendMode blend, const std::vector<TFilter>& filters, double alpha) = 0;

    // The last finished frame as premultiplied ARGB, row by row; false when this back end keeps
    // no pixels. UI thread, after EndFrame.
    virtual bool ReadFrame(int32_t& /*width*/, int32_t& /*height*/, std::vector<uint32_t>& /*argb*/) const {
        return false;
    }
};

// Draws nothing; keeps the nesting balanced so misuse still shows in debug builds.
class TNullDrawBackend final : public TDrawBackend {
public:
    void BeginFrame(int32_t, int32_t, TRgba, const TFrameOptions&) override { FDepth = 0; ++FFrames; }
    void EndFrame() override {}
    void FillPath(const TPath&, const TMatrix&, const TPaint&) override { ++FFills; }
    void StrokePath(const TPath&, const TMatrix&, const TStrokeStyle&, const TPaint&) override { ++FStrokes; }
    void DrawBitmap(const TBitmap&, const TMatrix&, const TColorTransform&, bool) override { ++FBitmaps; }
    void FillDeviceRect(const TDeviceRect&, TRgba) override {}
    void BeginMask() override { ++FDepth; }
    void BeginMaskedContent() override {}
    void EndMask() override { --FDepth; }
    void BeginLayer(const TDeviceRect&) override { ++FDepth; }
    void EndLayer(TBlendMode, const std::vector<TFilter>&, double) override { --FDepth; }

    int Depth() const { return FDepth; }
    int Frames() const { return FFrames; }
    int Fills() const { return FFills; }
    int Strokes() const { return FStrokes; }
    int Bitmaps() const { return FBitmaps; }

private:
    int FDepth = 0, FFrames = 0, FFills = 0, FStrokes = 0, FBitmaps = 0;
};

} // namespace sonavel::render
