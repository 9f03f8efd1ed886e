// The headless runner's picture of a writer-built movie: each fill style, a stroke, a mask, a
// morph ratio, a blend mode and two filters in cells of their own, checked at known pixels of
// the PNG that `swfrun MOVIE --frames 1 --png FILE` writes.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

namespace sw = sonavel::swfwriter;

namespace {

void EnsureApp() {
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives,
    // which here is until the process ends.
    static int argc = 1;
    static char name[] = "test_player";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        // Must come before the application is built, since that is when the platform is picked;
        // the 0 keeps a value already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

constexpr int32_t T = 20; // twips per pixel

sw::TTag Shape(uint16_t id, const sw::TFill& fill, int x, int y, int w, int h, int version = 3) {
    // Position is built into the shape in stage pixels, so Put needs no matrix: x = 150 becomes
    // 3000 twips.
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(fill));
    b.Rectangle(x * T, y * T, w * T, h * T);
    return sw::DefineShape(id, b, version);
}

sw::TTag Put(uint16_t id, uint16_t depth, std::optional<uint16_t> clip = {}, std::optional<uint16_t> ratio = {},
             std::optional<sw::TBlendMode> blend = {}, std::optional<std::vector<sw::TFilter>> filters = {}) {
    sw::TPlace p;
    p.CharacterId = id;
    p.Depth = depth;
    p.ClipDepth = clip;
    p.Ratio = ratio;
    p.Blend = blend;
    p.Filters = filters;
    // PlaceObject3 rather than PlaceObject2, because blend modes and filters exist only in the
    // newer tag.
    return sw::PlaceObject3(p);
}

sw::TBytes CellsMovie() {
    // 200 x 150 pixels make four columns and three rows of 50-pixel cells.
    sw::TSwfWriter w(10, 200, 150, 12);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    // Row 1: solid, linear, radial, bitmap.
    w.Add(Shape(1, sw::TFill::Solid(sw::TColor::Rgb(0xff0000)), 0, 0, 50, 50));
    // The gradient box sits at the cell's own stage position. Black to white over 50 pixels gives
    // about 2 / 50 * 255 = 10 at x = 52, the 0x0a the probe expects.
    w.Add(Shape(2, sw::TFill::Linear(sw::TSwfMatrix::GradientBox(50 * T, 0, 50 * T, 50 * T),
                                     {{0, sw::TColor::Rgb(0x000000)}, {255, sw::TColor::Rgb(0xffffff)}}),
                50, 0, 50, 50));
    w.Add(Shape(3, sw::TFill::Radial(sw::TSwfMatrix::GradientBox(100 * T, 0, 50 * T, 50 * T),
                                     {{0, sw::TColor::Rgb(0xffffff)}, {255, sw::TColor::Rgb(0x000000)}}),
                100, 0, 50, 50));
    // Four RGBA texels, row by row: red, green, then blue, white. At 25 pixels a texel they fill
    // the 50-pixel cell.
    std::vector<uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    w.Add(sw::DefineBitsLossless(4, 2, 2, px, 2));
    w.Add(Shape(5, sw::TFill::Bitmap(4, sw::TSwfMatrix::BitmapAt(150 * T, 0, 25), false, false), 150, 0, 50, 50));
    // Row 2: stroke, mask, morph, multiply.
    sw::TShapeBuilder line;
    // Six pixels wide about y = 75, so it covers 72 to 78; the probe at y = 65 lies clear of it.
    line.SetLine(line.AddLine(sw::TLine::Solid(6 * T, sw::TColor::Rgb(0x00ff00))));
    line.MoveTo(0, 75 * T);
    line.LineTo(50 * T, 75 * T);
    w.Add(sw::DefineShape(6, line, 3));
    w.Add(Shape(7, sw::TFill::Solid(sw::TColor::Rgb(0x000000)), 50, 50, 25, 50)); // mask: left half
    w.Add(Shape(8, sw::TFill::Solid(sw::TColor::Rgb(0x0000ff)), 50, 50, 50, 50));
    sw::TShapeBuilder a, b;
    // Fill 1 is the first entry of the list given to DefineMorphShape, so nothing is added to the
    // builders themselves.
    a.SetFill1(1);
    a.Rectangle(100 * T, 50 * T, 10 * T, 10 * T);
    b.SetFill1(1);
    b.Rectangle(100 * T, 50 * T, 50 * T, 50 * T);
    w.Add(sw::DefineMorphShape(9, {{sw::TFill::Solid(sw::TColor::Rgb(0xff0000)), sw::TFill::Solid(sw::TColor::Rgb(0x0000ff))}},
                               {}, a, b));
    // Cyan under yellow in the same cell: multiplied channel by channel they leave only green,
    // 0x00ff00.
    w.Add(Shape(10, sw::TFill::Solid(sw::TColor::Rgb(0x00ffff)), 150, 50, 50, 50));
    w.Add(Shape(11, sw::TFill::Solid(sw::TColor::Rgb(0xffff00)), 150, 50, 50, 50));
    // Row 3: blur, colour matrix.
    w.Add(Shape(12, sw::TFill::Solid(sw::TColor::Rgb(0x000000)), 10, 110, 30, 30));
    w.Add(Shape(13, sw::TFill::Solid(sw::TColor::Rgb(0xff0000)), 60, 110, 30, 30));

    // Character 4 is the bitmap, seen only as the fill of shape 5, so it is not placed.
    for (uint16_t id = 1; id <= 6; ++id)
        if (id != 4) w.Add(Put(id, id));
    // Clip depth 11 masks just the blue square at depth 11; the morph at 12 and all above it stay
    // whole.
    w.Add(Put(7, 10, 11));
    w.Add(Put(8, 11));
    // Ratio 65535 is the end shape, so the probe at (140, 90) is blue, though the 10-pixel start
    // square never reaches it.
    w.Add(Put(9, 12, {}, 65535));
    w.Add(Put(10, 13));
    w.Add(Put(11, 14, {}, {}, sw::TBlendMode::bmMultiply));
    w.Add(Put(12, 15, {}, {}, {}, std::vector<sw::TFilter>{sw::TFilter::Blur(8, 8, 1)}));
    // Four rows of five, for red, green, blue and alpha out: red takes the blue input and blue
    // takes the red, so the red square must come out blue.
    std::vector<float> swap = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    w.Add(Put(13, 16, {}, {}, {}, std::vector<sw::TFilter>{sw::TFilter::ColorMatrix(swap)}));
    w.ShowFrame();
    return w.Finish();
}

int Channel(QRgb c, char ch) { return ch == 'r' ? qRed(c) : ch == 'g' ? qGreen(c) : qBlue(c); }

} // namespace

