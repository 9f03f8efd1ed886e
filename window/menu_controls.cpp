/*
 * Turns Qt's virtual mouse events into calls of the callbacks stored in the controls' public
 * members. The reporting overrides go through Fire, which skips an unset callback and runs a set
 * one under RunHandler, so an exception ends in the error box. Accepting a mouse event stops Qt
 * from passing it on to the parent widget.
 */
#include "window/menu_controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>

#include "window/handler_guard.h"

namespace sonavel {

namespace {
void Fire(const TMouseHandler& handler) {
    if (handler) RunHandler(handler);
}
} // namespace

namespace {
// The menu's radio buttons keep their caption close to the round button, as the system's do, so
// that "英语音标重音规则" fits its 113 pixels.
class TMenuRadioStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_RadioButtonLabelSpacing) return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// QWidget::setStyle takes no ownership, so one style is made on the first call, shared by the
// radio buttons and owned by qApp, which must exist by then.
QStyle* MenuRadioStyle() {
    static TMenuRadioStyle* style = [] {
        auto* s = new TMenuRadioStyle;
        s->setParent(qApp); // lives as long as the application
        return s;
    }();
    return style;
}
} // namespace

TMenuRadioButton::TMenuRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    setCursor(Qt::PointingHandCursor);
    setStyle(MenuRadioStyle());
}

bool TMenuRadioButton::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void TMenuRadioButton::mouseReleaseEvent(QMouseEvent* event) {
    QRadioButton::mouseReleaseEvent(event); // a left release checks the button first
    // The base class ignores releases of buttons other than the left, so the event is accepted
    // again here.
    event->accept();
    // Neither button nor position is tested: a release after dragging off the control still fires,
    // though the check is then unchanged.
    Fire(OnMouseUp);
}

TImageControl::TImageControl(const QImage& picture, QWidget* parent) : QWidget(parent), FPicture(picture) {
    setFixedSize(picture.size());
    // Qt need not clear the background first, as the picture covers the whole fixed size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void TImageControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void TImageControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    Fire(OnMouseUp);
}

TLabelControl::TLabelControl(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    // Without tracking, Qt sends move events only while a button is held down.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TLabelControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) FLeftDown = true;
}

void TLabelControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Must be worked out before FLeftDown is cleared. Pressing inside, dragging out and releasing
    // gives OnMouseUp without OnClick.
    const bool click =
        event->button() == Qt::LeftButton && FLeftDown && rect().contains(event->position().toPoint());
    // Cleared before the callbacks run, since an error box opened there lets further events in.
    if (event->button() == Qt::LeftButton) FLeftDown = false;
    if (click) Fire(OnClick);
    Fire(OnMouseUp);
}

void TLabelControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    Fire(OnMouseMove);
}

void TLabelControl::enterEvent(QEnterEvent*) {
    Fire(OnMouseEnter);
}

void TLabelControl::leaveEvent(QEvent*) {
    Fire(OnMouseLeave);
}

} // namespace sonavel
