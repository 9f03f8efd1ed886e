// The HTML subset of text fields: what text and formats a source gives, and what htmlText
// writes back.
#include <gtest/gtest.h>

#include "engine/text/html_text.h"
#include "engine/text/text_decode.h"

namespace sonavel::text {
namespace {

// The tests turn HTML into a TFormattedText with ParseHtml, then look at its plain text, at the
// format of single characters, or at the HTML that ToHtml writes from it. Parse starts from a
// default TCharFormat and default options, under which paragraph breaks are kept; tests that need
// another base font or a single-line field build their own options in a lambda. Paragraph breaks
// are characters of the text with formats of their own, so they count in FormatAt indices and can
// show up in the written markup as empty elements. Sizes and distances are pixels in HTML and
// twips in the formats, 20 to a pixel.
TFormattedText Parse(const std::string& html, const TStyleSheet* sheet = nullptr, bool condense = false) {
    TFormattedText t;
    THtmlOptions o;
    o.StyleSheet = sheet;
    o.CondenseWhite = condense;
    ParseHtml(html, TCharFormat{}, o, t);
    return t;
}

// Replacing byte by byte works on UTF-8, because a byte equal to '\r' cannot occur inside a
// multi-byte character. A literal '|' in a source would look the same as a break.
std::string Plain(const TFormattedText& t) {
    std::string s = Utf32ToUtf8(t.Text());
    for (char& c : s)
        if (c == '\r') c = '|';
    return s;
}

// The break comes from the closing tag, which is why "<p>unclosed" has none while "<p>a</p>" ends
// in one. Unknown entities and a lone '<' stay as text, whereas unknown tags vanish and leave
// their content.
TEST(HtmlText, TextOfTagsEntitiesAndBreaks) {
    struct TCase {
        const char* Html;
        const char* Text; // '|' stands for the paragraph break '\r'
    } cases[] = {
        {"plain", "plain"},
        {"<p>one</p><p>two</p>", "one|two|"},
        {"<br>start", "|start"},
        {"a<br/>b<BR>c", "a|b|c"},
        {"<li>x</li><li>y</li>", "x|y|"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;&#65;&#x42;&nbsp;", "<b> & \"q\" 'AB\xC2\xA0"},
        {"a &bogus; b", "a &bogus; b"},
        {"<unknown attr=1>kept</unknown>", "kept"},
        {"<font face='x'>音标 ɑː</font>", "音标 ɑː"},
        {"line\nbreak", "line|break"},
        {"<p>a</p>", "a|"},
        {" <p>a</p> <p>b</p> ", " a| b| "},
        {"a < b", "a < b"},
        {"<!-- note -->x", "x"},
        {"<textformat leading='2'><p>t</p></textformat>", "t|"},
        {"<p>unclosed", "unclosed"},
    };
    for (const auto& c : cases) EXPECT_EQ(Plain(Parse(c.Html)), c.Text) << c.Html;
    // Condensing turns a run of white space, newline included, into one space. The run at the
    // start is dropped and the one at the end is kept, so the newline makes no paragraph here.
    EXPECT_EQ(Plain(Parse("  a \n  b  ", nullptr, true)), "a b ");
}

TEST(HtmlText, TagsSetFormats) {
    // The characters are R, B, I, U, L, S at 0 to 5, the paragraph's break at 6, the list item's
    // text at 7 and its break at 8.
    auto t = Parse("<p align='center'><font face='_sans' size='20' color='#ff0000'>R</font>"
                   "<b>B</b><i>I</i><u>U</u><a href='http://x/' target='_blank'>L</a>"
                   "<font size='+4'>S</font></p><textformat indent='5' leftmargin='3' blockindent='7' "
                   "leading='4' tabstops='10,20'><li>•</li></textformat>");
    const TCharFormat& r = t.FormatAt(0);
    EXPECT_EQ(r.Font, "_sans");
    EXPECT_EQ(r.Size, 400);
    EXPECT_EQ(r.Color, (TRgba{255, 0, 0, 255}));
    EXPECT_EQ(r.Align, TTextAlign::taCenter);
    EXPECT_TRUE(t.FormatAt(1).Bold);
    EXPECT_TRUE(t.FormatAt(2).Italic);
    EXPECT_TRUE(t.FormatAt(3).Underline);
    EXPECT_EQ(t.FormatAt(4).Url, "http://x/");
    EXPECT_EQ(t.FormatAt(4).Target, "_blank");
    // "+4" adds to the size around the tag, the default 12 pixels (240 twips), and not to the 20
    // of the font element closed earlier.
    EXPECT_EQ(t.FormatAt(5).Size, 240 + 80);
    EXPECT_FALSE(t.FormatAt(5).Bold); // closed tags restore the format
    // The last character is the list item's break, so this also shows that breaks carry the
    // paragraph fields.
    const TCharFormat& li = t.FormatAt(t.Length() - 1);
    EXPECT_TRUE(li.Bullet);
    EXPECT_EQ(li.Indent, 100);
    EXPECT_EQ(li.LeftMargin, 60);
    EXPECT_EQ(li.BlockIndent, 140);
    EXPECT_EQ(li.Leading, 80);
    EXPECT_EQ(li.TabStops, (std::vector<double>{200, 400}));
}

TEST(HtmlText, StyleSheetClassesAndTags) {
    TStyleSheet sheet;
    // The last rule lists two selectors for one declaration, and the font name contains a space
    // without quotes.
    ASSERT_TRUE(sheet.ParseCss(".ipa { color: #0000FF; font-family: Doulos SIL; font-size: 18px }\n"
                               "title { display: block; font-weight: bold }\n a:link, a { text-decoration: underline }"));
    auto t = Parse("<span class='ipa'>ə</span><title>T</title>x<a href='u'>a</a>", &sheet);
    // "display: block" makes the title end in a break. Indices count characters, not UTF-8 bytes:
    // ə is 0, T is 1, the break 2, x 3 and the link's a 4.
    EXPECT_EQ(Plain(t), "əT|xa");
    EXPECT_EQ(t.FormatAt(0).Color, (TRgba{0, 0, 255, 255}));
    EXPECT_EQ(t.FormatAt(0).Font, "Doulos SIL");
    EXPECT_EQ(t.FormatAt(0).Size, 360);
    EXPECT_TRUE(t.FormatAt(1).Bold);
    EXPECT_TRUE(t.FormatAt(2).Bold); // the break takes the format before it
    EXPECT_FALSE(t.FormatAt(3).Bold);
    EXPECT_TRUE(t.FormatAt(4).Underline);
    // The lookups after this line show that a rejected source leaves the rules read earlier in
    // place.
    EXPECT_FALSE(sheet.ParseCss("not css {"));
    // Selectors are found regardless of case, and a null pointer means there is no such rule.
    // Values stay as the source wrote them, unit included; the conversion to twips happens when
    // they are applied.
    ASSERT_NE(sheet.Properties(".IPA"), nullptr);
    EXPECT_EQ(sheet.Properties(".ipa")->at("font-size"), "18px");
}

TEST(HtmlText, WritesFlashPlayersForm) {
    auto t = Parse("<p align='right'><font face='Arial' size='12' color='#00ff00'>a&amp;<b>b</b></font></p><p>c</p>");
    // The writer puts in attributes the source never gave: the second paragraph gets the default
    // font, its 240 twips written as 12. The ampersand is escaped again, and bold opens inside the
    // running FONT element.
    EXPECT_EQ(ToHtml(t),
              "<P ALIGN=\"RIGHT\"><FONT FACE=\"Arial\" SIZE=\"12\" COLOR=\"#00FF00\" LETTERSPACING=\"0\" "
              "KERNING=\"0\">a&amp;<B>b</B></FONT></P><P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" "
              "COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">c</FONT></P>");
    // Round trip: parsing what was written gives the same text and formats.
    auto back = Parse(ToHtml(t));
    // Equal texts have equal lengths, so the loop can index both with the same i. Breaks are
    // compared too.
    ASSERT_EQ(back.Text(), t.Text());
    for (size_t i = 0; i < t.Length(); ++i) EXPECT_EQ(back.FormatAt(i), t.FormatAt(i)) << i;
}

// What Flash Player reads and writes for a few sources, in single-line and multiline fields.
TEST(HtmlText, FlashPlayersParagraphRules) {
    TCharFormat base;
    base.Font = "Noto Sans";
    // 120 twips are 6 pixels, hence SIZE="6" in the expected strings.
    base.Size = 120;
    auto html = [&](const std::string& source, bool multiline) {
        TFormattedText t;
        THtmlOptions o;
        o.Multiline = multiline;
        ParseHtml(source, base, o, t);
        return ToHtml(t);
    };
    const std::string font = "<FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    const std::string p = "<P ALIGN=\"LEFT\">" + font;
    // No characters means no paragraph at all, and a tag pair around nothing adds none.
    EXPECT_EQ(html("", false), "");
    EXPECT_EQ(html("<b></b>", false), "");
    // The break ends an empty paragraph but does not open another after it, so the number of
    // paragraphs equals the number of newlines.
    EXPECT_EQ(html("\n", false), p + "</FONT></P>");
    EXPECT_EQ(html("\n\n", false), p + "</FONT></P>" + p + "</FONT></P>");
    // A single-line field drops the <br>, and the spaces on both sides of it remain, which gives
    // two in a row. A newline in the source still breaks, as the cases above show.
    EXPECT_EQ(html("line 1 <br> line 2", false), p + "line 1  line 2</FONT></P>");
    EXPECT_EQ(html("line 1 <br> line 2", true), p + "line 1 </FONT></P>" + p + " line 2</FONT></P>");
    // In a single-line field </p> adds no break, so the newline merely ends the paragraph of
    // "test". In the multiline case below both break, which makes a second, empty paragraph.
    EXPECT_EQ(html("<p>test</p>\n", false), p + "test</FONT></P>");
    EXPECT_EQ(html("<p>test</p>\n", true), p + "test</FONT></P>" + p + "</FONT></P>");
    // The break itself is bold. Its character is not written, so only an empty B element remains
    // of it.
    EXPECT_EQ(html("<b>\n</b>", false), p + "<B></B></FONT></P>");
    EXPECT_EQ(html("<li>test\n</li>", true),
              "<LI>" + font + "test</FONT></LI><LI>" + font + "</FONT></LI>");
    // The newline stands outside the font tag and so has the base colour. The writer shows that
    // change as a nested empty FONT naming only the attribute that differs.
    EXPECT_EQ(html("<textformat leading=\"1\"><p><font color=\"#111111\">test</font></p></textformat>\n", false),
              "<TEXTFORMAT LEADING=\"1\"><P ALIGN=\"LEFT\"><FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#111111\" "
              "LETTERSPACING=\"0\" KERNING=\"0\">test<FONT COLOR=\"#000000\"></FONT></FONT></P></TEXTFORMAT>");
    // TARGET is written even when the source has none. The newline lies outside the link, so the A
    // element closes before the paragraph's end.
    EXPECT_EQ(html("<a href=\"http://example.com\">test</a>\n", false),
              p + "<A HREF=\"http://example.com\" TARGET=\"\">test</A></FONT></P>");
}

TEST(HtmlText, NestingBreaksAndSizes) {
    TCharFormat base;
    base.Font = "Noto Sans";
    base.Size = 120;
    auto parse = [&](const std::string& source) {
        TFormattedText t;
        ParseHtml(source, base, THtmlOptions{}, t);
        return t;
    };
    const std::string font = "<FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    // Paragraph and list item openings with the unchanged base font; cases that change the first
    // font spell theirs out.
    const std::string li = "<LI>" + font, p = "<P ALIGN=\"LEFT\">" + font;
    struct TCase {
        const char* Html;
        std::string Written;
    } cases[] = {
        // A paragraph inside an open one, list items between them or not, is ignored; its </p>
        // inside a list item makes the outer paragraph's break a list item.
        {"<p><li>test</li></p>", li + "test</FONT></LI>" + p + "</FONT></P>"},
        {"<p><li><p>test</p></li></p>", li + "test</FONT></LI>" + li + "</FONT></LI>"},
        {"<font color='#010101'><p><li></li></p></font>",
         "<LI><FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#010101\" LETTERSPACING=\"0\" KERNING=\"0\"></FONT></LI>" + p + "</FONT></P>"},
        {"<a href='u'>\n<p></p></a>", p + "<A HREF=\"u\" TARGET=\"\"></A></FONT></P>" + p + "</FONT></P>"},
        {"<li><p><li><p>test</p></li></p></li>", li + "test</FONT></LI>" + li + "</FONT></LI>" + li + "</FONT></LI>"},
        // A closing tag that does not end the innermost element is ignored.
        {"<b>a<i>b</b>c</i>d</b>e", p + "<B>a</B><B><I>bc</I></B><B>d</B>e</FONT></P>"},
        // A list item's break looks like the text around its tags; a paragraph's break keeps the
        // font of the last empty element, in later paragraphs too.
        {"<li><font color='#010101'>x</font></li>",
         "<LI><FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#010101\" LETTERSPACING=\"0\" KERNING=\"0\">x"
         "<FONT COLOR=\"#000000\"></FONT></FONT></LI>"},
        {"<li>a<font color='#121212'></font><li>b</li></li>", li + "a</FONT></LI>" + li + "b</FONT></LI>" + li + "</FONT></LI>"},
        {"<p>a<font color='#141414'></font></p><p>b</p>",
         p + "a<FONT COLOR=\"#141414\"></FONT></FONT></P>" + p + "b<FONT COLOR=\"#141414\"></FONT></FONT></P>"},
        // Sizes are whole pixels from 1 to 127; a size that is not a number is ignored.
        {"<font size='1.9'>a<font size='+0.2'>b</font></font>",
         "<P ALIGN=\"LEFT\"><FONT FACE=\"Noto Sans\" SIZE=\"1\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">ab</FONT></P>"},
        {"<font size='126'>a<font size='+1'>b<font size='+1'>c</font></font></font><font size='0'>d</font>",
         "<P ALIGN=\"LEFT\"><FONT FACE=\"Noto Sans\" SIZE=\"126\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">a"
         "<FONT SIZE=\"127\">bc<FONT SIZE=\"1\">d</FONT></FONT></FONT></P>"},
        {"<font size='not a number'>a</font>", p + "a</FONT></P>"},
    };
    // In the bold and italic case the first </b> comes while <i> is open and is skipped, so c is
    // still bold and italic, d is bold and e is plain. Sizes: 1.9 becomes 1 and +0.2 leaves it
    // there, so a and b share one FONT; 126 + 1 is 127, another +1 stays at 127, and 0 is raised
    // to 1.
    for (const auto& c : cases) EXPECT_EQ(ToHtml(parse(c.Html)), c.Written) << c.Html;
}

TEST(HtmlText, MovieStringsDecodeByVersion) {
    EXPECT_EQ(DecodeMovieString("\xD2\xF4\xB1\xEA", 5), "音标"); // GBK bytes of an old movie
    // UTF-8 has to be tried before GBK: these six bytes would also fit GBK's two-byte pattern and
    // come out as other characters.
    EXPECT_EQ(DecodeMovieString("音标", 5), "音标");              // already UTF-8
    // The byte E9 starts a three-byte UTF-8 sequence, but 't' cannot continue it. At version 8 the
    // fallback is Latin-1, where E9 is é, and not the GBK used for version 5.
    EXPECT_EQ(DecodeMovieString("\xE9t\xE9", 8), "\xC3\xA9t\xC3\xA9"); // not UTF-8: Latin-1
    EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32("ʃʒŋ tʃ dʒ")), "ʃʒŋ tʃ dʒ");
}

} // namespace
} // namespace sonavel::text
