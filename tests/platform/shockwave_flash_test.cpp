// The player widget: a movie shown in its area with ShowAll, frames at the movie's rate from the
// clock, and a file that cannot be opened reported in the area without an exception.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include "engine/movie/movie_clip.h"
#include "engine/player/player.h"
#include "platform/shockwave_flash.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

namespace sw = sonavel::swfwriter;

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
}

std::string WriteMovie(const QTemporaryDir& dir, int frames, double fps) {
    sw::TSwfWriter w(8, 200, 100, fps);
    w.SetBackground(sw::TColor::Rgb(0x204080));
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0xffcc00))));
    b.Rectangle(0, 0, 100 * 20, 100 * 20);
    w.Add(sw::DefineShape(1, b, 3));
    sw::TPlace p;
    p.CharacterId = 1;
    p.Depth = 1;
    w.Add(sw::PlaceObject2(p));
    for (int i = 0; i < frames; ++i) w.ShowFrame();
    std::string path = dir.filePath("movie.swf").toStdString();
    EXPECT_TRUE(w.WriteFile(path));
    return path;
}

std::u16string U16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

} // namespace

TEST(ShockwaveFlash, ShowsTheMovieFittedAndCentred) {
    EnsureApp();
    QTemporaryDir dir;
    TShockwaveFlash swf;
    swf.resize(400, 400);
    swf.Menu(false);
    swf.Rewind(); // before any movie: harmless
    swf.Movie(U16(WriteMovie(dir, 1, 12)));
    swf.Play();
    EXPECT_TRUE(swf.MovieLoaded());
    EXPECT_TRUE(swf.MessageText().isEmpty());
    QImage shot = swf.grab().toImage();
    // Stage 200 x 100 scaled by 2 into 400 x 400: rows 100..300; the square fills its left half.
    EXPECT_EQ(shot.pixel(100, 200) & 0xffffff, 0xffcc00u);
    EXPECT_EQ(shot.pixel(300, 200) & 0xffffff, 0x204080u);
    EXPECT_EQ(shot.pixel(100, 40) & 0xffffff, 0x204080u); // band above, in the movie's colour
}

TEST(ShockwaveFlash, OpensAPathWithChineseCharacters) {
    EnsureApp();
    QTemporaryDir dir;
    QString chinese = dir.filePath(QStringLiteral("课件 第一单元.swf"));
    ASSERT_TRUE(QFile::rename(QString::fromStdString(WriteMovie(dir, 1, 12)), chinese));
    TShockwaveFlash swf;
    swf.resize(200, 100);
    swf.Movie(chinese.toStdU16String());
    EXPECT_TRUE(swf.MovieLoaded());
    EXPECT_TRUE(swf.MessageText().isEmpty());
}

TEST(ShockwaveFlash, AFileThatCannotBeOpenedIsNamedInTheArea) {
    EnsureApp();
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.swf"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a movie at all");
    broken.close();
    for (QString path : {dir.filePath("missing.swf"), dir.filePath("broken.swf"), dir.path()}) {
        TShockwaveFlash swf;
        swf.resize(300, 200);
        EXPECT_NO_THROW(swf.Movie(path.toStdU16String()));
        EXPECT_NO_THROW(swf.Play());
        EXPECT_NO_THROW(swf.Rewind());
        EXPECT_FALSE(swf.MovieLoaded());
        EXPECT_EQ(swf.MessageText(), QStringLiteral("无法打开课件：") + path);
    }
}

TEST(ShockwaveFlash, FramesAdvanceAtTheMovieRate) {
    EnsureApp();
    QTemporaryDir dir;
    TShockwaveFlash swf;
    swf.resize(200, 100);
    swf.show();
    swf.Movie(U16(WriteMovie(dir, 100, 20))); // 50 ms a frame
    swf.Play();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int frame = swf.Player().Stage()->Root().CurrentFrame();
    // Frame 1 at load, then one every 50 ms: about 21 after a second.
    EXPECT_GE(frame, 16);
    EXPECT_LE(frame, 23);
}
