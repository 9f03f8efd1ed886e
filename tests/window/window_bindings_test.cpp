// Which control opens which lesson, with which button, and what the menu shows afterwards.
#include <QApplication>
#include <QMenu>
#include <QRadioButton>
#include <QWindow>

#include "window_fixture.h"

namespace sonavel::fakes {
namespace {

// One row is one click and all that must follow from it. MovieFile is the bare file name, since
// LastMovieFile cuts off the folder.
struct TBinding {
    const char* Control;
    const char* MovieFile;
    const char* CheckedAfter; // the group button checked after a left click
    int Marker;               // 0: none
};

// The groups are units 1 to 4 under rb3, 5 and 6 under rb4, and 7 to 13 under rb5. Those three
// buttons open the first unit of their group, so they share a lesson with im1, im5 and im7. The
// two rule lessons have no marker.
const TBinding Bindings[] = {
    {"rb1", "pron.swf", "rb1", 0},     {"rb2", "stress.swf", "rb2", 0},   {"im1", "unit1.swf", "rb3", 1},
    {"rb3", "unit1.swf", "rb3", 1},    {"im2", "unit2.swf", "rb3", 2},    {"im3", "unit3.swf", "rb3", 3},
    {"im4", "unit4.swf", "rb3", 4},    {"im5", "unit5.swf", "rb4", 5},    {"rb4", "unit5.swf", "rb4", 5},
    {"im6", "unit6.swf", "rb4", 6},    {"im7", "unit7.swf", "rb5", 7},    {"rb5", "unit7.swf", "rb5", 7},
    {"im8", "unit8.swf", "rb5", 8},    {"im9", "unit9.swf", "rb5", 9},    {"im10", "unit10.swf", "rb5", 10},
    {"im11", "unit11.swf", "rb5", 11}, {"im12", "unit12.swf", "rb5", 12}, {"im13", "unit13.swf", "rb5", 13},
};

TEST_F(TWindowTest, EveryMenuControlOpensItsLessonOnALeftRelease) {
    // Start from a unit of another group each time, so a moved check and marker are seen.
    for (const TBinding& b : Bindings) {
        SCOPED_TRACE(b.Control);
        // Units 7 to 13 and the rule lessons start from im2 (rb3, marker 2), units 1 to 6 from
        // im10 (rb5, marker 10). For im2 itself the start is thus im10, and no row can pass on a
        // state left over from before.
        Click(b.Marker >= 7 || b.Marker == 0 ? "im2" : "im10");
        Log.Calls.clear();
        Click(b.Control);
        // This must be an ASSERT: front() below needs a log that isn't empty.
        ASSERT_EQ(Count("PlayCueSound"), 1);
        EXPECT_EQ(Log.Calls.front(), "PlayCueSound /opt/sonavel/click.wav");
        EXPECT_EQ(LastMovieFile(), b.MovieFile);
        EXPECT_EQ(Count("Play"), 2); // PlayCueSound and Play
        EXPECT_TRUE(Checked(b.CheckedAfter));
        // The whole list is compared, so the starting marker must be gone as well as the new one
        // shown.
        EXPECT_EQ(VisibleMarkers(), b.Marker ? std::vector<int>{b.Marker} : std::vector<int>{});
    }
}

TEST_F(TWindowTest, MenuControlsOpenTheirLessonOnAReleaseOfAnyButton) {
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        for (int unit : {1, 8, 13}) {
            // The log is emptied before each click, so LastMovieFile can't report the lesson of an
            // earlier one.
            Log.Calls.clear();
            Click(QString("im%1").arg(unit), button);
            EXPECT_EQ(LastMovieFile(), "unit" + std::to_string(unit) + ".swf");
            EXPECT_EQ(VisibleMarkers(), std::vector<int>{unit});
        }
        // A group button opens its first unit, and the switch checks it, whatever the button.
        Log.Calls.clear();
        // Unit 13 has left rb5 checked, so a check on rb4 must come from this release.
        Click("rb4", button);
        EXPECT_EQ(LastMovieFile(), "unit5.swf");
        EXPECT_TRUE(Checked("rb4"));
    }
}

TEST_F(TWindowTest, RadioCaptionAndItsBlankEndBothOpenTheGroup) {
    // rb4 is 113 wide with a caption of three characters, so the points fall near its left edge,
    // further along and in the blank right end.
    for (QPoint local : {QPoint(4, 8), QPoint(30, 8), QPoint(108, 8)}) {
        // Unit 10 moves the check to rb5 each time, so rb4 has to win it back at every point.
        Click("im10");
        Log.Calls.clear();
        Click("rb4", Qt::LeftButton, local);
        EXPECT_EQ(LastMovieFile(), "unit5.swf");
        EXPECT_TRUE(Checked("rb4"));
    }
}

// A right release doesn't check a radio button by itself. For a group button the lesson switch
// sets the check, as the test of the other buttons shows for rb4; for a rule lesson it leaves the
// check alone, so rb3 stays checked from im3 while the marker goes.
TEST_F(TWindowTest, RightReleaseOnARuleButtonOpensItWithTheCheckUnmoved) {
    Click("im3");
    ASSERT_TRUE(Checked("rb3"));
    Log.Calls.clear();
    Click("rb1", Qt::RightButton);
    EXPECT_EQ(LastMovieFile(), "pron.swf");
    EXPECT_TRUE(Checked("rb3"));
    EXPECT_FALSE(Checked("rb1"));
    EXPECT_EQ(VisibleMarkers(), std::vector<int>{});
    Log.Calls.clear();
    Click("rb2", Qt::RightButton);
    EXPECT_EQ(LastMovieFile(), "stress.swf");
    EXPECT_TRUE(Checked("rb3"));
    // The item-less menu popped up by the right press holds no grab: the next click is heard.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    Log.Calls.clear();
    Click("im8");
    EXPECT_EQ(LastMovieFile(), "unit8.swf");
}

// Lessons hang on mouse releases, not on the check changing. Connecting them to a toggled signal
// would make the arrow keys open lessons and fail this test.
TEST_F(TWindowTest, MovingTheCheckWithTheKeyboardOpensNothing) {
    auto* rb1 = qobject_cast<QRadioButton*>(Control("rb1"));
    rb1->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Space, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Backtab,
                        Qt::Key_Return}) {
        // Focus is looked up again for each key because the arrows and Tab move it.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
    }
    // Without this check an empty log could just mean that the keys had no effect.
    EXPECT_FALSE(Checked("rb1")) << "the keys did move the check";
    EXPECT_TRUE(Log.Calls.empty());
}

