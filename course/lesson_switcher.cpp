#include "course/lesson_switcher.h"

#include "course/course_paths.h"

namespace sonavel {

TLessonSwitcher::TLessonSwitcher(const TLessonCatalog& catalog, TMoviePlayer& player,
                                 TDesktopServices& services, TLessonView& view, std::string lessonFolder,
                                 std::string soundFolder)
    : FCatalog(catalog), FPlayer(player), FServices(services), FView(view),
      FLessonFolder(std::move(lessonFolder)), FSoundFolder(std::move(soundFolder)) {}

void TLessonSwitcher::OpenLesson(const TLesson& lesson) {
    // The sound's result is not looked at: a missing click still lets the switch go on.
    FServices.PlayCueSound(CueSoundPath(FSoundFolder));
    // A rule lesson's own radio button was checked by the click that opened it.
    LoadAndPlay(lesson, lesson.IsUnit());
}

void TLessonSwitcher::OpenStartLesson() {
    FView.SetGroupChecked(mcRb1);
    LoadAndPlay(FCatalog.RuleLesson(1), false);
}

void TLessonSwitcher::LoadAndPlay(const TLesson& lesson, bool checkGroup) {
    FPlayer.Menu(false);
    if (checkGroup) FView.SetGroupChecked(lesson.GroupButton);
    FPlayer.Rewind();
    FPlayer.Movie(NarrowToWide(MoviePath(FLessonFolder, lesson)));
    FPlayer.Play();
    if (lesson.IsUnit()) FView.SetMarkerVisible(lesson.Unit, true);
    for (int unit = 1; unit <= 13; ++unit)
        if (unit != lesson.Unit) FView.SetMarkerVisible(unit, false);
}

} // namespace sonavel
