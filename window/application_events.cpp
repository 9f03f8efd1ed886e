/*
 * Hangs an event filter on the application object and hands what it sees to OnMessage, whose
 * answer decides whether the event goes on.
 */
#include "window/application_events.h"

#include <QCoreApplication>

#include "window/handler_guard.h"

namespace sonavel {

TApplicationEvents::TApplicationEvents(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
}

TApplicationEvents::~TApplicationEvents() {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    // Stays false without a hook, so events are then delivered as usual.
    bool handled = false;
    if (OnMessage) RunHandler([&] { OnMessage(watched, event, handled); });
    return handled;
}

} // namespace sonavel
