/*
 * Renders paths, strokes, bitmaps, masks and blended layers into premultiplied ARGB images, partly
 * with QPainter and partly with a software scanline engine. Drawing goes to the top of a stack of
 * surfaces: BeginFrame pushes the frame, masks and layers push images above it, and closing one
 * composites it into the surface beneath. EndFrame closes what is still open and keeps the picture
 * for ReadFrame. Aliased shapes become spans of pixels; gradients and clipped bitmaps are coloured
 * pixel by pixel through samplers, other paints through QPainter brushes. Decoded bitmaps,
 * gradient ramps, stroke outlines and spare images outlive the frame to save work in the next.
 */
#include "platform/gui/qpainter_backend.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>

#include "engine/render/blend.h"
#include "engine/render/gradient.h"
#include "engine/render/scanline.h"

namespace sonavel::platform {
namespace {

using render::TBlendMode;
using render::TDeviceRect;

// BeginFrame alone compares against this, so one frame may overshoot it; the next then empties all
// the caches, not just the oldest images. At four bytes a pixel, 256 bitmaps of 512 by 512 fill it
// exactly.
constexpr size_t kCacheBudget = 256u << 20; // bytes of decoded bitmap images kept between frames
// Half the side of the square a gradient is defined on: its own coordinates run from -16384 to
// 16384, and the paint's matrix carries that square onto the shape.
constexpr double kGradientExtent = 16384.0;
// OutlinePolygons divides by this to choose how many chords replace an arc; a smaller value gives
// more points per cap.
constexpr double kRoundTolerance = 0.05; // device pixels, as for curves
// Where in a pixel an antialiased gradient or clipped bitmap takes its colour: Flash's pictures
// match the pixel's top-left corner (aliased drawing samples the centre).
constexpr double kAntialiasedSample = 0;

// Mind the order of products: with QTransform the left factor is applied first, with TMatrix the
// right one. ToQ(toDevice) * translate and Translate * toDevice therefore mean the same mapping.
QTransform ToQ(const TMatrix& m) { return QTransform(m.A, m.B, m.C, m.D, m.Tx, m.Ty); }

// QColor takes unpremultiplied channels, so a colour that was already multiplied by its alpha must
// not come through here.
QColor ToQColor(TRgba c) { return QColor(c.R, c.G, c.B, c.A); }

// Walks the verbs with a separate index into the points: a move or line uses one point, a quad
// two, a close none. The path must hold as many points as its verbs ask for, since nothing here
// checks.
QPainterPath ToQPath(const render::TPath& path) {
    QPainterPath out;
    out.setFillRule(path.EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    size_t p = 0;
    for (render::TPathVerb v : path.Verbs) {
        switch (v) {
        case render::TPathVerb::pvMove:
            out.moveTo(path.Points[p].X, path.Points[p].Y);
            ++p;
            break;
        case render::TPathVerb::pvLine:
            out.lineTo(path.Points[p].X, path.Points[p].Y);
            ++p;
            break;
        case render::TPathVerb::pvQuad:
            out.quadTo(path.Points[p].X, path.Points[p].Y, path.Points[p + 1].X, path.Points[p + 1].Y);
            p += 2;
            break;
        case render::TPathVerb::pvClose:
            out.closeSubpath();
            break;
        }
    }
    return out;
}

// The contours of a stroke's outline as polygons. Round caps and joins arrive as cubic arcs;
// they are followed closely, as Flash draws them round.
std::vector<render::TPolygon> OutlinePolygons(const QPainterPath& outline) {
    std::vector<render::TPolygon> out;
    render::TPolygon current;
    // Fewer than three points enclose no area, so such a contour is dropped. The clear is needed
    // after the move as well, because a moved-from vector has no promised content.
    auto flush = [&] {
        if (current.size() >= 3) out.push_back(std::move(current));
        current.clear();
    };
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element& e = outline.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            flush();
            current.push_back({e.x, e.y});
            break;
        case QPainterPath::LineToElement:
            current.push_back({e.x, e.y});
            break;
        case QPainterPath::CurveToElement: {
            // A cubic is stored as three elements: this one with the first control point, then two
            // data elements with the second control point and the end. Without those, or without a
            // start point, it is skipped.
            if (i + 2 >= outline.elementCount() || current.empty()) break;
            const QPainterPath::Element& c2 = outline.elementAt(i + 1);
            const QPainterPath::Element& end = outline.elementAt(i + 2);
            // Steps over the two data elements just read, so the loop goes on with the next real
            // segment.
            i += 2;
            TPoint p0 = current.back();
            TPoint p1{e.x, e.y}, p2{c2.x, c2.y}, p3{end.x, end.y};
            // The chord of a cubic piece deviates by at most 3/4 of its largest second
            // difference over n^2.
            double dd = std::max(std::hypot(p0.X - 2 * p1.X + p2.X, p0.Y - 2 * p1.Y + p2.Y),
                                 std::hypot(p1.X - 2 * p2.X + p3.X, p1.Y - 2 * p2.Y + p3.Y));
            // With a second difference of 1 pixel, 0.75 / 0.05 is 15, its root 3.87, so 4 chords
            // are used. A non-finite difference takes one chord, as converting it to int would be
            // undefined.
            int n = std::isfinite(dd) ? std::clamp(int(std::ceil(std::sqrt(0.75 * dd / kRoundTolerance))), 1, 256) : 1;
            for (int k = 1; k <= n; ++k) {
                // Weights of the cubic at t. Counting starts at 1 because the start point is
                // already in the polygon, and k == n lands exactly on the end point.
                double t = double(k) / n, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                current.push_back({a * p0.X + b * p1.X + c * p2.X + d * p3.X, a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y});
            }
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    // Contours are otherwise stored when the next one starts, so the last one has to be stored
    // here.
    flush();
    return out;
}

// Any value other than none or square becomes a round cap.
Qt::PenCapStyle ToQCap(swf::TCapStyle cap) {
    switch (cap) {
    case swf::TCapStyle::csNone:
        return Qt::FlatCap;
    case swf::TCapStyle::csSquare:
        return Qt::SquareCap;
    default:
        return Qt::RoundCap;
    }
}

// Any value other than bevel or miter becomes a round join.
Qt::PenJoinStyle ToQJoin(swf::TJoinStyle join) {
    switch (join) {
    case swf::TJoinStyle::jsBevel:
        return Qt::BevelJoin;
    case swf::TJoinStyle::jsMiter:
        return Qt::MiterJoin;
    default:
        return Qt::RoundJoin;
    }
}

// The blend modes whose QPainter formula is the one Flash uses.
bool QtMode(TBlendMode mode, QPainter::CompositionMode& out) {
    switch (mode) {
    // A layer needs no formula of its own: its content was already gathered on a separate surface,
    // which is then laid over the parent normally.
    case TBlendMode::bmNormal:
    case TBlendMode::bmLayer:
        out = QPainter::CompositionMode_SourceOver;
        return true;
    case TBlendMode::bmMultiply:
        out = QPainter::CompositionMode_Multiply;
        return true;
    case TBlendMode::bmScreen:
        out = QPainter::CompositionMode_Screen;
        return true;
    case TBlendMode::bmLighten:
        out = QPainter::CompositionMode_Lighten;
        return true;
    case TBlendMode::bmDarken:
        out = QPainter::CompositionMode_Darken;
        return true;
    case TBlendMode::bmDifference:
        out = QPainter::CompositionMode_Difference;
        return true;
    case TBlendMode::bmAdd:
        out = QPainter::CompositionMode_Plus;
        return true;
    case TBlendMode::bmOverlay:
        out = QPainter::CompositionMode_Overlay;
        return true;
    case TBlendMode::bmHardLight:
        out = QPainter::CompositionMode_HardLight;
        return true;
    // The output is left unset here, so callers may read it only after a true result; Composite
    // sends these modes to render::BlendBlock.
    default:
        return false;
    }
}

// The overlap of {0, 0, 10, 10} and {6, -2, 10, 5} is {6, 0, 4, 3}. Rectangles that merely touch
// give an empty result.
TDeviceRect Intersect(const TDeviceRect& a, const TDeviceRect& b) {
    int32_t x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    int32_t x1 = std::min(a.X + a.Width, b.X + b.Width), y1 = std::min(a.Y + a.Height, b.Y + b.Height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

TQPainterBackend::TQPainterBackend() = default;

// Surfaces go through PopSurface so that each painter is ended before the image it paints on is
// destroyed, as Qt requires.
TQPainterBackend::~TQPainterBackend() {
    while (!FSurfaces.empty()) PopSurface();
}

// Pointers from BitmapImage and references from StrokeOutline are dead after this call. Samplers
// survive it, as they hold their own share of the ramp or image. The byte count has to fall to
// zero together with the bitmap cache it measures.
void TQPainterBackend::ClearCaches() {
    FBitmapCache.clear();
    FRampCache.clear();
    FOutlines.clear();
    FCacheBytes = 0;
    FSpare.clear();
}

// Hands out a fully transparent image, reusing a spare one only when its size matches exactly.
QImage TQPainterBackend::TakeImage(int width, int height) {
    for (size_t i = 0; i < FSpare.size(); ++i)
        if (FSpare[i].width() == width && FSpare[i].height() == height) {
            QImage image = std::move(FSpare[i]);
            FSpare.erase(FSpare.begin() + ptrdiff_t(i));
            // A spare image still holds what was last drawn on it.
            image.fill(Qt::transparent);
            return image;
        }
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A newly made QImage has uninitialised pixels.
    image.fill(Qt::transparent);
    return image;
}

// Takes back an image the caller no longer needs. The newest goes to the end and the front one is
// dropped at nine, so at most eight wait for TakeImage.
void TQPainterBackend::GiveImage(QImage image) {
    if (image.isNull()) return;
    FSpare.push_back(std::move(image));
    if (FSpare.size() > 8) FSpare.erase(FSpare.begin());
}

void TQPainterBackend::PushSurface(TSurfaceKind kind, const TDeviceRect& rect) {
    auto s = std::make_unique<TSurface>();
    s->Kind = kind;
    s->Rect = rect;
    // The frame's image is neither taken from the spares nor cleared here: EndFrame keeps it as
    // the finished picture, and BeginFrame fills it right after this call.
    if (kind == TSurfaceKind::skFrame) {
        s->Image = QImage(std::max(1, rect.Width), std::max(1, rect.Height), QImage::Format_ARGB32_Premultiplied);
    } else {
        // At least one pixel each way, because a QImage without area is null and a painter could
        // not be opened on it. Rect keeps the size that was asked for.
        s->Image = TakeImage(std::max(1, rect.Width), std::max(1, rect.Height));
    }
    // The painter keeps the address of the image. That address holds while the stack grows, since
    // each surface lives in its own heap block and only the pointer to it moves.
    s->Painter = std::make_unique<QPainter>(&s->Image);
    FSurfaces.push_back(std::move(s));
}

// Needs a surface on the stack. The caller gets the image and may pass it to GiveImage for reuse.
QImage TQPainterBackend::PopSurface() {
    std::unique_ptr<TSurface> s = std::move(FSurfaces.back());
    FSurfaces.pop_back();
    // The painter must let go of the image before the image is moved out. EndMask has already
    // ended the mask's painter, hence the test for an active one.
    if (s->Painter && s->Painter->isActive()) s->Painter->end();
    s->Painter.reset();
    return std::move(s->Image);
}

// Surfaces left from a frame that was never ended are thrown away without being composited.
void TQPainterBackend::BeginFrame(int32_t width, int32_t height, TRgba background,
                                  const render::TFrameOptions& options) {
    while (!FSurfaces.empty()) PopSurface();
    FOptions = options;
    // The counter must go up before outlines are pruned below. On entering frame 10, an outline
    // last used in frame 9 stays (9 + 1 is not below 10) and one from frame 8 is erased.
    ++FFrameNumber;
    if (FCacheBytes > kCacheBudget) ClearCaches();
    // Outlines not drawn in the last frame belong to objects that moved or went away.
    for (auto it = FOutlines.begin(); it != FOutlines.end();)
        it = it->second.LastFrame + 1 < FFrameNumber ? FOutlines.erase(it) : std::next(it);
    // A frame is a picture in memory: past 16384 pixels a side or 64 megapixels in all it is cut
    // to that, so a huge request crops the drawing instead of exhausting memory.
    constexpr int32_t kMaxSide = 16384;
    constexpr int64_t kMaxPixels = int64_t(8192) * 8192;
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    // The width is kept and the height pays for the limit: 16384 by 16384 becomes 16384 by 4096,
    // which is exactly the 67108864 pixels allowed.
    if (int64_t(width) * height > kMaxPixels) height = int32_t(std::max<int64_t>(1, kMaxPixels / width));
    PushSurface(TSurfaceKind::skFrame, {0, 0, width, height});
    // A transparent frame ignores the background colour; otherwise the background's alpha is
    // ignored and the frame starts out opaque.
    if (options.Transparent)
        Top().Image.fill(Qt::transparent);
    else
        Top().Image.fill(QColor(background.R, background.G, background.B, 255));
}

// Gives the picture of the last ended frame, even while another is being drawn. Before the first
// one it returns false and leaves the outputs alone.
bool TQPainterBackend::ReadFrame(int32_t& width, int32_t& height, std::vector<uint32_t>& argb) const {
    if (FFrame.isNull()) return false;
    QImage frame = FFrame.format() == QImage::Format_ARGB32_Premultiplied
                       ? FFrame
                       : FFrame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    width = frame.width();
    height = frame.height();
    // Pixel (x, y) ends up at index y * width + x, as a premultiplied word with alpha in the top
    // byte. Rows are copied one by one, so any padding between them in the image does not matter.
    argb.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(frame.constScanLine(y));
        std::copy(row, row + width, argb.begin() + ptrdiff_t(y) * width);
    }
    return true;
}

void TQPainterBackend::EndFrame() {
    // Anything left open by a caller is closed so the frame still shows what was drawn.
    while (FSurfaces.size() > 1) {
        // Each case removes at least one surface, so the loop ends. An open layer is laid down
        // plainly with full alpha, a mask without content is discarded, and masked content is cut
        // by its mask and takes the mask off the stack too.
        TSurfaceKind kind = Top().Kind;
        if (kind == TSurfaceKind::skLayer)
            EndLayer(TBlendMode::bmNormal, {}, 1);
        else if (kind == TSurfaceKind::skMask)
            GiveImage(PopSurface());
        else
            EndMask();
    }
    // Without a matching BeginFrame there is nothing to pop, and the earlier picture stays
    // readable.
    if (!FSurfaces.empty()) FFrame = PopSurface();
}

// The surface's one painter serves many draws, so the state that matters is set afresh each time.
// The exception is the SmoothPixmapTransform hint, which keeps its last value: whoever draws a
// bitmap must set it after this call.
QPainter& TQPainterBackend::BeginDraw(const TMatrix& toDevice) {
    TSurface& s = Top();
    QPainter& p = *s.Painter;
    p.setRenderHint(QPainter::Antialiasing, FOptions.Antialias);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1);
    p.setPen(Qt::NoPen);
    // Aliased, Qt gives a pixel whose centre lies exactly on an edge to the shape on the edge's
    // right (below); Flash gives it to the shape on the left (above). Moving everything by a
    // little more than Qt's 1/64-pixel precision settles every such tie the Flash way.
    double nudge = FOptions.Antialias ? 0.0 : -1.0 / 32;
    // Subtracts the surface's origin, as a layer may cover only part of the device. On a layer
    // starting at x = 90, device x = 100 lands on 10, or on 9.96875 with the aliased nudge.
    p.setTransform(ToQ(toDevice) * QTransform::fromTranslate(nudge - s.Rect.X, nudge - s.Rect.Y));
    return p;
}

// Finds or builds the drawable form of a bitmap under one colour transform; a bitmap has one entry
// for each transform it is drawn with. The lookup trusts Serial, so changed pixels need a new
// Serial or the old picture is drawn. The pointer belongs to the cache and is good until
// ClearCaches.
const QImage* TQPainterBackend::BitmapImage(const render::TBitmap& bitmap, const TColorTransform& transform) {
    auto range = FBitmapCache.equal_range(bitmap.Serial);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second.Transform == transform) {
            it->second.LastFrame = FFrameNumber;
            return &it->second.Image;
        }
    // A bitmap whose pixel store is shorter than width * height * 4 bytes is refused, since the
    // image below would read past its end.
    if (bitmap.Empty() || bitmap.Pixels.size() < size_t(bitmap.Width) * size_t(bitmap.Height) * 4) return nullptr;
    // This image only borrows the bitmap's memory. The conversions below leave the cached image
    // with memory of its own, so it does not depend on the bitmap living on.
    QImage source(bitmap.Pixels.data(), bitmap.Width, bitmap.Height, bitmap.Width * 4,
                  bitmap.Alpha == render::TAlphaKind::akPremultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                                      : QImage::Format_RGBA8888);
    QImage image = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    // The transform runs while the pixels are still bytes in R, G, B, A order; the switch to ARGB
    // words, which the surfaces use, has to come after it.
    if (!transform.IsIdentity()) {
        for (int y = 0; y < image.height(); ++y)
            render::ApplyColorTransform(image.scanLine(y), size_t(image.width()), transform);
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The size is read before the next statement moves the image away.
    FCacheBytes += image.sizeInBytes();
    auto it = FBitmapCache.emplace(bitmap.Serial, TCachedImage{std::move(image), transform, FFrameNumber});
    return &it->second.Image;
}

// Brush space is mapped through the paint's matrix and then through extra. A caller whose painter
// already carries the path's matrix passes identity; one that fills ready surface pixels passes
// the whole path-to-surface matrix. On false there is nothing to draw.
bool TQPainterBackend::MakeBrush(const render::TPaint& paint, QBrush& brush, const QTransform& extra) {
    switch (paint.Kind) {
    case render::TPaint::pkSolid:
        brush = QBrush(ToQColor(paint.Color));
        return true;
    case render::TPaint::pkGradient: {
        const render::TGradientPaint& g = paint.Gradient;
        QGradient gradient;
        if (g.Kind == render::TGradientPaint::gkLinear) {
            gradient = QLinearGradient(-kGradientExtent, 0, kGradientExtent, 0);
        } else {
            // Qt wants the focal point strictly inside the circle.
            double f = g.Kind == render::TGradientPaint::gkFocal ? std::clamp(g.FocalPoint, -render::kFocalPointLimit, render::kFocalPointLimit) : 0.0;
            gradient = QRadialGradient(QPointF(0, 0), kGradientExtent, QPointF(f * kGradientExtent, 0));
        }
        gradient.setSpread(g.Spread == swf::TSpreadMode::smReflect  ? QGradient::ReflectSpread
                           : g.Spread == swf::TSpreadMode::smRepeat ? QGradient::RepeatSpread
                                                                    : QGradient::PadSpread);
        // The ramp carries Flash's own interpolation (sRGB or linear RGB, stop order quirks).
        render::TGradientRamp ramp = render::BuildGradientRamp(g.Stops, g.Interpolation);
        QGradientStops stops;
        stops.reserve(256);
        for (int i = 0; i < 256; ++i) {
            if (i > 0 && i < 255 && ramp[i] == ramp[i - 1] && ramp[i] == ramp[i + 1]) continue;
            stops.append({i / 255.0, ToQColor(ramp[i])});
        }
        gradient.setStops(stops);
        brush = QBrush(gradient);
        brush.setTransform(ToQ(g.Matrix) * extra);
        return true;
    }
    case render::TPaint::pkBitmap: {
        if (!paint.Bitmap.Bitmap) return false;
        const QImage* image = BitmapImage(*paint.Bitmap.Bitmap, paint.Bitmap.Transform);
        if (!image) return false;
        // A QBrush made from an image tiles it without end, which suits repeating bitmaps; clipped
        // ones go through MakeSampler instead.
        brush = QBrush(*image);
        brush.setTransform(ToQ(paint.Bitmap.Matrix) * extra);
        return true;
    }
    }
    return false;
}

namespace {

// Premultiplied source over premultiplied destination, the source first scaled by coverage k.
inline QRgb Over(QRgb c, unsigned k, QRgb d) {
    unsigned r = qRed(c), g = qGreen(c), b = qBlue(c), a = qAlpha(c);
    // Adding 127 before dividing by 255 rounds to nearest. Opaque red at coverage 128 over opaque
    // white becomes red 128, alpha 128; the white adds 127 to each colour, giving (255, 127, 127)
    // with alpha 255.
    if (k != 255) {
        r = (r * k + 127) / 255;
        g = (g * k + 127) / 255;
        b = (b * k + 127) / 255;
        a = (a * k + 127) / 255;
    }
    // An opaque source hides the destination completely, so the blend can be skipped.
    if (a == 255) return qRgba(r, g, b, a);
    unsigned inv = 255 - a;
    return qRgba(r + (qRed(d) * inv + 127) / 255, g + (qGreen(d) * inv + 127) / 255, b + (qBlue(d) * inv + 127) / 255,
                 a + (qAlpha(d) * inv + 127) / 255);
}

} // namespace

std::shared_ptr<const TQPainterBackend::TRampColours>
TQPainterBackend::RampColours(const std::vector<swf::TGradientStop>& stops, swf::TInterpolation interpolation) {
    // Shapes are drawn every frame with the same few gradients: a ramp is built once for its
    // stops (colours already transformed) and kept, so a steady frame builds none.
    std::string key;
    // One byte for the interpolation and five for each stop, so two stops make a key of 11 bytes.
    key.reserve(1 + stops.size() * 5);
    key.push_back(char(interpolation));
    for (const swf::TGradientStop& st : stops) {
        const char entry[5] = {char(st.Ratio), char(st.Color.R), char(st.Color.G), char(st.Color.B), char(st.Color.A)};
        // The length is passed because the bytes may include zeros, which would end a plain C
        // string early.
        key.append(entry, sizeof entry);
    }
    auto found = FRampCache.find(key);
    if (found != FRampCache.end()) return found->second;
    // Animated colour transforms make new ramps every frame; the cache starts over past a bound.
    constexpr size_t kMaxRamps = 512;
    // Samplers still in use are not harmed by the clearing, since each shares ownership of its
    // ramp.
    if (FRampCache.size() >= kMaxRamps) FRampCache.clear();
    auto colours = std::make_shared<TRampColours>();
    render::TGradientRamp ramp = render::BuildGradientRamp(stops, interpolation);
    // Premultiplied here once, because Over and the surfaces work with premultiplied pixels.
    for (int i = 0; i < 256; ++i) (*colours)[i] = qPremultiply(qRgba(ramp[i].R, ramp[i].G, ramp[i].B, ramp[i].A));
    FRampCache.emplace(std::move(key), colours);
    return colours;
}

// Returns a function that colours a run of pixels in one row, starting at a given point in surface
// coordinates. It is empty when nothing can be drawn, and callers test for that. The function
// captures all it needs by value, so it does not depend on the paint staying alive.
TQPainterBackend::TSampler TQPainterBackend::MakeSampler(const render::TPaint& paint, const QTransform& pathToDevice) {
    if (paint.Kind == render::TPaint::pkGradient) {
        // Each pixel is taken back into the gradient square and coloured from the ramp, so
        // gradients pick the very ramp entries Flash picks.
        const render::TGradientPaint& g = paint.Gradient;
        bool invertible = false;
        // Takes gradient to path to surface and turns it round. A matrix that flattens the
        // gradient to a line or point has no inverse, and then nothing is drawn.
        QTransform toSquare = (ToQ(g.Matrix) * pathToDevice).inverted(&invertible);
        if (!invertible) return {};
        std::shared_ptr<const TRampColours> colours = RampColours(g.Stops, g.Interpolation);
        const bool antialiased = FOptions.Antialias;
        return [toSquare, colours, g, antialiased](double x, double y, int count, QRgb* out) {
            // Only the first pixel goes through the full mapping; the others add a constant step,
            // which is exact for an affine matrix apart from rounding. For a gradient enlarged
            // twice, the step is 0.5 per pixel.
            QPointF q = toSquare.map(QPointF(x, y));
            double qx = q.x(), qy = q.y();
            const double dx = toSquare.m11(), dy = toSquare.m12(); // one pixel to the right
            for (int i = 0; i < count; ++i, qx += dx, qy += dy) {
                double t = render::ApplySpread(render::GradientPosition(g.Kind, qx, qy, g.FocalPoint), g.Spread);
                out[i] = (*colours)[render::RampIndex(t, antialiased)];
            }
        };
    }
    if (paint.Kind == render::TPaint::pkBitmap && paint.Bitmap.Bitmap) {
        // A clipped bitmap carries its edge pixels on outwards, as Flash draws it.
        const QImage* image = BitmapImage(*paint.Bitmap.Bitmap, paint.Bitmap.Transform);
        if (!image || image->isNull()) return {};
        bool invertible = false;
        QTransform toBitmap = (ToQ(paint.Bitmap.Matrix) * pathToDevice).inverted(&invertible);
        if (!invertible) return {};
        bool smooth = paint.Bitmap.Smooth && FOptions.SmoothBitmaps;
        // The copy also keeps the pixels alive should the cache be emptied before the sampler is
        // done.
        const QImage img = *image; // shares the pixels
        return [toBitmap, img, smooth](double x, double y, int count, QRgb* out) {
            const int w = img.width(), h = img.height();
            auto px = [&](int ix, int iy) {
                // Coordinates outside the bitmap are pulled to the nearest edge pixel: (-3, h + 5)
                // reads column 0 of the last row.
                ix = std::clamp(ix, 0, w - 1);
                iy = std::clamp(iy, 0, h - 1);
                return reinterpret_cast<const QRgb*>(img.constScanLine(iy))[ix];
            };
            QPointF q = toBitmap.map(QPointF(x, y));
            double qx = q.x(), qy = q.y();
            const double dx = toBitmap.m11(), dy = toBitmap.m12();
            for (int i = 0; i < count; ++i, qx += dx, qy += dy) {
                // Without smoothing the pixel that contains the point is taken. The clamp to a
                // thousand million keeps far-off coordinates within the range of int.
                if (!smooth || !std::isfinite(qx + qy)) {
                    out[i] = px(int(std::floor(std::clamp(qx, -1e9, 1e9))), int(std::floor(std::clamp(qy, -1e9, 1e9))));
                    continue;
                }
                // Colours sit at pixel centres, hence the half. For qx = 3.25, u is 2.75, so x0 is
                // 2 and fx 0.75: a quarter of column 2 and three quarters of column 3.
                double u = std::clamp(qx - 0.5, -1e9, 1e9), v = std::clamp(qy - 0.5, -1e9, 1e9);
                int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                double fx = u - x0, fy = v - y0;
                QRgb c00 = px(x0, y0), c10 = px(x0 + 1, y0), c01 = px(x0, y0 + 1), c11 = px(x0 + 1, y0 + 1);
                // Blends one 8-bit channel of the four neighbours, first along both rows and then
                // between them. The channels are premultiplied, so transparent neighbours do not
                // bleed their colour in.
                auto mix = [&](int shift) {
                    double top = ((c00 >> shift) & 255) * (1 - fx) + ((c10 >> shift) & 255) * fx;
                    double bottom = ((c01 >> shift) & 255) * (1 - fx) + ((c11 >> shift) & 255) * fx;
                    return unsigned(std::lround(top * (1 - fy) + bottom * fy)) & 255;
                };
                out[i] = (mix(24) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
            }
        };
    }
    // Solid paints end up here too; they are drawn with a brush.
    return {};
}

// The surface's pixels for writing while its painter stays open: the raster engine draws
// straight into the same memory, and reading through constScanLine avoids a detaching copy.
static QRgb* SurfaceRow(const QImage& image, int y) {
    // Writing this way skips QImage's copy-on-write, so no other QImage may share the pixels at
    // that moment: it would change along with this one.
    return reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constScanLine(y)));
}

// Spans are in surface pixels with X1 excluded: 4 to 7 colours pixels 4, 5 and 6. Nothing is
// clipped here, so they must already lie inside the surface, and overlapping spans would blend a
// translucent colour twice.
void TQPainterBackend::FillSpansWith(const std::vector<render::TSpan>& spans, const TSampler& sampler) {
    TSurface& s = Top();
    for (const render::TSpan& span : spans) {
        int n = span.X1 - span.X0;
        // The row buffer is shared by all fills and only ever grows, so a steady frame allocates
        // nothing here.
        if (int(FRowColours.size()) < n) FRowColours.resize(size_t(n));
        // Half a pixel is added to sample at pixel centres, as aliased drawing does.
        sampler(span.X0 + 0.5, span.Y + 0.5, n, FRowColours.data());
        QRgb* row = SurfaceRow(s.Image, span.Y);
        for (int i = 0; i < n; ++i) row[span.X0 + i] = Over(FRowColours[size_t(i)], 255, row[span.X0 + i]);
    }
}

void TQPainterBackend::FillCoverageWith(const QPainterPath& devicePath, const TSampler& sampler) {
    // Antialiased: Qt supplies the coverage, the sampler the colour of each pixel.
    TSurface& s = Top();
    // The extra pixel on each side leaves room for soft edges; cutting to the image keeps every
    // later row access in bounds.
    QRect box = devicePath.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) & s.Image.rect();
    if (box.isEmpty()) return;
    // The mask is a scratch image kept between calls. It grows to the largest width and height
    // seen, so it may be bigger than the box, and only the box's part of it is valid.
    if (FMask.width() < box.width() || FMask.height() < box.height())
        FMask = QImage(std::max(FMask.width(), box.width()), std::max(FMask.height(), box.height()),
                       QImage::Format_Alpha8);
    {
        // The inner block ends this painter before the mask is read.
        QPainter mp(&FMask);
        mp.setCompositionMode(QPainter::CompositionMode_Source);
        // Old coverage must be replaced, which Source mode does; painting transparent in
        // SourceOver would leave it in place.
        mp.fillRect(QRect(0, 0, box.width(), box.height()), Qt::transparent);
        mp.setCompositionMode(QPainter::CompositionMode_SourceOver);
        mp.setRenderHint(QPainter::Antialiasing, true);
        mp.translate(-box.x(), -box.y());
        // The mask stores alpha only, so opaque black writes the coverage itself: 255 inside, less
        // along the edges.
        mp.fillPath(devicePath, Qt::black);
    }
    if (int(FRowColours.size()) < box.width()) FRowColours.resize(size_t(box.width()));
    for (int y = 0; y < box.height(); ++y) {
        const uchar* cov = FMask.constScanLine(y);
        // Uncovered pixels at both ends of the row are trimmed, so the sampler computes colours
        // only between the first and last covered pixel.
        int first = 0, last = box.width() - 1;
        while (first <= last && cov[first] == 0) ++first;
        while (last >= first && cov[last] == 0) --last;
        if (first > last) continue;
        sampler(box.x() + first + kAntialiasedSample, box.y() + y + kAntialiasedSample, last - first + 1,
                FRowColours.data());
        // The pointer is moved to the box's left edge so that x indexes mask and surface alike;
        // the colours start at first, hence x - first.
        QRgb* row = SurfaceRow(s.Image, box.y() + y) + box.x();
        for (int x = first; x <= last; ++x)
            if (cov[x] != 0) row[x] = Over(FRowColours[size_t(x - first)], cov[x], row[x]);
    }
}

// brushToDevice leads from the path's coordinates to this surface's pixels, the space the spans
// are in.
void TQPainterBackend::FillSpans(const std::vector<render::TSpan>& spans, const render::TPaint& paint,
                                 const QTransform& brushToDevice) {
    if (spans.empty()) return;
    if (paint.Kind == render::TPaint::pkGradient || (paint.Kind == render::TPaint::pkBitmap && !paint.Bitmap.Repeat)) {
        if (TSampler sampler = MakeSampler(paint, brushToDevice)) FillSpansWith(spans, sampler);
        return;
    }
    QBrush brush;
    if (!MakeBrush(paint, brush, brushToDevice)) return;
    QPainter& p = BeginDraw(TMatrix{});
    // The spans already count from the surface's corner, so the origin shift and nudge set by
    // BeginDraw must go, or they would be applied twice.
    p.resetTransform();
    if (paint.Kind == render::TPaint::pkBitmap)
        p.setRenderHint(QPainter::SmoothPixmapTransform, paint.Bitmap.Smooth && FOptions.SmoothBitmaps);
    for (const render::TSpan& span : spans) p.fillRect(QRect(span.X0, span.Y, span.X1 - span.X0, 1), brush);
}

void TQPainterBackend::FillPath(const render::TPath& path, const TMatrix& toDevice, const render::TPaint& paint) {
    if (FSurfaces.empty() || path.Empty()) return;
    if (!FOptions.Antialias) {
        // Aliased drawing samples pixel centres exactly, as Flash does; Qt's own aliased
        // rasteriser rounds edges to 1/64 pixel and settles ties the other way.
        const TSurface& s = Top();
        TMatrix local = TMatrix::Translate(-s.Rect.X, -s.Rect.Y) * toDevice;
        std::vector<render::TSpan> spans =
            render::RasterizeAliased(render::FlattenPath(path, local, s.Kind != TSurfaceKind::skMask), path.EvenOdd,
                                     s.Image.width(), s.Image.height());
        FillSpans(spans, paint, ToQ(local));
        return;
    }
    // QPainter's own brushes would pick other gradient colours and tile the bitmap, so these two
    // paints take coverage from Qt and colour from the sampler.
    if (paint.Kind == render::TPaint::pkGradient || (paint.Kind == render::TPaint::pkBitmap && !paint.Bitmap.Repeat)) {
        const TSurface& s = Top();
        QTransform local = ToQ(toDevice) * QTransform::fromTranslate(-s.Rect.X, -s.Rect.Y);
        if (TSampler sampler = MakeSampler(paint, local)) FillCoverageWith(local.map(ToQPath(path)), sampler);
        return;
    }
    QBrush brush;
    // No extra matrix here: BeginDraw puts toDevice on the painter, and Qt applies the painter's
    // transform to the brush as well as to the path.
    if (!MakeBrush(paint, brush, QTransform())) return;
    QPainterPath qpath = ToQPath(path);
    QPainter& p = BeginDraw(toDevice);
    if (paint.Kind == render::TPaint::pkBitmap)
        p.setRenderHint(QPainter::SmoothPixmapTransform, paint.Bitmap.Smooth && FOptions.SmoothBitmaps);
    p.fillPath(qpath, brush);
}

void TQPainterBackend::StrokePath(const render::TPath& path, const TMatrix& toDevice,
                                  const render::TStrokeStyle& stroke, const render::TPaint& paint) {
    if (FSurfaces.empty() || path.Empty()) return;
    const TSurface& s = Top();
    // Square caps are left out because StrokeRoundAliased can only build flat ends and discs.
    auto flatOrRound = [](swf::TCapStyle cap) { return cap == swf::TCapStyle::csRound || cap == swf::TCapStyle::csNone; };
    // Lines a pixel or two wide keep the plain outline: Flash's pictures show their ends rounder
    // than eight arcs flattened would make them.
    const double deviceWidth = stroke.InPathUnits ? stroke.Width * std::sqrt(std::fabs(toDevice.Determinant())) : stroke.Width;
    // The width test uses the mean scale: a matrix stretching 3 by 12 has determinant 36, so a
    // width of 2 in path units counts as 12 pixels.
    if (!FOptions.Antialias && deviceWidth > 2 && stroke.Join == swf::TJoinStyle::jsRound &&
        flatOrRound(stroke.StartCap) && flatOrRound(stroke.EndCap)) {
        StrokeRoundAliased(path, toDevice, stroke, paint);
        return;
    }
    QTransform local = ToQ(toDevice) * QTransform::fromTranslate(-s.Rect.X, -s.Rect.Y);
    // The reference points into the outline cache and holds until entries are removed; nothing
    // called below removes any.
    const QPainterPath& outline = StrokeOutline(path, toDevice, local, stroke);
    if (!FOptions.Antialias) {
        // Filled by the nonzero rule (the false), because a stroke's outline may overlap itself
        // and even-odd would punch holes there.
        FillSpans(render::RasterizeAliased(OutlinePolygons(outline), false, s.Image.width(), s.Image.height()), paint,
                  local);
        return;
    }
    if (paint.Kind == render::TPaint::pkGradient || (paint.Kind == render::TPaint::pkBitmap && !paint.Bitmap.Repeat)) {
        if (TSampler sampler = MakeSampler(paint, local)) FillCoverageWith(outline, sampler);
        return;
    }
    QBrush brush;
    // The outline is already in surface pixels, unlike the path in FillPath, so the brush gets the
    // full matrix and the painter's is reset.
    if (!MakeBrush(paint, brush, local)) return;
    QPainter& p = BeginDraw(TMatrix{});
    p.resetTransform();
    if (paint.Kind == render::TPaint::pkBitmap)
        p.setRenderHint(QPainter::SmoothPixmapTransform, paint.Bitmap.Smooth && FOptions.SmoothBitmaps);
    p.fillPath(outline, brush);
}

// Style and MiterLimit are not mixed in. Keys that differ only there share a hash, which costs a
// comparison but is harmless as long as key equality covers them.
size_t TQPainterBackend::TOutlineKeyHash::operator()(const TOutlineKey& k) const {
    size_t h = std::hash<const void*>()(k.Path);
    auto mix = [&h](double v) { h ^= std::hash<double>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    for (double v : k.Matrix) mix(v);
    mix(k.Width);
    mix(double(k.Points));
    h ^= size_t(k.Digest);
    return h;
}

const QPainterPath& TQPainterBackend::StrokeOutline(const render::TPath& path, const TMatrix& toDevice,
                                                    const QTransform& local, const render::TStrokeStyle& stroke) {
    // Outlining a stroke costs far more than filling it, and most of a movie stands still from
    // one frame to the next: outlines are kept for the paths drawn again at the same place.
    TOutlineKey key;
    // The address identifies the path, but a new path may reuse an old one's address; the digest
    // of the points below tells them apart.
    key.Path = &path;
    key.Points = path.Points.size();
    // A path's storage can be refilled (a morph at another ratio): its points are part of the key.
    uint64_t digest = 1469598103934665603ull;
    for (const TPoint& pt : path.Points) {
        // Multiplying after each value makes the order of the points count, not just their set.
        digest = (digest ^ std::hash<double>()(pt.X)) * 1099511628211ull;
        digest = (digest ^ std::hash<double>()(pt.Y)) * 1099511628211ull;
    }
    digest = (digest ^ path.Verbs.size()) * 1099511628211ull;
    key.Digest = digest;
    // The surface's origin is part of this matrix, so the same path drawn on a layer with another
    // origin gets its own outline.
    key.Matrix = {local.m11(), local.m12(), local.m21(), local.m22(), local.dx(), local.dy()};
    key.Width = stroke.Width;
    // Bit 0 holds the unit flag, bits 1-2 the start cap, 3-4 the end cap, 5-6 the join and 7
    // antialiasing. Each enum has two bits, so its values must stay below 4 or they would spill
    // into the next field.
    key.Style = uint32_t(stroke.InPathUnits) | uint32_t(stroke.StartCap) << 1 | uint32_t(stroke.EndCap) << 3 |
                uint32_t(stroke.Join) << 5 | uint32_t(FOptions.Antialias) << 7;
    key.MiterLimit = stroke.MiterLimit;
    auto found = FOutlines.find(key);
    if (found != FOutlines.end()) {
        // Marks the outline as used, which keeps BeginFrame from pruning it at the start of the
        // next frame.
        found->second.LastFrame = FFrameNumber;
        return found->second.Outline;
    }
    QPen pen(Qt::black, stroke.Width, Qt::SolidLine, ToQCap(stroke.StartCap), ToQJoin(stroke.Join));
    pen.setMiterLimit(stroke.MiterLimit);
    QPainterPathStroker stroker(pen);
    // A scaling stroke is outlined in the shape's own units and then transformed, so it grows
    // with each axis of the matrix as Flash draws it; hairlines and non-scaling strokes are
    // outlined on the device.
    // Aliased outlines follow the same chords as aliased fills.
    QPainterPath centre = ToQPath(FOptions.Antialias ? path : render::FlattenCurves(path, toDevice));
    // With x stretched by 3 and a width of 2, a vertical line in path units comes out 6 pixels
    // wide and a horizontal one 2; a non-scaling stroke is 2 pixels wide in both.
    QPainterPath outline = stroke.InPathUnits ? local.map(stroker.createStroke(centre))
                                              : stroker.createStroke(local.map(centre));
    outline.setFillRule(Qt::WindingFill);
    if (FOptions.Antialias) {
        // Flattened once here rather than by every fill of the kept outline.
        QPainterPath flat;
        // A new QPainterPath starts with the even-odd rule, so the winding rule has to be set
        // again or overlaps would turn into holes.
        flat.setFillRule(Qt::WindingFill);
        for (const QPolygonF& poly : outline.toSubpathPolygons()) flat.addPolygon(poly);
        outline = std::move(flat);
    }
    constexpr size_t kMaxOutlines = 8192;
    // Clearing comes before the insertion, so the reference returned is valid; references from
    // earlier calls are not.
    if (FOutlines.size() >= kMaxOutlines) FOutlines.clear();
    auto it = FOutlines.emplace(key, TCachedOutline{std::move(outline), FFrameNumber}).first;
    return it->second.Outline;
}

void TQPainterBackend::StrokeRoundAliased(const render::TPath& path, const TMatrix& toDevice,
                                          const render::TStrokeStyle& stroke, const render::TPaint& paint) {
    // Flash outlines each edge with flat ends and puts a disc of eight quadratic arcs on every
    // vertex where edges join and on every round end; the stroke is the union of those pieces.
    // The discs' chords follow the same rule as a fill's curves, which decides the pixels at the
    // rim of a round corner.
    const TSurface& s = Top();
    const int width = s.Image.width(), height = s.Image.height();
    const TMatrix localM = TMatrix::Translate(-s.Rect.X, -s.Rect.Y) * toDevice;
    const QTransform local = ToQ(localM);
    QPen pen(Qt::black, stroke.Width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    QPainterPathStroker stroker(pen);
    std::vector<render::TSpan> spans;
    render::TPath discs;
    // Discs in path units grow with the matrix like the stroke; device ones are mapped first.
    const double radius = stroke.Width / 2;
    // Discs are collected in one path and rasterised together at the end. Path-unit discs stay
    // untransformed until then, while device ones are already in surface pixels and later get the
    // identity matrix.
    auto disc = [&](TPoint p) {
        render::AppendRoundDisc(discs, stroke.InPathUnits ? p : localM.Apply(p), radius);
    };
    // Outlines a single edge on its own with flat ends and adds its spans to the pile; the joins
    // between edges come from the discs.
    auto strokeEdge = [&](const render::TPath& edge) {
        QPainterPath centre = ToQPath(render::FlattenCurves(edge, toDevice));
        QPainterPath outline = stroke.InPathUnits ? local.map(stroker.createStroke(centre))
                                                  : stroker.createStroke(local.map(centre));
        std::vector<render::TSpan> piece = render::RasterizeAliased(OutlinePolygons(outline), false, width, height);
        spans.insert(spans.end(), piece.begin(), piece.end());
    };
    size_t p = 0;
    TPoint start{}, last{};
    int edges = 0;
    // A subpath that returns to its start needs one disc there, as a join; an open one gets discs
    // only at ends with round caps. A move with no edge after it draws nothing.
    auto endSubpath = [&](bool closed) {
        if (edges == 0) return;
        if (closed || (last.X == start.X && last.Y == start.Y)) {
            disc(start); // the join where the outline meets itself
        } else {
            if (stroke.StartCap == swf::TCapStyle::csRound) disc(start);
            if (stroke.EndCap == swf::TCapStyle::csRound) disc(last);
        }
        edges = 0;
    };
    for (render::TPathVerb v : path.Verbs) {
        switch (v) {
        case render::TPathVerb::pvMove:
            endSubpath(false);
            start = last = path.Points[p++];
            break;
        case render::TPathVerb::pvLine:
        case render::TPathVerb::pvQuad: {
            render::TPath edge;
            edge.MoveTo(last.X, last.Y);
            if (v == render::TPathVerb::pvLine) {
                edge.LineTo(path.Points[p].X, path.Points[p].Y);
                last = path.Points[p++];
            } else {
                edge.QuadTo(path.Points[p].X, path.Points[p].Y, path.Points[p + 1].X, path.Points[p + 1].Y);
                last = path.Points[p + 1];
                p += 2;
            }
            // Covers the join with the edge before; the first edge has none. An open line through
            // three points with round caps thus gets three discs: one at the middle and two at the
            // ends.
            if (edges > 0) disc(edge.Points.front());
            strokeEdge(edge);
            ++edges;
            break;
        }
        case render::TPathVerb::pvClose:
            // Closing adds the missing edge back to the start, unless the path is already there. A
            // triangle given as move, line, line, close gets its third edge and second join here,
            // and its third join from endSubpath.
            if (edges > 0 && (last.X != start.X || last.Y != start.Y)) {
                render::TPath edge;
                edge.MoveTo(last.X, last.Y);
                edge.LineTo(start.X, start.Y);
                disc(last);
                strokeEdge(edge);
                last = start;
            }
            endSubpath(true);
            // Edges that follow a close without a move carry on from the subpath's start.
            last = start;
            break;
        }
    }
    // The last subpath has no move after it to finish it.
    endSubpath(false);
    if (!discs.Empty()) {
        std::vector<render::TSpan> round = render::RasterizeAliased(
            render::FlattenPath(discs, stroke.InPathUnits ? localM : TMatrix{}), false, width, height);
        spans.insert(spans.end(), round.begin(), round.end());
    }
    // Edges and discs overlap at every join. Merging the spans first makes each pixel be painted
    // once, so a translucent stroke shows no darker spots.
    FillSpans(render::UnionSpans(std::move(spans)), paint, local);
}

void TQPainterBackend::DrawBitmap(const render::TBitmap& bitmap, const TMatrix& toDevice,
                                  const TColorTransform& transform, bool smooth) {
    if (FSurfaces.empty()) return;
    // The colour transform is already worked into the cached image, so the drawing below needs
    // only the matrix; one bitmap pixel is one unit of it.
    const QImage* image = BitmapImage(bitmap, transform);
    if (!image) return;
    QPainter& p = BeginDraw(toDevice);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth && FOptions.SmoothBitmaps);
    p.drawImage(QPointF(0, 0), *image);
}

// The rectangle is in device coordinates and the colour's alpha is ignored: the fill is opaque.
void TQPainterBackend::FillDeviceRect(const TDeviceRect& rect, TRgba color) {
    if (FSurfaces.empty() || rect.Empty()) return;
    QPainter& p = BeginDraw(TMatrix{});
    p.fillRect(QRect(rect.X, rect.Y, rect.Width, rect.Height), QColor(color.R, color.G, color.B, 255));
}

void TQPainterBackend::BeginMask() {
    if (FSurfaces.empty()) return;
    // The mask covers the same area as the surface below it, so mask, content and parent line up
    // pixel for pixel. The expected order is BeginMask, the mask's shapes, BeginMaskedContent, the
    // content, EndMask.
    PushSurface(TSurfaceKind::skMask, Top().Rect);
}

void TQPainterBackend::BeginMaskedContent() {
    // The mask must be on top, with any layer opened inside it already ended; it then stays on the
    // stack under the content until EndMask.
    if (FSurfaces.empty() || Top().Kind != TSurfaceKind::skMask) return;
    PushSurface(TSurfaceKind::skMaskedContent, Top().Rect);
}

void TQPainterBackend::EndMask() {
    if (FSurfaces.size() < 2) return;
    if (Top().Kind == TSurfaceKind::skMask) {
        // A mask with no content drawn after it: nothing shows.
        GiveImage(PopSurface());
        return;
    }
    if (Top().Kind != TSurfaceKind::skMaskedContent || FSurfaces.size() < 3) return;
    TSurface& content = Top();
    TSurface& mask = *FSurfaces[FSurfaces.size() - 2];
    // The mask's drawing has to be finished before its image is read.
    mask.Painter->end();
    QPainter& p = *content.Painter;
    p.resetTransform();
    p.setOpacity(1);
    // DestinationIn multiplies the content by the mask's alpha: 0 removes a pixel, 128 keeps about
    // half of it, 255 all. The mask's colours play no part.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask.Image);
    // Copied out now, because the next pop destroys the surface that content refers to.
    TDeviceRect rect = content.Rect;
    QImage image = PopSurface();
    // The content was on top, so this second pop is the mask. Both must be gone before Composite,
    // which draws into whatever is then on top.
    GiveImage(PopSurface());
    Composite(image, rect, TBlendMode::bmNormal, 1);
    GiveImage(std::move(image));
}

void TQPainterBackend::BeginLayer(const TDeviceRect& bounds) {
    if (FSurfaces.empty()) return;
    // Empty bounds still push a layer, of one pixel, so that the matching EndLayer closes this
    // layer and not an outer one.
    TDeviceRect rect = bounds.Empty() ? TDeviceRect{0, 0, 1, 1} : bounds;
    PushSurface(TSurfaceKind::skLayer, rect);
}

void TQPainterBackend::EndLayer(TBlendMode blend, const std::vector<render::TFilter>& filters, double alpha) {
    // Ignored unless a layer is on top, so masks opened inside it must be ended first.
    if (FSurfaces.size() < 2 || Top().Kind != TSurfaceKind::skLayer) return;
    TDeviceRect rect = Top().Rect;
    QImage image = PopSurface();
    if (!filters.empty()) {
        // The filters get a separate bitmap of premultiplied R, G, B, A bytes. The result is
        // written back into an image of the layer's size, so a blur or glow has no room beyond the
        // bounds given to BeginLayer.
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
        render::TBitmap pixels;
        pixels.Width = image.width();
        pixels.Height = image.height();
        pixels.Pixels.resize(size_t(pixels.Width) * size_t(pixels.Height) * 4);
        for (int y = 0; y < pixels.Height; ++y)
            std::memcpy(pixels.Row(y), image.constScanLine(y), size_t(pixels.Width) * 4);
        render::ApplyFilters(pixels, filters);
        for (int y = 0; y < pixels.Height; ++y)
            std::memcpy(image.scanLine(y), pixels.Row(y), size_t(pixels.Width) * 4);
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    if (alpha < 1) {
        // The layer's alpha scales every premultiplied channel in 8.8 fixed point, as Flash's
        // colour transforms do, so the result rounds the way Flash's does.
        unsigned scale = unsigned(std::clamp(std::lround(std::max(0.0, alpha) * 256.0), 0L, 256L));
        // An alpha of 0.5 gives a scale of 128, which turns 255 into 127, as the shift rounds
        // down. A scale of 256 leaves bytes unchanged, and a negative alpha counts as 0.
        for (int y = 0; y < image.height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int i = 0; i < image.width() * 4; ++i) p[i] = uchar((p[i] * scale) >> 8);
        }
        // Already worked into the pixels, so Composite must not apply it a second time.
        alpha = 1;
    }
    Composite(image, rect, blend, alpha);
    GiveImage(std::move(image));
}

void TQPainterBackend::Composite(const QImage& image, const TDeviceRect& rect, TBlendMode blend, double alpha) {
    // The finished surface has been popped by now, so the top is the one to draw into.
    TSurface& parent = Top();
    QPainter::CompositionMode mode;
    if (QtMode(blend, mode)) {
        QPainter& p = *parent.Painter;
        // The last shape drawn may have left its matrix on the painter, while the image is placed
        // in whole pixels of the parent.
        p.resetTransform();
        p.setCompositionMode(mode);
        p.setOpacity(std::clamp(alpha, 0.0, 1.0));
        p.drawImage(rect.X - parent.Rect.X, rect.Y - parent.Rect.Y, image);
        p.setOpacity(1);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return;
    }
    // The engine's own pixel code works on the parent's bits directly: close its painter meanwhile.
    TDeviceRect area = Intersect(rect, parent.Rect);
    if (area.Empty()) return;
    // Ended before the pixels are touched, since Qt does not allow for an image being changed
    // behind an active painter.
    parent.Painter->end();
    // First pixel to read and to write. A layer starting 5 pixels left of its parent has sx = 5
    // and dx = 0, which skips the part that falls outside.
    const int sx = area.X - rect.X, sy = area.Y - rect.Y;
    const int dx = area.X - parent.Rect.X, dy = area.Y - parent.Rect.Y;
    render::BlendBlock(parent.Image.scanLine(dy) + dx * 4, parent.Image.bytesPerLine(),
                       image.constScanLine(sy) + sx * 4, image.bytesPerLine(), area.Width, area.Height, blend, alpha);
    // Later draws expect an open painter on this surface. Reopening resets its state, which does
    // no harm because BeginDraw and Composite set what they need.
    parent.Painter->begin(&parent.Image);
}

} // namespace sonavel::platform
