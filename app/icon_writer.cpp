// Writes the program icon's pictures for the desktop: icon_writer <folder> makes
// <folder>/sonavel-48.png, -32.png and -16.png, drawn by the same code as the window's icon.
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "window/menu_pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: icon_writer <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int qtArgc = 3;
    char name[] = "icon_writer", option[] = "-platform", platform[] = "offscreen";
    char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    for (int side : {48, 32, 16}) {
        const QString path = QString("%1/sonavel-%2.png").arg(folder).arg(side);
        if (!sonavel::ProgramIconPicture(side).save(path)) {
            std::fprintf(stderr, "icon_writer: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
