// What the writer produces, read back by the engine's own parser: container, shapes, morphs,
// placing with filters, fonts and text, sounds, bitmaps, and every tag of the sample lessons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/swf/bitmap_tags.h"
#include "engine/swf/button_tags.h"
#include "engine/swf/container.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/display_tags.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/sound_tags.h"
#include "engine/swf/tag_reader.h"
#include "engine/swf/text_tags.h"
#include "engine/swf/video_tags.h"
#include "tools/swfwriter/swfwriter.h"

namespace sw = sonavel::swfwriter;
namespace swf = sonavel::swf;

namespace {

// Keeps the bytes alive for the spans of the parsed tag.
struct TParsedTag {
    sw::TBytes Bytes;
    swf::TTag Tag;
};

// Sends a tag through the encoder and the engine's reader. The bytes are stored in the result
// before reading, because the parsed tag points into them; returning the struct keeps the vector's
// buffer in place. In a one-line call the result dies with the statement, so a test that later
// looks at the raw data has to hold it in a variable.
TParsedTag Read(const sw::TTag& t) {
    TParsedTag p;
    p.Bytes = sw::EncodeTag(t);
    swf::TTagReader reader(p.Bytes, 0);
    // Next may return false for the End tag, code 0, so only other codes must succeed.
    EXPECT_TRUE(reader.Next(p.Tag) || t.Code == 0);
    return p;
}

// Unwraps a parser result. A failure is reported with its message but does not stop the test: a
// default T comes back, so the checks that follow run on empty values and may fail as well.
template <typename T> T Ok(sonavel::TResult<T> r) {
    EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.Error().Message);
    if (!r.Ok()) return T{};
    return std::move(r).Value();
}

// The pen position after every record, so outlines can be compared point by point.
std::vector<std::pair<int32_t, int32_t>> Points(const std::vector<swf::TShapeRecord>& records) {
    // Moves are absolute, while edges are offsets from the pen, so the pen is carried through all
    // the records. A curve adds just its end point.
    std::vector<std::pair<int32_t, int32_t>> out;
    int32_t x = 0, y = 0;
    for (const auto& r : records) {
        if (r.Kind == swf::TShapeRecord::rkStyleChange) {
            // A style change without a move leaves the pen alone and adds no point, so switching
            // fills does not shift the indexes the tests use.
            if (!r.HasMove) continue;
            x = r.MoveX;
            y = r.MoveY;
        } else if (r.Kind == swf::TShapeRecord::rkStraightEdge) {
            x += r.AnchorDX;
            y += r.AnchorDY;
        } else {
            // The anchor offset is measured from the control point, so both offsets are summed to
            // reach the curve's end.
            x += r.ControlDX + r.AnchorDX;
            y += r.ControlDY + r.AnchorDY;
        }
        out.emplace_back(x, y);
    }
    return out;
}

