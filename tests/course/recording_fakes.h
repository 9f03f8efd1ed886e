#pragma once
// A player, desktop services and view that write every call into one shared log, so a test sees
// the order of calls across all three.

#include <stdexcept>
#include <string>
#include <vector>

#include "course/lesson_view.h"
#include "platform/desktop_services.h"
#include "platform/movie_player.h"

namespace sonavel::fakes {

struct TCallLog {
    std::vector<std::string> Calls;
};

// Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
// LastMovie keeps the exact path.
inline std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

class TRecordingPlayer : public TMoviePlayer {
public:
    explicit TRecordingPlayer(TCallLog& log) : FLog(log) {}
    std::string FailOn; // "Menu", "Rewind", "Movie" or "Play": that member throws
    std::u16string LastMovie;

    void Menu(bool value) override { Record(std::string("Menu ") + (value ? "true" : "false"), "Menu"); }
    void Rewind() override { Record("Rewind", "Rewind"); }
    void Movie(const std::u16string& path) override {
        // Stored before Record, so the path is known even when Movie is set to throw.
        LastMovie = path;
        Record("Movie " + Narrow(path), "Movie");
    }
    void Play() override { Record("Play", "Play"); }

private:
    // Logs first and throws second, so a failed call still shows in the log. An empty FailOn
    // matches no member.
    void Record(const std::string& call, const std::string& member) {
        FLog.Calls.push_back(call);
        if (member == FailOn) throw std::runtime_error("player failed in " + member);
    }
    TCallLog& FLog;
};

class TRecordingServices : public TDesktopServices {
public:
    explicit TRecordingServices(TCallLog& log) : FLog(log) {}
    std::string Windows = "C:\\WINDOWS";
    std::string Program = "C:\\Program Files\\Sonavel\\";
    std::string LastText, LastCaption;
    TWindowHandle LastOwner = nullptr;

    void PlayCueSound(const std::string& path) override { FLog.Calls.push_back("PlayCueSound " + path); }
    void OpenWebPage(const std::string& url) override { FLog.Calls.push_back("OpenWebPage " + url); }
    // Only the caption is logged; the owner and text must be checked through the fields.
    void ShowInfoBox(TWindowHandle owner, const std::string& text, const std::string& caption) override {
        LastOwner = owner;
        LastText = text;
        LastCaption = caption;
        FLog.Calls.push_back("ShowInfoBox " + caption);
    }
    // The folder queries return the preset values and leave no trace in the log.
    std::string WindowsFolder() override { return Windows; }
    std::string ProgramFolder() override { return Program; }

private:
    TCallLog& FLog;
};

class TRecordingView : public TLessonView {
public:
    explicit TRecordingView(TCallLog& log) : FLog(log) {}
    void SetGroupChecked(TMenuControl button) override {
        FLog.Calls.push_back("SetGroupChecked " + MenuControlName(button));
    }
    void SetMarkerVisible(int unit, bool visible) override {
        FLog.Calls.push_back("SetMarkerVisible " + std::to_string(unit) + (visible ? " true" : " false"));
    }

private:
    TCallLog& FLog;
};

} // namespace sonavel::fakes
