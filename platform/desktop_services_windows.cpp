#ifdef _WIN32

#include "platform/desktop_services_windows.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

void TWindowsDesktopServices::PlayCueSound(const std::string& path) {
    // 0x00020000 is SND_FILENAME: synchronous, and the default sound is played for a missing file.
    sndPlaySoundA(path.c_str(), 0x00020000);
}

void TWindowsDesktopServices::OpenWebPage(const std::string& url) {
    ShellExecuteA(GetDesktopWindow(), "open", url.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void TWindowsDesktopServices::ShowInfoBox(TWindowHandle owner, const std::string& text, const std::string& caption) {
    MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

std::string TWindowsDesktopServices::WindowsFolder() {
    char buffer[255] = {};
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    // A result longer than the buffer gives the needed size instead of the folder.
    if (length == 0 || length >= sizeof buffer) return "C:\\WINDOWS";
    return std::string(buffer, length);
}

std::string TWindowsDesktopServices::ProgramFolder() {
    char buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string exe(buffer, length);
    return exe.substr(0, exe.rfind('\\') + 1);
}

#endif
