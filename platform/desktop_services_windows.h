#pragma once
// The desktop services on Windows: the system calls themselves.

#ifdef _WIN32

#include "platform/desktop_services.h"

class TWindowsDesktopServices : public TDesktopServices {
public:
    // sndPlaySoundA(path, SND_NODEFAULT clear, synchronous): returns when the sound has ended.
    void PlayCueSound(const std::string& path) override;
    // ShellExecuteA(hidden owner, "open", url, SW_SHOWMAXIMIZED).
    void OpenWebPage(const std::string& url) override;
    // MessageBoxA(owner HWND, text, caption, MB_ICONINFORMATION).
    void ShowInfoBox(TWindowHandle owner, const std::string& text, const std::string& caption) override;
    // GetWindowsDirectoryA into a buffer of 255 characters.
    std::string WindowsFolder() override;
    // The executable's full path cut after its last backslash.
    std::string ProgramFolder() override;
};

#endif
