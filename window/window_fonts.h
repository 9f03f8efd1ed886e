#pragma once
// The faces the window asks for by name, mapped onto what is installed.

#include <QFont>

namespace sonavel {

// Maps "宋体" and "SimSun" onto an installed Song face (AR PL UMing CN), with WenQuanYi Micro Hei
// behind it; says once on standard error when no face for Chinese text is installed at all.
// Idempotent; call with a QGuiApplication in place.
void InstallFontSubstitutions();

// A face by name at a pixel height, as the window's layout gives them.
QFont PixelFont(const QString& family, int pixels, bool bold = false, bool underline = false);

} // namespace sonavel
