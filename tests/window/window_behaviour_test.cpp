// The window's other handlers: About box, hover styles, product link, the error box, the real player.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>
#include <iconv.h>

#include "platform/shockwave_flash.h"
#include "tools/swfwriter/swfwriter.h"
#include "window/about_text.h"
#include "window_fixture.h"

namespace sonavel::fakes {
namespace {

// The text in the GBK code page, as the original system holds it.
std::string Gbk(const std::string& utf8) {
    // iconv_open takes the target code page first. The result is empty both for a failed
    // conversion and for empty input, so a caller that treats empty as failure must pass real
    // text.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == iconv_t(-1)) return {};
    // GBK needs at most two bytes for a character, so twice the UTF-8 length plus 8 leaves room to
    // spare and the conversion can't stop for lack of space.
    std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    // The result is kept so that the descriptor is closed on both paths before it is tested. iconv
    // lowers dstLeft by what it writes: 软 is 3 bytes of UTF-8, so the buffer is 14, 12 are left
    // over and the string is cut to 2.
    const size_t result = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (result == size_t(-1)) return {};
    out.resize(out.size() - dstLeft);
    return out;
}

// The expected text is written out in full instead of being joined from AboutLines, so a changed
// line, a moved wrap or a lost line ending shows up here. The last line carries its CR LF too.
TEST_F(TWindowTest, AboutBoxShowsTheFifteenLinesEachEndedByCrLf) {
    Click("Label2");
    // The log entry holds just the caption; the owner and the body are read from Services.
    // Comparing the whole list also proves that the click did nothing else, such as playing the
    // cue sound.
    ASSERT_EQ(Log.Calls, std::vector<std::string>{"ShowInfoBox 关于软件"});
    EXPECT_EQ(Services.LastOwner, static_cast<QWidget*>(Window.get()));
    EXPECT_EQ(Services.LastText, "Sonavel V6010\r\n"
                                 "\r\n"
                                 "版权所有 (C) 2006-2026 Sonavel 项目\r\n"
                                 "\r\n"
                                 "作者姓名：Sonavel 项目组\r\n"
                                 "作者信箱：support@sonavel.example.com\r\n"
                                 "软件主页：https://sonavel.example.com/\r\n"
                                 "客服电话：请见软件主页\r\n"
                                 "客服QQ：请见软件主页\r\n"
                                 "\r\n"
                                 "    Sonavel 是一款真人发音的英语音标学习软件，\r\n"
                                 "适合英语初学者和所有希望纠正自己英语发音的人使\r\n"
                                 "用。软件由发音规则、重音规则、单元音、双元音和\r\n"
                                 "辅音五个部分组成，生动有趣，寓教于乐，也可以用\r\n"
                                 "来教孩子学习英语音标。\r\n");
    EXPECT_EQ(AboutText(), Services.LastText);
}

// The width is counted in GBK bytes, two for a Chinese character or full-width mark and one for
// ASCII. The paragraph's first row is 4 spaces, "Sonavel" and a space (12 bytes) plus 17 wide
// characters (34), which makes 46.
TEST(AboutText, ParagraphIsWrappedAtFortySixGbkBytes) {
    const auto& lines = AboutLines();
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Sonavel V6010");
    for (size_t empty : {1, 3, 9})
        EXPECT_EQ(lines[empty], "");
    const char* labels[] = {"作者姓名：", "作者信箱：", "软件主页：", "客服电话：", "客服QQ："};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines[4 + i].rfind(labels[i], 0), 0u) << labels[i];
    EXPECT_EQ(lines[10].rfind("    ", 0), 0u);
    std::string paragraph;
    for (size_t i = 10; i < 15; ++i) {
        const std::string gbk = Gbk(lines[i]);
        ASSERT_FALSE(gbk.empty()) << "line " << i + 1 << " is not GBK";
        // Rows 10 to 13 must be exactly full; row 14 holds the remainder and may be shorter.
        if (i < 14)
            EXPECT_EQ(gbk.size(), 46u) << "line " << i + 1;
        else
            EXPECT_LE(gbk.size(), 46u);
        // Rows are joined with no break between them, so a phrase cut by the wrap, as 使用 is
        // between rows 11 and 12, would still be found.
        paragraph += lines[i];
    }
    // Nothing in the paragraph names a person: the maker is the project.
    for (const char* part : {"发音规则", "重音规则", "单元音", "双元音", "辅音", "孩子", "初学者"})
        EXPECT_NE(paragraph.find(part), std::string::npos) << part;
    EXPECT_NE(std::string(ProductPageUrl).find(".example.com/"), std::string::npos);
}

TEST_F(TWindowTest, AboutLabelTurnsBlueUnderTheMouseAndRedWhenLeft) {
    auto* label2 = qobject_cast<QLabel*>(Control("Label2"));
    // The pointer starts on bare Panel1, left of Label2 and below the last unit image, so the next
    // move crosses into the label. Both later points lie inside its 32 by 16 area.
    QTest::mouseMove(Window->windowHandle(), At("Panel1", {5, 430}));
    QTest::mouseMove(Window->windowHandle(), At("Label2", {3, 8}));
    QTest::mouseMove(Window->windowHandle(), At("Label2", {20, 8}));
    EXPECT_EQ(label2->palette().color(QPalette::WindowText), QColor(0, 0, 0xFF));
    QTest::mouseMove(Window->windowHandle(), At("Panel1", {5, 430}));
    EXPECT_EQ(label2->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    // Hovering changes the colour but must not open the About box.
    EXPECT_TRUE(Log.Calls.empty());
}

TEST_F(TWindowTest, ProductLinkUnderlinesUnderTheMouseAndOpensThePageOnRelease) {
    auto* label3 = qobject_cast<QLabel*>(Control("Label3"));
    // Label3 starts at x 158 of Panel2, so x 5 is outside it and the following move enters the
    // label.
    QTest::mouseMove(Window->windowHandle(), At("Panel2", {5, 10}));
    QTest::mouseMove(Window->windowHandle(), At("Label3"));
    EXPECT_TRUE(label3->font().bold());
    EXPECT_TRUE(label3->font().underline());
    QTest::mouseMove(Window->windowHandle(), At("Panel2", {5, 10}));
    // Bold belongs to the label at rest as well; leaving takes away the underline alone.
    EXPECT_TRUE(label3->font().bold());
    EXPECT_FALSE(label3->font().underline());
    EXPECT_TRUE(Log.Calls.empty());
    // Both buttons must open the page. The log isn't cleared between the clicks, so one entry for
    // each is expected.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        Click("Label3", button);
    EXPECT_EQ(Log.Calls, (std::vector<std::string>{"OpenWebPage " + std::string(ProductPageUrl),
                                                   "OpenWebPage " + std::string(ProductPageUrl)}));
}

// Watches for the application's error box, notes what it shows and dismisses it.
struct TErrorBoxWatch {
    QString Title, Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    int Seen = 0;
    QTimer Timer;
    TErrorBoxWatch() {
        // A message box that runs its own event loop keeps the test waiting inside the call that
        // raised it. Timers still fire in that loop, so the watch can close the box, but it must
        // be constructed before the action that may fail.
        Timer.setInterval(20);
        // The lambda holds a pointer to this watch. The timer is a member, so the connection ends
        // with it, and because a QTimer can't be copied the watch can't be copied away from that
        // pointer either.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Title = box->windowTitle();
                Text = box->text();
                Icon = box->icon();
                ++Seen;
                // Clicking Ok closes the box, so everything is read from it first. Seen therefore
                // counts boxes dismissed, and a second box would make it 2.
                box->button(QMessageBox::Ok)->click();
            }
        });
        Timer.start();
    }
};

