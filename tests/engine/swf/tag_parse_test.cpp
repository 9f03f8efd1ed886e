// Tags written by the project's SWF writer read back field by field; broken tags give errors
// that name the tag, or keep what could be read.
#include <gtest/gtest.h>

#include "engine/swf/bitmap_tags.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/display_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"
#include "tools/swfwriter/tags.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;

namespace {

// The writer's tag as the reader sees it (offset 0x100 to check offsets travel).
struct THeld {
    // Holds the written bytes. Tag() builds a reader tag from them at each call, so a test can
    // shorten Written.Body first and parse the result.
    sw::TTag Written;
    swf::TTag Tag() const {
        swf::TTag t;
        t.Code = Written.Code;
        t.Offset = 0x100;
        // Six bytes after the tag's start, the size of a long header: a two-byte code and length
        // word plus a four-byte length.
        t.BodyOffset = 0x106;
        t.Body = Written.Body;
        return t;
    }
};

} // namespace

// Sets the optional fields together because they follow one another in the body without names. A
// field read with the wrong size would shift the ones after it, so a failure in a late check may
// come from an earlier field.
TEST(PlaceObject, Version3CarriesEveryField) {
    sw::TPlace p;
    p.Depth = 7;
    p.CharacterId = 3;
    p.Matrix = sw::TSwfMatrix::Scale(2, 0.5, 200, -40);
    // Factors of 0.5 and 0.25 are 128 and 64 in steps of 1/256, so they come back exactly.
    p.Cxform = sw::TCxform::Multiply(0.5, 1, 1, 0.25);
    p.Ratio = 1234;
    p.Name = "clip";
    p.ClipDepth = 9;
    // The order of the filters must be kept. For the bevel, the first colour comes back as Color
    // and the second as HighlightColor.
    p.Filters = std::vector<sw::TFilter>{sw::TFilter::Blur(5, 6, 2),
                                         sw::TFilter::Bevel(sw::TColor::Rgb(0x112233), sw::TColor::Rgb(0xaabbcc), 3, 0.5, 4)};
    p.Blend = sw::TBlendMode::bmMultiply;
    p.CacheAsBitmap = 1;
    p.Visible = 0;
    // The colour is packed with red in the top byte and alpha in the lowest, so 0x10203040 has
    // alpha 0x40.
    p.OpaqueBackground = sw::TColor::Rgba(0x10203040);
    sw::TClipAction a;
    // The key code belongs to the key press event; without ceKeyPress among the events the record
    // has no place for it.
    a.Events = sw::ceEnterFrame | sw::ceKeyPress;
    a.KeyCode = 13;
    a.Actions = {0x07, 0x00};
    p.ClipActions = {a};
    // The writer and the parser must be given the same file version, because it sets the width of
    // the clip event flags.
    THeld held{sw::PlaceObject3(p, 8)};
    auto r = swf::ParsePlaceObject(held.Tag(), 8);
    ASSERT_TRUE(r.Ok()) << r.Error().Message;
    EXPECT_EQ(r->Version, 3);
    EXPECT_EQ(r->Depth, 7);
    EXPECT_FALSE(r->Move);
    EXPECT_EQ(r->CharacterId, 3);
    // Stops the test here if there is no matrix, as the checks below dereference it.
    ASSERT_TRUE(r->Matrix);
    EXPECT_DOUBLE_EQ(r->Matrix->A, 2);
    EXPECT_DOUBLE_EQ(r->Matrix->D, 0.5);
    EXPECT_DOUBLE_EQ(r->Matrix->Tx, 200);
    EXPECT_DOUBLE_EQ(r->Matrix->Ty, -40);
    ASSERT_TRUE(r->ColorTransform);
    EXPECT_DOUBLE_EQ(r->ColorTransform->RMult, 0.5);
    EXPECT_DOUBLE_EQ(r->ColorTransform->AMult, 0.25);
    EXPECT_EQ(r->Ratio, 1234);
    EXPECT_EQ(r->Name, "clip");
    EXPECT_EQ(r->ClipDepth, 9);
    ASSERT_TRUE(r->Filters);
    ASSERT_EQ(r->Filters->size(), 2u);
    EXPECT_EQ((*r->Filters)[0].Id, swf::TFilterId::fiBlur);
    EXPECT_DOUBLE_EQ((*r->Filters)[0].BlurX, 5);
    EXPECT_EQ((*r->Filters)[0].Passes, 2);
    EXPECT_EQ((*r->Filters)[1].Id, swf::TFilterId::fiBevel);
    EXPECT_EQ((*r->Filters)[1].Color, (TRgba{0x11, 0x22, 0x33, 255}));
    EXPECT_EQ((*r->Filters)[1].HighlightColor, (TRgba{0xaa, 0xbb, 0xcc, 255}));
    // The parser gives the blend mode as the number stored in the file; the writer's bmMultiply is
    // 3.
    EXPECT_EQ(r->BlendMode, 3);
    EXPECT_EQ(r->CacheAsBitmap, true);
    EXPECT_EQ(r->Visible, false);
    EXPECT_EQ(r->OpaqueBackground, (TRgba{0x10, 0x20, 0x30, 0x40}));
    ASSERT_EQ(r->ClipActions.size(), 1u);
    EXPECT_EQ(r->ClipActions[0].Events, uint32_t(swf::ceEnterFrame | swf::ceKeyPress));
    EXPECT_EQ(r->ClipActions[0].KeyCode, 13);
    EXPECT_EQ(r->ClipActions[0].Actions.size(), 2u);
}

