#pragma once
// The desktop services on Linux: sounds through the sound server (PulseAudio or PipeWire's Pulse
// service), web pages through the desktop's URL opener, a Qt message box, folders from the
// executable's own path.

#ifndef _WIN32

#include "platform/desktop_services.h"
#include "platform/wav_file.h"

class TLinuxDesktopServices : public TDesktopServices {
public:
    void PlayCueSound(const std::string& path) override;
    void OpenWebPage(const std::string& url) override;
    // owner is the QWidget* of the window the box belongs to (may be null).
    void ShowInfoBox(TWindowHandle owner, const std::string& text, const std::string& caption) override;
    // There is no Windows directory: the program folder without its trailing separator stands in,
    // so that the lessons live in <program folder>/tavo/.
    std::string WindowsFolder() override;
    std::string ProgramFolder() override;
};

namespace sonavel {
// Plays sound through the sound server and returns once the server has played its last sample.
// Returns false at once when no server can be reached (said once on standard error).
bool PlayToEnd(const TPcmSound& sound);
} // namespace sonavel

#endif
