// Where a text field's glyph lands on the device: the origin goes to the nearest quarter pixel
// after the full matrix when the field is neither rotated nor skewed, and stays put otherwise.

#include <gtest/gtest.h>

#include <vector>

#include "engine/render/draw_backend.h"
#include "engine/render/render_context.h"
#include "engine/text/text_draw.h"

namespace sonavel {
namespace {

// Keeps the device matrix of every filled path.
class TMatrixRecorder final : public render::TDrawBackend {
public:
    void BeginFrame(int32_t, int32_t, TRgba, const render::TFrameOptions&) override {}
    void EndFrame() override {}
    void FillPath(const render::TPath&, const TMatrix& toDevice, const render::TPaint&) override {
        Fills.push_back(toDevice);
    }
    void StrokePath(const render::TPath&, const TMatrix&, const render::TStrokeStyle&, const render::TPaint&) override {}
    void DrawBitmap(const render::TBitmap&, const TMatrix&, const TColorTransform&, bool) override {}
    void FillDeviceRect(const render::TDeviceRect&, TRgba) override {}
    void BeginMask() override {}
    void BeginMaskedContent() override {}
    void EndMask() override {}
    void BeginLayer(const render::TDeviceRect&) override {}
    void EndLayer(render::TBlendMode, const std::vector<render::TFilter>&, double) override {}
    std::vector<TMatrix> Fills;
};

render::TPath Square() {
    render::TPath p;
    p.MoveTo(0, 0);
    p.LineTo(100, 0);
    p.LineTo(100, 100);
    p.Close();
    return p;
}

TEST(GlyphGrid, OriginSnapsToQuarterPixelAfterTheFullMatrix) {
    struct TCase {
        TMatrix Field;   // the field's matrix in stage twips
        double X, Y;     // glyph origin, field twips
        double DeviceX;  // where the origin lands, device pixels
        double DeviceY;
    };
    // Stage to device is 1/20 (twips to pixels). 359 twips is 17.95 px: a whole pixel after
    // rounding; a field moved by 3 twips moves the grid with it, not the local coordinates.
    const TCase cases[] = {
        {TMatrix{}, 359, 100, 18.0, 5.0},
        {TMatrix{}, 588, 100, 29.5, 5.0},
        {TMatrix{1, 0, 0, 1, 3, 0}, 359, 100, 18.0, 5.0},
        {TMatrix{2, 0, 0, 2, 0, 0}, 359, 100, 36.0, 10.0}, // 35.9 px after the scale
        {TMatrix{1, 0, 0, 1, 0, 7}, 100, 100, 5.0, 5.35},  // the baseline is not moved
    };
    render::TPath glyph = Square();
    for (const TCase& c : cases) {
        TMatrixRecorder backend;
        render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
        ctx.PushTransform(c.Field, TColorTransform{});
        text::DrawGlyphOnGrid(ctx, glyph, c.X, c.Y, 1, {0, 0, 0, 255});
        ctx.PopTransform();
        ASSERT_EQ(backend.Fills.size(), 1u);
        EXPECT_NEAR(backend.Fills[0].Tx, c.DeviceX, 1e-9) << c.X << " in field at " << c.Field.Tx;
        EXPECT_NEAR(backend.Fills[0].Ty, c.DeviceY, 1e-9);
    }
}

TEST(GlyphGrid, RotatedFieldKeepsTheExactOrigin) {
    TMatrixRecorder backend;
    render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    ctx.PushTransform(TMatrix{0, 1, -1, 0, 0, 0}, TColorTransform{});
    render::TPath glyph = Square();
    text::DrawGlyphOnGrid(ctx, glyph, 359, 0, 1, {0, 0, 0, 255});
    ctx.PopTransform();
    ASSERT_EQ(backend.Fills.size(), 1u);
    EXPECT_NEAR(backend.Fills[0].Ty, 17.95, 1e-9);
}

} // namespace
} // namespace sonavel