TEST(PlaceObject, ClipEventWidthFollowsTheFileVersion) {
    // Versions 5 and 6 lie on either side of the change: event flags take two bytes up to version
    // 5 and four from version 6.
    for (int version : {5, 6}) {
        sw::TPlace p;
        p.Depth = 1;
        p.CharacterId = 2;
        sw::TClipAction a;
        a.Events = sw::ceLoad | sw::cePress;
        a.Actions = {0x00};
        // Two equal records, because the second is found only if the first was read with the right
        // width. With a wrong width the parser would start it in the middle of other data.
        p.ClipActions = {a, a};
        THeld held{sw::PlaceObject2(p, version)};
        auto r = swf::ParsePlaceObject(held.Tag(), uint8_t(version));
        ASSERT_TRUE(r.Ok()) << version;
        ASSERT_EQ(r->ClipActions.size(), 2u) << version;
        EXPECT_EQ(r->ClipActions[1].Events, uint32_t(swf::ceLoad | swf::cePress)) << version;
    }
}

TEST(PlaceObject, VersionOneAndMovesAndRemoves) {
    // The character comes first and the depth second, here and in RemoveObject below; different
    // numbers make a swap show up.
    THeld p1{sw::PlaceObject(4, 2, sw::TSwfMatrix::Translate(20, 40), sw::TCxform::Add(10, 0, 0))};
    auto r = swf::ParsePlaceObject(p1.Tag(), 4);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r->Version, 1);
    EXPECT_EQ(r->CharacterId, 4);
    EXPECT_EQ(r->Depth, 2);
    ASSERT_TRUE(r->ColorTransform);
    EXPECT_DOUBLE_EQ(r->ColorTransform->RAdd, 10);

    // A move changes what already stands at the depth. Only the ratio is set, so the character and
    // the matrix must come back as absent rather than as defaults, which would replace the old
    // ones.
    sw::TPlace move;
    move.Depth = 5;
    move.Move = true;
    move.Ratio = 99;
    THeld m{sw::PlaceObject2(move)};
    r = swf::ParsePlaceObject(m.Tag(), 10);
    ASSERT_TRUE(r.Ok());
    EXPECT_TRUE(r->Move);
    EXPECT_FALSE(r->CharacterId);
    EXPECT_FALSE(r->Matrix);
    EXPECT_EQ(r->Ratio, 99);

    // The older tag stores a character and a depth, the newer one only a depth. One parser handles
    // both, so it has to go by the tag code.
    THeld rm1{sw::RemoveObject(4, 2)}, rm2{sw::RemoveObject2(3)};
    auto a = swf::ParseRemoveObject(rm1.Tag());
    auto b = swf::ParseRemoveObject(rm2.Tag());
    // Both results are checked before either is dereferenced.
    ASSERT_TRUE(a.Ok() && b.Ok());
    EXPECT_EQ(a->CharacterId, 4);
    EXPECT_EQ(a->Depth, 2);
    EXPECT_FALSE(b->CharacterId);
    EXPECT_EQ(b->Depth, 3);
}

