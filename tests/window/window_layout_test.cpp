// Where every control is, how it looks, and the pictures it shows.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QTextLayout>

#include "window/menu_controls.h"
#include "window/menu_pictures.h"
#include "window_fixture.h"

namespace sonavel::fakes {
namespace {

// Left and Top count from the named parent, not from the window. "frmyb" is the window's own
// object name.
struct TGeometry {
    const char* Name;
    const char* Parent;
    int Left, Top, Width, Height;
};

// The panels and the player fill the window exactly: 137 + 535 = 672 across and 443 + 23 = 466
// down. The rows aren't evenly spaced, im1 and im2 stand one pixel further right than the other
// images, and im7 is 17 high instead of 18, so the values can't be replaced by a formula. Memo1
// lies over the player's area but is hidden.
const TGeometry Layout[] = {
    {"Panel1", "frmyb", 0, 0, 137, 443},    {"swf1", "frmyb", 137, 0, 535, 443},
    {"Memo1", "frmyb", 176, 128, 329, 217}, {"Panel2", "frmyb", 0, 443, 672, 23},
    {"rb1", "Panel1", 10, 16, 119, 17},     {"rb2", "Panel1", 10, 48, 113, 17},
    {"rb3", "Panel1", 10, 80, 113, 17},     {"im1", "Panel1", 30, 101, 90, 18},
    {"im2", "Panel1", 30, 122, 90, 18},     {"im3", "Panel1", 29, 144, 90, 18},
    {"im4", "Panel1", 29, 165, 90, 18},     {"rb4", "Panel1", 10, 184, 113, 25},
    {"im5", "Panel1", 29, 209, 90, 18},     {"im6", "Panel1", 29, 230, 90, 18},
    {"rb5", "Panel1", 10, 252, 113, 17},    {"im7", "Panel1", 29, 273, 90, 17},
    {"im8", "Panel1", 29, 293, 90, 18},     {"im9", "Panel1", 29, 314, 90, 18},
    {"im10", "Panel1", 29, 335, 90, 18},    {"im11", "Panel1", 29, 356, 90, 18},
    {"im12", "Panel1", 29, 377, 90, 18},    {"im13", "Panel1", 29, 398, 90, 18},
    {"i1", "Panel1", 11, 102, 16, 16},      {"i2", "Panel1", 11, 123, 16, 16},
    {"i3", "Panel1", 11, 145, 16, 16},      {"i4", "Panel1", 11, 166, 16, 16},
    {"i5", "Panel1", 11, 210, 16, 16},      {"i6", "Panel1", 11, 231, 16, 16},
    {"i7", "Panel1", 11, 274, 16, 16},      {"i8", "Panel1", 11, 294, 16, 16},
    {"i9", "Panel1", 11, 315, 16, 16},      {"i10", "Panel1", 11, 336, 16, 16},
    {"i11", "Panel1", 11, 357, 16, 16},     {"i12", "Panel1", 11, 378, 16, 16},
    {"i13", "Panel1", 11, 399, 16, 16},     {"Label2", "Panel1", 90, 426, 32, 16},
    {"Label3", "Panel2", 158, 5, 267, 15},
};

TEST_F(TWindowTest, EveryControlIsAtItsPositionAndSize) {
    for (const TGeometry& g : Layout) {
        SCOPED_TRACE(g.Name);
        QWidget* w = Control(g.Name);
        // Control reports a missing widget but still returns null, so the test has to stop before
        // using it.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), g.Parent);
        EXPECT_EQ(w->geometry(), QRect(g.Left, g.Top, g.Width, g.Height));
    }
    // The window is shown by now, so isHidden means that Memo1 itself was hidden and not merely
    // that its parent isn't on screen.
    EXPECT_TRUE(Control("Memo1")->isHidden());
    // Each marker stands one pixel lower than its image's top, just left of it.
    for (int k = 1; k <= 13; ++k) {
        QWidget* image = Control(QString("im%1").arg(k));
        QWidget* marker = Control(QString("i%1").arg(k));
        EXPECT_EQ(marker->y(), image->y() + 1);
        // Markers end at 11 + 16 = 27, and the images begin at 29 or 30, so the two never overlap.
        EXPECT_LE(marker->x() + marker->width(), image->x());
    }
}

TEST_F(TWindowTest, WindowIsFixedCentredAndCaptioned) {
    EXPECT_EQ(Window->windowTitle(), "Sonavel V6010");
    EXPECT_EQ(Window->size(), QSize(672, 466));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(Window->minimumSize(), Window->maximumSize());
    const Qt::WindowFlags flags = Window->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    // The available area leaves out space reserved by the desktop, such as a task bar. On an area
    // of 800 by 600 at the origin the window would stand at (64, 67); the tolerance of 1 allows
    // for rounding when the spare space is odd.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(Window->x(), screen.x() + (screen.width() - 672) / 2, 1);
    EXPECT_NEAR(Window->y(), screen.y() + (screen.height() - 466) / 2, 1);
    const QIcon icon = Window->windowIcon();
    for (int side : {48, 32, 16})
        EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side))) << side;
}

