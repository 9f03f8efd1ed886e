#pragma once
// The small controls of the window, each reporting the events the window binds by name:
// a radio button and an image that report a mouse-button release, and a label that reports
// click, move, enter, leave and release.

#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <functional>

namespace sonavel {

using TMouseHandler = std::function<void()>;

// A radio button of the lesson menu. The whole control is its hit area, as the caption's
// blank end belongs to it too.
class TMenuRadioButton : public QRadioButton {
public:
    TMenuRadioButton(const QString& caption, QWidget* parent);
    TMouseHandler OnMouseUp; // any button, after the button's own handling (the check)

protected:
    bool hitButton(const QPoint& pos) const override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A picture control: opaque, its size taken from the picture.
class TImageControl : public QWidget {
public:
    TImageControl(const QImage& picture, QWidget* parent);
    TMouseHandler OnMouseUp; // any button
    const QImage& Picture() const { return FPicture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage FPicture;
};

// A label that reports its mouse events.
class TLabelControl : public QLabel {
public:
    TLabelControl(const QString& caption, QWidget* parent);
    TMouseHandler OnClick;     // left button pressed and released over the label
    TMouseHandler OnMouseMove; // every movement over the label
    TMouseHandler OnMouseEnter;
    TMouseHandler OnMouseLeave;
    TMouseHandler OnMouseUp; // any button

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool FLeftDown = false;
};

} // namespace sonavel
