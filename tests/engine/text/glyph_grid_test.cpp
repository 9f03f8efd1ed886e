// Where a text field lands on the device: glyph origins of embedded fonts and the selection's sides go to the
// nearest quarter pixel after the full matrix when the field is neither rotated nor skewed, the
// caret takes one whole device column, overflowing text is clipped inside the gutter, and a
// script's horizontal scroll to the last whole pixel shows the very end.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/draw_backend.h"
#include "engine/render/render_context.h"
#include "engine/text/edit_text_model.h"
#include "engine/text/embedded_font.h"
#include "engine/text/text_decode.h"
#include "engine/text/text_draw.h"

namespace sonavel {
namespace {

// Keeps the device matrix and the device box of every filled path, and which came inside a
// mask's own shape.
class TMatrixRecorder final : public render::TDrawBackend {
public:
    void BeginFrame(int32_t, int32_t, TRgba, const render::TFrameOptions&) override {}
    void EndFrame() override {}
    void FillPath(const render::TPath& path, const TMatrix& toDevice, const render::TPaint&) override {
        Fills.push_back(toDevice);
        TBounds b;
        bool first = true;
        for (const TPoint& q : path.Points) {
            TPoint p = toDevice.Apply(q);
            if (first) b = {p.X, p.Y, p.X, p.Y};
            b = {std::min(b.XMin, p.X), std::min(b.YMin, p.Y), std::max(b.XMax, p.X), std::max(b.YMax, p.Y)};
            first = false;
        }
        Boxes.push_back(b);
        InMask.push_back(FMaskShape);
    }
    void StrokePath(const render::TPath&, const TMatrix&, const render::TStrokeStyle&, const render::TPaint&) override {}
    void DrawBitmap(const render::TBitmap&, const TMatrix&, const TColorTransform&, bool) override {}
    void FillDeviceRect(const render::TDeviceRect&, TRgba) override {}
    void BeginMask() override { FMaskShape = true; }
    void BeginMaskedContent() override { FMaskShape = false; }
    void EndMask() override {}
    void BeginLayer(const render::TDeviceRect&) override {}
    void EndLayer(render::TBlendMode, const std::vector<render::TFilter>&, double) override {}
    std::vector<TMatrix> Fills;
    std::vector<TBounds> Boxes;
    std::vector<bool> InMask;

private:
    bool FMaskShape = false;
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

TEST(GlyphGrid, DeviceTextKeepsItsOwnPlace) {
    // Two glyphs at 17.95 px: the embedded one goes to the grid, the device one stays.
    render::TPath glyph = Square();
    text::TTextLayout layout;
    layout.Glyphs.push_back({&glyph, 359, 100, 1, {0, 0, 0, 255}, 0, false});
    layout.Glyphs.push_back({&glyph, 359, 100, 1, {0, 0, 0, 255}, 1, true});
    TMatrixRecorder backend;
    render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    text::DrawLayout(ctx, layout, 0, 0);
    ASSERT_EQ(backend.Fills.size(), 2u);
    EXPECT_NEAR(backend.Fills[0].Tx, 18.0, 1e-9);
    EXPECT_NEAR(backend.Fills[1].Tx, 17.95, 1e-9);
}

// A font whose glyphs are 0.4 em boxes with 0.5 em advances: at 199 twips a character advances
// 99 twips (4.95 pixels), so positions fall between pixels.
swf::TFont BoxFont() {
    swf::TFont f;
    f.Version = 2;
    f.Name = "Box";
    f.HasCodes = f.HasLayout = true;
    f.Ascent = 768;
    f.Descent = 256;
    for (char32_t c : std::u32string(U"abcdefghij")) {
        swf::TFontGlyph g;
        g.Code = uint16_t(c);
        g.Advance = 512;
        swf::TShapeRecord m, e1, e2, e3;
        m.HasMove = true;
        m.MoveY = -700;
        m.FillStyle0 = 1;
        e1.Kind = e2.Kind = e3.Kind = swf::TShapeRecord::rkStraightEdge;
        e1.AnchorDX = 400;
        e2.AnchorDY = 700;
        e3.AnchorDX = -400;
        e3.AnchorDY = -700;
        g.Records = {m, e1, e2, e3};
        f.Glyphs.push_back(g);
    }
    return f;
}

class TBoxFonts final : public text::TFontResolver {
public:
    TBoxFonts() : Font(BoxFont()) {}
    text::TLayoutFont* Resolve(const text::TCharFormat&) override { return &Font; }
    text::TEmbeddedFont Font;
};

text::TTextLayout BoxLayout(TBoxFonts& fonts, const std::string& s) {
    text::TFormattedText t;
    text::TCharFormat f;
    f.Size = 199;
    t.SetDefaultFormat(f);
    t.Append(text::Utf8ToUtf32(s), f);
    return text::LayoutText(t, text::TLayoutParams{}, fonts);
}

TEST(GlyphGrid, CaretIsOneWholeDeviceColumn) {
    TBoxFonts fonts;
    text::TTextLayout layout = BoxLayout(fonts, "abc");
    // The caret after "abc" is at 40 + 3 * 99 twips = 16.85 px: it fills column 16.
    TMatrixRecorder backend;
    render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    text::DrawCaret(ctx, layout, 3, 0, 0, {0, 0, 0, 255});
    ASSERT_EQ(backend.Boxes.size(), 1u);
    EXPECT_NEAR(backend.Boxes[0].XMin, 16, 1e-9);
    EXPECT_NEAR(backend.Boxes[0].XMax, 17, 1e-9);
}

TEST(GlyphGrid, SelectionSidesSitOnTheGlyphGrid) {
    TBoxFonts fonts;
    text::TTextLayout layout = BoxLayout(fonts, "abcdef");
    // "bcd": from 139 twips (6.95 px) to 436 twips (21.8 px).
    TMatrixRecorder backend;
    render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    text::DrawSelection(ctx, layout, 1, 4, 0, 0, {0, 0, 0, 255});
    ASSERT_EQ(backend.Boxes.size(), 1u);
    EXPECT_NEAR(backend.Boxes[0].XMin, 7.0, 1e-9);
    EXPECT_NEAR(backend.Boxes[0].XMax, 21.75, 1e-9);
}

TEST(GlyphGrid, ScrolledFieldClipsInsideTheGutterAndScrollsToTheEnd) {
    TBoxFonts fonts;
    swf::TEditText tag;
    tag.Bounds = {0, 600, 0, 400}; // 30 x 20 px
    text::TCharFormat format;
    format.Size = 199;
    text::TEditTextModel model(tag, 8, format, fonts);
    model.SetText("abcdefghija"); // 1089 twips of text in 520 twips of room: 569 to scroll
    ASSERT_NEAR(model.MaxHScroll(), 569, 1e-9);
    struct TCase {
        double Asked, Got;
    };
    // Whole pixels as a script sets them; 28 px (560 twips) is how maxhscroll reads 569 twips.
    for (TCase c : {TCase{-20, 0}, TCase{100, 100}, TCase{540, 540}, TCase{560, 569}, TCase{4000, 569}}) {
        model.SetHScroll(c.Asked);
        EXPECT_NEAR(model.HScroll(), c.Got, 1e-9) << c.Asked;
    }
    TMatrixRecorder backend;
    render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
    model.Draw(ctx, false);
    auto clip = std::find(backend.InMask.begin(), backend.InMask.end(), true);
    ASSERT_NE(clip, backend.InMask.end());
    const TBounds& b = backend.Boxes[size_t(clip - backend.InMask.begin())];
    EXPECT_NEAR(b.XMin, 2, 1e-9);
    EXPECT_NEAR(b.XMax, 28, 1e-9);
    EXPECT_NEAR(b.YMin, 2, 1e-9);
    EXPECT_NEAR(b.YMax, 18, 1e-9);
}

} // namespace
} // namespace sonavel
