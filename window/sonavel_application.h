#pragma once
// The application object. Its dispatch edge is the last net for exceptions: one that gets this
// far is shown in the standard error box and the message loop goes on.

#include <QApplication>

namespace sonavel {

class TSonavelApplication : public QApplication {
public:
    TSonavelApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace sonavel
