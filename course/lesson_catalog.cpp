/*
 * Holds the course's lessons in one constant table and finds a row by unit number, rule number or
 * menu control. Instance builds the table on its first call, and lookups return references into it
 * that stay valid from then on. Unit and RuleLesson compute an index from the row order, while
 * OpenedBy searches the rows' control lists, so the table's order and those lists are both part of
 * the contract.
 */
#include "course/lesson_catalog.h"

#include <stdexcept>

namespace sonavel {

// Relies on the enum's order, radio buttons first and each run unbroken: mcRb3 gives "rb3", mcIm13
// gives "im13".
std::string MenuControlName(TMenuControl control) {
    if (control <= mcRb5) return "rb" + std::to_string(control - mcRb1 + 1);
    return "im" + std::to_string(control - mcIm1 + 1);
}

// The two rule lessons must come first and the units follow in ascending order. A group's radio
// button stands in the OpenedBy list of that group's first unit only, so rb4 opens unit 5, though
// units 5 and 6 both name it as GroupButton.
TLessonCatalog::TLessonCatalog()
    : FRows{
          {lgRules, 0, "pron.swf", "英语音标发音规则", {}, mcRb1, {mcRb1}},
          {lgRules, 0, "stress.swf", "英语音标重音规则", {}, mcRb2, {mcRb2}},
          {lgMonophthongs, 1, "unit1.swf", "", {"i", "ɪ", "ɛ", "æ"}, mcRb3, {mcIm1, mcRb3}},
          {lgMonophthongs, 2, "unit2.swf", "", {"ɑr", "ɑ", "ɔ"}, mcRb3, {mcIm2}},
          {lgMonophthongs, 3, "unit3.swf", "", {"ɔr", "ʊ", "u", "ʌ"}, mcRb3, {mcIm3}},
          {lgMonophthongs, 4, "unit4.swf", "", {"ɝ", "ə", "ɚ"}, mcRb3, {mcIm4}},
          {lgDiphthongs, 5, "unit5.swf", "", {"e", "aɪ", "aʊ", "o"}, mcRb4, {mcIm5, mcRb4}},
          {lgDiphthongs, 6, "unit6.swf", "", {"ɔɪ", "ɪr", "ɛr", "ʊr"}, mcRb4, {mcIm6}},
          {lgConsonants, 7, "unit7.swf", "", {"p", "b", "t", "d"}, mcRb5, {mcIm7, mcRb5}},
          {lgConsonants, 8, "unit8.swf", "", {"k", "g", "tʃ", "dʒ"}, mcRb5, {mcIm8}},
          {lgConsonants, 9, "unit9.swf", "", {"f", "v", "θ", "ð"}, mcRb5, {mcIm9}},
          {lgConsonants, 10, "unit10.swf", "", {"s", "z", "ʃ", "ʒ"}, mcRb5, {mcIm10}},
          {lgConsonants, 11, "unit11.swf", "", {"h", "m", "n", "ŋ"}, mcRb5, {mcIm11}},
          {lgConsonants, 12, "unit12.swf", "", {"l", "r"}, mcRb5, {mcIm12}},
          {lgConsonants, 13, "unit13.swf", "", {"j", "w", "hw"}, mcRb5, {mcIm13}},
      } {}

const TLessonCatalog& TLessonCatalog::Instance() {
    static const TLessonCatalog catalog;
    return catalog;
}

const TLesson& TLessonCatalog::Unit(int n) const {
    if (n < 1 || n > 13) throw std::logic_error("no unit " + std::to_string(n) + " in the course");
    // Two rule rows precede the units, so unit 1 is at index 2 and unit 13 at index 14, the last.
    return FRows[static_cast<size_t>(n) + 1];
}

const TLesson& TLessonCatalog::RuleLesson(int n) const {
    if (n < 1 || n > 2) throw std::logic_error("no rule lesson " + std::to_string(n) + " in the course");
    return FRows[static_cast<size_t>(n) - 1];
}

// The first row listing the control wins, so a control entered in two rows would never open the
// later one.
const TLesson& TLessonCatalog::OpenedBy(TMenuControl control) const {
    for (const TLesson& lesson : FRows)
        for (TMenuControl c : lesson.OpenedBy)
            if (c == control) return lesson;
    throw std::logic_error("menu control " + MenuControlName(control) + " opens no lesson");
}

} // namespace sonavel
