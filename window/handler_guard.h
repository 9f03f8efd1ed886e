#pragma once
// The dispatch edge of the window's handlers: an exception that leaves a handler is shown in the
// application's standard error box and goes no further, so none ever passes through Qt.

#include <exception>
#include <functional>

namespace sonavel {

// Runs handler; an exception leaving it is shown by ShowExceptionBox and then dropped.
void RunHandler(const std::function<void()>& handler);

// The standard error box: the exception's message, the application's title as caption, the
// error icon, one OK button. Modal; returns when dismissed. Never throws.
void ShowExceptionBox(std::exception_ptr error);

// The application's title, the caption of the error box.
inline constexpr const char* ApplicationTitle = "Sonavel V6010";

} // namespace sonavel