// One writer is finished three times, once per container, and the decoded content must be the same
// each time. Sizes are given in pixels and read back in twips, 20 to the pixel.
TEST(RoundTrip, ContainersDecodeToTheSameMovie) {
    sw::TSwfWriter w(9, 535, 443, 15);
    w.SetBackground({10, 20, 30});
    w.Add(sw::FrameLabel("start"));
    w.ShowFrame();
    w.ShowFrame();
    std::vector<uint8_t> plain;
    for (auto c : {sw::TCompression::cmNone, sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        w.SetCompression(c);
        sw::TBytes file = w.Finish();
        auto movie = Ok(swf::DecodeContainer(file));
        EXPECT_EQ(movie.Header.Version, 9);
        EXPECT_EQ(movie.Header.FrameRect.XMax, 535 * 20);
        EXPECT_EQ(movie.Header.FrameRect.YMax, 443 * 20);
        EXPECT_EQ(movie.Header.FrameRate(), 15.0);
        EXPECT_EQ(movie.Header.FrameCount, 2);
        EXPECT_FALSE(movie.Truncated);
        // The first round is uncompressed and becomes the reference, so cmNone has to stay first
        // in the list.
        if (plain.empty()) plain = movie.Bytes;
        // The first 8 bytes, which hold the signature, version and length, are left out; the
        // comparison starts at the stage rectangle.
        EXPECT_EQ(std::vector<uint8_t>(movie.Bytes.begin() + 8, movie.Bytes.end()),
                  std::vector<uint8_t>(plain.begin() + 8, plain.end()));
    }
}

// Builds the same shape for all four tag versions. Features that are checked for version 4 alone
// are set each time, so the older versions also have to cope with them and still give the right
// counts and outline.
TEST(RoundTrip, ShapesOfEveryVersionKeepStylesAndOutline) {
    for (int version = 1; version <= 4; ++version) {
        sw::TShapeBuilder s;
        uint32_t solid = s.AddFill(sw::TFill::Solid({200, 10, 20, 128}));
        // A gradient is defined on a square 32768 twips wide, so a box 2000 wide must give the
        // matrix a horizontal scale of 2000 / 32768, about 0.061.
        uint32_t linear = s.AddFill(sw::TFill::Linear(
            sw::TSwfMatrix::GradientBox(0, 0, 2000, 1000), {{0, {255, 0, 0}}, {255, {0, 0, 255}}},
            sw::TSpread::spReflect, sw::TInterpolation::ipLinearRgb));
        uint32_t focal =
            s.AddFill(sw::TFill::Focal(sw::TSwfMatrix::GradientBox(0, 0, 800, 800),
                                       {{0, {0, 0, 0}}, {128, {9, 9, 9}}, {255, {255, 255, 255}}}, -0.5));
        // The two false arguments turn off repeating and smoothing, which is why it reads back as
        // the clipped hard-edged kind.
        uint32_t bitmap = s.AddFill(sw::TFill::Bitmap(7, sw::TSwfMatrix::BitmapAt(0, 0, 2), false, false));
        sw::TLine line = sw::TLine::Solid(60, {1, 2, 3});
        line.StartCap = sw::TCap::cpNone;
        line.EndCap = sw::TCap::cpSquare;
        line.Join = sw::TJoin::jnMiter;
        // The limit is 8.8 fixed point: 5 * 256 is written and 5.0 is read back.
        line.MiterLimit = 5 * 256;
        line.NoHScale = true;
        uint32_t thick = s.AddLine(line);
        sw::TLine filled = sw::TLine::Solid(100, {});
        filled.Fill = sw::TFill::Radial(sw::TSwfMatrix::GradientBox(0, 0, 100, 100),
                                        {{0, {1, 1, 1}}, {255, {2, 2, 2}}});
        // The index is not kept, since no edge uses this line; it is here so that the style table
        // holds a line with its own fill.
        s.AddLine(filled);
        s.SetFill0(solid);
        s.SetLine(thick);
        s.Rectangle(100, 100, 2000, 1000);
        s.SetFill0(linear);
        s.SetFill1(focal);
        // The outline starts at the rightmost point, -3000 + 70000 = 67000, on the centre's y of
        // 500.
        s.Circle(-3000, 500, 70000); // edges longer than one record can carry
        s.SetFill0(bitmap);
        // Runs from (67000, 500) with its control point at the origin. The offset of -67000 is
        // below -65536, the least a 17-bit signed field holds, so the curve has to be split.
        s.CurveTo(0, 0, 10, -10);
        if (version >= 2) {
            // Starts a new style table inside the records. AddFill now numbers from that table,
            // and the shape's first table must still count four fills.
            s.NewStyles();
            s.SetFill1(s.AddFill(sw::TFill::Solid({9, 8, 7})));
            s.Rectangle(0, 0, 10, 10);
        }
        // Of the three flags, the first and third read back as the winding rule and scaling
        // strokes, checked for version 4.
        auto parsed = Read(sw::DefineShape(5, s, version, {true, false, true}));
        auto shape = Ok(swf::ParseDefineShape(parsed.Tag));
        EXPECT_EQ(shape.CharacterId, 5);
        const auto& sh = shape.Shape;
        EXPECT_EQ(sh.Version, version);
        ASSERT_EQ(sh.FillStyles.size(), 4u);
        // The colours of versions 1 and 2 have no alpha, so the 128 given above comes back as 255.
        EXPECT_EQ(sh.FillStyles[0].Color, (sonavel::TRgba{200, 10, 20, uint8_t(version >= 3 ? 128 : 255)}));
        EXPECT_EQ(sh.FillStyles[1].Kind, swf::TFillKind::fkLinearGradient);
        EXPECT_EQ(sh.FillStyles[1].Gradient.Spread, swf::TSpreadMode::smReflect);
        EXPECT_EQ(sh.FillStyles[1].Gradient.Interpolation, swf::TInterpolation::inLinearRgb);
        EXPECT_NEAR(sh.FillStyles[1].Matrix.A, 2000 / 32768.0, 1e-4);
        EXPECT_EQ(sh.FillStyles[2].Kind, swf::TFillKind::fkFocalGradient);
        EXPECT_NEAR(sh.FillStyles[2].Gradient.FocalPoint, -0.5, 1e-3);
        EXPECT_EQ(sh.FillStyles[2].Gradient.Stops.size(), 3u);
        EXPECT_EQ(sh.FillStyles[3].Kind, swf::TFillKind::fkClippedBitmapHard);
        EXPECT_EQ(sh.FillStyles[3].BitmapId, 7);
        ASSERT_EQ(sh.LineStyles.size(), 2u);
        EXPECT_EQ(sh.LineStyles[0].Width, 60);
        if (version == 4) {
            EXPECT_TRUE(sh.UsesFillWindingRule);
            EXPECT_TRUE(sh.UsesScalingStrokes);
            EXPECT_EQ(sh.LineStyles[0].StartCap, swf::TCapStyle::csNone);
            EXPECT_EQ(sh.LineStyles[0].EndCap, swf::TCapStyle::csSquare);
            EXPECT_EQ(sh.LineStyles[0].Join, swf::TJoinStyle::jsMiter);
            EXPECT_NEAR(sh.LineStyles[0].MiterLimit, 5.0, 1e-6);
            EXPECT_TRUE(sh.LineStyles[0].NoHScale);
            ASSERT_TRUE(sh.LineStyles[1].Fill.has_value());
            EXPECT_EQ(sh.LineStyles[1].Fill->Kind, swf::TFillKind::fkRadialGradient);
        }
        // The outline comes back point for point: the rectangle, the long circle (split records)
        // ends where it began, and the last curve lands on (10, -10).
        auto pts = Points(sh.Records);
        // The indexes below reach pts[5], so the test stops here if the outline is too short.
        ASSERT_GE(pts.size(), 6u);
        // Point 0 is the move and points 1 to 4 are the rectangle's corners, ending where it
        // began. Width and height are 2000 and 1000, so the far corner is (2100, 1100).
        EXPECT_EQ(pts[0], std::make_pair(100, 100));
        EXPECT_EQ(pts[1], std::make_pair(2100, 100));
        EXPECT_EQ(pts[2], std::make_pair(2100, 1100));
        EXPECT_EQ(pts[4], std::make_pair(100, 100));
        EXPECT_EQ(pts[5], std::make_pair(67000, 500));
        auto curveEnd = std::find(pts.begin(), pts.end(), std::make_pair(10, -10));
        // Guards the distance and the dereference below, which would be invalid on the end
        // iterator.
        ASSERT_NE(curveEnd, pts.end());
        // The last curve, 67000 twips long, needed two records; it starts where the circle closed.
        EXPECT_EQ(curveEnd - pts.begin(), 5 + 8 + 2);
        EXPECT_EQ(*(curveEnd - 2), std::make_pair(67000, 500));
        if (version >= 2) {
            bool newStyles = false;
            // The new table may sit in any record, so one style change with exactly one new fill
            // is enough.
            for (const auto& r : sh.Records)
                newStyles |= r.HasNewStyles && r.NewFillStyles.size() == 1;
            EXPECT_TRUE(newStyles);
            // The second rectangle is drawn last and closes at its own starting corner, the
            // origin.
            EXPECT_EQ(pts.back(), std::make_pair(0, 0));
        }
    }
}

// Start and end outlines must match edge for edge. The styles go to DefineMorphShape as pairs, not
// to the builders, so the start outline selects them by index 1 directly and the end outline
// selects none.
TEST(RoundTrip, MorphShapesPairTheirStyles) {
    for (int version = 1; version <= 2; ++version) {
        sw::TShapeBuilder start, end;
        start.SetFill0(1);
        start.SetLine(1);
        start.Rectangle(0, 0, 100, 100);
        end.Rectangle(50, 50, 300, 200);
        sw::TMorphFill fill{sw::TFill::Solid({255, 0, 0}), sw::TFill::Solid({0, 0, 255, 0})};
        sw::TMorphLine line{sw::TLine::Solid(20, {}), sw::TLine::Solid(80, {255, 255, 255})};
        auto parsed = Read(sw::DefineMorphShape(3, {fill}, {line}, start, end, version));
        auto m = Ok(swf::ParseDefineMorphShape(parsed.Tag));
        EXPECT_EQ(m.Morph.Version, version);
        ASSERT_EQ(m.Morph.FillStyles.size(), 1u);
        EXPECT_EQ(m.Morph.FillStyles[0].End.Color, (sonavel::TRgba{0, 0, 255, 0}));
        ASSERT_EQ(m.Morph.LineStyles.size(), 1u);
        EXPECT_EQ(m.Morph.LineStyles[0].End.Width, 80);
        EXPECT_EQ(Points(m.Morph.StartRecords).back(), std::make_pair(0, 0));
        auto endPts = Points(m.Morph.EndRecords);
        ASSERT_EQ(endPts.size(), 5u);
        // Rectangle takes a width and height: 50 + 300 and 50 + 200 give the far corner (350,
        // 250).
        EXPECT_EQ(endPts[2], std::make_pair(350, 250));
        // The bounds include the stroke: half of the end line's width of 80 is added to the corner
        // at 350.
        EXPECT_EQ(m.Morph.EndBounds.XMax, 350 + 40);
    }
}

// Fills nearly every field of one placement and writes it as both tag versions. The shared fields
// are checked for both, the rest for PlaceObject3 alone.
TEST(RoundTrip, PlaceObjectFieldsAndFilters) {
    sw::TPlace p;
    p.Depth = 4;
    p.CharacterId = 9;
    // Rotation 0.5 with scales 2 and 3 gives A = 2 cos, B = 2 sin and C = -3 sin. The tolerance
    // below allows for 16.16 rounding.
    p.Matrix = sw::TSwfMatrix::Rotate(0.5, 2, 3, 100, -200);
    // Multipliers are in 1/256 steps, so 128 reads back as 0.5 and 64 as 0.25; the add terms come
    // back unscaled.
    p.Cxform = sw::TCxform{128, 256, 512, 64, -10, 20, 0, 255};
    p.Ratio = 1000;
    p.Name = "clip";
    p.ClipDepth = 8;
    p.Blend = sw::TBlendMode::bmHardLight;
    p.CacheAsBitmap = 1;
    p.Visible = 0;
    p.OpaqueBackground = sw::TColor{1, 2, 3, 4};
    sw::TFilter glow = sw::TFilter::Glow({0, 255, 0, 128}, 6, 2);
    glow.Inner = true;
    glow.Passes = 3;
    // Colours and ratios are parallel lists, one ratio per colour, so they must have the same
    // length.
    sw::TFilter grad;
    grad.Kind = sw::TFilterKind::fkGradientBevel;
    grad.GradientColors = {{255, 0, 0}, {0, 0, 255}};
    grad.GradientRatios = {0, 255};
    grad.OnTop = true;
    // The list is read back by position below, so a filter added in the middle shifts the indexes
    // of those after it.
    p.Filters = std::vector<sw::TFilter>{sw::TFilter::Blur(5, 7, 2),
                                         glow,
                                         sw::TFilter::DropShadow({0, 0, 0, 200}, 4, 1, 8),
                                         sw::TFilter::ColorMatrix({0.5f, 0, 0, 0, 10}),
                                         sw::TFilter::Convolution(3, 3, {0, 1, 0, 1, -4, 1, 0, 1, 0}, 2),
                                         grad};
    // The key code is stored only for a key-press event, so that flag has to accompany the 13.
    sw::TClipAction onLoad{sw::ceLoad | sw::ceKeyPress, 13, sw::TActionWriter().Stop().Bytes()};
    p.ClipActions = {onLoad};
    for (int v : {2, 3}) {
        // Writer and parser get the same 8. The width of the clip event flags depends on the SWF
        // version, so two different values could misread the actions.
        auto parsed = Read(v == 2 ? sw::PlaceObject2(p, 8) : sw::PlaceObject3(p, 8));
        auto po = Ok(swf::ParsePlaceObject(parsed.Tag, 8));
        EXPECT_EQ(po.Depth, 4);
        EXPECT_EQ(po.CharacterId, 9);
        ASSERT_TRUE(po.Matrix);
        EXPECT_NEAR(po.Matrix->A, 2 * std::cos(0.5), 1e-4);
        EXPECT_NEAR(po.Matrix->B, 2 * std::sin(0.5), 1e-4);
        EXPECT_NEAR(po.Matrix->C, -3 * std::sin(0.5), 1e-4);
        EXPECT_EQ(po.Matrix->Ty, -200);
        ASSERT_TRUE(po.ColorTransform);
        EXPECT_DOUBLE_EQ(po.ColorTransform->RMult, 0.5);
        EXPECT_DOUBLE_EQ(po.ColorTransform->AMult, 0.25);
        EXPECT_DOUBLE_EQ(po.ColorTransform->RAdd, -10);
        EXPECT_DOUBLE_EQ(po.ColorTransform->AAdd, 255);
        EXPECT_EQ(po.Ratio, 1000);
        EXPECT_EQ(po.Name, "clip");
        EXPECT_EQ(po.ClipDepth, 8);
        ASSERT_EQ(po.ClipActions.size(), 1u);
        EXPECT_EQ(po.ClipActions[0].KeyCode, 13);
        // Two bytes: the stop action and the closing zero.
        EXPECT_EQ(po.ClipActions[0].Actions.size(), 2u);
        if (v == 3) {
            EXPECT_EQ(po.BlendMode, 14);
            EXPECT_EQ(po.CacheAsBitmap, true);
            EXPECT_EQ(po.Visible, false);
            EXPECT_EQ(po.OpaqueBackground, (sonavel::TRgba{1, 2, 3, 4}));
            ASSERT_TRUE(po.Filters);
            // Must hold before f[0] to f[5] are touched.
            ASSERT_EQ(po.Filters->size(), 6u);
            const auto& f = *po.Filters;
            EXPECT_EQ(f[0].Id, swf::TFilterId::fiBlur);
            EXPECT_DOUBLE_EQ(f[0].BlurY, 7);
            EXPECT_EQ(f[0].Passes, 2);
            EXPECT_EQ(f[1].Id, swf::TFilterId::fiGlow);
            EXPECT_TRUE(f[1].Inner);
            EXPECT_EQ(f[1].Passes, 3);
            EXPECT_DOUBLE_EQ(f[1].Strength, 2);
            EXPECT_EQ(f[1].Color, (sonavel::TRgba{0, 255, 0, 128}));
            EXPECT_DOUBLE_EQ(f[2].Distance, 8);
            EXPECT_FLOAT_EQ(f[3].ColorMatrix[0], 0.5f);
            EXPECT_FLOAT_EQ(f[3].ColorMatrix[4], 10.0f);
            EXPECT_EQ(f[4].MatrixX, 3);
            // Element 4 is the centre of the 3 by 3 matrix, the only one that differs from 0 and
            // 1.
            EXPECT_FLOAT_EQ(f[4].Matrix[4], -4.0f);
            EXPECT_FLOAT_EQ(f[4].Divisor, 2.0f);
            EXPECT_EQ(f[5].Gradient.size(), 2u);
            EXPECT_TRUE(f[5].OnTop);
        }
    }
}

TEST(RoundTrip, FontsTextAndEditText) {
    // The outline picks fill 1 although the glyph has no style table of its own. Height runs
    // towards negative y, so the apex at -20000 becomes the glyph's YMin.
    sw::TGlyph a;
    a.Code = 'A';
    a.Outline.SetFill0(1);
    a.Outline.MoveTo(0, 0);
    a.Outline.LineTo(10000, -20000);
    a.Outline.LineTo(20000, 0);
    a.Outline.LineTo(0, 0);
    a.Advance = 21000;
    // A space has an advance but no outline.
    sw::TGlyph space;
    space.Code = ' ';
    space.Advance = 5000;
    sw::TFontDesc desc;
    desc.Name = "Test Sans";
    desc.Bold = true;
    desc.Ascent = 18000;
    desc.Descent = 4000;
    desc.Kerning = {{'A', ' ', -100}};
    auto font = Ok(swf::ParseDefineFont2(Read(sw::DefineFont2(2, desc, {a, space}, 3)).Tag));
    EXPECT_EQ(font.Version, 3);
    EXPECT_EQ(font.Name, "Test Sans");
    EXPECT_TRUE(font.Bold);
    ASSERT_EQ(font.Glyphs.size(), 2u);
    EXPECT_EQ(font.Glyphs[0].Code, 'A');
    EXPECT_EQ(font.Glyphs[0].Advance, 21000);
    EXPECT_EQ(font.Glyphs[0].Bounds.YMin, -20000);
    EXPECT_EQ(Points(font.Glyphs[0].Records).back(), std::make_pair(0, 0));
    // Either no records at all or records that never move the pen will do for an empty glyph.
    EXPECT_TRUE(font.Glyphs[1].Records.empty() || Points(font.Glyphs[1].Records).empty());
    ASSERT_EQ(font.Kerning.size(), 1u);
    EXPECT_EQ(font.Ascent, 18000);

    // DefineFont (1) takes its codes from DefineFontInfo.
    auto font1 = Ok(swf::ParseDefineFont(Read(sw::DefineFont1(7, {a, space})).Tag));
    ASSERT_EQ(font1.Glyphs.size(), 2u);
    // One move and three lines, the last of them back to the start.
    EXPECT_EQ(Points(font1.Glyphs[0].Records).size(), 4u);
    // Both versions of the info tag must return the same name, style and codes; the codes are in
    // glyph order, as the font tag itself has none.
    for (int v : {1, 2}) {
        auto info = Ok(swf::ParseDefineFontInfo(Read(sw::DefineFontInfo(7, desc, {'A', ' '}, v, false)).Tag));
        EXPECT_EQ(info.Version, v);
        EXPECT_EQ(info.Name, "Test Sans");
        EXPECT_TRUE(info.Bold);
        EXPECT_EQ(info.Codes, (std::vector<uint16_t>{'A', ' '}));
    }

    // A font without glyphs or layout carries just its name, so the parser has to accept the empty
    // glyph table.
    sw::TFontDesc device;
    device.Name = "_sans";
    device.HasLayout = false;
    auto dev = Ok(swf::ParseDefineFont2(Read(sw::DefineFont2(3, device, {}, 2)).Tag));
    EXPECT_EQ(dev.Name, "_sans");
    EXPECT_TRUE(dev.Glyphs.empty());

    sw::TTextRecord rec;
    rec.FontId = 2;
    rec.Height = 400;
    rec.Color = sw::TColor{1, 2, 3, 4};
    rec.XOffset = -5;
    rec.YOffset = 300;
    // Advances share one signed width: 410 needs 10 bits with its sign, and -3 must come back
    // negative from that same width.
    rec.Glyphs = {{0, 410}, {1, -3}, {0, 0}};
    // Version 2 of the text tag stores alpha, so all four colour members can be compared.
    auto text = Ok(swf::ParseDefineText(Read(sw::DefineText(4, {0, 1000, -400, 100}, {}, {rec}, 2)).Tag));
    ASSERT_EQ(text.Records.size(), 1u);
    EXPECT_EQ(text.Records[0].Height, 400);
    EXPECT_EQ(text.Records[0].Color, (sonavel::TRgba{1, 2, 3, 4}));
    ASSERT_EQ(text.Records[0].Glyphs.size(), 3u);
    EXPECT_EQ(text.Records[0].Glyphs[1].Index, 1u);
    EXPECT_EQ(text.Records[0].Glyphs[1].Advance, -3);

    // Sets many optional fields at once, since each one present shifts those after it: a wrong
    // flag would spoil the later values, down to the initial text.
    sw::TEditText et;
    et.Bounds = sw::TSwfRect::Pixels(10, 20, 200, 100);
    et.FontId = 3;
    et.FontHeight = 320;
    et.Color = sw::TColor{9, 9, 9, 255};
    et.MaxLength = 40;
    et.HasLayout = true;
    et.Align = sw::TTextAlign::taCenter;
    et.Leading = -20;
    et.VariableName = "v";
    // Non-ASCII text checks that UTF-8 passes through unchanged.
    et.InitialText = "舌尖抵住下齿";
    et.Multiline = et.WordWrap = et.ReadOnly = et.Html = true;
    auto e = Ok(swf::ParseDefineEditText(Read(sw::DefineEditText(6, et)).Tag));
    EXPECT_EQ(e.FontId, 3);
    EXPECT_EQ(e.FontHeight, 320);
    EXPECT_EQ(e.MaxLength, 40);
    EXPECT_EQ(e.Align, swf::TTextAlign::taCenter);
    EXPECT_EQ(e.Leading, -20);
    EXPECT_TRUE(e.Multiline && e.WordWrap && e.ReadOnly && e.Html);
    // Flags that were left unset must stay clear, which catches two flags written in each other's
    // place.
    EXPECT_FALSE(e.Password || e.Border || e.UseOutlines);
    EXPECT_EQ(e.VariableName, "v");
    EXPECT_EQ(e.InitialText, "舌尖抵住下齿");
    // Ten pixels are 200 twips.
    EXPECT_EQ(e.Bounds.XMin, 200);
}

TEST(RoundTrip, SoundsAndButtonSounds) {
    // The signal is constant because only sizes and counts are compared here; the quality of the
    // codec has its own test.
    std::vector<int16_t> pcm(2000, 100);
    sw::TBytes adpcm = sw::EncodeAdpcm(pcm, 1);
    sw::TSoundFormatInfo fmt{sw::TSoundFormat::sfAdpcm, sw::TSoundRate::sr11025, true, false};
    // The sample count is passed separately from the data, because packed bytes do not tell it
    // exactly.
    auto snd = Ok(swf::ParseDefineSound(Read(sw::DefineSound(4, fmt, 2000, adpcm)).Tag));
    EXPECT_EQ(snd.Id, 4);
    EXPECT_EQ(snd.Format.Rate, 11025u);
    EXPECT_EQ(snd.SampleCount, 2000u);
    EXPECT_EQ(snd.Data.size(), adpcm.size());

    sw::TSoundInfo info;
    // Every optional part of the sound info is present, so the envelope is found only if in point,
    // out point and loops take up the right room before it.
    info.SyncNoMultiple = true;
    info.InPoint = 10;
    info.OutPoint = 20000;
    info.Loops = 3;
    info.Envelope = {{0, 0, 32768}, {44100, 32768, 0}};
    auto start = Ok(swf::ParseStartSound(Read(sw::StartSound(4, info)).Tag));
    EXPECT_TRUE(start.Info.SyncNoMultiple);
    EXPECT_EQ(start.Info.InPoint, 10u);
    EXPECT_EQ(start.Info.OutPoint, 20000u);
    EXPECT_EQ(start.Info.Loops, 3);
    ASSERT_EQ(start.Info.Envelope.size(), 2u);
    EXPECT_EQ(start.Info.Envelope[1].Pos44, 44100u);

    auto head = Ok(swf::ParseSoundStreamHead(Read(sw::SoundStreamHead(fmt, fmt, 735)).Tag));
    EXPECT_EQ(head.Version, 2);
    EXPECT_EQ(head.SamplesPerFrame, 735);
    EXPECT_EQ(head.Stream.Rate, 11025u);

    // A button sound tag has four slots. The empty ones read back as sound id 0, and the third
    // argument lands in slot 2.
    sw::TButtonSound press{4, {}};
    auto bs = Ok(swf::ParseDefineButtonSound(Read(sw::DefineButtonSound(9, {}, {}, press, {})).Tag));
    EXPECT_EQ(bs.ButtonId, 9);
    EXPECT_EQ(bs.Sounds[0].SoundId, 0);
    EXPECT_EQ(bs.Sounds[2].SoundId, 4);
}

TEST(RoundTrip, ButtonsWithRecordsAndConditionActions) {
    sw::TButtonRecord face;
    face.States = sw::bsUp | sw::bsHitTest;
    face.CharacterId = 3;
    face.Depth = 1;
    face.Matrix = sw::TSwfMatrix::Translate(40, -60);
    face.Cxform = sw::TCxform::Alpha(0.5);
    // Copies the face and changes only what differs, so matrix and colour transform are shared.
    // Its filter and blend mode lengthen the record, which tests that the parser finds the end of
    // the list.
    sw::TButtonRecord glow = face;
    glow.States = sw::bsOver;
    glow.Depth = 2;
    glow.Filters = {sw::TFilter::Blur(2, 2)};
    glow.Blend = sw::TBlendMode::bmScreen;
    // Sets no condition, so it also checks the default, a release over the button.
    sw::TButtonAction release;
    release.Actions.GoToLabel("p1").Play();
    sw::TButtonAction key;
    // The key code shares the condition word with the mouse events, in its top 7 bits: 13 is
    // stored as 13 * 512. The parser must split the two again.
    key.Conditions = sw::ButtonKeyCondition(13) | sw::bcOverUpToOverDown;
    key.Actions.Stop();
    auto b2 = Ok(swf::ParseDefineButton2(Read(sw::DefineButton2(5, {face, glow}, {release, key}, true)).Tag));
    EXPECT_EQ(b2.Id, 5);
    EXPECT_TRUE(b2.TrackAsMenu);
    ASSERT_EQ(b2.Records.size(), 2u);
    EXPECT_EQ(b2.Records[0].States, swf::bsUp | swf::bsHit);
    EXPECT_EQ(b2.Records[0].Matrix.Ty, -60);
    EXPECT_DOUBLE_EQ(b2.Records[0].ColorTransform.AMult, 0.5);
    EXPECT_EQ(b2.Records[1].Filters.size(), 1u);
    EXPECT_EQ(b2.Records[1].BlendMode, 4);
    ASSERT_EQ(b2.Actions.size(), 2u);
    EXPECT_EQ(b2.Actions[0].Conditions & swf::bcOverDownToOverUp, swf::bcOverDownToOverUp);
    // Bytes() includes the closing zero, so the parser is expected to keep it in the action data.
    EXPECT_EQ(b2.Actions[0].Actions.size(), release.Actions.Bytes().size());
    EXPECT_EQ(b2.Actions[1].KeyCode, 13);
    EXPECT_EQ(b2.Actions[1].Conditions & swf::bcOverUpToOverDown, swf::bcOverUpToOverDown);

    // The first button version has one action list without conditions, which the parser presents
    // as a single entry; its 2 bytes are play and the closing zero.
    auto b1 = Ok(swf::ParseDefineButton(Read(sw::DefineButton(6, {face}, sw::TActionWriter().Play())).Tag));
    EXPECT_EQ(b1.Version, 1);
    ASSERT_EQ(b1.Records.size(), 1u);
    EXPECT_EQ(b1.Records[0].CharacterId, 3);
    ASSERT_EQ(b1.Actions.size(), 1u);
    EXPECT_EQ(b1.Actions[0].Actions.size(), 2u);
}

// Small tags are checked one by one, with values chosen so that swapped or misplaced fields show
// up.
TEST(RoundTrip, ControlVideoAndJpegTags) {
    auto label = Ok(swf::ParseFrameLabel(Read(sw::FrameLabel("intro", true)).Tag));
    EXPECT_EQ(label.Name, "intro");
    EXPECT_TRUE(label.NamedAnchor);
    EXPECT_EQ(
        Ok(swf::ParseFileAttributes(Read(sw::FileAttributes(sw::faUseNetwork | sw::faHasMetadata)).Tag)),
        0x11u);
    // 0x11 is the network flag 0x01 joined with the metadata flag 0x10.
    auto limits = Ok(swf::ParseScriptLimits(Read(sw::ScriptLimits(100, 5)).Tag));
    EXPECT_EQ(limits.MaxRecursionDepth, 100);
    EXPECT_EQ(limits.ScriptTimeoutSeconds, 5);
    auto exports = Ok(swf::ParseExportAssets(Read(sw::ExportAssets({{3, "clip"}, {9, "snd"}})).Tag));
    ASSERT_EQ(exports.Assets.size(), 2u);
    EXPECT_EQ(exports.Assets[1], std::make_pair(uint16_t(9), std::string("snd")));
    // The rectangle's members are in the order XMin, XMax, YMin, YMax, so the last value, 400, is
    // YMax.
    auto grid = Ok(swf::ParseDefineScalingGrid(Read(sw::DefineScalingGrid(4, {20, 200, 40, 400})).Tag));
    // The offsets 300 and 200 exceed 127, so each takes two bytes in the variable-length encoding;
    // single-byte handling would fail here.
    EXPECT_EQ(grid.Splitter.YMax, 400);
    auto scenes = Ok(swf::ParseSceneAndFrameLabelData(
        Read(sw::DefineSceneAndFrameLabelData({{0, "Scene 1"}, {300, "Two"}}, {{0, "a"}, {200, "b"}})).Tag));
    ASSERT_EQ(scenes.Scenes.size(), 2u);
    EXPECT_EQ(scenes.Scenes[1].first, 300u);
    EXPECT_EQ(scenes.Labels[1].second, "b");
    EXPECT_EQ(Ok(swf::ParseMetadata(Read(sw::Metadata("<rdf/>")).Tag)), "<rdf/>");

    auto video =
        Ok(swf::ParseDefineVideoStream(Read(sw::DefineVideoStream(8, 30, 160, 120, 2, 1, true)).Tag));
    EXPECT_EQ(video.FrameCount, 30);
    EXPECT_EQ(video.Width, 160);
    EXPECT_EQ(video.Deblocking, 1);
    EXPECT_TRUE(video.Smoothing);
    EXPECT_EQ(video.Codec, 2);
    std::vector<uint8_t> packet = {1, 2, 3, 4, 5};
    auto frameTag = Read(sw::VideoFrame(8, 7, packet)); // keeps the bytes the spans point into
    auto frame = Ok(swf::ParseVideoFrame(frameTag.Tag));
    EXPECT_EQ(frame.FrameNumber, 7);
    EXPECT_EQ(std::vector<uint8_t>(frame.Data.begin(), frame.Data.end()), packet);

    // The image is just a start and an end marker, the smallest data that still looks like a JPEG;
    // nothing decodes it.
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9}, alpha = {0, 128, 255, 64};
    auto j3Tag = Read(sw::DefineBitsJpeg3(2, jpeg, alpha));
    auto j3 = Ok(swf::ParseDefineBitmap(j3Tag.Tag));
    EXPECT_EQ(j3.Format, swf::TBitmapFormat::bfJpeg3);
    EXPECT_EQ(j3.ImageData.size(), 4u);
    // The alpha plane is stored zlib-compressed, so it is checked for presence and not compared
    // with the input.
    EXPECT_FALSE(j3.AlphaData.empty());
    auto j4Tag = Read(sw::DefineBitsJpeg4(2, jpeg, alpha, 0.5));
    auto j4 = Ok(swf::ParseDefineBitmap(j4Tag.Tag));
    EXPECT_EQ(j4.Format, swf::TBitmapFormat::bfJpeg4);
    // 0.5 is exact in 8.8 fixed point, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(j4.Deblocking, 0.5);
    EXPECT_EQ(std::vector<uint8_t>(j4.ImageData.begin(), j4.ImageData.end()), jpeg);
}

