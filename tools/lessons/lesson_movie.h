#pragma once
// One lesson movie: a coloured band with the lesson's name, a title page, then a page per symbol
// (or per rule). Each page slides in, speaks its symbol and words as a stream sound, and stops on
// its last frame; its symbol and words are buttons with event sounds; "上一页" and "下一页" step
// between pages.

#include <string>

#include "tools/lessons/course_text.h"
#include "tools/lessons/embedded_font.h"
#include "tools/lessons/speech.h"

namespace sonavel::lessons {

struct TFontFiles {
    std::string Latin;   // IPA-capable (DejaVu Sans)
    std::string Chinese; // WenQuanYi Micro Hei or another CJK face
};

swfwriter::TBytes BuildLessonMovie(const TLessonText& lesson, TSpeech& speech, const TFontFiles& fonts);

// Every text the movie speaks, for TSpeech::Prepare.
std::vector<std::string> SpokenTexts(const TLessonText& lesson);

} // namespace sonavel::lessons