// Shows where the line lies between failing and keeping: a tag without its full depth gives an
// error, while one that loses only a later optional field is returned without that field.
TEST(PlaceObject, CutShortTagsFailWithTheirContextOrKeepTheHead) {
    sw::TPlace p;
    p.Depth = 1;
    p.CharacterId = 2;
    p.Name = "x";
    p.Blend = sw::TBlendMode::bmScreen;
    THeld full{sw::PlaceObject3(p)};
    // Works on a copy, so the second cut below starts from the full tag again.
    THeld headOnly = full;
    headOnly.Written.Body.resize(3); // flags and half the depth
    auto bad = swf::ParsePlaceObject(headOnly.Tag(), 10);
    ASSERT_FALSE(bad.Ok());
    // The offset is the one THeld puts into each tag, which shows that it reaches the message.
    EXPECT_NE(bad.Error().Message.find("PlaceObject3 (tag 70) at 0x100"), std::string::npos) << bad.Error().Message;
    THeld tail = full;
    // With no fields set that come after the blend mode, its byte is the last of the body, and
    // removing it leaves the name whole.
    tail.Written.Body.pop_back(); // the blend byte
    auto kept = swf::ParsePlaceObject(tail.Tag(), 10);
    ASSERT_TRUE(kept.Ok());
    EXPECT_EQ(kept->Name, "x");
    // The lost field is left unset, so a caller can tell it from a stored normal mode.
    EXPECT_FALSE(kept->BlendMode);
}