// Three pixels, one row: opaque red, half-transparent green and fully transparent blue. Each pixel
// format is written with both tag versions.
TEST(RoundTrip, LosslessBitmapsInEveryFormat) {
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0};
    for (auto fmt :
         {sw::TLosslessFormat::lfRgb32, sw::TLosslessFormat::lfRgb15, sw::TLosslessFormat::lfColormap8}) {
        for (int v : {1, 2}) {
            auto b = Ok(swf::ParseDefineBitmap(Read(sw::DefineBitsLossless(3, 3, 1, rgba, v, fmt)).Tag));
            EXPECT_EQ(b.Format, v == 2 ? swf::TBitmapFormat::bfLossless2 : swf::TBitmapFormat::bfLossless);
            EXPECT_EQ(b.Width, 3);
            EXPECT_EQ(b.LosslessFormat, uint8_t(fmt));
            if (fmt == sw::TLosslessFormat::lfColormap8) {
                // The table size is stored less one: three distinct colours give 2.
                EXPECT_EQ(b.ColorTableSize, 2);
            }
        }
    }
}

// Every tag of a movie (and of its sprites) goes through the parser that owns its code.
void ParseAll(std::span<const uint8_t> stream, size_t base, uint8_t version, int& parsed,
              std::string& errors) {
    swf::TTagReader reader(stream, base);
    swf::TTag tag;
    while (reader.Next(tag)) {
        // Reset for each tag, so a failure is reported once and the walk goes on; one run lists
        // every bad tag.
        std::optional<sonavel::TError> error;
        // Generic, because each parser returns a result of a different type and only success and
        // error matter here.
        auto check = [&](const auto& r) {
            if (!r.Ok()) error = r.Error();
        };
        switch (tag.Code) {
        case 2:
        case 22:
        case 32:
        case 83:
            check(swf::ParseDefineShape(tag));
            break;
        case 46:
        case 84:
            check(swf::ParseDefineMorphShape(tag));
            break;
        case 4:
        case 26:
        case 70:
            check(swf::ParsePlaceObject(tag, version));
            break;
        case 5:
        case 28:
            check(swf::ParseRemoveObject(tag));
            break;
        case 48:
        case 75:
            check(swf::ParseDefineFont2(tag));
            break;
        case 11:
        case 33:
            check(swf::ParseDefineText(tag));
            break;
        case 37:
            check(swf::ParseDefineEditText(tag));
            break;
        case 14:
            check(swf::ParseDefineSound(tag));
            break;
        case 15:
            check(swf::ParseStartSound(tag));
            break;
        case 17:
            check(swf::ParseDefineButtonSound(tag));
            break;
        case 7:
            check(swf::ParseDefineButton(tag));
            break;
        case 34:
            check(swf::ParseDefineButton2(tag));
            break;
        case 18:
        case 45:
            check(swf::ParseSoundStreamHead(tag));
            break;
        case 9:
            check(swf::ParseSetBackgroundColor(tag));
            break;
        case 43:
            check(swf::ParseFrameLabel(tag));
            break;
        case 69:
            check(swf::ParseFileAttributes(tag));
            break;
        case 39: {
            auto sprite = swf::ParseDefineSpriteHeader(tag);
            check(sprite);
            // The header parser leaves the inner tags unread, so they are walked here; with a
            // broken header there is no stream to enter.
            if (sprite.Ok()) ParseAll(sprite->Tags, sprite->TagsOffset, version, parsed, errors);
            break;
        }
        default:
            // Cancels the increment below, so tags without a parser in this switch are not
            // counted.
            --parsed;
            break;
        }
        ++parsed;
        if (error) errors += swf::TagError(tag, *error).Message + "\n";
    }
    // Runs at the end of each stream, sprites included: a stream that stops early or had to be
    // trimmed is an error even if its tags all parsed.
    if (!reader.SawEnd() || reader.Trimmed()) errors += "tag stream not closed by End\n";
}

