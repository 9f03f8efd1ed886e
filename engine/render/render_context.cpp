#include "engine/render/render_context.h"

#include <algorithm>
#include <cmath>

namespace sonavel::render {
namespace {

// How much one unit of local length grows on the device, per axis of the matrix.
double AxisScaleX(const TMatrix& m) { return std::hypot(m.A, m.B); }
double AxisScaleY(const TMatrix& m) { return std::hypot(m.C, m.D); }

TDeviceRect Intersect(const TDeviceRect& a, const TDeviceRect& b) {
    int32_t x0 = std::max(a.X, b.X), y0 = std::max(a.Y, b.Y);
    int32_t x1 = std::min(a.X + a.Width, b.X + b.Width), y1 = std::min(a.Y + a.Height, b.Y + b.Height);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

TRenderContext::TRenderContext(TDrawBackend& backend, const TBitmapProvider* bitmaps, const TMatrix& stageToDevice,
                               int32_t deviceWidth, int32_t deviceHeight)
    : FBackend(backend), FBitmaps(bitmaps), FDeviceWidth(deviceWidth), FDeviceHeight(deviceHeight) {
    FStack.push_back({stageToDevice, TColorTransform{}});
}

void TRenderContext::PushTransform(const TMatrix& matrix, const TColorTransform& colorTransform) {
    const TState& top = FStack.back();
    FStack.push_back({top.Matrix * matrix, top.Color * colorTransform});
}

void TRenderContext::PopTransform() {
    if (FStack.size() > 1) FStack.pop_back();
}

bool TRenderContext::ResolvePaint(const swf::TFillStyle& style, TPaint& paint) const {
    if (InMaskShape()) {
        // A mask's shape counts, not its colour or alpha.
        paint.Kind = TPaint::pkSolid;
        paint.Color = {0, 0, 0, 255};
        return true;
    }
    const TColorTransform& ct = ColorTransform();
    if (style.IsBitmap()) {
        if (!FBitmaps) return false;
        auto bitmap = FBitmaps->FindBitmap(style.BitmapId);
        if (!bitmap || bitmap->Empty()) return false;
        paint.Kind = TPaint::pkBitmap;
        paint.Bitmap.Bitmap = std::move(bitmap);
        paint.Bitmap.Matrix = style.Matrix;
        paint.Bitmap.Repeat = style.BitmapRepeats();
        paint.Bitmap.Smooth = style.BitmapSmoothed();
        paint.Bitmap.Transform = ct;
        return true;
    }
    if (style.IsGradient()) {
        if (style.Gradient.Stops.empty()) return false;
        paint.Kind = TPaint::pkGradient;
        TGradientPaint& g = paint.Gradient;
        g.Kind = style.Kind == swf::TFillKind::fkLinearGradient ? TGradientPaint::gkLinear
                 : style.Kind == swf::TFillKind::fkFocalGradient ? TGradientPaint::gkFocal
                                                                 : TGradientPaint::gkRadial;
        g.Matrix = style.Matrix;
        g.Stops = style.Gradient.Stops;
        for (auto& s : g.Stops) s.Color = ct.Apply(s.Color);
        g.Spread = style.Gradient.Spread;
        g.Interpolation = style.Gradient.Interpolation;
        g.FocalPoint = std::clamp(style.Gradient.FocalPoint, -1.0, 1.0);
        return true;
    }
    paint.Kind = TPaint::pkSolid;
    paint.Color = ct.Apply(style.Color);
    return paint.Color.A != 0;
}

TStrokeStyle TRenderContext::ResolveStroke(const swf::TLineStyle& style, const TMatrix& toDevice) const {
    TStrokeStyle s;
    s.StartCap = style.StartCap;
    s.EndCap = style.EndCap;
    s.Join = style.Join;
    s.MiterLimit = std::max(1.0, style.MiterLimit);
    double sx = AxisScaleX(toDevice), sy = AxisScaleY(toDevice);
    if (style.NoHScale || style.NoVScale) {
        // Non-scaling strokes keep their width in stage pixels, scaled only by the view.
        const TMatrix& base = FStack.front().Matrix;
        double bx = AxisScaleX(base), by = AxisScaleY(base);
        if (style.NoHScale) sx = bx;
        if (style.NoVScale) sy = by;
    }
    double scale = std::sqrt(std::max(0.0, sx * sy));
    double deviceWidth = style.Width * scale;
    if (!style.NoHScale && !style.NoVScale && deviceWidth >= 1 && std::min(sx, sy) * style.Width >= 1) {
        s.Width = style.Width;
        s.InPathUnits = true;
        return s;
    }
    // Flash draws anything thinner than a pixel as a one-pixel hairline.
    s.Width = std::max(1.0, deviceWidth);
    return s;
}

void TRenderContext::DrawShapeWith(const TCachedShape& shape, const TMatrix& toDevice) {
    for (const TShapeLayer& layer : shape.Layers) {
        for (const TFillPath& fill : layer.Fills) {
            TPaint paint;
            if (ResolvePaint(fill.Style, paint)) FBackend.FillPath(fill.Path, toDevice, paint);
        }
        for (const TStrokePath& stroke : layer.Strokes) {
            TPaint paint;
            bool ok = stroke.Style.Fill || InMaskShape() ? ResolvePaint(stroke.Style.Fill.value_or(swf::TFillStyle{}), paint) : [&] {
                paint.Kind = TPaint::pkSolid;
                paint.Color = ColorTransform().Apply(stroke.Style.Color);
                return paint.Color.A != 0;
            }();
            // A mask is made of its shapes' fills only: Flash leaves their outlines out.
            if (ok && !InMaskShape()) FBackend.StrokePath(stroke.Path, toDevice, ResolveStroke(stroke.Style, toDevice), paint);
        }
    }
}

void TRenderContext::DrawShape(const TCachedShape& shape, const TRect* scale9Grid) {
    if (FSuppressed > 0) return;
    if (scale9Grid && !scale9Grid->Empty()) {
        DrawScale9(shape, *scale9Grid, nullptr);
        return;
    }
    DrawShapeWith(shape, Matrix());
}

void TRenderContext::DrawShape(const TCachedShape& shape, const TRect& scale9Grid, const TBounds& spriteBounds) {
    if (FSuppressed > 0) return;
    if (scale9Grid.Empty() || !spriteBounds.Valid()) {
        DrawShapeWith(shape, Matrix());
        return;
    }
    DrawScale9(shape, scale9Grid, &spriteBounds);
}

void TRenderContext::DrawMorph(TCachedMorph& morph, uint16_t ratio) {
    if (FSuppressed > 0) return;
    DrawShapeWith(morph.AtRatio(ratio), Matrix());
}

void TRenderContext::DrawBitmap(const TBitmap& bitmap, bool smooth) {
    if (FSuppressed > 0 || bitmap.Empty()) return;
    TMatrix toDevice = Matrix() * TMatrix::Scale(kTwipsPerPixel, kTwipsPerPixel);
    if (InMaskShape()) {
        TPath rect;
        rect.MoveTo(0, 0);
        rect.LineTo(bitmap.Width, 0);
        rect.LineTo(bitmap.Width, bitmap.Height);
        rect.LineTo(0, bitmap.Height);
        rect.Close();
        TPaint paint;
        paint.Color = {0, 0, 0, 255};
        FBackend.FillPath(rect, toDevice, paint);
        return;
    }
    FBackend.DrawBitmap(bitmap, toDevice, ColorTransform(), smooth);
}

void TRenderContext::FillPath(const TPath& path, TRgba color) {
    if (FSuppressed > 0 || path.Empty()) return;
    TPaint paint;
    paint.Color = InMaskShape() ? TRgba{0, 0, 0, 255} : ColorTransform().Apply(color);
    if (paint.Color.A == 0) return;
    FBackend.FillPath(path, Matrix(), paint);
}

void TRenderContext::PushMask() {
    if (FSuppressed > 0) {
        ++FSuppressed;
        FMasks.push_back(false);
        return;
    }
    FMasks.push_back(true);
    FMaskShapes.push_back(true);
    FBackend.BeginMask();
}

void TRenderContext::BeginMaskedContent() {
    if (FMasks.empty() || !FMasks.back()) return;
    if (!FMaskShapes.empty()) FMaskShapes.back() = false;
    FBackend.BeginMaskedContent();
}

void TRenderContext::PopMask() {
    if (FMasks.empty()) return;
    bool open = FMasks.back();
    FMasks.pop_back();
    if (open && !FMaskShapes.empty()) FMaskShapes.pop_back();
    if (open)
        FBackend.EndMask();
    else
        --FSuppressed;
}

void TRenderContext::PushScrollRect(const TBounds& rect) {
    // Within a mask's own drawing a scroll rectangle moves the content without clipping it, as
    // Flash Player draws masks.
    bool clips = !InMaskShape();
    FScrollClips.push_back(clips);
    if (!clips) {
        PushTransform(TMatrix::Translate(-rect.XMin, -rect.YMin), TColorTransform{});
        return;
    }
    PushMask();
    // The clip covers whole device pixels: its corners are taken to the nearest pixel and back.
    const TMatrix& m = Matrix();
    TMatrix inverse = m.Inverted();
    auto snapped = [&](double x, double y) {
        TPoint d = m.Apply(TPoint{x, y});
        return inverse.Apply(TPoint{std::round(std::clamp(d.X, -1e7, 1e7)), std::round(std::clamp(d.Y, -1e7, 1e7))});
    };
    double w = std::max(0.0, rect.XMax - rect.XMin), h = std::max(0.0, rect.YMax - rect.YMin);
    TPath clip;
    TPoint corners[4] = {snapped(0, 0), snapped(w, 0), snapped(w, h), snapped(0, h)};
    clip.MoveTo(corners[0].X, corners[0].Y);
    for (int i = 1; i < 4; ++i) clip.LineTo(corners[i].X, corners[i].Y);
    clip.Close();
    if (std::isfinite(m.Determinant()) && m.Determinant() != 0) FillPath(clip, {0, 0, 0, 255});
    BeginMaskedContent();
    PushTransform(TMatrix::Translate(-rect.XMin, -rect.YMin), TColorTransform{});
}

void TRenderContext::PopScrollRect() {
    if (FScrollClips.empty()) return;
    bool clips = FScrollClips.back();
    FScrollClips.pop_back();
    PopTransform();
    if (clips) PopMask();
}

TDeviceRect TRenderContext::DeviceRect(const TBounds& local) const {
    TBounds b = Matrix().Apply(local);
    if (!b.Valid()) return {};
    double x0 = std::floor(b.XMin), y0 = std::floor(b.YMin), x1 = std::ceil(b.XMax), y1 = std::ceil(b.YMax);
    // Keep the numbers sane for absurd matrices; anything this far out is clipped anyway.
    constexpr double kFar = 1 << 24;
    x0 = std::clamp(x0, -kFar, kFar);
    y0 = std::clamp(y0, -kFar, kFar);
    x1 = std::clamp(x1, -kFar, kFar);
    y1 = std::clamp(y1, -kFar, kFar);
    return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

void TRenderContext::PushLayer(const TLayerParams& params) {
    TLayerState state;
    state.Params = params;
    state.StackSize = FStack.size();
    if (FSuppressed > 0) {
        ++FSuppressed;
        FLayers.push_back(std::move(state));
        return;
    }
    // Filters work in stage pixels: an object's own scaling leaves them alone, the view's does not.
    const TMatrix& view = FStack.front().Matrix;
    double sx = AxisScaleX(view) * kTwipsPerPixel, sy = AxisScaleY(view) * kTwipsPerPixel;
    for (TFilter& f : state.Params.Filters) f = ScaledFilter(f, sx, sy);
    TFilterMargin margin = FilterMargin(state.Params.Filters);
    // A layer covers the whole device unless its bounds matter: filters work within them, and the
    // alpha and erase modes change the background only within them.
    bool bounded = !state.Params.Filters.empty() || params.Blend == TBlendMode::bmAlpha ||
                   params.Blend == TBlendMode::bmErase;
    TDeviceRect rect = bounded ? DeviceRect(params.LocalBounds) : TDeviceRect{0, 0, FDeviceWidth, FDeviceHeight};
    if (bounded) { // room for the content's move onto whole pixels below
        rect.X -= 1;
        rect.Y -= 1;
        rect.Width += 2;
        rect.Height += 2;
    }
    rect.X -= margin.Left;
    rect.Y -= margin.Top;
    rect.Width += margin.Left + margin.Right;
    rect.Height += margin.Top + margin.Bottom;
    // Content just off the device can still cast a shadow or glow onto it.
    TDeviceRect device{-margin.Right, -margin.Bottom, FDeviceWidth + margin.Left + margin.Right,
                       FDeviceHeight + margin.Top + margin.Bottom};
    rect = Intersect(rect, device);
    if (rect.Empty()) {
        ++FSuppressed;
        FLayers.push_back(std::move(state));
        return;
    }
    // A group's alpha belongs to the composited layer, not to each child drawn into it.
    TState inner = FStack.back();
    const TColorTransform& ct = inner.Color;
    bool changed = false;
    if (ct.RMult == 1 && ct.GMult == 1 && ct.BMult == 1 && ct.RAdd == 0 && ct.GAdd == 0 && ct.BAdd == 0 &&
        ct.AAdd == 0 && ct.AMult >= 0 && ct.AMult < 1) {
        state.Alpha = ct.AMult;
        inner.Color = TColorTransform{};
        changed = true;
    }
    // An object drawn as a bitmap (cached or filtered) is moved so that the top-left corner of its
    // bounds lies on the nearest whole device pixel, as Flash's pictures show; its edges then fall
    // where the bitmap's pixel grid puts them.
    if (params.CacheAsBitmap || !params.Filters.empty()) {
        TBounds db = inner.Matrix.Apply(params.LocalBounds);
        if (db.Valid() && std::isfinite(db.XMin + db.YMin)) {
            inner.Matrix.Tx += std::round(db.XMin) - db.XMin;
            inner.Matrix.Ty += std::round(db.YMin) - db.YMin;
        } else {
            inner.Matrix.Tx = std::round(inner.Matrix.Tx);
            inner.Matrix.Ty = std::round(inner.Matrix.Ty);
        }
        changed = true;
    }
    if (changed) FStack.push_back(inner);
    state.Open = true;
    FBackend.BeginLayer(rect);
    if (params.OpaqueBackground) {
        // The background runs from the pixel the bounds' top-left corner falls in up to, not
        // including, the pixel their bottom-right corner falls in.
        TBounds b = Matrix().Apply(params.LocalBounds);
        TDeviceRect bg;
        if (b.Valid()) {
            double x0 = std::floor(std::clamp(b.XMin, -1e7, 1e7)), y0 = std::floor(std::clamp(b.YMin, -1e7, 1e7));
            double x1 = std::floor(std::clamp(b.XMax, -1e7, 1e7)), y1 = std::floor(std::clamp(b.YMax, -1e7, 1e7));
            bg = Intersect({int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)}, rect);
        }
        if (!bg.Empty()) FBackend.FillDeviceRect(bg, *params.OpaqueBackground);
    }
    FLayers.push_back(std::move(state));
}

void TRenderContext::PopLayer() {
    if (FLayers.empty()) return;
    TLayerState state = std::move(FLayers.back());
    FLayers.pop_back();
    if (!state.Open) {
        --FSuppressed;
        return;
    }
    while (FStack.size() > state.StackSize) FStack.pop_back();
    FBackend.EndLayer(state.Params.Blend, state.Params.Filters, state.Alpha);
}

} // namespace sonavel::render