TEST(DefineShape, StylesAndRecordsOfEveryVersion) {
    // The same drawing goes through all four versions, so the checks differ only where the format
    // itself does: alpha from version 3, and joins, caps and miter limits in version 4.
    for (int version = 1; version <= 4; ++version) {
        sw::TShapeBuilder b;
        // The alpha of 0x80 is there to be lost in versions 1 and 2, whose colours have no alpha
        // and read back as 255.
        uint32_t solid = b.AddFill(sw::TFill::Solid(sw::TColor::Rgba(0xff000080)));
        uint32_t grad = b.AddFill(sw::TFill::Focal(sw::TSwfMatrix::GradientBox(0, 0, 2000, 2000),
                                                   {{0, sw::TColor::Rgb(0xffffff)}, {255, sw::TColor::Rgb(0x000000)}}, 0.5,
                                                   sw::TSpread::spReflect, sw::TInterpolation::ipLinearRgb));
        sw::TLine line = sw::TLine::Solid(40, sw::TColor::Rgb(0x00ff00));
        line.Join = sw::TJoin::jnMiter;
        // The limit is in 8.8 fixed point, so 512 stands for 2.0, the value checked below.
        line.MiterLimit = 2 * 256;
        line.EndCap = sw::TCap::cpSquare;
        uint32_t l = b.AddLine(line);
        b.SetFill1(solid);
        b.SetLine(l);
        b.Rectangle(0, 0, 2000, 1000);
        b.SetFill1(grad);
        // Index 0 means no line; styles are counted from 1. The circle is therefore drawn with the
        // gradient fill alone.
        b.SetLine(0);
        b.Circle(1000, 1000, 400);
        THeld held{sw::DefineShape(5, b, version)};
        auto r = swf::ParseDefineShape(held.Tag());
        ASSERT_TRUE(r.Ok()) << version;
        const swf::TShape& s = r->Shape;
        EXPECT_EQ(r->CharacterId, 5);
        EXPECT_EQ(s.Version, version);
        ASSERT_EQ(s.FillStyles.size(), 2u) << version;
        ASSERT_EQ(s.LineStyles.size(), 1u) << version;
        EXPECT_EQ(s.FillStyles[0].Color.A, version >= 3 ? 0x80 : 255) << version;
        EXPECT_EQ(s.FillStyles[1].Kind, swf::TFillKind::fkFocalGradient);
        EXPECT_EQ(s.FillStyles[1].Gradient.Spread, swf::TSpreadMode::smReflect);
        EXPECT_EQ(s.FillStyles[1].Gradient.Interpolation, swf::TInterpolation::inLinearRgb);
        EXPECT_DOUBLE_EQ(s.FillStyles[1].Gradient.FocalPoint, 0.5);
        ASSERT_EQ(s.FillStyles[1].Gradient.Stops.size(), 2u);
        EXPECT_EQ(s.LineStyles[0].Width, 40);
        if (version == 4) {
            EXPECT_EQ(s.LineStyles[0].Join, swf::TJoinStyle::jsMiter);
            EXPECT_DOUBLE_EQ(s.LineStyles[0].MiterLimit, 2);
            EXPECT_EQ(s.LineStyles[0].EndCap, swf::TCapStyle::csSquare);
        }
        // Rectangle: a move and four edges; circle: a style change with move and eight curves.
        size_t straight = 0, curved = 0;
        for (const auto& rec : s.Records) {
            // The comparison adds 1 for a match and 0 otherwise, so both kinds are counted in one
            // pass.
            straight += rec.Kind == swf::TShapeRecord::rkStraightEdge;
            curved += rec.Kind == swf::TShapeRecord::rkCurvedEdge;
        }
        EXPECT_EQ(straight, 4u) << version;
        EXPECT_EQ(curved, 8u) << version;
        // The edges of each outline close: deltas sum to zero.
        int32_t dx = 0, dy = 0;
        for (const auto& rec : s.Records)
            if (rec.Kind != swf::TShapeRecord::rkStyleChange) {
                // A curve ends at its control delta plus its anchor delta, so both count towards
                // the distance moved. Style changes are skipped because their moves are not edges.
                // For the rectangle, 2000 right and 2000 left cancel, as do 1000 down and 1000 up.
                dx += rec.ControlDX + rec.AnchorDX;
                dy += rec.ControlDY + rec.AnchorDY;
            }
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
    }
}

TEST(DefineShape, RecordsCutShortKeepTheEdgesBeforeTheCut) {
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x123456))));
    b.Rectangle(0, 0, 400, 400);
    THeld held{sw::DefineShape(1, b, 3)};
    // The end of the body holds the last edges and the end record, so the styles and the first
    // records are untouched by the cut.
    held.Written.Body.resize(held.Written.Body.size() - 3);
    auto r = swf::ParseDefineShape(held.Tag());
    ASSERT_TRUE(r.Ok());
    // The whole rectangle has five records, a style change and four edges. At least one edge must
    // survive and at least one must be lost; the exact number depends on how the writer packs the
    // bits, so only the range is checked.
    EXPECT_GE(r->Shape.Records.size(), 2u);
    EXPECT_LT(r->Shape.Records.size(), 5u);
}

