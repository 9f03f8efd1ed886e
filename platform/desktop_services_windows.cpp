#ifdef _WIN32

#include "platform/desktop_services_windows.h"

#include <mmsystem.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/desktop_web_address.h"

void TWindowsDesktopServices::PlayCueSound(const std::string& path) {
    // 0x00020000 is SND_FILENAME: synchronous, and the default sound is played for a missing file.
    sndPlaySoundA(path.c_str(), 0x00020000);
}

void TWindowsDesktopServices::OpenWebPage(const std::string& url) {
    // Only web and mail addresses: the shell would open a file or start a program just the same.
    if (!sonavel::IsWebAddress(url)) return;
    ShellExecuteA(GetDesktopWindow(), "open", url.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

void TWindowsDesktopServices::ShowInfoBox(TWindowHandle owner, const std::string& text,
                                          const std::string& caption) {
    MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption.c_str(), MB_ICONINFORMATION);
}

std::string TWindowsDesktopServices::WindowsFolder() {
    char buffer[255] = {};
    UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
    if (length < sizeof buffer) return std::string(buffer, length);
    // A folder longer than the buffer: the call gave the size it needs and left the buffer
    // unfilled, so ask again with room enough rather than use a cut or empty path.
    std::vector<char> larger(length + 1);
    length = GetWindowsDirectoryA(larger.data(), static_cast<UINT>(larger.size()));
    return std::string(larger.data(), std::min<size_t>(length, larger.size() - 1));
}

std::string TWindowsDesktopServices::ProgramFolder() {
    char buffer[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    std::string exe(buffer, length);
    return exe.substr(0, exe.rfind('\\') + 1);
}

#endif
