// Writes a lesson folder of fifteen small movies, each drawn in its own two colours, so that a
// screenshot tells which lesson is shown: course_fixture <folder> [--list] writes the files, or
// with --list prints "file background inner" lines (hex colours) for the test scripts.
// course_fixture <folder> --links <file> writes one movie whose first frame asks getURL for web
// addresses and for addresses the player must refuse.
#include <cstdio>
#include <string>

#include "course/lesson_catalog.h"
#include "tools/swfwriter/swfwriter.h"

using namespace sonavel::swfwriter;

namespace {

// The stage is the player's area, 535 x 443, so the movie fills it at any scale mode.
constexpr int StageWidth = 535, StageHeight = 443;

uint32_t Background(int row) {
    static const uint32_t colours[15] = {0x203060, 0x602030, 0x206030, 0x606020, 0x602060,
                                         0x206060, 0x804000, 0x004080, 0x408000, 0x800040,
                                         0x008040, 0x400080, 0x505050, 0x103010, 0x301030};
    return colours[row];
}
uint32_t Inner(int row) {
    return 0xFFFFFF - Background(row);
}

bool WriteLesson(const std::string& path, int row) {
    TSwfWriter swf(8, StageWidth, StageHeight, 12);
    swf.SetBackground(TColor::Rgb(Background(row)));
    TShapeBuilder shape;
    shape.SetFill0(shape.AddFill(TFill::Solid(TColor::Rgb(Inner(row)))));
    shape.Rectangle(100 * 20, 100 * 20, (StageWidth - 200) * 20, (StageHeight - 200) * 20);
    const uint16_t id = swf.NextId();
    swf.Add(DefineShape(id, shape, 1));
    TPlace place;
    place.Depth = 1;
    place.CharacterId = id;
    swf.Add(PlaceObject2(place));
    swf.ShowFrame();
    swf.End();
    return swf.WriteFile(path);
}

// The web addresses are opened, the rest refused, in this order.
bool WriteLinksLesson(const std::string& path) {
    TSwfWriter swf(8, StageWidth, StageHeight, 12);
    swf.SetBackground(TColor::Rgb(0x336699));
    TActionWriter actions;
    actions.GetUrl("file:///etc/passwd", "_blank");
    actions.GetUrl("https://example.org/lesson?word=cat", "_blank");
    actions.GetUrl("javascript:alert(1)", "");
    actions.GetUrl("../../etc/passwd", "_self");
    actions.GetUrl("mailto:teacher@example.org", "");
    actions.Stop();
    swf.Add(DoAction(actions));
    swf.ShowFrame();
    swf.End();
    return swf.WriteFile(path);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: course_fixture <folder> [--list]\n");
        return 2;
    }
    if (argc > 3 && std::string(argv[2]) == "--links") return WriteLinksLesson(std::string(argv[1]) + "/" + argv[3]) ? 0 : 1;
    const bool list = argc > 2 && std::string(argv[2]) == "--list";
    const auto rows = sonavel::TLessonCatalog::Instance().Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string& file = rows[i].FileName;
        if (list) {
            std::printf("%s %06X %06X\n", file.c_str(), Background(int(i)), Inner(int(i)));
        } else if (!WriteLesson(std::string(argv[1]) + "/" + file, int(i))) {
            std::fprintf(stderr, "course_fixture: cannot write %s\n", file.c_str());
            return 1;
        }
    }
    return 0;
}