TEST(RoundTrip, EverySampleLessonParsesCleanly) {
    std::filesystem::path dir = std::filesystem::path(SONAVEL_BINARY_DIR) / "program" / "tavo";
    std::vector<std::string> names = {"pron.swf", "stress.swf"};
    for (int i = 1; i <= 13; ++i)
        names.push_back("unit" + std::to_string(i) + ".swf");
    // One lesson stands for the whole build; when it is present, a missing other file fails below
    // instead of being skipped.
    if (!std::filesystem::exists(dir / "unit1.swf")) GTEST_SKIP() << "the lessons are not built in " << dir;
    for (const auto& name : names) {
        std::ifstream f(dir / name, std::ios::binary);
        std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        auto movie = swf::DecodeContainer(file);
        // Stops the test here, as the lines below use the movie's content.
        ASSERT_TRUE(movie.Ok()) << name;
        EXPECT_EQ(movie->Header.FrameRect.XMax, 535 * 20) << name;
        EXPECT_EQ(movie->Header.FrameRect.YMax, 443 * 20) << name;
        int parsed = 0;
        std::string errors;
        std::span<const uint8_t> bytes(movie->Bytes);
        ParseAll(bytes.subspan(movie->TagsOffset), movie->TagsOffset, movie->Header.Version, parsed, errors);
        // Comparing with an empty string makes a failure print the whole list of tag errors.
        EXPECT_EQ(errors, "") << name;
        // Guards against an empty success: with few or no known tags the error text would be empty
        // too. The count includes tags inside sprites.
        EXPECT_GT(parsed, 100) << name;
    }
}

} // namespace
