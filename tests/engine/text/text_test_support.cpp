/*
 * Turns glyphs of an installed font into SWF font tags and text runs, plays finished movies off
 * screen and counts pixels in the result. TFixtureFont reads outlines through QRawFont, and
 * Outline and AddCubic rewrite them as the straight and quadratic edges that SWF shapes allow.
 * TRenderedMovie loads the bytes into a real player, and its images go to DarkPixels and
 * PixelsNear. Fonts and rendering need a QGuiApplication, so EnsureGuiApp runs before either is
 * used.
 */
#include "text_test_support.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QFont>

#include <cstdlib>

namespace sonavel::texttest {

using namespace swfwriter;

// Safe to call repeatedly, as an existing application ends it at once. The environment must be set
// before the constructor runs, since Qt picks its platform plugin there; values already set by the
// caller are kept.
void EnsureGuiApp() {
    if (QGuiApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        setenv("XDG_RUNTIME_DIR", "/tmp/sonavel-runtime", 1);
        std::system("mkdir -p -m 700 /tmp/sonavel-runtime");
    }
    // QGuiApplication keeps referring to argc and argv for its whole life, so they are static
    // rather than locals.
    static int argc = 1;
    static char name[] = "test_text";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives until the process ends
}

namespace {

class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { EnsureGuiApp(); }
};
// Registered during static initialisation, before the tests start. GoogleTest takes ownership of
// the environment, so it must not be deleted here.
[[maybe_unused]] auto* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

// Glyphs are measured at 1024 pixels per em, while a DefineFont3 em is 20480 units, so one pixel
// is 20 units: R(1.5) gives 30.
constexpr double kScale = 20480.0 / 1024.0;
int32_t R(double v) { return int32_t(std::lround(v * kScale)); }

// Appends a cubic as quadratics, with the pen already at p0. q1 and q2 are the control points that
// each end suggests. For (0,0), (20,20), (40,20), (60,0) both are (30,30), so one curve is exact.
// If they lie 2 units or more apart the cubic is halved, at most four times over, giving no more
// than 16 pieces.
void AddCubic(TShapeBuilder& s, QPointF p0, QPointF c1, QPointF c2, QPointF p3, int depth = 0) {
    QPointF q1 = (3 * c1 - p0) / 2, q2 = (3 * c2 - p3) / 2;
    if (depth >= 4 || QLineF(q1, q2).length() * kScale < 2) {
        QPointF q = (q1 + q2) / 2;
        s.CurveTo(R(q.x()), R(q.y()), R(p3.x()), R(p3.y()));
        return;
    }
    // De Casteljau's split at the midpoint: m lies on the curve and is shared by both halves, so
    // no gap opens between them.
    QPointF a = (p0 + c1) / 2, b = (c1 + c2) / 2, c = (c2 + p3) / 2;
    QPointF d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    AddCubic(s, p0, a, d, m, depth + 1);
    AddCubic(s, m, e, c, p3, depth + 1);
}

TShapeBuilder Outline(const QPainterPath& path) {
    TShapeBuilder s;
    bool first = true;
    QPointF start, pen;
    // Closes the contour only when its rounded ends differ, which avoids zero-length edges. It
    // runs before each move and once after the loop, as the last contour has no move after it.
    auto close = [&] {
        if (!first && (R(pen.x()) != R(start.x()) || R(pen.y()) != R(start.y()))) s.LineTo(R(start.x()), R(start.y()));
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement) {
            close();
            if (first) s.SetFill0(1);
            s.MoveTo(R(e.x), R(e.y));
            start = pen = QPointF(e.x, e.y);
            first = false;
        } else if (e.type == QPainterPath::LineToElement) {
            s.LineTo(R(e.x), R(e.y));
            pen = QPointF(e.x, e.y);
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            // Qt stores a cubic as one CurveTo element followed by two data elements, hence the
            // extra step of 2 in the index.
            QPointF c1(e.x, e.y), c2(path.elementAt(i + 1).x, path.elementAt(i + 1).y),
                p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            AddCubic(s, pen, c1, c2, p3);
            pen = p3;
            i += 2;
        }
    }
    close();
    return s;
}

} // namespace

