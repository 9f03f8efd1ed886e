// The player facade: the frame clock (rate kept without drift, late frames caught up within a
// bound), loading errors, and pictures drawn through the QPainter back end at known pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>

#include "engine/movie/movie_clip.h"
#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_image_decoder.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;

namespace {

void EnsureGuiApp() {
    static int argc = 1;
    static char name[] = "test_player";
    static char* argv[] = {name, nullptr};
    if (!qApp) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        new QGuiApplication(argc, argv);
    }
}

sw::TTag Rect(uint16_t id, uint32_t rgb, int32_t x, int32_t y, int32_t w, int32_t h) {
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(rgb))));
    b.Rectangle(x, y, w, h);
    return sw::DefineShape(id, b, 3);
}

sw::TTag PlaceAt(uint16_t id, uint16_t depth, std::optional<uint16_t> clipDepth = {}, std::optional<uint16_t> ratio = {}) {
    sw::TPlace p;
    p.CharacterId = id;
    p.Depth = depth;
    p.ClipDepth = clipDepth;
    p.Ratio = ratio;
    return sw::PlaceObject2(p);
}

// N empty frames at `fps`.
sw::TBytes Frames(int n, double fps) {
    sw::TSwfWriter w(8, 100, 100, fps);
    for (int i = 0; i < n; ++i) w.ShowFrame();
    return w.Finish();
}

QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

QImage Draw(player::TPlayer& p, int w, int h) {
    platform::TQPainterBackend backend;
    p.Render(backend, w, h);
    return backend.Frame().copy();
}

} // namespace

TEST(PlayerClock, KeepsTheRateWithoutDrift) {
    player::TPlayer p;
    ASSERT_TRUE(p.Load(Frames(1000, 30), "").Ok());
    int frames = 0;
    // 3 seconds in uneven steps that do not divide the frame interval.
    double steps[] = {7.0, 13.0, 40.0, 1.5, 21.3};
    double elapsed = 0;
    for (int i = 0; elapsed < 3000 - 1e-9; ++i) {
        double s = std::min(steps[i % 5], 3000 - elapsed);
        elapsed += s;
        frames += p.Tick(s);
    }
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(p.Stage()->Root().CurrentFrame(), 90);
}

TEST(PlayerClock, ALateFrameIsCaughtUpButDebtIsNotQueued) {
    player::TPlayer p;
    ASSERT_TRUE(p.Load(Frames(1000, 10), "").Ok());
    EXPECT_EQ(p.Tick(250), 2);                                // two frames due, 50 ms carried
    EXPECT_EQ(p.Tick(50), 1);                                 // the carried half completes one
    EXPECT_EQ(p.Tick(60000), player::kMaxCatchUpFrames);      // a minute's stall: a few frames only
    EXPECT_EQ(p.Tick(99), 0);                                 // and no backlog afterwards
    EXPECT_EQ(p.Tick(1), 1);
    EXPECT_EQ(p.Tick(0), 0);
    EXPECT_EQ(p.Tick(-5), 0);
}

TEST(PlayerLoad, MissingBrokenAndReplacedMovies) {
    player::TPlayer p;
    auto missing = p.LoadFile("/nonexistent/lesson.swf");
    ASSERT_FALSE(missing.Ok());
    EXPECT_EQ(missing.Error().Kind, TErrorKind::ekIo);
    EXPECT_FALSE(p.Loaded());
    std::vector<uint8_t> garbage(64, 0x5a);
    auto broken = p.Load(garbage, "garbage.swf");
    ASSERT_FALSE(broken.Ok());
    EXPECT_EQ(broken.Error().Kind, TErrorKind::ekCorrupt);
    EXPECT_NE(broken.Error().Message.find("garbage.swf"), std::string::npos);
    ASSERT_TRUE(p.Load(Frames(3, 12), "a.swf").Ok());
    p.AdvanceFrame();
    p.AdvanceFrame();
    EXPECT_EQ(p.Stage()->Root().CurrentFrame(), 2);
    p.Rewind();
    EXPECT_EQ(p.Stage()->Root().CurrentFrame(), 1);
    EXPECT_FALSE(p.Stage()->Root().Playing());
    p.Play();
    p.AdvanceFrame();
    EXPECT_EQ(p.Stage()->Root().CurrentFrame(), 2);
    ASSERT_TRUE(p.Load(Frames(5, 12), "b.swf").Ok()); // the new movie replaces the old
    p.AdvanceFrame();
    EXPECT_EQ(p.Stage()->Root().TotalFrames(), 5);
    EXPECT_EQ(p.Stage()->Root().CurrentFrame(), 1);
    // Nothing loaded: every entry point is harmless.
    player::TPlayer empty;
    empty.Rewind();
    empty.Play();
    empty.AdvanceFrame();
    empty.MouseDown(1, 1);
    EXPECT_EQ(empty.Tick(1000), 0);
}

