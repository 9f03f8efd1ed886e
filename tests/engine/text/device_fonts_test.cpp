// Device fonts from Qt and fontconfig: Flash's font names map to installed faces, Chinese and
// IPA characters get real glyphs, and nothing falls back to a box.
#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>

#include "text_test_support.h"

namespace sonavel::texttest {
namespace {

// The outline of a face's missing-glyph box (glyph 0), for comparison.
TBounds NotdefBounds(const QString& family) {
    QFont f(family);
    f.setPixelSize(1024);
    QRectF r = QRawFont::fromFont(f).pathForGlyph(0).boundingRect();
    return {r.left(), r.top(), r.right(), r.bottom()};
}

bool SameBounds(const TBounds& a, const TBounds& b) {
    return std::abs(a.XMin - b.XMin) < 1 && std::abs(a.XMax - b.XMax) < 1 && std::abs(a.YMin - b.YMin) < 1 &&
           std::abs(a.YMax - b.YMax) < 1;
}

TEST(DeviceFonts, FlashNamesMapToInstalledFaces) {
    EnsureGuiApp();
    platform::TQtDeviceFonts fonts;
    struct TCase {
        const char* Name;
        const char* Family;
    } cases[] = {
        {"_sans", "DejaVu Sans"},
        {"_serif", "DejaVu Serif"},
        {"_typewriter", "DejaVu Sans Mono"},
        {"宋体", "AR PL UMing CN"},
        {"SimSun", "AR PL UMing CN"},
        {"黑体", "WenQuanYi Micro Hei"},
        {"Times New Roman", "DejaVu Serif"},
        {"No Such Face, _typewriter", "DejaVu Sans Mono"},
        {"No Such Face", "DejaVu Sans"},
    };
    for (const auto& c : cases) {
        auto face = fonts.Face(c.Name, false, false);
        ASSERT_NE(face, nullptr) << c.Name;
        EXPECT_EQ(face->FamilyName(), c.Family) << c.Name;
        EXPECT_GT(face->Ascent(), 0);
        EXPECT_GT(face->Descent(), 0);
    }
    EXPECT_EQ(fonts.Face("_sans", true, false), fonts.Face("_sans", true, false)); // shared
    EXPECT_TRUE(fonts.HasFamily("WenQuanYi Micro Hei"));
    EXPECT_FALSE(fonts.HasFamily("SimSun"));
}

TEST(DeviceFonts, GenericFamiliesGivenByTheHostTakeOver) {
    EnsureGuiApp();
    platform::TQtDeviceFonts fonts;
    EXPECT_FALSE(fonts.AddFontFile("/nonexistent/font.ttf"));
    fonts.SetGenericFamily("serif", "DejaVu Sans Mono");
    // Serif names go to the given face; other names not installed too, as there is no sans one.
    EXPECT_EQ(fonts.ResolveFamily("_serif"), "DejaVu Sans Mono");
    EXPECT_EQ(fonts.ResolveFamily("Times New Roman"), "DejaVu Sans Mono");
    EXPECT_EQ(fonts.ResolveFamily("No Such Face"), "DejaVu Sans Mono");
    EXPECT_EQ(fonts.ResolveFamily("WenQuanYi Micro Hei"), "WenQuanYi Micro Hei"); // installed: itself
    fonts.SetGenericFamily("sans", "DejaVu Serif");
    EXPECT_EQ(fonts.ResolveFamily("_sans"), "DejaVu Serif");
    EXPECT_EQ(fonts.ResolveFamily("No Such Face"), "DejaVu Serif");
    EXPECT_EQ(fonts.Face("_sans", false, false)->FamilyName(), "DejaVu Serif");
}

TEST(DeviceFonts, ChineseAndIpaGetRealGlyphsNeverBoxes) {
    EnsureGuiApp();
    platform::TQtDeviceFonts fonts;
    std::vector<TBounds> boxes;
    for (const char* f : {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei", "AR PL UMing CN"})
        boxes.push_back(NotdefBounds(f));
    std::u32string text = U32("英语音标发音规则 ɑ ɔ ʊ ʌ ɝ ə ɚ θ ð ʃ ʒ ŋ tʃ dʒ ˈˌː");
    for (const char* name : {"_sans", "_serif", "宋体", "Arial"}) {
        auto face = fonts.Face(name, false, false);
        ASSERT_NE(face, nullptr);
        for (char32_t c : text) {
            text::TGlyphRef g;
            ASSERT_TRUE(face->Glyph(c, g)) << name << " U+" << std::hex << unsigned(c);
            EXPECT_GT(g.Advance, 0) << name << " U+" << std::hex << unsigned(c);
            if (c == U' ') continue;
            ASSERT_NE(g.Outline, nullptr);
            EXPECT_FALSE(g.Outline->Empty()) << name << " U+" << std::hex << unsigned(c);
            for (const TBounds& box : boxes)
                EXPECT_FALSE(SameBounds(g.Outline->Bounds, box)) << name << " U+" << std::hex << unsigned(c);
        }
    }
    // A character no installed font has: no glyph at all (nothing drawn), not a box.
    auto face = fonts.Face("_sans", false, false);
    text::TGlyphRef g;
    EXPECT_FALSE(face->Glyph(0x10FFFD, g));
}

TEST(DeviceFonts, BoldAndItalicFacesDiffer) {
    EnsureGuiApp();
    platform::TQtDeviceFonts fonts;
    text::TGlyphRef regular, bold;
    ASSERT_TRUE(fonts.Face("_sans", false, false)->Glyph(U'm', regular));
    ASSERT_TRUE(fonts.Face("_sans", true, false)->Glyph(U'm', bold));
    EXPECT_GT(bold.Advance, regular.Advance);
    // The Chinese face has no bold or italic file: bold is drawn emboldened, italic slanted.
    text::TGlyphRef hei, heiBold, heiItalic;
    ASSERT_TRUE(fonts.Face("黑体", false, false)->Glyph(U'音', hei));
    ASSERT_TRUE(fonts.Face("黑体", true, false)->Glyph(U'音', heiBold));
    ASSERT_TRUE(fonts.Face("黑体", false, true)->Glyph(U'音', heiItalic));
    const TBounds &r = hei.Outline->Bounds, &b = heiBold.Outline->Bounds, &i = heiItalic.Outline->Bounds;
    EXPECT_GT(b.XMax - b.XMin, r.XMax - r.XMin + 20);
    EXPECT_GT(i.XMax, r.XMax + 50); // the top leans right
}

} // namespace
} // namespace sonavel::texttest
