#include "window/menu_controls.h"

#include <QMouseEvent>
#include <QPainter>

#include "window/handler_guard.h"

namespace sonavel {

namespace {
void Fire(const TMouseHandler& handler) {
    if (handler) RunHandler(handler);
}
} // namespace

TMenuRadioButton::TMenuRadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent) {
    setCursor(Qt::PointingHandCursor);
}

bool TMenuRadioButton::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void TMenuRadioButton::mouseReleaseEvent(QMouseEvent* event) {
    QRadioButton::mouseReleaseEvent(event);  // a left release checks the button first
    event->accept();
    Fire(OnMouseUp);
}

TImageControl::TImageControl(const QImage& picture, QWidget* parent) : QWidget(parent), FPicture(picture) {
    setFixedSize(picture.size());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImageControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, FPicture);
}

void TImageControl::mousePressEvent(QMouseEvent* event) { event->accept(); }

void TImageControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    Fire(OnMouseUp);
}

TLabelControl::TLabelControl(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void TLabelControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) FLeftDown = true;
}

void TLabelControl::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool click = event->button() == Qt::LeftButton && FLeftDown && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) FLeftDown = false;
    if (click) Fire(OnClick);
    Fire(OnMouseUp);
}

void TLabelControl::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    Fire(OnMouseMove);
}

void TLabelControl::enterEvent(QEnterEvent*) { Fire(OnMouseEnter); }

void TLabelControl::leaveEvent(QEvent*) { Fire(OnMouseLeave); }

} // namespace sonavel