// Unit 2 is opened first so that there is an earlier check and marker to compare with when the
// switch to unit 9 breaks off at the player's Movie call.
TEST_F(TWindowTest, AFailingMovieIsShownInTheErrorBoxAndTheWindowGoesOn) {
    Click("im2");
    Log.Calls.clear();
    Player->FailOn = "Movie";
    TErrorBoxWatch watch;
    Click("im9");
    EXPECT_EQ(watch.Seen, 1);
    EXPECT_EQ(watch.Title, "Sonavel V6010");
    EXPECT_EQ(watch.Text, "player failed in Movie");
    EXPECT_EQ(watch.Icon, QMessageBox::Critical);
    // Cue heard, group checked, no Play, the marker still on unit 2.
    EXPECT_EQ(Log.Calls.front(), "PlayCueSound /opt/sonavel/click.wav");
    // Count matches prefixes, and "PlayCueSound" begins with "Play". One match is therefore the
    // cue alone; a completed switch gives 2.
    EXPECT_EQ(Count("Play"), 1);
    EXPECT_TRUE(Checked("rb5"));
    EXPECT_EQ(VisibleMarkers(), std::vector<int>{2});
    // The window still answers.
    Player->FailOn.clear();
    Log.Calls.clear();
    Click("im4");
    EXPECT_EQ(LastMovieFile(), "unit4.swf");
}

