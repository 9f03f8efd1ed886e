// Text layout and the edit-text model over a small embedded font whose glyphs are all half an
// em wide (a 200-twip size gives 100-twip characters), so positions can be computed by hand.
#include <gtest/gtest.h>

#include "engine/text/edit_text_model.h"
#include "engine/text/embedded_font.h"
#include "engine/text/text_decode.h"
#include "engine/text/text_layout.h"

namespace sonavel::text {
namespace {

swf::TFont MonoFont() {
    swf::TFont f;
    f.Version = 2;
    f.Name = "Mono";
    f.HasCodes = true;
    f.HasLayout = true;
    f.Ascent = 768; // 150 twips at a 200-twip size
    f.Descent = 256; // 50 twips
    std::u32string chars = U"abcdefghijklmnopqrstuvwxyz 0123456789ABC.*中文音标ə•";
    for (char32_t c : chars) {
        swf::TFontGlyph g;
        g.Code = uint16_t(c);
        g.Advance = c >= 0x2E80 ? 1024 : 512;
        if (c != U' ') {
            swf::TShapeRecord m;
            m.HasMove = true;
            m.MoveX = 0;
            m.MoveY = -700;
            m.FillStyle0 = 1;
            swf::TShapeRecord e1, e2, e3;
            e1.Kind = e2.Kind = e3.Kind = swf::TShapeRecord::rkStraightEdge;
            e1.AnchorDX = 400;
            e2.AnchorDY = 700;
            e3.AnchorDX = -400;
            e3.AnchorDY = -700;
            g.Records = {m, e1, e2, e3};
        }
        f.Glyphs.push_back(g);
    }
    return f;
}

class TOneFont final : public TFontResolver {
public:
    TOneFont() : Font(MonoFont()) {}
    TLayoutFont* Resolve(const TCharFormat&) override { return &Font; }
    TEmbeddedFont Font;
};

TFormattedText Text(const std::string& s, double size = 200) {
    TFormattedText t;
    TCharFormat f;
    f.Size = size;
    t.SetDefaultFormat(f);
    t.Append(NormaliseNewlines(Utf8ToUtf32(s)), f);
    return t;
}

TEST(TextLayout, GutterBaselineAndLineHeight) {
    TOneFont fonts;
    auto l = LayoutText(Text("ab\rc"), {2000, false, false}, fonts);
    ASSERT_EQ(l.Lines.size(), 2u);
    EXPECT_DOUBLE_EQ(l.Lines[0].Top, 40);                 // 2-pixel gutter
    EXPECT_DOUBLE_EQ(l.Lines[0].Baseline(), 40 + 150); // ascent 768/1024 of 200 twips
    EXPECT_DOUBLE_EQ(l.Lines[1].Top, 40 + 200);           // ascent + descent, no leading
    ASSERT_EQ(l.Glyphs.size(), 3u);
    EXPECT_DOUBLE_EQ(l.Glyphs[0].X, 40);
    EXPECT_DOUBLE_EQ(l.Glyphs[1].X, 140);
    EXPECT_DOUBLE_EQ(l.Glyphs[2].X, 40);
    EXPECT_DOUBLE_EQ(l.TextWidth, 200);
    EXPECT_DOUBLE_EQ(l.TextHeight, 400);
}

TEST(TextLayout, WordWrapBreaksAtSpacesBetweenIdeographsAndInsideLongWords) {
    TOneFont fonts;
    struct TCase {
        const char* Text;
        double Width; // field width in twips (the text gets 80 less)
        std::vector<std::string> Lines;
    } cases[] = {
        {"ab cd ef", 80 + 500, {"ab cd ", "ef"}},
        {"ab cd ef", 80 + 200, {"ab ", "cd ", "ef"}},
        {"abcdefgh", 80 + 300, {"abc", "def", "gh"}},
        {"中文音标", 80 + 400, {"中文", "音标"}},
        {"ab中文", 80 + 300, {"ab", "中", "文"}},
        {"a\r\rb", 80 + 1000, {"a\r", "\r", "b"}},
    };
    for (const auto& c : cases) {
        auto t = Text(c.Text);
        auto l = LayoutText(t, {c.Width, true, false}, fonts);
        std::vector<std::string> got;
        for (const auto& line : l.Lines) got.push_back(Utf32ToUtf8(t.Text().substr(line.Begin, line.End - line.Begin)));
        EXPECT_EQ(got, c.Lines) << c.Text;
    }
}

TEST(TextLayout, AlignmentMarginsIndentAndLeading) {
    TOneFont fonts;
    for (auto [align, x] : {std::pair{TTextAlign::taLeft, 40.0}, {TTextAlign::taCenter, 40 + 400.0},
                            {TTextAlign::taRight, 40 + 800.0}}) {
        auto t = Text("ab");
        TTextFormat f;
        f.Align = align;
        t.ApplyFormat(0, 2, f);
        auto l = LayoutText(t, {80 + 1000, false, false}, fonts);
        EXPECT_DOUBLE_EQ(l.Glyphs[0].X, x);
    }
    auto t = Text("ab cd\rx");
    TTextFormat f;
    f.LeftMargin = 100;
    f.Indent = 50;
    f.Leading = 40;
    t.ApplyFormat(0, 1, f); // paragraph fields reach the whole first paragraph
    auto l = LayoutText(t, {80 + 100 + 50 + 300, true, false}, fonts);
    ASSERT_EQ(l.Lines.size(), 3u);
    EXPECT_DOUBLE_EQ(l.Lines[0].Left, 40 + 150); // margin and first-line indent
    EXPECT_DOUBLE_EQ(l.Lines[1].Left, 40 + 100); // margin only
    EXPECT_DOUBLE_EQ(l.Lines[1].Top, 40 + 240);  // leading added
    EXPECT_DOUBLE_EQ(l.Lines[2].Left, 40);
}

TEST(TextLayout, CaretPositionsAndHitTest) {
    TOneFont fonts;
    auto l = LayoutText(Text("abc\rde"), {2000, false, false}, fonts);
    EXPECT_DOUBLE_EQ(l.CharX[2], 240);
    EXPECT_EQ(l.LineOf(5), 1u);
    EXPECT_DOUBLE_EQ(l.CharX[6], 240); // after "de"
    EXPECT_EQ(l.HitTest(145, 100), 1u);
    EXPECT_EQ(l.HitTest(1000, 100), 3u); // past the line's end: before its break
    EXPECT_EQ(l.HitTest(0, 300), 4u);
}

TEST(TextLayout, MissingGlyphDrawsNothingAndTakesNoRoom) {
    TOneFont fonts;
    auto l = LayoutText(Text("aʒb"), {2000, false, false}, fonts); // ʒ is not in the font
    ASSERT_EQ(l.Glyphs.size(), 2u);
    EXPECT_DOUBLE_EQ(l.Glyphs[1].X, 140);
}

TEST(TextLayout, ListItemsShowABulletOnTheirFirstLine) {
    TOneFont fonts;
    TFormattedText t;
    TCharFormat item, plain;
    item.Size = plain.Size = 200;
    item.Bullet = true;
    item.Color = {1, 2, 3, 255};
    t.Append(U"ab cd\r", item);
    t.Append(U"e", plain);
    auto l = LayoutText(t, {40 + 720 + 300, true, false}, fonts); // "ab" and "cd" wrap apart
    ASSERT_EQ(l.Lines.size(), 3u);
    std::vector<const TLaidGlyph*> bullets;
    for (const TLaidGlyph& g : l.Glyphs)
        if (g.Char == kNoChar) bullets.push_back(&g);
    ASSERT_EQ(bullets.size(), 1u); // not on the wrapped line, not on the plain paragraph
    EXPECT_DOUBLE_EQ(bullets[0]->X, 40 + (720 - 100) / 2.0); // centred in the room left for it
    EXPECT_DOUBLE_EQ(bullets[0]->Baseline, l.Lines[0].Baseline());
    EXPECT_EQ(bullets[0]->Color, item.Color);
    EXPECT_DOUBLE_EQ(l.Lines[0].Left, 40 + 720);
}

swf::TEditText Field(double w, double h) {
    swf::TEditText e;
    e.Bounds = {0, int32_t(w), 0, int32_t(h)};
    e.FontHeight = 200;
    e.Multiline = true;
    return e;
}

TEST(EditTextModel, TypingEditingAndLimits) {
    TOneFont fonts;
    TCharFormat f;
    f.Size = 200;
    TEditTextModel m(Field(2000, 400), 8, f, fonts);
    TMemoryClipboard clip;
    for (char32_t c : std::u32string(U"abc")) EXPECT_TRUE(m.TypeChar(c));
    EXPECT_EQ(m.Text(), "abc");
    EXPECT_TRUE(m.KeyDown(fkBackspace, false, false, &clip));
    m.KeyDown(fkHome, false, false, &clip);
    EXPECT_TRUE(m.KeyDown(fkDelete, false, false, &clip));
    EXPECT_EQ(m.Text(), "b");
    m.KeyDown(fkEnd, false, false, &clip);
    EXPECT_TRUE(m.TypeChar(U'\r'));
    EXPECT_TRUE(m.TypeChar(U'中'));
    EXPECT_EQ(m.Text(), "b\r中");
    // Select all, copy, paste twice.
    m.KeyDown('A', false, true, &clip);
    m.KeyDown('C', false, true, &clip);
    EXPECT_EQ(clip.Text(), "b\r中");
    m.KeyDown(fkEnd, false, true, &clip);
    EXPECT_TRUE(m.KeyDown('V', false, true, &clip));
    EXPECT_EQ(m.Text(), "b\r中b\r中");
    // Shift+Left selects; typing replaces the selection.
    m.KeyDown(fkLeft, true, false, &clip);
    m.KeyDown(fkLeft, true, false, &clip);
    EXPECT_EQ(m.SelectionEnd() - m.SelectionBegin(), 2u);
    EXPECT_TRUE(m.TypeChar(U'x'));
    EXPECT_EQ(m.Text(), "b\r中bx");

    m.SetText("");
    m.SetMaxChars(3);
    m.SetRestrict("a-c");
    for (char32_t c : std::u32string(U"abzcab")) m.TypeChar(c);
    EXPECT_EQ(m.Text(), "abc");
    m.SetMultiline(false);
    m.SetMaxChars(std::nullopt);
    m.SetRestrict("^bB");
    EXPECT_FALSE(m.TypeChar(U'\r'));
    EXPECT_FALSE(m.TypeChar(U'b'));
    EXPECT_TRUE(m.TypeChar(U'z'));
    m.SetEditable(false);
    EXPECT_FALSE(m.TypeChar(U'a'));
    EXPECT_FALSE(m.KeyDown(fkBackspace, false, false, &clip));
}

TEST(EditTextModel, RestrictReadsRangesEscapesAndCaseAsFlashPlayerDoes) {
    struct TCase {
        const char* Restrict;
        const char32_t* Typed;
        const char* Kept;
    } cases[] = {
        {"false", U"aAz", "aa"},          // a letter left out comes in as its other case
        {"b-a", U"abB", "bb"},            // a reversed range is its first character
        {"-b", U"ab c", "ab C"},          // a leading dash starts from code 0
        {"a-b-A", U"aB0^", "ab0"},        // as does a dash right after a range
        {"b-----", U"ab-", "b"},          // dashes run together; a trailing one is ignored
        {"a\\", U"a\\", "a"},             // so is a trailing backslash
        {"\\^-\\\\", U"^\\", "^"},         // escaped ends, reversed
        {"a^b^c", U"abc", "ac"},
        {"^\\^", U"a^", "a"},
    };
    TOneFont fonts;
    TCharFormat f;
    f.Size = 200;
    for (const TCase& c : cases) {
        TEditTextModel m(Field(2000, 400), 8, f, fonts);
        m.SetEditable(true);
        m.SetRestrict(c.Restrict);
        for (const char32_t* p = c.Typed; *p; ++p) m.TypeChar(*p);
        EXPECT_EQ(m.Text(), c.Kept) << c.Restrict;
    }
}

TEST(EditTextModel, ScrollAutoSizeAndPassword) {
    TOneFont fonts;
    TCharFormat f;
    f.Size = 200;
    // Room for two lines (80 twips of gutter + 2 * 200).
    TEditTextModel m(Field(2000, 480), 8, f, fonts);
    m.SetText("1\r2\r3\r4\r5");
    EXPECT_EQ(m.Layout().Lines.size(), 5u);
    EXPECT_EQ(m.MaxScroll(), 4);
    EXPECT_EQ(m.BottomScroll(), 2);
    m.SetScroll(9);
    EXPECT_EQ(m.Scroll(), 4);
    EXPECT_EQ(m.BottomScroll(), 5);
    m.SetText("1\r2\r3\r4\r5\r"); // the empty line after a final break is not scrolled to...
    EXPECT_EQ(m.MaxScroll(), 4);
    TEditTextModel old(Field(2000, 480), 6, f, fonts); // ...except in movies before SWF 8
    old.SetText("1\r2\r3\r4\r5\r");
    EXPECT_EQ(old.MaxScroll(), 5);
    m.SetText("a");
    EXPECT_EQ(m.Scroll(), 1); // shorter text pulls the scroll back

    m.SetAutoSize(TAutoSize::asCenter);
    m.SetText("abcd");
    TBounds b = m.Bounds();
    EXPECT_DOUBLE_EQ(b.XMax - b.XMin, 400 + 80);
    EXPECT_DOUBLE_EQ(b.XMin, (2000 - 480) / 2.0);
    EXPECT_DOUBLE_EQ(b.YMax - b.YMin, 200 + 80);

    m.SetPassword(true);
    m.SetText("ab");
    EXPECT_EQ(m.Text(), "ab");
    EXPECT_EQ(m.Layout().Glyphs.size(), 2u); // drawn as two '*'
}

TEST(EditTextModel, Swf7HtmlStartsFromLeftAlignedParagraphs) {
    TOneFont fonts;
    TCharFormat f;
    f.Size = 200;
    f.Align = TTextAlign::taCenter;
    for (uint8_t version : {7, 8}) {
        TEditTextModel m(Field(2000, 1000), version, f, fonts);
        m.SetHtml(true);
        m.SetHtmlText("a");
        TTextAlign want = version <= 7 ? TTextAlign::taLeft : TTextAlign::taCenter;
        EXPECT_EQ(m.GetTextFormat(0, 1).Align, want) << int(version);
        EXPECT_EQ(m.NewTextFormat().Align, want) << int(version);
    }
}

TEST(EditTextModel, HtmlTextFormatsAndMouseSelection) {
    TOneFont fonts;
    TCharFormat f;
    f.Size = 200;
    f.Font = "Mono";
    swf::TEditText tag = Field(2000, 1000);
    tag.Html = true;
    TEditTextModel m(tag, 8, f, fonts);
    m.SetHtmlText("<p>ab<b>cd</b></p>");
    EXPECT_EQ(m.Text(), "abcd\r"); // a multiline field ends the paragraph
    EXPECT_FALSE(m.GetTextFormat(0, 4).Bold.has_value()); // mixed
    EXPECT_TRUE(m.GetTextFormat(2, 4).Bold.value_or(false));
    TTextFormat red;
    red.Color = TRgba{255, 0, 0, 255};
    m.SetTextFormat(0, 1, red);
    EXPECT_NE(m.HtmlText().find("COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">a<FONT COLOR=\"#000000\">b<B>cd</B></FONT>"),
              std::string::npos)
        << m.HtmlText();
    // Press before 'b', drag past 'd'.
    m.SetFocused(true);
    m.MouseDown({140, 100}, false);
    m.MouseDrag({1000, 100});
    m.MouseUp();
    EXPECT_EQ(m.SelectionBegin(), 1u);
    EXPECT_EQ(m.SelectionEnd(), 4u);
    m.SetSelectable(false);
    m.MouseDown({40, 100}, false);
    EXPECT_EQ(m.SelectionBegin(), 1u);
}

} // namespace
} // namespace sonavel::text