TEST(DefineMorphShape, StartAndEndShareTheirStructure) {
    for (int version : {1, 2}) {
        sw::TShapeBuilder start, end;
        // The builders have no styles of their own here. Index 1 refers to the first entry of the
        // fill list passed to DefineMorphShape, so that list must not be empty.
        start.SetFill1(1);
        start.Rectangle(0, 0, 1000, 1000);
        end.SetFill1(1);
        end.Rectangle(500, 500, 2000, 2000);
        // Each style is a pair, the look at the start and at the end. The two halves differ in
        // colour, and the line's also in width, so a parser that mixed them up would fail below.
        sw::TMorphFill fill{sw::TFill::Solid(sw::TColor::Rgb(0xff0000)), sw::TFill::Solid(sw::TColor::Rgb(0x0000ff))};
        sw::TMorphLine line{sw::TLine::Solid(20, sw::TColor::Rgb(0)), sw::TLine::Solid(60, sw::TColor::Rgb(0xffffff))};
        THeld held{sw::DefineMorphShape(9, {fill}, {line}, start, end, version)};
        auto r = swf::ParseDefineMorphShape(held.Tag());
        ASSERT_TRUE(r.Ok()) << version;
        const swf::TMorphShape& m = r->Morph;
        EXPECT_EQ(r->CharacterId, 9);
        ASSERT_EQ(m.FillStyles.size(), 1u);
        EXPECT_EQ(m.FillStyles[0].Start.Color, (TRgba{255, 0, 0, 255}));
        EXPECT_EQ(m.FillStyles[0].End.Color, (TRgba{0, 0, 255, 255}));
        ASSERT_EQ(m.LineStyles.size(), 1u);
        EXPECT_EQ(m.LineStyles[0].Start.Width, 20);
        EXPECT_EQ(m.LineStyles[0].End.Width, 60);
        // Counts edges and leaves out style changes, since the edges are what the two outlines
        // must have in equal number to be paired.
        auto edges = [](const std::vector<swf::TShapeRecord>& rs) {
            size_t n = 0;
            for (const auto& rec : rs) n += rec.Kind != swf::TShapeRecord::rkStyleChange;
            return n;
        };
        EXPECT_EQ(edges(m.StartRecords), 4u);
        EXPECT_EQ(edges(m.EndRecords), 4u);
    }
}

TEST(BitmapTags, FieldsOfEachKind) {
    // Four bytes for each pixel of a 3 by 2 image, 24 in all, which must agree with the sizes
    // passed to DefineBitsLossless.
    std::vector<uint8_t> rgba(4 * 3 * 2, 0x80);
    // Four bytes are enough, as these checks only look at how the tag is split into fields and do
    // not decode the picture.
    std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xd9};
    std::vector<uint8_t> alpha = {1, 2, 3, 4};
    struct TCase {
        sw::TTag Tag;
        swf::TBitmapFormat Format;
    };
    std::vector<TCase> cases = {
        {sw::DefineBits(1, jpeg), swf::TBitmapFormat::bfBits},
        {sw::DefineBitsJpeg2(1, jpeg), swf::TBitmapFormat::bfJpeg2},
        {sw::DefineBitsJpeg3(1, jpeg, alpha), swf::TBitmapFormat::bfJpeg3},
        {sw::DefineBitsJpeg4(1, jpeg, alpha, 0.5), swf::TBitmapFormat::bfJpeg4},
        {sw::DefineBitsLossless(1, 3, 2, rgba, 1), swf::TBitmapFormat::bfLossless},
        {sw::DefineBitsLossless(1, 3, 2, rgba, 2, sw::TLosslessFormat::lfColormap8), swf::TBitmapFormat::bfLossless2},
    };
    for (const auto& c : cases) {
        THeld held{c.Tag};
        auto r = swf::ParseDefineBitmap(held.Tag());
        ASSERT_TRUE(r.Ok()) << int(c.Format);
        EXPECT_EQ(r->Format, c.Format);
        EXPECT_EQ(r->CharacterId, 1);
        EXPECT_FALSE(r->ImageData.empty());
        if (c.Format == swf::TBitmapFormat::bfJpeg3 || c.Format == swf::TBitmapFormat::bfJpeg4) {
            // The image and its alpha share one body, so a size equal to the input shows that the
            // split falls in the right place.
            EXPECT_EQ(r->ImageData.size(), jpeg.size());
            EXPECT_FALSE(r->AlphaData.empty());
        }
        if (c.Format == swf::TBitmapFormat::bfJpeg4) { EXPECT_DOUBLE_EQ(r->Deblocking, 0.5); }
        if (c.Format == swf::TBitmapFormat::bfLossless2) {
            // The format is the number stored in the tag, and lfColormap8 is 3. Width and height
            // differ, so a swap would show.
            EXPECT_EQ(r->LosslessFormat, 3);
            EXPECT_EQ(r->Width, 3);
            EXPECT_EQ(r->Height, 2);
        }
    }
}

