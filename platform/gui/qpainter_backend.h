#pragma once
// The engine's draw back end over QPainter: antialiased paths, gradients and bitmap brushes,
// masks and layers as offscreen images, blend modes by QPainter composition where Qt's formula
// is Flash's and by the engine's own pixel code where it is not.

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_backend.h"
#include "engine/render/scanline.h"

namespace sonavel::platform {

class TQPainterBackend final : public render::TDrawBackend {
public:
    TQPainterBackend();
    ~TQPainterBackend() override;

    // The last finished frame (premultiplied ARGB32); valid until the next BeginFrame. UI thread.
    const QImage& Frame() const { return FFrame; }
    // Drops cached bitmap images (call when a movie is unloaded). UI thread.
    void ClearCaches();

    void BeginFrame(int32_t width, int32_t height, TRgba background, const render::TFrameOptions& options) override;
    void EndFrame() override;
    bool Aliased() const override { return !FOptions.Antialias; }
    void FillPath(const render::TPath& path, const TMatrix& toDevice, const render::TPaint& paint) override;
    void StrokePath(const render::TPath& path, const TMatrix& toDevice, const render::TStrokeStyle& stroke,
                    const render::TPaint& paint) override;
    void DrawBitmap(const render::TBitmap& bitmap, const TMatrix& toDevice, const TColorTransform& transform,
                    bool smooth) override;
    void FillDeviceRect(const render::TDeviceRect& rect, TRgba color) override;
    void BeginMask() override;
    void BeginMaskedContent() override;
    void EndMask() override;
    void BeginLayer(const render::TDeviceRect& bounds) override;
    void EndLayer(render::TBlendMode blend, const std::vector<render::TFilter>& filters, double alpha) override;
    bool ReadFrame(int32_t& width, int32_t& height, std::vector<uint32_t>& argb) const override;

private:
    enum class TSurfaceKind { skFrame, skLayer, skMask, skMaskedContent };
    struct TSurface {
        TSurfaceKind Kind = TSurfaceKind::skFrame;
        QImage Image;
        render::TDeviceRect Rect; // where the image sits on the device
        std::unique_ptr<QPainter> Painter;
    };

    TSurface& Top() { return *FSurfaces.back(); }
    QPainter& BeginDraw(const TMatrix& toDevice);
    void PushSurface(TSurfaceKind kind, const render::TDeviceRect& rect);
    QImage PopSurface();
    QImage TakeImage(int width, int height);
    void GiveImage(QImage image);
    void Composite(const QImage& image, const render::TDeviceRect& rect, render::TBlendMode blend, double alpha);
    // Premultiplied colours of a paint for `count` pixels from the device point (x, y) rightwards,
    // one pixel apart; empty when the paint draws nothing.
    using TSampler = std::function<void(double x, double y, int count, QRgb* out)>;
    TSampler MakeSampler(const render::TPaint& paint, const QTransform& pathToDevice);
    struct TOutlineKey {
        const void* Path = nullptr;
        size_t Points = 0;
        uint64_t Digest = 0; // of the points and verbs
        std::array<double, 6> Matrix{};
        double Width = 0, MiterLimit = 0;
        uint32_t Style = 0;
        bool operator==(const TOutlineKey& o) const {
            return Path == o.Path && Points == o.Points && Digest == o.Digest &&
                   Matrix == o.Matrix && Width == o.Width && MiterLimit == o.MiterLimit && Style == o.Style;
        }
    };
    struct TOutlineKeyHash {
        size_t operator()(const TOutlineKey& k) const;
    };
    struct TCachedOutline {
        QPainterPath Outline;
        uint64_t LastFrame = 0;
    };
    // The outline of `path` stroked with `stroke` under `local` (device, surface offset included).
    const QPainterPath& StrokeOutline(const render::TPath& path, const TMatrix& toDevice, const QTransform& local,
                                      const render::TStrokeStyle& stroke);
    // Aliased strokes with round joins and round or flat ends, built the way Flash builds them.
    void StrokeRoundAliased(const render::TPath& path, const TMatrix& toDevice, const render::TStrokeStyle& stroke,
                            const render::TPaint& paint);
    void FillSpansWith(const std::vector<render::TSpan>& spans, const TSampler& sampler);
    void FillCoverageWith(const QPainterPath& devicePath, const TSampler& sampler);
    void FillSpans(const std::vector<render::TSpan>& spans, const render::TPaint& paint, const QTransform& brushToDevice);
    bool MakeBrush(const render::TPaint& paint, QBrush& brush, const QTransform& extra);
    using TRampColours = std::array<QRgb, 256>; // premultiplied
    std::shared_ptr<const TRampColours> RampColours(const std::vector<swf::TGradientStop>& stops,
                                                    swf::TInterpolation interpolation);
    const QImage* BitmapImage(const render::TBitmap& bitmap, const TColorTransform& transform);

    QImage FFrame;
    std::vector<std::unique_ptr<TSurface>> FSurfaces; // painters hold their image's address: never move one
    std::vector<QImage> FSpare; // images for offscreen surfaces, kept between frames
    QImage FMask;                    // coverage of the path being filled by a sampler
    std::vector<QRgb> FRowColours;   // one row of sampled colours
    render::TFrameOptions FOptions;
    struct TCachedImage {
        QImage Image;
        TColorTransform Transform;
        uint64_t LastFrame = 0;
    };
    std::unordered_multimap<uint64_t, TCachedImage> FBitmapCache; // by bitmap serial
    std::unordered_map<std::string, std::shared_ptr<const TRampColours>> FRampCache; // by stops and interpolation
    std::unordered_map<TOutlineKey, TCachedOutline, TOutlineKeyHash> FOutlines; // stroke outlines of recent frames
    size_t FCacheBytes = 0;
    uint64_t FFrameNumber = 0;
};

} // namespace sonavel::platform