TEST_F(TWindowTest, NeverMoreThanOneMarker) {
    const char* sequence[] = {"im1", "im13", "rb2", "im6", "rb5", "im7", "rb1", "im12", "rb3", "im4"};
    // This runs parallel to the sequence, with 0 for a rule lesson. It covers going from a marker
    // to none and back, and rb5 followed by im7, where the same unit 7 is chosen twice and its
    // marker must stay.
    const int expected[] = {1, 13, 0, 6, 7, 7, 0, 12, 1, 4};
    for (size_t i = 0; i < std::size(sequence); ++i) {
        Click(sequence[i]);
        EXPECT_EQ(VisibleMarkers(), expected[i] ? std::vector<int>{expected[i]} : std::vector<int>{})
            << "after " << sequence[i];
    }
}

TEST_F(TWindowTest, RightPressesNeverReachThePlayerOrAnyControl) {
    const QPoint player = At("swf1");
    // The events go to the native window, so they pass the application hook before any control
    // could get them.
    QTest::mousePress(Window->windowHandle(), Qt::RightButton, {}, player);
    QTest::mouseRelease(Window->windowHandle(), Qt::RightButton, {}, player);
    QTest::mouseDClick(Window->windowHandle(), Qt::RightButton, {}, player);
    // A press on a radio button would arm it: a left release afterwards would then check it.
    QTest::mousePress(Window->windowHandle(), Qt::RightButton, {}, At("rb2"));
    QTest::mouseRelease(Window->windowHandle(), Qt::RightButton, {}, At("rb2"));
    // "player" in lower case is the prefix of the presses, double-clicks and context menus that
    // the widget logs. The message is evaluated only on failure, when the log holds at least one
    // entry, so front() is valid there.
    EXPECT_EQ(Count("player"), 0) << Log.Calls.front();
    EXPECT_FALSE(Checked("rb2"));
    // The left button still reaches the player.
    Log.Calls.clear();
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, player);
    // The 1 is the value of Qt::LeftButton.
    EXPECT_EQ(Count("player press 1"), 1);
}

// A native window of its own (as a player may make) is guarded the same way.
TEST_F(TWindowTest, RightPressesNeverReachANativeWindow) {
    struct TNativeWindow : QWindow {
        int Presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++Presses; }
    } native;
    native.resize(50, 50);
    native.show();
    QTest::mousePress(&native, Qt::RightButton, {}, {10, 10});
    QTest::mouseRelease(&native, Qt::RightButton, {}, {10, 10});
    QTest::mouseDClick(&native, Qt::RightButton, {}, {10, 10});
    EXPECT_EQ(native.Presses, 0);
    // The left press proves that the counter works, so the zero above means the right presses were
    // held back.
    QTest::mousePress(&native, Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(native.Presses, 1);
    // The release leaves no button held down for the tests that follow.
    QTest::mouseRelease(&native, Qt::LeftButton, {}, {10, 10});
}

TEST_F(TWindowTest, ClosingPlaysTheClosingSoundAndCloses) {
    EXPECT_TRUE(Window->close());
    EXPECT_EQ(Log.Calls, std::vector<std::string>{"PlayCueSound /opt/sonavel/Dead.wav"});
    // The window is read after closing and is still owned by the fixture, so it must not delete
    // itself on close.
    EXPECT_FALSE(Window->isVisible());
}

// The fixture empties the log after the window is made, so this test builds its own window to see
// the calls of the start.
TEST(WindowStart, OpensTheStartLessonOnceWithNoSoundAndRb1Checked) {
    TestApp();
    TCallLog log;
    TRecordingServices services(log);
    services.Windows = "/srv/course";
    services.Program = "/srv/course/";
    Tfrmyb window(services, [&](QWidget* parent) {
        auto* p = new TRecordingPlayerWidget(parent, log);
        return TPlayerControl{p, p};
    });
    EXPECT_EQ(log.Calls.size(), 4u);
    // The order matters: the movie is rewound before the new one is loaded, and played last. Four
    // entries leave no room for a cue sound.
    EXPECT_EQ(log.Calls,
              (std::vector<std::string>{"Menu false", "Rewind", "Movie /srv/course/tavo/pron.swf", "Play"}));
    auto* rb1 = window.findChild<QRadioButton*>("rb1");
    EXPECT_TRUE(rb1->isChecked());
    for (int k = 1; k <= 13; ++k)
        EXPECT_TRUE(window.findChild<QWidget*>(QString("i%1").arg(k))->isHidden());
}

} // namespace
} // namespace sonavel::fakes
