/*
 * Names the application and wraps Qt's central event delivery in a catch-all, for exceptions
 * thrown outside RunHandler.
 */
#include "window/sonavel_application.h"

#include "window/handler_guard.h"

namespace sonavel {

// argc is a reference because QApplication keeps it; argc and argv must outlive this object.
TSonavelApplication::TSonavelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("sonavel");
    setApplicationDisplayName(QString::fromUtf8(ApplicationTitle));
}

bool TSonavelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowExceptionBox(std::current_exception());
        return false;
    }
}

} // namespace sonavel