TEST(ControlTags, SmallTagsReadBack) {
    THeld label{sw::FrameLabel("intro", true)};
    auto l = swf::ParseFrameLabel(label.Tag());
    ASSERT_TRUE(l.Ok());
    EXPECT_EQ(l->Name, "intro");
    EXPECT_TRUE(l->NamedAnchor);

    THeld attrs{sw::FileAttributes(sw::faUseNetwork | sw::faHasMetadata)};
    EXPECT_EQ(*swf::ParseFileAttributes(attrs.Tag()), uint32_t(swf::faUseNetwork | swf::faHasMetadata));

    THeld limits{sw::ScriptLimits(1000, 60)};
    auto s = swf::ParseScriptLimits(limits.Tag());
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s->MaxRecursionDepth, 1000);
    EXPECT_EQ(s->ScriptTimeoutSeconds, 60);

    // Names vary in length, so the second entry is right only if the first was read up to its
    // terminator.
    THeld exports{sw::ExportAssets({{3, "ball"}, {4, "box"}})};
    auto e = swf::ParseExportAssets(exports.Tag());
    ASSERT_TRUE(e.Ok());
    ASSERT_EQ(e->Assets.size(), 2u);
    EXPECT_EQ(e->Assets[1], std::make_pair(uint16_t(4), std::string("box")));

    // The rectangle is given as both X values and then both Y values, so 200 is XMax.
    THeld grid{sw::DefineScalingGrid(3, sw::TSwfRect{20, 200, 40, 400})};
    auto g = swf::ParseDefineScalingGrid(grid.Tag());
    ASSERT_TRUE(g.Ok());
    EXPECT_EQ(g->CharacterId, 3);
    EXPECT_EQ(g->Splitter.XMax, 200);

    // The labels follow the scenes in the body, so finding "end" shows that the scene's name was
    // read in full.
    THeld scenes{sw::DefineSceneAndFrameLabelData({{0, "Scene 1"}}, {{2, "end"}})};
    auto sc = swf::ParseSceneAndFrameLabelData(scenes.Tag());
    ASSERT_TRUE(sc.Ok());
    ASSERT_EQ(sc->Labels.size(), 1u);
    EXPECT_EQ(sc->Labels[0].second, "end");

    // One parser serves both tags, but EnableDebugger2 has two reserved bytes before its password,
    // which must be skipped for that code alone.
    THeld protect{sw::Protect("abc")}, debug{sw::EnableDebugger2("xyz")};
    EXPECT_EQ(*swf::ParsePassword(protect.Tag()), "abc");
    EXPECT_EQ(*swf::ParsePassword(debug.Tag()), "xyz");

    THeld bg{sw::SetBackgroundColor(sw::TColor::Rgb(0x102030))};
    // The tag stores three colour bytes and no alpha, so the parser fills in 255.
    EXPECT_EQ(*swf::ParseSetBackgroundColor(bg.Tag()), (TRgba{0x10, 0x20, 0x30, 255}));

    // One byte is too short for the first of the two 16-bit limits, so the parse has to fail and
    // name the tag rather than return zeros.
    THeld empty{sw::TTag{swf::tcScriptLimits, {1}}};
    auto cut = swf::ParseScriptLimits(empty.Tag());
    ASSERT_FALSE(cut.Ok());
    EXPECT_NE(cut.Error().Message.find("ScriptLimits (tag 65) at 0x100"), std::string::npos);
}
