/*
 * Chooses the desktop services at compile time: the Windows class under _WIN32, the Linux class
 * everywhere else.
 */
#include "platform/system_desktop_services.h"

#ifdef _WIN32
#include "platform/desktop_services_windows.h"
std::unique_ptr<TDesktopServices> MakeSystemDesktopServices() {
    return std::make_unique<TWindowsDesktopServices>();
}
#else
#include "platform/desktop_services_linux.h"
std::unique_ptr<TDesktopServices> MakeSystemDesktopServices() {
    return std::make_unique<TLinuxDesktopServices>();
}
#endif