TEST(PlayerPicture, ShowAllCentresTheStageOnItsBackground) {
    EnsureGuiApp();
    sw::TSwfWriter w(8, 200, 100, 12);
    w.SetBackground(sw::TColor::Rgb(0x336699));
    w.Add(Rect(1, 0xff0000, 0, 0, 20 * 20, 20 * 20)); // 20 x 20 px at the stage's corner
    w.Add(PlaceAt(1, 1));
    w.ShowFrame();
    player::TPlayer p;
    ASSERT_TRUE(p.Load(w.Finish(), "").Ok());
    p.AdvanceFrame();
    QImage image = Draw(p, 400, 400); // stage scaled by 2, centred: y 100..300
    EXPECT_EQ(Pixel(image, 5, 50), 0x336699u);   // letterbox band in the background colour
    EXPECT_EQ(Pixel(image, 5, 105), 0xff0000u);  // the square, scaled
    EXPECT_EQ(Pixel(image, 35, 135), 0xff0000u);
    EXPECT_EQ(Pixel(image, 45, 145), 0x336699u);
    EXPECT_EQ(Pixel(image, 395, 350), 0x336699u);
}

TEST(PlayerPicture, MaskAndMorphRatio) {
    EnsureGuiApp();
    sw::TSwfWriter w(8, 100, 100, 12);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    w.Add(Rect(1, 0x000000, 0, 0, 50 * 20, 100 * 20));      // mask: the left half
    w.Add(Rect(2, 0x00ff00, 0, 0, 100 * 20, 50 * 20));      // green top band, masked
    sw::TShapeBuilder a, b;
    a.SetFill1(1);
    a.Rectangle(0, 60 * 20, 100 * 20, 40 * 20);
    b.SetFill1(1);
    b.Rectangle(0, 60 * 20, 100 * 20, 40 * 20);
    sw::TMorphFill fill{sw::TFill::Solid(sw::TColor::Rgb(0xff0000)), sw::TFill::Solid(sw::TColor::Rgb(0x0000ff))};
    w.Add(sw::DefineMorphShape(3, {fill}, {}, a, b));
    w.Add(PlaceAt(1, 1, 2));
    w.Add(PlaceAt(2, 2));
    w.Add(PlaceAt(3, 3, {}, 32768)); // half way: red and blue mixed
    w.ShowFrame();
    player::TPlayer p;
    ASSERT_TRUE(p.Load(w.Finish(), "").Ok());
    p.AdvanceFrame();
    QImage image = Draw(p, 100, 100);
    EXPECT_EQ(Pixel(image, 25, 25), 0x00ff00u); // inside the mask
    EXPECT_EQ(Pixel(image, 75, 25), 0xffffffu); // outside it
    QRgb mid = image.pixel(50, 80);
    EXPECT_NEAR(qRed(mid), 127, 2);
    EXPECT_NEAR(qBlue(mid), 128, 2);
    EXPECT_EQ(qGreen(mid), 0);
}

TEST(PlayerPicture, ScaleNineGridKeepsCornersWhileTheSpriteStretches) {
    EnsureGuiApp();
    sw::TSwfWriter w(8, 400, 100, 12);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    sw::TShapeBuilder b;
    uint32_t blue = b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x0000ff)));
    uint32_t red = b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0xff0000)));
    b.SetFill1(blue);
    b.Rectangle(0, 0, 100 * 20, 100 * 20);
    b.SetFill1(red);
    b.Rectangle(0, 0, 10 * 20, 10 * 20); // the top left corner
    w.Add(sw::DefineShape(1, b, 3));
    sw::TTagList inner;
    inner.Add(PlaceAt(1, 1));
    inner.ShowFrame();
    w.Add(sw::DefineSprite(2, inner));
    w.Add(sw::DefineScalingGrid(2, sw::TSwfRect::Pixels(10, 10, 80, 80)));
    sw::TPlace p;
    p.CharacterId = 2;
    p.Depth = 1;
    p.Matrix = sw::TSwfMatrix::Scale(3, 1);
    w.Add(sw::PlaceObject2(p));
    w.ShowFrame();
    player::TPlayer pl;
    ASSERT_TRUE(pl.Load(w.Finish(), "").Ok());
    pl.AdvanceFrame();
    QImage image = Draw(pl, 400, 100);
    EXPECT_EQ(Pixel(image, 5, 5), 0xff0000u);   // the corner, its own size
    EXPECT_EQ(Pixel(image, 20, 5), 0x0000ffu);  // stretched three times it would still be red here
    EXPECT_EQ(Pixel(image, 295, 50), 0x0000ffu); // the sprite spans 300 pixels
    EXPECT_EQ(Pixel(image, 305, 50), 0xffffffu);
}
