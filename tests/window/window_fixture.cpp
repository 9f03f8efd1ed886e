/*
 * Makes the one application object the tests share, built on first use and kept for the whole run,
 * and reads whether a named radio button is checked.
 */
#include "window_fixture.h"

#include <QRadioButton>

namespace sonavel::fakes {

TSonavelApplication& TestApp() {
    // QApplication needs argc and argv to outlive it, hence the statics.
    static int argc = 1;
    static char name[] = "test_window";
    static char* argv[] = {name, nullptr};
    static TSonavelApplication* app = new TSonavelApplication(argc, argv);
    return *app;
}

bool TWindowTest::Checked(const QString& name) const {
    auto* button = qobject_cast<QRadioButton*>(Control(name));
    return button && button->isChecked();
}

} // namespace sonavel::fakes
