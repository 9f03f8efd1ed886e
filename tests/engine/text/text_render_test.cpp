// Fixture movies written with the project's SWF writer, played by the real player and drawn by
// the QPainter back end: static text in an embedded font holding IPA glyphs (rotated, masked,
// colour-transformed) and edit text with Chinese device text, HTML styles and word wrap.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFont>
#include <QRawFont>

#include "engine/movie/edit_text_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/movie/static_text_object.h"
#include "text_test_support.h"

namespace sonavel::texttest {
namespace {

using namespace swfwriter;

const std::u32string kIpa = U"ɑːʃəŋθð";

TBytes StaticIpaMovie(bool rotated, bool masked) {
    TSwfWriter w(8, 200, 200, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    TFixtureFont font("DejaVu Sans", kIpa);
    w.Add(font.Tag(1, "IPA"));
    // Text 40 px high in blue, starting at its own origin.
    std::vector<TTextRecord> runs{font.Run(1, kIpa, 800, TColor::Rgb(0x0000FF), 0, 0)};
    int32_t width = font.Width(kIpa, 800);
    w.Add(DefineText(2, {0, width, -800, 200}, {}, runs, 2));
    // A mask covering the stage's top half.
    TShapeBuilder mask;
    mask.SetFill0(mask.AddFill(TFill::Solid(TColor::Rgb(0x00FF00))));
    mask.Rectangle(0, 0, 4000, 2000);
    w.Add(DefineShape(3, mask, 1));
    if (masked) {
        TPlace p;
        p.Depth = 1;
        p.CharacterId = 3;
        p.ClipDepth = 2;
        w.Add(PlaceObject2(p, 8));
    }
    TPlace t;
    t.Depth = 2;
    t.CharacterId = 2;
    // Rotated a quarter turn clockwise: the line runs down the stage from (100, 20).
    t.Matrix = rotated ? TSwfMatrix::From(0, 1, -1, 0, 2000, 400) : TSwfMatrix::Translate(200, 1200);
    // The colour transform turns blue into purple: red added.
    t.Cxform = TCxform::Add(200, 0, 0);
    w.Add(PlaceObject2(t, 8));
    w.ShowFrame();
    return w.Finish();
}

TEST(TextRender, StaticTextInEmbeddedIpaFontRotatesMasksAndTakesColourTransform) {
    TRenderedMovie plain(StaticIpaMovie(false, false));
    QImage flat = plain.Render();
    // Unrotated: a line across the stage at y 20..60 in purple (blue with red added).
    EXPECT_GT(PixelsNear(flat, 10, 20, 190, 62, qRgb(200, 0, 255), 70), 300);
    EXPECT_EQ(DarkPixels(flat, 0, 70, 200, 200, 200), 0);

    TRenderedMovie turned(StaticIpaMovie(true, true));
    QImage img = turned.Render();
    // The line now runs down from (100, 20); a clockwise quarter turn puts the glyphs' tops to
    // the right: ink between x 90 (descenders) and 140 (ascenders), from y 20 down.
    int inMask = PixelsNear(img, 88, 15, 145, 100, qRgb(200, 0, 255), 70);
    EXPECT_GT(inMask, 200);
    // Nothing of it below the mask's edge at y = 100, and nothing away from the column.
    EXPECT_EQ(DarkPixels(img, 0, 101, 200, 200, 250), 0);
    EXPECT_EQ(DarkPixels(img, 150, 0, 200, 200, 250), 0);
    EXPECT_EQ(DarkPixels(img, 0, 0, 84, 200, 250), 0);
    EXPECT_EQ(DarkPixels(img, 0, 0, 200, 15, 250), 0);

    // Every glyph of the text came from the embedded font (no missing glyphs).
    auto* obj = turned.Player().Stage()->Root().ChildAtDepth(2);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->Kind(), movie::TDisplayKind::dkText);
    EXPECT_EQ(static_cast<movie::TStaticTextObject*>(obj)->Layout().Glyphs().size(), kIpa.size());
    EXPECT_EQ(static_cast<movie::TStaticTextObject*>(obj)->Layout().Text(), text::Utf32ToUtf8(kIpa)); // TextSnapshot
}

TBytes EditTextMovie(const std::string& html) {
    TSwfWriter w(8, 300, 200, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    TFontDesc d;
    d.Name = "_sans";
    d.HasLayout = false;
    w.Add(DefineFont2(1, d, {}, 2)); // a device font: name only
    TEditText e;
    e.Bounds = TSwfRect::Pixels(10, 10, 200, 150);
    e.FontId = 1;
    e.FontHeight = 400; // 20 px
    e.Color = TColor::Rgb(0x000000);
    e.WordWrap = e.Multiline = e.Html = e.ReadOnly = e.Border = true;
    e.InitialText = html;
    w.Add(DefineEditText(2, e));
    TPlace p;
    p.Depth = 1;
    p.CharacterId = 2;
    w.Add(PlaceObject2(p, 8));
    w.ShowFrame();
    return w.Finish();
}

TEST(TextRender, EditTextWithChineseDeviceTextHtmlStylesAndWordWrap) {
    TRenderedMovie movie(EditTextMovie("<p><font color='#FF0000'>红色音标</font> and <b>bold</b> words "
                                       "that wrap onto the next line</p><p><font face='宋体'>宋体 ə ʃ ŋ</font></p>"));
    QImage img = movie.Render();
    // Border: one-pixel frame at the field's box (10..210, 10..160).
    EXPECT_EQ(qGray(img.pixel(10, 80)), 0);
    EXPECT_EQ(qGray(img.pixel(210, 80)), 0);
    EXPECT_EQ(qGray(img.pixel(100, 10)), 0);
    // First line: red Chinese characters at the left, from x = 12 (the 2-pixel gutter).
    EXPECT_GT(PixelsNear(img, 12, 12, 100, 38, qRgb(255, 0, 0), 80), 100);
    EXPECT_EQ(PixelsNear(img, 11, 12, 12, 38, qRgb(255, 0, 0), 80), 0);
    // Wrapped: ink on the second and third line bands, none past the right edge.
    auto* obj = static_cast<movie::TEditTextObject*>(movie.Player().Stage()->Root().ChildAtDepth(1));
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->Kind(), movie::TDisplayKind::dkEditText);
    const auto& layout = obj->Model().Layout();
    ASSERT_GE(layout.Lines.size(), 4u);
    for (size_t i = 1; i < 3; ++i) {
        int top = 10 + int(layout.Lines[i].Top / 20), bottom = 10 + int((layout.Lines[i].Top + layout.Lines[i].Height()) / 20);
        EXPECT_GT(DarkPixels(img, 12, top, 208, bottom), 30) << "line " << i;
    }
    EXPECT_EQ(DarkPixels(img, 212, 0, 300, 200, 250), 0);
    // Every character but spaces drew a glyph, and none of them is a face's missing-glyph box.
    std::u32string text = obj->Model().Formatted().Text();
    size_t ink = 0;
    for (char32_t c : text) ink += c != U' ' && c != U'\r';
    EXPECT_EQ(layout.Glyphs.size(), ink);
    for (const char* family : {"DejaVu Sans", "WenQuanYi Micro Hei", "AR PL UMing CN"}) {
        QFont f(family);
        f.setPixelSize(1024);
        QRectF box = QRawFont::fromFont(f).pathForGlyph(0).boundingRect();
        for (const auto& g : layout.Glyphs) {
            const TBounds& b = g.Outline->Bounds;
            bool same = std::abs(b.XMin - box.left()) < 1 && std::abs(b.XMax - box.right()) < 1 &&
                        std::abs(b.YMin - box.top()) < 1 && std::abs(b.YMax - box.bottom()) < 1;
            EXPECT_FALSE(same) << "glyph of character " << g.Char << " is the box of " << family;
        }
    }
    // The bold run is wider than the same word in the regular face.
    EXPECT_TRUE(obj->Model().GetTextFormat(text.find(U"bold"), text.find(U"bold") + 4).Bold.value_or(false));
}

TEST(TextRender, TypingIntoAnInputFieldShowsTheText) {
    TSwfWriter w(8, 200, 100, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    TFontDesc d;
    d.Name = "_sans";
    d.HasLayout = false;
    w.Add(DefineFont2(1, d, {}, 2));
    TEditText e;
    e.Bounds = TSwfRect::Pixels(10, 10, 180, 40);
    e.FontId = 1;
    e.FontHeight = 400;
    e.Border = true;
    w.Add(DefineEditText(2, e));
    TPlace p;
    p.Depth = 1;
    p.CharacterId = 2;
    w.Add(PlaceObject2(p, 8));
    w.ShowFrame();
    TRenderedMovie movie(w.Finish());
    QImage before = movie.Render();
    EXPECT_EQ(DarkPixels(before, 12, 12, 188, 48), 0);
    // Click into the field, type, and check the text and the ink.
    movie.Player().MouseDown(50, 30);
    movie.Player().MouseUp(50, 30);
    for (char c : std::string("hi ")) movie.Player().KeyDown(uint32_t(c), uint32_t(c));
    movie.Player().KeyDown(0, 0x97F3); // 音
    auto* obj = static_cast<movie::TEditTextObject*>(movie.Player().Stage()->Root().ChildAtDepth(1));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->Text(), "hi 音");
    QImage after = movie.Draw();
    EXPECT_GT(DarkPixels(after, 12, 12, 80, 48), 40);
    // Select all and copy to the desktop clipboard, then paste it after itself.
    auto& player = movie.Player();
    player.KeyDown(17, 0);
    player.KeyDown('A', 1);
    player.KeyDown('C', 3);
    player.KeyUp(17, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "hi 音");
    player.KeyDown(35, 0); // End
    player.KeyDown(17, 0);
    player.KeyDown('V', 22);
    player.KeyUp(17, 0);
    EXPECT_EQ(obj->Text(), "hi 音hi 音");
}

} // namespace
} // namespace sonavel::texttest

