#pragma once
// What the lesson switcher needs of the window. Implemented by the main window; called on the
// user-interface thread; neither member blocks.

#include "course/lesson_catalog.h"

namespace sonavel {

class TLessonView {
public:
    virtual ~TLessonView() = default;

    // Puts the check mark on one of rb1-rb5; the other four lose theirs.
    virtual void SetGroupChecked(TMenuControl button) = 0;
    // Shows or hides the marker beside the image of unit 1-13.
    virtual void SetMarkerVisible(int unit, bool visible) = 0;
};

} // namespace sonavel
