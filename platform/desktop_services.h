#pragma once
// The system facilities the course program uses besides the window toolkit and the player:
// a sound played to its end, a web address opened in the browser, an information box, and the
// two folders the program's files are found from. Plain C++ so that the course part can use it.
//
// Narrow strings are in the system's narrow encoding: UTF-8 on Linux, the ANSI code page on
// Windows. Every member runs on the user-interface thread. No member reports a result.

#include <string>

// The window that owns a message box: a QWidget* on Linux, an HWND on Windows. Opaque here.
using TWindowHandle = void*;

class TDesktopServices {
public:
    virtual ~TDesktopServices() = default;

    // Plays the WAV file at path and returns once it has been heard to its end (blocks).
    // A missing or unreadable file plays the desktop's short alert sound instead, the same way.
    // With no sound server it returns at once.
    virtual void PlayCueSound(const std::string& path) = 0;
    // Asks the desktop to open url in the default browser; does not wait for it.
    virtual void OpenWebPage(const std::string& url) = 0;
    // A modal information box with one OK button over owner; returns when it is dismissed.
    virtual void ShowInfoBox(TWindowHandle owner, const std::string& text, const std::string& caption) = 0;
    // The folder under which the lesson folder lies, without a trailing separator unless it is a
    // drive root.
    virtual std::string WindowsFolder() = 0;
    // The folder of the running executable, ending in the platform's separator.
    virtual std::string ProgramFolder() = 0;
};