TEST(WindowStart, AFailureDuringStartIsShownAndTheWindowIsStillMade) {
    TestApp();
    TCallLog log;
    TRecordingServices services(log);
    // The watch stands before the window because the failure arises while the window is being
    // constructed.
    TErrorBoxWatch watch;
    Tfrmyb window(services, [&](QWidget* parent) {
        auto* p = new TRecordingPlayerWidget(parent, log);
        // FailOn is set inside the factory, before the window gets the player, so the first Rewind
        // of the start lesson already fails.
        p->FailOn = "Rewind";
        return TPlayerControl{p, p};
    });
    // This leaves time for several 20 ms ticks, so a box that is queued instead of shown within
    // the constructor is caught as well.
    QTest::qWait(100);
    EXPECT_EQ(watch.Seen, 1);
    EXPECT_EQ(watch.Text, "player failed in Rewind");
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(window.findChild<QRadioButton*>("rb1")->isChecked());
}

TEST(WindowStart, AnExceptionAtTheDispatchEdgeIsShownAndTheLoopGoesOn) {
    TestApp();
    struct TThrower : QObject {
        bool event(QEvent* e) override {
            if (e->type() == QEvent::User) throw std::runtime_error("broken handler");
            return QObject::event(e);
        }
    } thrower;
    TErrorBoxWatch watch;
    // The event is posted, not sent, so the exception is thrown while the event loop delivers it
    // and not in a call made by the test. The queue takes ownership of the event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QTest::qWait(150);
    EXPECT_EQ(watch.Seen, 1);
    EXPECT_EQ(watch.Text, "broken handler");
    EXPECT_EQ(watch.Title, "Sonavel V6010");
    bool ran = false;
    // A zero timer started after the failure runs only if the loop still turns. It writes to a
    // local by reference, so it has to fire within the wait below.
    QTimer::singleShot(0, [&] { ran = true; });
    QTest::qWait(50);
    EXPECT_TRUE(ran);
}

// The window over the real player widget: the start lesson is asked of it, clicks switch it, and
// a missing lesson file leaves the window running.
TEST(WindowWithPlayer, RealPlayerTakesTheLessonsAndAMissingFileStopsNothing) {
    TestApp();
    TCallLog log;
    TRecordingServices services(log);
    services.Windows = testing::TempDir() + "no-such-course";
    services.Program = testing::TempDir();
    // With no factory given, the window makes its own player, which the cast below checks.
    Tfrmyb window(services);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* flash = dynamic_cast<TShockwaveFlash*>(window.swf1());
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->geometry(), QRect(137, 0, 535, 443));
    QWidget* im8 = window.findChild<QWidget*>("im8");
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, im8->mapTo(&window, im8->rect().center()));
    EXPECT_EQ(log.Calls.size(), 1u); // the cue sound; the rest went to the real player
    EXPECT_TRUE(window.findChild<QRadioButton*>("rb5")->isChecked());
    // The marker moves although the file is missing. Compare the recording player that throws in
    // Movie, where the switch stops before the marker.
    EXPECT_FALSE(window.findChild<QWidget*>("i8")->isHidden());
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0xFF, 0xFF, 0x00));
    EXPECT_TRUE(window.isVisible());
}

// A lesson folder of one-colour movies written by the project's SWF writer.
std::string WriteColourLessons(const std::string& folder) {
    std::filesystem::create_directories(folder + "/tavo");
    int row = 0;
    for (const TLesson& lesson : TLessonCatalog::Instance().Rows()) {
        swfwriter::TSwfWriter swf(8, 535, 443, 12);
        // Each row adds 0x0A to the red byte, so the colour tells which lesson is on show: row 0
        // has red 16 and row 9 has 16 + 90 = 106. From row 24 on, red would pass 255 and spill out
        // of its byte.
        swf.SetBackground(swfwriter::TColor::Rgb(0x102030u + 0x0A0000u * uint32_t(row++)));
        swf.ShowFrame();
        swf.End();
        EXPECT_TRUE(swf.WriteFile(folder + "/tavo/" + lesson.FileName));
    }
    // The folder is handed back so that a test can write the lessons and set the services' path in
    // one statement.
    return folder;
}

TEST(WindowWithPlayer, TheRealPlayerShowsTheChosenLesson) {
    TestApp();
    TCallLog log;
    TRecordingServices services(log);
    services.Windows = WriteColourLessons(testing::TempDir() + "colour-course");
    services.Program = services.Windows + "/";
    Tfrmyb window(services);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The wait lets the player load and draw before the grab. Point (267, 221) is the middle of
    // the 535 by 443 player.
    auto colourAtCentre = [&] {
        QTest::qWait(300);
        return window.swf1()->grab().toImage().pixelColor(267, 221);
    };
    EXPECT_EQ(colourAtCentre(), QColor(0x10, 0x20, 0x30)); // pron.swf, row 1
    QWidget* im8 = window.findChild<QWidget*>("im8");
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, im8->mapTo(&window, im8->rect().center()));
    EXPECT_EQ(colourAtCentre(), QColor(0x10 + 9 * 0x0A, 0x20, 0x30)); // unit8.swf, row 10
}

} // namespace
} // namespace sonavel::fakes
