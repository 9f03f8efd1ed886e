// Broken input never crashes the text code: font and text tags with bytes changed at random,
// and markup assembled at random from fragments, are parsed, laid out and drawn.
#include <gtest/gtest.h>

#include <random>

#include "engine/render/draw_backend.h"
#include "engine/render/render_context.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/text_tags.h"
#include "engine/text/edit_text_model.h"
#include "engine/text/embedded_font.h"
#include "engine/text/static_text.h"
#include "tools/swfwriter/swfwriter.h"

namespace sonavel {
namespace {

using namespace swfwriter;

// Copies only the code and the body, which lets a test hand a writer's tag straight to the
// engine's parsers without building and loading a whole movie.
swf::TTag Engine(const swfwriter::TTag& t) {
    swf::TTag e;
    e.Code = t.Code;
    e.Body = t.Body;
    return e;
}

// Gives at least one well-formed tag for each parser called below, as seeds for the mutations. The
// version 2 font must stay first, because both tests take Samples()[0] as their intact font, and
// its id 1 is the one the text samples refer to.
std::vector<swfwriter::TTag> SampleTags() {
    std::vector<TGlyph> glyphs(3);
    for (int i = 0; i < 3; ++i) {
        glyphs[i].Code = uint16_t('a' + i);
        glyphs[i].Outline.SetFill0(1);
        glyphs[i].Outline.Rectangle(0, -500 * (i + 1), 400, 500 * (i + 1));
        glyphs[i].Outline.CurveTo(100, 100, 200, 0);
        glyphs[i].Advance = 500;
    }
    TFontDesc d;
    d.Name = "F";
    d.Ascent = 800;
    d.Kerning = {{'a', 'b', -10}};
    std::vector<swfwriter::TTextRecord> recs(2);
    recs[0].FontId = 1;
    recs[0].Color = TColor::Rgb(0xFF0000);
    recs[0].Glyphs = {{0, 100}, {1, 100}, {2, 100}};
    // This record sets only an offset and a glyph, leaving font and colour at their defaults, so
    // the text tag holds two differently filled records.
    recs[1].YOffset = 300;
    recs[1].Glyphs = {{2, 50}};
    swfwriter::TEditText e;
    e.Bounds = {0, 2000, 0, 600};
    e.FontId = 1;
    e.HasLayout = true;
    e.Html = e.WordWrap = e.Multiline = true;
    e.VariableName = "v";
    e.InitialText = "<p>abc <b>cab</b></p>";
    return {DefineFont2(1, d, glyphs, 2), DefineFont2(1, d, glyphs, 3), DefineFont1(1, glyphs),
            DefineFontInfo(1, d, {'a', 'b', 'c'}, 2), DefineText(2, {0, 1000, 0, 1000}, {}, recs, 2),
            DefineEditText(3, e), DefineFontName(1, "F", "c")};
}

// Built on the first call and shared from then on. Callers copy a body before changing it, so
// every round starts from intact bytes.
const std::vector<swfwriter::TTag>& Samples() {
    static const std::vector<swfwriter::TTag> samples = SampleTags();
    return samples;
}

// The rounds hold no expectations: the test passes by getting through all 7 × 400 damaged tags,
// whether each one parses or is refused. The fixed seed repeats the same sequence on every run, so
// a crash can be reproduced.
TEST(TextRobustness, MutatedTagsParseOrFailCleanly) {
    std::mt19937 rng(1234);
    render::TNullDrawBackend backend;
    for (const auto& tag : Samples()) {
        for (int round = 0; round < 400; ++round) {
            std::vector<uint8_t> body = tag.Body;
            int flips = 1 + int(rng() % 4);
            // Overwrites one to four bytes at random positions. The empty check keeps the modulo
            // from dividing by zero.
            for (int k = 0; k < flips && !body.empty(); ++k) body[rng() % body.size()] = uint8_t(rng());
            // About one round in four also cuts the tag short. A 10-byte body ends up with 0 to 9
            // bytes, never its full length, so parsers meet data that stops in the middle of a
            // field.
            if (rng() % 4 == 0 && !body.empty()) body.resize(rng() % body.size());
            swf::TTag t;
            t.Code = tag.Code;
            t.Body = body;
            switch (tag.Code) {
            case swf::tcDefineFont: (void)swf::ParseDefineFont(t); break;
            case swf::tcDefineFont2:
            case swf::tcDefineFont3: {
                auto f = swf::ParseDefineFont2(t);
                if (!f) break;
                text::TEmbeddedFont font(std::move(f.Value()));
                // A damaged tag may still parse with a large glyph count, so the cap of 64 keeps
                // each round short.
                for (uint32_t i = 0; i < font.GlyphCount() && i < 64; ++i) (void)font.GlyphPath(i);
                text::TGlyphRef g;
                (void)font.Glyph(U'a', g);
                break;
            }
            case swf::tcDefineFontInfo2: (void)swf::ParseDefineFontInfo(t); break;
            case swf::tcDefineText2: {
                auto s = swf::ParseDefineText(t);
                if (!s) break;
                // The font comes from the untouched sample, so in this case only the text tag is
                // damaged.
                auto f = swf::ParseDefineFont2(Engine(Samples()[0]));
                text::TEmbeddedFont font(std::move(f.Value()));
                // Any id other than 1 gets a null font, which is what a record with a changed font
                // id leads to. The layout has to cope with that both when built and when drawn.
                text::TStaticTextLayout layout(*s, [&](uint16_t id) { return id == 1 ? &font : nullptr; });
                render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
                layout.Draw(ctx);
                break;
            }
            case swf::tcDefineEditText: (void)swf::ParseDefineEditText(t); break;
            default: (void)swf::ParseDefineFontName(t); break;
            }
        }
    }
}

// Keeps a reference, so the font must outlive the resolver. Bold formats resolve to null on
// purpose: the <b> pieces then take the layout through text that has no font.
class TFixedFont final : public text::TFontResolver {
public:
    explicit TFixedFont(text::TEmbeddedFont& f) : FFont(f) {}
    text::TLayoutFont* Resolve(const text::TCharFormat& f) override { return f.Bold ? nullptr : &FFont; }
    text::TEmbeddedFont& FFont;
};

TEST(TextRobustness, RandomMarkupLaysOutAndDraws) {
    auto f = swf::ParseDefineFont2(Engine(Samples()[0]));
    ASSERT_TRUE(f.Ok());
    text::TEmbeddedFont font(std::move(f.Value()));
    TFixedFont fonts(font);
    // Mixes valid tags with unclosed ones, cut-off attributes and entities, extreme sizes and
    // margins, and character references at the limits: &#x110000; is one past the last Unicode
    // code point, 0x10FFFF.
    const char* pieces[] = {"<p>", "</p>", "<b>", "</b>", "<br>", "<li>", "<font size='-300'>", "<font size='9999'>",
                            "</font>", "<textformat indent='-999' leftmargin='5000'>", "</textformat>", "abc ",
                            "cab", "&#0;", "&#x110000;", "&amp", "<", ">", "\"", "\r\n", "\t", "<a href='x'>",
                            "</a>", "<p align='center'>", "中", "<font face=", "='", "<img src='x'>", " "};
    std::mt19937 rng(99);
    render::TNullDrawBackend backend;
    swf::TEditText tag;
    tag.Bounds = {0, 600, 0, 400};
    tag.Html = tag.WordWrap = tag.Multiline = true;
    // One model serves all 300 rounds, so what earlier edits leave behind meets the next round's
    // markup.
    text::TEditTextModel model(tag, 8, text::TCharFormat{}, fonts);
    text::TMemoryClipboard clip;
    for (int round = 0; round < 300; ++round) {
        std::string html;
        int n = int(rng() % 40);
        for (int k = 0; k < n; ++k) html += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        model.SetHtmlText(html);
        model.SetAutoSize(text::TAutoSize(rng() % 4));
        model.SetWordWrap(rng() % 2);
        model.SetScroll(int(rng() % 10));
        // The two ends are drawn independently from 0 to 49, so the selection can be reversed,
        // empty or past the end of a short text.
        model.SetSelection(rng() % 50, rng() % 50);
        model.SetFocused(true);
        for (uint32_t key : {text::fkLeft, text::fkDown, text::fkEnd, text::fkBackspace, text::fkDelete, text::fkUp})
            model.KeyDown(key, rng() % 2, false, &clip);
        // Codes run from 0 to 0x2FFF, control characters included.
        model.TypeChar(char32_t(rng() % 0x3000));
        model.KeyDown('V', false, true, &clip);
        (void)model.HtmlText();
        (void)model.CharAt({double(rng() % 800) - 100, double(rng() % 600) - 100});
        render::TRenderContext ctx(backend, nullptr, TMatrix::Scale(0.05, 0.05), 100, 100);
        model.Draw(ctx, true);
        // The backend is shared by all rounds, so a draw that pushed state without popping it
        // would show up here as a nonzero depth.
        EXPECT_EQ(backend.Depth(), 0);
    }
}

} // namespace
} // namespace sonavel