TEST_F(TWindowTest, FontsColoursCursorsAndTabOrder) {
    EXPECT_EQ(Window->font().family(), "Arial");
    // pixelSize gives -1 for a font set in points, so these checks also require the sizes to be
    // set in pixels.
    EXPECT_EQ(Window->font().pixelSize(), 12);
    for (int i = 1; i <= 5; ++i) {
        auto* rb = qobject_cast<QRadioButton*>(Control(QString("rb%1").arg(i)));
        EXPECT_EQ(rb->font().family(), "Arial");
        EXPECT_EQ(rb->font().pixelSize(), 12);
        EXPECT_EQ(rb->palette().color(rb->foregroundRole()), QColor(Qt::black));
        EXPECT_EQ(rb->cursor().shape(), Qt::PointingHandCursor);
    }
    for (int k = 1; k <= 13; ++k)
        EXPECT_EQ(Control(QString("im%1").arg(k))->cursor().shape(), Qt::PointingHandCursor);
    for (const char* panel : {"Panel1", "Panel2"}) {
        QWidget* p = Control(panel);
        // A plain child widget doesn't paint its palette's window colour unless this is on, so the
        // colour alone wouldn't prove a yellow panel.
        EXPECT_TRUE(p->autoFillBackground());
        EXPECT_EQ(p->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x00));
    }
    auto* label2 = qobject_cast<QLabel*>(Control("Label2"));
    EXPECT_EQ(label2->text(), QString("关于"));
    EXPECT_EQ(label2->font().family(), "Arial");
    EXPECT_EQ(label2->font().pixelSize(), 13);
    EXPECT_TRUE(label2->font().underline());
    // Red is the colour at rest, the one that the hover handler has to restore when the mouse
    // leaves.
    EXPECT_EQ(label2->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_EQ(label2->cursor().shape(), Qt::PointingHandCursor);
    auto* label3 = qobject_cast<QLabel*>(Control("Label3"));
    EXPECT_EQ(label3->text(), QString("学英语好帮手-(Verbalto)"));
    EXPECT_EQ(label3->font().family(), QString("宋体"));
    EXPECT_EQ(label3->font().pixelSize(), 14);
    EXPECT_TRUE(label3->font().bold());
    // The underline belongs to the hover style, so it must be off at the start, while bold is
    // permanent.
    EXPECT_FALSE(label3->font().underline());
    EXPECT_FALSE(label3->autoFillBackground());
    EXPECT_EQ(label3->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
    EXPECT_EQ(label3->cursor().shape(), Qt::PointingHandCursor);
    const char* captions[] = {"英语音标发音规则", "英语音标重音规则", "单元音", "双元音", "辅音"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qobject_cast<QRadioButton*>(Control(QString("rb%1").arg(i + 1)))->text(),
                  QString(captions[i]));
    // Tab order: rb1 ... rb5, then the player. (Qt lets only the checked one of a group of radio
    // buttons take tab focus, so the chain's order is what is checked.)
    std::vector<QString> order;
    QWidget* w = Control("rb1");
    // The focus chain is a ring through the window's widgets, including those that take no focus.
    // The walk begins and ends at rb1, so the condition comes last, and the name filter drops the
    // rest.
    do {
        if (QString("rb1 rb2 rb3 rb4 rb5 swf1").split(' ').contains(w->objectName()))
            order.push_back(w->objectName());
        w = w->nextInFocusChain();
    } while (w != Control("rb1"));
    EXPECT_EQ(order, (std::vector<QString>{"rb1", "rb2", "rb3", "rb4", "rb5", "swf1"}));
    // A place in the chain isn't enough; the policy decides whether Tab stops at the player.
    EXPECT_TRUE(Control("swf1")->focusPolicy() & Qt::TabFocus);
}

// With the fonts installed here, 宋体 is drawn with a Song face and no caption shows a box.
TEST_F(TWindowTest, ChineseCaptionsAreDrawnWithRealGlyphs) {
    // Without a Chinese font missing glyphs say nothing about the window, so the test is skipped
    // instead of failed.
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        GTEST_SKIP() << "no Chinese fonts";
    auto* label3 = qobject_cast<QLabel*>(Control("Label3"));
    // QFontInfo tells which face is really used, whereas font().family() would just repeat the
    // name asked for.
    const QString resolved = QFontInfo(label3->font()).family();
    if (QFontDatabase::families().contains("AR PL UMing CN")) {
        EXPECT_TRUE(resolved.startsWith("AR PL UMing")) << resolved.toStdString();
    }
    for (const char* name : {"rb1", "rb2", "rb3", "rb4", "rb5", "Label2", "Label3"}) {
        QWidget* w = Control(name);
        // The text is read as a property because the list mixes radio buttons and labels, which
        // share no text() in a common base class.
        const QString text = w->property("text").toString();
        QTextLayout layout(text, w->font());
        // Glyph runs exist only after a line has been laid out between beginLayout and endLayout.
        // The width isn't set, as only the glyphs matter.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int missing = 0;
        // Fallback to another font can split a caption into several runs, so all of them are
        // searched. Glyph index 0 is a font's missing-character box.
        for (const QGlyphRun& run : layout.glyphRuns())
            for (quint32 glyph : run.glyphIndexes())
                missing += glyph == 0;
        EXPECT_EQ(missing, 0) << name;
    }
}

TEST(MenuPictures, OvalsAndSymbolsWhereTheyBelong) {
    TestApp();
    const auto& catalog = TLessonCatalog::Instance();
    // Each pair is a unit and the left edges of its ovals within the 90 pixel picture. The sample
    // covers rows of two, three and four ovals with different spacing.
    const std::vector<std::pair<int, std::vector<int>>> lefts = {
        {1, {1, 24, 46, 69}}, {2, {1, 35, 69}}, {12, {14, 55}}, {13, {5, 35, 65}}, {4, {1, 35, 69}}};
    for (const auto& [unit, expected] : lefts)
        EXPECT_EQ(OvalLefts(catalog.Unit(unit)), expected) << unit;
    for (int unit = 1; unit <= 13; ++unit) {
        SCOPED_TRACE(unit);
        // Unit 7 is drawn 17 high to match im7 in the layout table; the others are 18.
        const QImage picture = UnitPicture(catalog.Unit(unit), {90, unit == 7 ? 17 : 18});
        // The ground is amber above and below the ovals' rows and between ovals.
        EXPECT_EQ(picture.pixelColor(0, 0), PictureGround);
        EXPECT_EQ(picture.pixelColor(45, 0), PictureGround);
        EXPECT_EQ(picture.pixelColor(89, picture.height() - 1), PictureGround);
        for (int left : OvalLefts(catalog.Unit(unit))) {
            // Dark green at the top of the oval, above every letter.
            EXPECT_EQ(picture.pixelColor(left + 10, 3), OvalColor) << left;
            // Some yellow (the symbol) inside the oval.
            int yellow = 0;
            // The area searched is 14 by 12 pixels, inside the oval's edge. Smoothed edges blend
            // yellow with green, so near-yellow counts too, and more than 4 such pixels are needed
            // for a stray one not to pass as a symbol.
            for (int x = left + 3; x < left + 17; ++x)
                for (int y = 3; y < 15; ++y) {
                    const QColor c = picture.pixelColor(x, y);
                    // The comparison adds 1 for a match and 0 otherwise.
                    yellow += c.red() > 200 && c.green() > 200 && c.blue() < 100;
                }
            EXPECT_GT(yellow, 4) << left;
        }
    }
    const QImage marker = MarkerPicture();
    EXPECT_EQ(marker.size(), QSize(16, 16));
    EXPECT_EQ(marker.pixelColor(0, 0), MenuYellow);
    EXPECT_EQ(marker.pixelColor(7, 8), QColor(Qt::black)); // the triangle's body
    EXPECT_EQ(marker.pixelColor(13, 3), MenuYellow);       // beside its point
}

// The window drawn as a person sees it: the panels yellow, the pictures and markers in place.
TEST_F(TWindowTest, GrabbedWindowShowsTheMenuAndBottomBar) {
    Click("im8");
    const QImage shot = Window->grab().toImage();
    // The size also shows that the grab has one image pixel for each window pixel, which the
    // points below rely on.
    EXPECT_EQ(shot.size(), QSize(672, 466));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0xFF, 0xFF, 0x00));            // Panel1
    // Panel2 begins at y 443, so this point lies in the bottom bar, far to the right of Label3.
    EXPECT_EQ(shot.pixelColor(660, 460), QColor(0xFF, 0xFF, 0x00));        // Panel2
    // Panel1 sits at the window's origin, so positions within it can be used as window positions
    // unchanged.
    EXPECT_EQ(shot.pixelColor(29, 293), PictureGround);                    // im8's corner
    // The offset (7, 8) is a black point in the body of the marker's triangle, here at (18, 302).
    EXPECT_EQ(shot.pixelColor(11 + 7, 294 + 8), QColor(Qt::black));        // marker i8
    // The same offset in i7 must show the panel's yellow, which proves that a marker not chosen is
    // really absent from the drawing.
    EXPECT_EQ(shot.pixelColor(11 + 7, 274 + 8), QColor(0xFF, 0xFF, 0x00)); // i7 hidden
}

} // namespace
} // namespace sonavel::fakes
