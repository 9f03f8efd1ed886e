#pragma once
// The application-wide message hook: every event for every object of the program passes it before
// it is dispatched, the player's included.

#include <QObject>
#include <functional>

namespace sonavel {

class TApplicationEvents : public QObject {
public:
    // Installs itself on the application object; removed again when destroyed.
    explicit TApplicationEvents(QObject* parent);
    ~TApplicationEvents() override;

    // Called with every event before dispatch; setting handled drops the event.
    std::function<void(QObject* receiver, QEvent* event, bool& handled)> OnMessage;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace sonavel
