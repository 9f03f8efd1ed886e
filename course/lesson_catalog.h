#pragma once
// The fixed set of fifteen lessons, in menu order, and which menu controls open each of them.

#include <span>
#include <string>
#include <vector>

namespace sonavel {

enum TLessonGroup { lgRules, lgMonophthongs, lgDiphthongs, lgConsonants };

// The menu controls that open lessons: the five radio buttons and the thirteen unit images.
// clang-format off
enum TMenuControl {
    mcRb1, mcRb2, mcRb3, mcRb4, mcRb5,
    mcIm1, mcIm2, mcIm3, mcIm4, mcIm5, mcIm6, mcIm7, mcIm8, mcIm9, mcIm10, mcIm11, mcIm12, mcIm13,
};
// clang-format on
inline constexpr int MenuControlCount = mcIm13 + 1;

// The image control of unit n (1-13).
constexpr TMenuControl UnitImage(int unit) {
    return static_cast<TMenuControl>(mcIm1 + unit - 1);
}
// The control's name as the window calls it: "rb1" ... "im13".
std::string MenuControlName(TMenuControl control);

struct TLesson {
    TLessonGroup Group;
    int Unit;                         // 1-13 for the units, 0 for the rule lessons
    std::string FileName;             // movie file name without folder
    std::string Caption;              // the rule lessons' radio-button caption (UTF-8); empty for units
    std::vector<std::string> Symbols; // the unit's phonetic symbols in picture order (UTF-8)
    TMenuControl GroupButton;         // rb1 ... rb5
    std::vector<TMenuControl> OpenedBy;

    bool IsUnit() const { return Unit != 0; }
};

class TLessonCatalog {
public:
    // The one catalogue; constant, lives for the whole program.
    static const TLessonCatalog& Instance();

    // The fifteen rows in menu order.
    std::span<const TLesson> Rows() const { return FRows; }
    // The row of unit n, 1-13. Any other n is a programming error and throws std::logic_error.
    const TLesson& Unit(int n) const;
    // The row of rule lesson n, 1-2. Any other n throws std::logic_error.
    const TLesson& RuleLesson(int n) const;
    // The lesson a menu control opens (every control opens exactly one).
    const TLesson& OpenedBy(TMenuControl control) const;

private:
    TLessonCatalog();
    std::vector<TLesson> FRows;
};

} // namespace sonavel
