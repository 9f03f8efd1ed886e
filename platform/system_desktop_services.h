#pragma once
// The desktop services of the system the program runs on.

#include <memory>

#include "platform/desktop_services.h"

std::unique_ptr<TDesktopServices> MakeSystemDesktopServices();