TFixtureFont::TFixtureFont(const QString& family, const std::u32string& chars) {
    EnsureGuiApp();
    QFont f(family);
    f.setPixelSize(1024);
    // Without merging, a character the family lacks is not borrowed from another font; it yields
    // glyph 0 and is skipped below.
    f.setStyleStrategy(QFont::NoFontMerging);
    QRawFont raw = QRawFont::fromFont(f);
    FAscent = uint16_t(std::lround(raw.ascent() * kScale));
    FDescent = uint16_t(std::lround(raw.descent() * kScale));
    // The map drops duplicates and sorts by code, the order in which SWF fonts list their
    // characters.
    std::map<char32_t, bool> seen;
    for (char32_t c : chars) seen[c] = true;
    for (auto [c, _] : seen) {
        char32_t u[1] = {c};
        QList<quint32> idx = raw.glyphIndexesForString(QString::fromUcs4(u, 1));
        if (idx.isEmpty() || idx[0] == 0) continue;
        TGlyph g;
        g.Code = uint16_t(c);
        g.Outline = Outline(raw.pathForGlyph(idx[0]));
        g.Advance = int16_t(std::lround(raw.advancesForGlyphIndexes(idx)[0].x() * kScale));
        FIndex[c] = uint32_t(FGlyphs.size());
        FGlyphs.push_back(std::move(g));
    }
}

TTag TFixtureFont::Tag(uint16_t id, const std::string& name) const {
    TFontDesc d;
    d.Name = name;
    d.Ascent = FAscent;
    d.Descent = FDescent;
    return DefineFont2(id, d, FGlyphs, 3);
}

// 0xFFFF marks a character that is not in the font; Run recognises it by comparing with the glyph
// count.
uint32_t TFixtureFont::Index(char32_t c) const {
    auto it = FIndex.find(c);
    return it == FIndex.end() ? 0xFFFF : it->second;
}

TTextRecord TFixtureFont::Run(uint16_t fontId, const std::u32string& text, uint16_t height, TColor color, int16_t x,
                              int16_t y) const {
    TTextRecord r;
    r.FontId = fontId;
    r.Height = height;
    r.Color = color;
    r.XOffset = x;
    r.YOffset = y;
    for (char32_t c : text) {
        uint32_t i = Index(c);
        // An advance of 10240 at height 400 becomes 200. A missing character takes a third of the
        // height and is drawn as glyph 0.
        int32_t adv = i < FGlyphs.size() ? int32_t(std::lround(FGlyphs[i].Advance * height / 20480.0)) : height / 3;
        r.Glyphs.push_back({i < FGlyphs.size() ? i : 0, adv});
    }
    return r;
}

// Adds up Run's own rounded advances, so the width matches the run exactly.
int32_t TFixtureFont::Width(const std::u32string& text, uint16_t height) const {
    int32_t w = 0;
    for (auto& g : Run(0, text, height, {}, 0, 0).Glyphs) w += g.Advance;
    return w;
}

namespace {
// The services hold only addresses, so the three objects must outlive the player.
player::TPlayerServices Services(platform::TQtImageDecoder& d, platform::TQtDeviceFonts& f,
                                 platform::TQtTextClipboard& c) {
    EnsureGuiApp();
    player::TPlayerServices s;
    s.Images = &d;
    s.Fonts = &f;
    s.Clipboard = &c;
    return s;
}
} // namespace

TRenderedMovie::TRenderedMovie(const TBytes& swf) : FPlayer(Services(FDecoder, FFonts, FClipboard)) {
    auto r = FPlayer.Load(swf, "fixture.swf");
    EXPECT_TRUE(r.Ok()) << (r.Ok() ? "" : r.Error().Message);
}

// Advances before drawing; Draw alone shows the current state, for example after input.
QImage TRenderedMovie::Render(int frames) {
    for (int i = 0; i < frames; ++i) FPlayer.AdvanceFrame();
    return Draw();
}

QImage TRenderedMovie::Draw() {
    render::TFrameOptions options;
    FPlayer.Render(FBackend, FPlayer.StageWidth(), FPlayer.StageHeight(), movie::TScaleMode::smShowAll, options);
    return FBackend.Frame().convertToFormat(QImage::Format_RGB32);
}

// The right and bottom edges are excluded and the area is clipped to the image. Purple (200, 0,
// 255) averages 151, so it counts as dark at threshold 250.
int DarkPixels(const QImage& image, int x0, int y0, int x1, int y1, int threshold) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            QRgb p = image.pixel(x, y);
            if ((qRed(p) + qGreen(p) + qBlue(p)) / 3 < threshold) ++n;
        }
    return n;
}

// Each channel must be within the tolerance, bounds included: for (200, 0, 255) and 70, white
// fails on green.
int PixelsNear(const QImage& image, int x0, int y0, int x1, int y1, QRgb rgb, int tolerance) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x) {
            QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(rgb)) <= tolerance && std::abs(qGreen(p) - qGreen(rgb)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(rgb)) <= tolerance)
                ++n;
        }
    return n;
}

} // namespace sonavel::texttest
