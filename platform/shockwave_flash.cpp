// Placeholder until the engine drives this widget: shows which file was asked for.
#include "platform/shockwave_flash.h"

#include <QFileInfo>
#include <QPainter>

struct TShockwaveFlash::TImpl {
    QString Path;
    bool Menu = true;
};

TShockwaveFlash::TShockwaveFlash(QWidget* parent) : QWidget(parent), FImpl(std::make_unique<TImpl>()) {}
TShockwaveFlash::~TShockwaveFlash() = default;

void TShockwaveFlash::Menu(bool value) { FImpl->Menu = value; }
void TShockwaveFlash::Rewind() {}
void TShockwaveFlash::Movie(const std::u16string& path) {
    FImpl->Path = QString::fromStdU16String(path);
    update();
}
void TShockwaveFlash::Play() {}

void TShockwaveFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!FImpl->Path.isEmpty() && !QFileInfo::exists(FImpl->Path))
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("无法打开课件：") + FImpl->Path);
}
