/*
 * Turns an exception that leaves a handler into a modal error box, so the caller gets a normal
 * return. RunHandler hands over the caught exception as an exception_ptr, and ShowExceptionBox
 * rethrows it locally to choose the text by its type.
 */
#include "window/handler_guard.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace sonavel {

void RunHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ShowExceptionBox(std::current_exception());
    }
}

void ShowExceptionBox(std::exception_ptr error) {
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        message = QStringLiteral("未知错误");
    }
    // Building or running the box can throw too; message is declared outside both try blocks so
    // that the fallback can still print it.
    try {
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8(ApplicationTitle), message, QMessageBox::Ok,
                        QApplication::activeWindow());
        // Plain text keeps Qt from reading angle brackets in an exception's message as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    } catch (...) {
        // Not even the box could be shown: say it on standard error instead.
        std::fprintf(stderr, "sonavel: %s\n", message.toLocal8Bit().constData());
    }
}

} // namespace sonavel