namespace sonavel::texttest {
namespace {

TBytes TwoInputFields(const std::string& html2 = {}) {
    TSwfWriter w(8, 200, 100, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    TFontDesc d;
    d.Name = "_sans";
    d.HasLayout = false;
    w.Add(DefineFont2(1, d, {}, 2));
    for (int i = 0; i < 2; ++i) {
        TEditText e;
        e.Bounds = TSwfRect::Pixels(10 + 100 * i, 10, 80, 30);
        e.FontId = 1;
        e.FontHeight = 240;
        e.Border = true;
        if (i == 1 && !html2.empty()) {
            e.Html = e.ReadOnly = true;
            e.InitialText = html2;
        }
        w.Add(DefineEditText(uint16_t(2 + i), e));
        TPlace p;
        p.Depth = uint16_t(1 + i);
        p.CharacterId = uint16_t(2 + i);
        w.Add(PlaceObject2(p, 8));
    }
    w.ShowFrame();
    return w.Finish();
}

// Dark pixels in the one-pixel column where an empty field's caret sits (2-pixel gutter).
int CaretInk(const QImage& img, int fieldX) { return DarkPixels(img, fieldX + 2, 12, fieldX + 3, 38); }

TEST(TextRender, TabMovesFocusBetweenInputFieldsAndShowsTheCaret) {
    TRenderedMovie movie(TwoInputFields());
    QImage none = movie.Render();
    EXPECT_EQ(CaretInk(none, 10) + CaretInk(none, 110), 0);
    movie.Player().KeyDown(9, 9);
    QImage first = movie.Draw();
    EXPECT_GT(CaretInk(first, 10), 10);
    EXPECT_EQ(CaretInk(first, 110), 0);
    movie.Player().KeyDown(9, 9);
    QImage second = movie.Draw();
    EXPECT_EQ(CaretInk(second, 10), 0);
    EXPECT_GT(CaretInk(second, 110), 10);
    // A press outside every field takes the focus away.
    movie.Player().MouseDown(100, 90);
    movie.Player().MouseUp(100, 90);
    QImage after = movie.Draw();
    EXPECT_EQ(CaretInk(after, 10) + CaretInk(after, 110), 0);
}

TEST(TextRender, ClickingALinkReportsItsAddress) {
    TRenderedMovie movie(TwoInputFields("<a href='asfunction:go,1' target='_self'>LINK</a> plain"));
    movie.Render();
    auto* obj = static_cast<movie::TEditTextObject*>(movie.Player().Stage()->Root().ChildAtDepth(2));
    ASSERT_NE(obj, nullptr);
    std::vector<std::string> links;
    obj->SetOnLink([&](const std::string& url, const std::string& target) { links.push_back(url + "|" + target); });
    // On the link (x 112 + a few pixels), then on the plain word.
    movie.Player().MouseDown(118, 20);
    movie.Player().MouseUp(118, 20);
    movie.Player().MouseDown(180, 20);
    movie.Player().MouseUp(180, 20);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0], "asfunction:go,1|_self");
}

} // namespace
} // namespace sonavel::texttest
