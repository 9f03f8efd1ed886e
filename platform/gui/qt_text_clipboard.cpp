/*
 * Passes text between UTF-8 strings and the desktop clipboard; without an application object,
 * reading gives an empty string and writing does nothing.
 */
#include "platform/gui/qt_text_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace sonavel::platform {

std::string TQtTextClipboard::Text() const {
    if (!QGuiApplication::instance()) return {};
    return QGuiApplication::clipboard()->text().toStdString();
}

void TQtTextClipboard::SetText(const std::string& utf8) {
    if (!QGuiApplication::instance()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(utf8));
}

} // namespace sonavel::platform