TEST(RunnerPicture, EachStyleAtKnownPixels) {
    EnsureApp();
    QTemporaryDir dir;
    std::string movie = dir.filePath("cells.swf").toStdString();
    std::string png = dir.filePath("cells.png").toStdString();
    {
        sw::TBytes bytes = CellsMovie();
        // Written and closed before the runner, a separate process, opens it.
        FILE* f = std::fopen(movie.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string runner = std::string(SONAVEL_BINARY_DIR) + "/bin/swfrun";
    if (!QFileInfo::exists(QString::fromStdString(runner))) GTEST_SKIP() << "swfrun is not built";
    std::string cmd = runner + " " + movie + " --frames 1 --png " + png;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    // The picture has the stage's size, so the probes can use stage pixels directly.
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 150);

    struct TProbe {
        const char* What;
        int X, Y;
        uint32_t Rgb;
        int Tolerance;
    };
    // Flat colours must match exactly; gradients and the blur get a tolerance per channel.
    const TProbe probes[] = {
        {"solid", 25, 25, 0xff0000, 0},
        {"linear gradient, left", 52, 25, 0x0a0a0a, 12},
        {"linear gradient, middle", 75, 25, 0x808080, 12},
        {"linear gradient, right", 98, 25, 0xf5f5f5, 12},
        {"radial gradient, centre", 125, 25, 0xffffff, 12},
        {"radial gradient, rim", 126, 2, 0x101010, 24},
        {"bitmap, top left texel", 160, 10, 0xff0000, 0},
        {"bitmap, top right texel", 190, 10, 0x00ff00, 0},
        {"bitmap, bottom left texel", 160, 40, 0x0000ff, 0},
        {"bitmap, bottom right texel", 190, 40, 0xffffff, 0},
        {"stroke", 25, 75, 0x00ff00, 0},
        {"beside the stroke", 25, 65, 0xffffff, 0},
        {"masked, inside", 60, 75, 0x0000ff, 0},
        {"masked, outside", 90, 75, 0xffffff, 0},
        {"morph at its end", 140, 90, 0x0000ff, 0},
        {"multiply", 175, 75, 0x00ff00, 0},
        {"blur, centre", 25, 125, 0x000000, 40},
        {"blur, beyond the edge", 25, 141, 0xffffff, 250}, // softened: not white, not black
        {"colour matrix", 75, 125, 0x0000ff, 0},
    };
    for (const TProbe& p : probes) {
        QRgb c = image.pixel(p.X, p.Y);
        for (char ch : {'r', 'g', 'b'}) {
            int want = ch == 'r' ? (p.Rgb >> 16) & 0xff : ch == 'g' ? (p.Rgb >> 8) & 0xff : p.Rgb & 0xff;
            EXPECT_NEAR(Channel(c, ch), want, p.Tolerance)
                << p.What << " at " << p.X << "," << p.Y << " channel " << ch << " is #" << std::hex << (c & 0xffffff);
        }
    }
    // The blur spreads the square: the pixel just outside it is neither background nor black.
    QRgb edge = image.pixel(25, 141);
    // The probe's tolerance of 250 there only rules out near black, so these bounds also rule out
    // plain white; red alone will do, as black blurred over white stays grey.
    EXPECT_GT(qRed(edge), 10);
    EXPECT_LT(qRed(edge), 250);
}
