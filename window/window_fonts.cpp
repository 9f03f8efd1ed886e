/*
 * Registers fallback families for the Song face and builds fonts measured in pixels. Qt's
 * substitution table is shared by the whole application, so a PixelFont asking for a registered
 * name finds the fallbacks by itself.
 */
#include "window/window_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include "engine/base/diagnostics.h"

namespace sonavel {

void InstallFontSubstitutions() {
    static bool done = false;
    if (done) return;
    done = true;
    const QStringList song = {"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Micro Hei", "Noto Serif CJK SC",
                              "Noto Sans CJK SC"};
    QFont::insertSubstitutions(QString::fromUtf8("宋体"), song);
    // Substitutions are looked up by the requested name, so the Latin name needs its own entry.
    QFont::insertSubstitutions("SimSun", song);
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        ReportOnce("fonts-chinese",
                   "no font for Chinese text is installed; the Chinese captions show as boxes "
                   "(install fonts-arphic-uming or fonts-wqy-microhei)");
}

QFont PixelFont(const QString& family, int pixels, bool bold, bool underline) {
    QFont font(family);
    // A pixel height does not vary with the screen's resolution, as a point size would.
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

} // namespace sonavel
