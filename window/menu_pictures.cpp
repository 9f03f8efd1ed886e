/*
 * Paints the menu's images in memory with QPainter. UnitPicture takes positions from OvalLefts,
 * fills an oval for each symbol it places and lets DrawFitted set the letters, while ProgramIcon
 * gathers ProgramIconPicture at three sizes. Nothing is cached, so every call paints anew, and the
 * application object must exist before text or pixmaps are used.
 */
#include "window/menu_pictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sonavel {

namespace {

constexpr int OvalWidth = 20;
constexpr int OvalTop = 2;
constexpr int OvalHeight = 14;

QFont SymbolFont() {
    // DejaVu Sans has every IPA letter of the course; the SIL faces are preferred when present.
    QFont font;
    font.setFamilies({"Doulos SIL", "Charis SIL", "DejaVu Sans"});
    // Pixels rather than points keep the letters in proportion to the 14-pixel ovals at any screen
    // resolution.
    font.setPixelSize(11);
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Draws text centred in box, narrowed horizontally when it would not fit (two-letter symbols).
void DrawFitted(QPainter& painter, const QRectF& box, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    const double width = metrics.horizontalAdvance(text);
    // One pixel stays free on each side: a 20-wide oval leaves 18, so text 24 wide is scaled by
    // 0.75 and text 12 wide is left alone.
    const double room = box.width() - 2;
    const double scale = width > room ? room / width : 1.0;
    painter.save();
    // With the origin at the box's centre, scaling narrows both sides evenly; save and restore
    // keep the transform from the next oval.
    painter.translate(box.center().x(), box.center().y());
    painter.scale(scale, 1.0);
    // y grows downwards, so an ascent of 10 and a descent of 2 put the baseline 4 below the
    // centre, and the line spans 6 either way.
    const double baseline = (metrics.ascent() - metrics.descent()) / 2.0;
    painter.drawText(QPointF(-width / 2.0, baseline), text);
    painter.restore();
}

} // namespace

// Four ovals of 20 pixels at 1, 24, 46 and 69 leave gaps of 3, 2 and 3 and end at 89, inside a
// 90-pixel picture. The default also takes in zero symbols and more than four, giving a single
// position.
std::vector<int> OvalLefts(const TLesson& unit) {
    switch (unit.Symbols.size()) {
    case 4:
        return {1, 24, 46, 69};
    case 3:
        return unit.Unit == 13 ? std::vector<int>{5, 35, 65} : std::vector<int>{1, 35, 69};
    case 2:
        return {14, 55};
    default:
        return {35};
    }
}

QImage UnitPicture(const TLesson& unit, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(PictureGround);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(SymbolFont());
    const std::vector<int> lefts = OvalLefts(unit);
    // Both bounds matter: a unit without symbols still gets one position, and a unit with five
    // gets only one, so just its first symbol is drawn.
    for (size_t i = 0; i < lefts.size() && i < unit.Symbols.size(); ++i) {
        const QRectF oval(lefts[i], OvalTop, OvalWidth, OvalHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(OvalColor);
        painter.drawEllipse(oval);
        painter.setPen(SymbolColor);
        DrawFitted(painter, oval, QString::fromStdString(unit.Symbols[i]));
    }
    return image;
}

QImage MarkerPicture() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(MenuYellow);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    const QPointF triangle[] = {{5, 3}, {12, 8}, {5, 13}};
    painter.drawPolygon(triangle, 3);
    return image;
}

QImage ProgramIconPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out on a 48-unit grid: side 24 gives s = 0.5, a square 23 pixels wide
    // and a 12-pixel letter.
    const double s = side / 48.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(MenuYellow);
    painter.drawRoundedRect(QRectF(1 * s, 1 * s, 46 * s, 46 * s), 8 * s, 8 * s);
    painter.setBrush(OvalColor);
    painter.drawEllipse(QRectF(5 * s, 10 * s, 38 * s, 28 * s));
    // A speech mark: the schwa, the most frequent sound of English.
    QFont font;
    font.setFamilies({"DejaVu Sans"});
    // The lower limit of 8 takes effect for sides under 16.
    font.setPixelSize(std::max(8, int(24 * s)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(SymbolColor);
    painter.drawText(QRectF(5 * s, 9 * s, 38 * s, 28 * s), Qt::AlignCenter, QString::fromUtf8("ə"));
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Each size is painted afresh instead of being shrunk from the largest.
    for (int side : {48, 32, 16})
        icon.addPixmap(QPixmap::fromImage(ProgramIconPicture(side)));
    return icon;
}

} // namespace sonavel
