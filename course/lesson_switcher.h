#pragma once
// The one procedure by which a lesson is opened: cue sound, player commands, group button and
// markers, always in the same order. Runs on the user-interface thread; keeps no state of its own.

#include <string>

#include "course/lesson_catalog.h"
#include "course/lesson_view.h"
#include "platform/desktop_services.h"
#include "platform/movie_player.h"

namespace sonavel {

class TLessonSwitcher {
public:
    // Holds references only; the catalogue, player, services and view must outlive the switcher.
    TLessonSwitcher(const TLessonCatalog& catalog, TMoviePlayer& player, TDesktopServices& services,
                    TLessonView& view, std::string lessonFolder, std::string soundFolder);

    // Opens a lesson the user chose: the cue sound to its end, then the player, the group button,
    // the markers. A player member that throws ends the switch there; the exception is not caught.
    void OpenLesson(const TLesson& lesson);
    // Opens rule lesson 1 at start-up, without the cue sound, with rb1 checked.
    void OpenStartLesson();

    const std::string& LessonFolder() const { return FLessonFolder; }
    const std::string& SoundFolder() const { return FSoundFolder; }

private:
    void LoadAndPlay(const TLesson& lesson, bool checkGroup);

    const TLessonCatalog& FCatalog;
    TMoviePlayer& FPlayer;
    TDesktopServices& FServices;
    TLessonView& FView;
    const std::string FLessonFolder;
    const std::string FSoundFolder;
};

} // namespace sonavel
