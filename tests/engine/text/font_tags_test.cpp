// Font and text tags written by the project's SWF writer and read back by the parse functions,
// and the same tags cut short.
#include <gtest/gtest.h>

#include "engine/swf/font_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/text_tags.h"
#include "tools/swfwriter/swfwriter.h"

namespace sonavel {
namespace {

using namespace swfwriter;

// Each test has the writer build a tag, or spells out its bytes, passes it through Engine to a
// parse function and compares the fields that come back with the values put in. Engine hands on
// the body as a span over the writer's bytes, so the writer's tag has to outlive the parse; a
// temporary built in the same expression does. Its cut argument drops bytes from the end and is
// clamped to the body's size, so a cut of 20 on a 12-byte body gives an empty span instead of a
// wrapped length. The parse functions return a result that has to be Ok() before its fields are
// read.
swf::TTag Engine(const swfwriter::TTag& t, size_t cut = 0) {
    swf::TTag e;
    e.Code = t.Code;
    e.Body = std::span<const uint8_t>(t.Body.data(), t.Body.size() - std::min(cut, t.Body.size()));
    return e;
}

// One outline has straight edges only and the other has a curve, so both edge kinds pass through
// the shape records. The second advance, 20480, is a whole em at DefineFont3's scale.
std::vector<TGlyph> TwoGlyphs() {
    std::vector<TGlyph> glyphs(2);
    glyphs[0].Code = 0x0259; // ə
    glyphs[0].Outline.SetFill0(1);
    glyphs[0].Outline.Rectangle(0, -10000, 8000, 10000);
    glyphs[0].Advance = 9000;
    glyphs[1].Code = 0x4E2D; // 中
    glyphs[1].Outline.SetFill0(1);
    glyphs[1].Outline.MoveTo(0, 0);
    // The pen is at (0, 0), so the control point's absolute position equals its delta from the
    // start. That is why the reader's ControlDX and ControlDY can be compared with 5000 and -15000
    // directly.
    glyphs[1].Outline.CurveTo(5000, -15000, 10000, 0);
    glyphs[1].Outline.LineTo(0, 0);
    glyphs[1].Advance = 20480;
    return glyphs;
}

TEST(FontTags, DefineFont3WithLayoutAndKerningReadsBack) {
    TFontDesc d;
    d.Name = "Charis IPA";
    d.Bold = true;
    d.Ascent = 18000;
    d.Descent = 4000;
    d.Leading = 200;
    // The pair names characters by code, not by glyph index. The negative adjustment shows that
    // the value is read back as signed.
    d.Kerning = {{0x0259, 0x4E2D, -300}};
    // 7 is the font id and the final 3 picks the DefineFont3 form, which the reader reports as
    // Version.
    auto tag = DefineFont2(7, d, TwoGlyphs(), 3);
    auto font = swf::ParseDefineFont2(Engine(tag));
    ASSERT_TRUE(font.Ok()) << font.Error().Message;
    EXPECT_EQ(font->Id, 7);
    EXPECT_EQ(font->Version, 3);
    // DefineFont3 stores coordinates at 20 times the older scale: 1024 * 20 = 20480.
    EXPECT_EQ(font->EmSquare(), 20480.0);
    EXPECT_EQ(font->Name, "Charis IPA");
    EXPECT_TRUE(font->Bold);
    EXPECT_FALSE(font->Italic);
    ASSERT_EQ(font->Glyphs.size(), 2u);
    EXPECT_EQ(font->Glyphs[0].Code, 0x0259);
    EXPECT_EQ(font->Glyphs[1].Code, 0x4E2D);
    ASSERT_TRUE(font->HasLayout);
    EXPECT_EQ(font->Ascent, 18000);
    EXPECT_EQ(font->Descent, 4000);
    EXPECT_EQ(font->Leading, 200);
    EXPECT_EQ(font->Glyphs[0].Advance, 9000);
    EXPECT_EQ(font->Glyphs[1].Advance, 20480);
    ASSERT_EQ(font->Kerning.size(), 1u);
    EXPECT_EQ(font->Kerning[0].Adjustment, -300);
    // Outlines: a move and four edges for the box; the curve keeps its control point.
    const auto& box = font->Glyphs[0].Records;
    // A lower bound, so extra records do not fail the test. It is an assert because box[0] is read
    // next.
    ASSERT_GE(box.size(), 5u);
    EXPECT_TRUE(box[0].HasMove);
    EXPECT_EQ(box[0].MoveY, -10000);
    const auto& arc = font->Glyphs[1].Records;
    bool curve = false;
    // A later curved edge would overwrite the result of an earlier one. This glyph was built with
    // a single CurveTo, so one match decides it.
    for (const auto& r : arc)
        if (r.Kind == swf::TShapeRecord::rkCurvedEdge) curve = r.ControlDX == 5000 && r.ControlDY == -15000;
    EXPECT_TRUE(curve);
}

TEST(FontTags, DefineFontTakesCodesFromFontInfo) {
    auto glyphs = TwoGlyphs();
    for (auto& g : glyphs) g.Advance = 0;
    auto font = swf::ParseDefineFont(Engine(DefineFont1(3, glyphs)));
    ASSERT_TRUE(font.Ok()) << font.Error().Message;
    EXPECT_EQ(font->Glyphs.size(), 2u);
    // DefineFont stores outlines but no character codes, so the codes set by TwoGlyphs are gone
    // until a font info tag supplies them.
    EXPECT_FALSE(font->HasCodes);
    TFontDesc d;
    d.Name = "Song";
    d.Italic = true;
    for (int version : {1, 2}) {
        // Codes are listed in glyph order: the second one, 0x4E2D, has to end up on Glyphs[1].
        auto info = swf::ParseDefineFontInfo(Engine(DefineFontInfo(3, d, {0x0259, 0x4E2D}, version)));
        ASSERT_TRUE(info.Ok()) << info.Error().Message;
        EXPECT_EQ(info->Version, version);
        // Each version starts from a fresh copy without codes. Reusing one font would let version
        // 2 pass on what version 1 had filled in.
        swf::TFont copy = *font;
        swf::ApplyFontInfo(copy, *info);
        EXPECT_EQ(copy.Name, "Song");
        EXPECT_TRUE(copy.Italic);
        EXPECT_TRUE(copy.HasCodes);
        EXPECT_EQ(copy.Glyphs[1].Code, 0x4E2D);
    }
}

TEST(FontTags, StaticTextRunsKeepFontColourOffsetsAndAdvances) {
    std::vector<swfwriter::TTextRecord> records(2);
    records[0].FontId = 7;
    records[0].Height = 480;
    records[0].Color = TColor::Rgba(0x11223380);
    records[0].XOffset = 100;
    records[0].YOffset = 400;
    // Pairs of glyph index and advance in twips. The -20 checks that a backward step keeps its
    // sign.
    records[0].Glyphs = {{0, 300}, {1, -20}};
    records[1].YOffset = 900; // same font, next line
    records[1].Glyphs = {{1, 480}};
    // Bounds are given as XMin, XMax, YMin, YMax. The last argument picks DefineText2, whose
    // colours carry alpha.
    auto tag = DefineText(9, {0, 2000, 0, 1000}, TSwfMatrix::Translate(40, 60), records, 2);
    auto text = swf::ParseDefineText(Engine(tag));
    ASSERT_TRUE(text.Ok()) << text.Error().Message;
    EXPECT_EQ(text->Id, 9);
    EXPECT_EQ(text->Matrix.Tx, 40);
    ASSERT_EQ(text->Records.size(), 2u);
    const auto& r0 = text->Records[0];
    // An absent id becomes 0 and fails the comparison with 7, where dereferencing an empty
    // optional would be undefined.
    EXPECT_EQ(r0.FontId.value_or(0), 7);
    EXPECT_EQ(r0.Height.value_or(0), 480);
    ASSERT_TRUE(r0.Color);
    // The packed colour is in RRGGBBAA order, so the low byte of 0x11223380 is the alpha.
    EXPECT_EQ(r0.Color->A, 0x80);
    EXPECT_EQ(r0.XOffset.value_or(0), 100);
    ASSERT_EQ(r0.Glyphs.size(), 2u);
    EXPECT_EQ(r0.Glyphs[1].Advance, -20);
    // The parser leaves an unset field empty instead of copying it from the run before, so whoever
    // draws the records has to carry the font along.
    EXPECT_FALSE(text->Records[1].FontId);
    EXPECT_EQ(text->Records[1].YOffset.value_or(0), 900);

    // DefineText (1) stores RGB: alpha is opaque.
    auto v1 = swf::ParseDefineText(Engine(DefineText(9, {0, 2000, 0, 1000}, {}, records, 1)));
    ASSERT_TRUE(v1.Ok());
    EXPECT_EQ(v1->Records[0].Color->A, 255);
    // 0x33 is the third colour byte. The writer's alpha of 0x80 is not stored in this form and
    // must not turn up in another channel.
    EXPECT_EQ(v1->Records[0].Color->B, 0x33);
}

TEST(FontTags, EditTextReadsEveryFlagAndField) {
    swfwriter::TEditText e;
    e.Bounds = {-40, 4000, 0, 1200};
    e.FontId = 7;
    e.FontHeight = 360;
    e.Color = TColor::Rgba(0xFF000080);
    e.MaxLength = 12;
    e.HasLayout = true;
    e.Align = swfwriter::TTextAlign::taCenter;
    e.LeftMargin = 20;
    e.RightMargin = 40;
    e.Indent = 60;
    e.Leading = -20;
    e.VariableName = "_root.answer";
    e.InitialText = "<b>音标</b>";
    e.WordWrap = e.Multiline = e.Password = e.ReadOnly = e.AutoSize = e.NoSelect = e.Border = e.WasStatic =
        e.Html = e.UseOutlines = true;
    auto t = swf::ParseDefineEditText(Engine(DefineEditText(5, e)));
    ASSERT_TRUE(t.Ok()) << t.Error().Message;
    EXPECT_EQ(t->Bounds.XMin, -40);
    EXPECT_TRUE(t->WordWrap && t->Multiline && t->Password && t->ReadOnly && t->AutoSize && t->NoSelect &&
                t->Border && t->WasStatic && t->Html && t->UseOutlines);
    EXPECT_EQ(t->FontId.value_or(0), 7);
    EXPECT_EQ(t->FontHeight, 360);
    EXPECT_EQ(t->Color->A, 0x80);
    EXPECT_EQ(t->MaxLength.value_or(0), 12);
    EXPECT_EQ(t->Align, swf::TTextAlign::taCenter);
    EXPECT_EQ(t->LeftMargin, 20);
    EXPECT_EQ(t->RightMargin, 40);
    EXPECT_EQ(t->Indent, 60);
    EXPECT_EQ(t->Leading, -20);
    EXPECT_EQ(t->VariableName, "_root.answer");
    // The markup comes back as written: parsing the tag does not interpret the HTML, even with the
    // Html flag set.
    EXPECT_EQ(t->InitialText.value_or(""), "<b>音标</b>");

    // Only the bounds are set here. Fields that were not written must come back as empty
    // optionals, so that "no font" differs from font 0 and "no text" from an empty string.
    swfwriter::TEditText plain;
    plain.Bounds = {0, 100, 0, 100};
    auto p = swf::ParseDefineEditText(Engine(DefineEditText(6, plain)));
    ASSERT_TRUE(p.Ok());
    EXPECT_FALSE(p->FontId);
    EXPECT_FALSE(p->InitialText);
    EXPECT_FALSE(p->HasLayout || p->Html || p->WordWrap);
}

// Tags cut short: the parse either fails with a message or keeps what was whole; it never
// reads past the body.
TEST(FontTags, CutShortTagsFailOrKeepWholeParts) {
    TFontDesc d;
    d.Name = "F";
    d.Ascent = 100;
    auto font = DefineFont2(1, d, TwoGlyphs(), 3);
    std::vector<swfwriter::TTextRecord> records(1);
    records[0].FontId = 1;
    records[0].Glyphs = {{0, 10}, {1, 10}, {0, 10}};
    auto text = DefineText(2, {0, 100, 0, 100}, {}, records, 2);
    swfwriter::TEditText e;
    e.Bounds = {0, 100, 0, 100};
    e.InitialText = "hello";
    auto edit = DefineEditText(3, e);
    // A cut of 0 would be the whole tag, and stopping below the size leaves at least one byte. The
    // font is sampled at every third length; the two shorter loops below try each one.
    for (size_t cut = 1; cut < font.Body.size(); cut += 3) {
        auto f = swf::ParseDefineFont2(Engine(font, cut));
        if (f.Ok()) { EXPECT_LE(f->Glyphs.size(), 2u); }
    }
    for (size_t cut = 1; cut < text.Body.size(); ++cut) {
        auto t = swf::ParseDefineText(Engine(text, cut));
        if (t.Ok()) {
            // The record was written with three glyphs, so a larger count could only come from
            // bytes that are not there.
            for (auto& r : t->Records) EXPECT_LE(r.Glyphs.size(), 3u);
        }
    }
    for (size_t cut = 1; cut < edit.Body.size(); ++cut) {
        auto t = swf::ParseDefineEditText(Engine(edit, cut));
        // Five is the length of "hello"; a shorter text is accepted.
        if (t.Ok() && t->InitialText) { EXPECT_LE(t->InitialText->size(), 5u); }
    }
    // Cutting size - 3 leaves exactly three bytes. The second parse runs only if the first
    // succeeded, so the arrow never reaches into a failed result.
    EXPECT_FALSE(swf::ParseDefineFont2(Engine(font, font.Body.size() - 3)).Ok() &&
                 swf::ParseDefineFont2(Engine(font, font.Body.size() - 3))->Glyphs.size() > 2);
}

TEST(FontTags, NameAlignZonesAndTextSettingsReadBack) {
    auto n = swf::ParseDefineFontName(Engine(DefineFontName(4, "Doulos SIL", "(c) SIL")));
    ASSERT_TRUE(n.Ok());
    EXPECT_EQ(n->FontId, 4);
    EXPECT_EQ(n->Name, "Doulos SIL");
    EXPECT_EQ(n->Copyright, "(c) SIL");

    // CSMTextSettings: id 9, advanced anti-aliasing, sub-pixel grid fit, thickness 1.5, sharpness -2.
    swfwriter::TTag csm{swf::tcCsmTextSettings, {9, 0, 0x40 | 0x10, 0, 0, 0xC0, 0x3F, 0, 0, 0, 0xC0, 0}};
    auto s = swf::ParseCsmTextSettings(Engine(csm));
    ASSERT_TRUE(s.Ok());
    EXPECT_EQ(s->TextId, 9);
    // The flag byte is 0x50, or 01 010 000 in binary: the top two bits give 1 here and the next
    // three give the grid fit of 2.
    EXPECT_EQ(s->UseFlashType, 1);
    EXPECT_EQ(s->GridFit, 2);
    EXPECT_FLOAT_EQ(s->Thickness, 1.5f);
    EXPECT_FLOAT_EQ(s->Sharpness, -2.0f);

    // Two glyphs' zones: two zone data each (float16 pairs), then the mask byte.
    swfwriter::TTag zones{swf::tcDefineFontAlignZones, {4, 0, 0x40}};
    // A glyph takes 1 + 8 + 1 = 10 bytes: the count, two entries of two 2-byte floats, and the
    // mask.
    for (int g = 0; g < 2; ++g) {
        zones.Body.push_back(2);
        for (int k = 0; k < 8; ++k) zones.Body.push_back(0);
        zones.Body.push_back(0x03);
    }
    auto z = swf::ParseDefineFontAlignZones(Engine(zones));
    ASSERT_TRUE(z.Ok());
    EXPECT_EQ(z->CsmTableHint, 1);
    // The call passes no glyph count, so the number of zones has to follow from the 20 bytes after
    // the three-byte header.
    ASSERT_EQ(z->Zones.size(), 2u);
    EXPECT_TRUE(z->Zones[1].MaskX && z->Zones[1].MaskY);
}

} // namespace
} // namespace sonavel
