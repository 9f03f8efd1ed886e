#pragma once
// The pictures of the lesson menu, drawn at run time: a unit's symbols as yellow letters in
// dark-green ovals on amber, the marker triangle, and the program icon.

#include <QIcon>
#include <QImage>
#include <QSize>

#include "course/lesson_catalog.h"

namespace sonavel {

inline const QColor OvalColor{0x00, 0x66, 0x00};
inline const QColor SymbolColor{0xFF, 0xFF, 0x00};
inline const QColor PictureGround{0xFF, 0xCC, 0x00};
inline const QColor MenuYellow{0xFF, 0xFF, 0x00};

// The left edges of the unit's ovals: spread over the picture by the number of symbols.
std::vector<int> OvalLefts(const TLesson& unit);
// The menu picture of a unit, of the given size (90 x 18, unit 7's 90 x 17).
QImage UnitPicture(const TLesson& unit, QSize size);
// The 16 x 16 marker: a small black triangle pointing right, on yellow.
QImage MarkerPicture();
// The program's icon drawn at side x side pixels.
QImage ProgramIconPicture(int side);
// The icon with its 48, 32 and 16 pixel pictures.
QIcon ProgramIcon();

} // namespace sonavel
