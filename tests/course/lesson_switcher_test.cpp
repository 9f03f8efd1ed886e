/*
 * Runs TLessonSwitcher against fakes that share one log and compares the exact order of calls to
 * the player, services and view. The expected lists join a fixed opening part with the marker
 * calls that follow Play. Failure tests make one player member throw and check that the exception
 * reaches the caller and nothing is called after it.
 */
#include <gtest/gtest.h>

#include "course/course_paths.h"
#include "course/lesson_switcher.h"
#include "recording_fakes.h"

namespace sonavel {
namespace {

using fakes::TCallLog;

// Member order matters: the fakes keep a reference to Log, and Switcher is built from the fakes,
// so it comes last.
struct TSwitcherTest : ::testing::Test {
    TCallLog Log;
    fakes::TRecordingPlayer Player{Log};
    fakes::TRecordingServices Services{Log};
    fakes::TRecordingView View{Log};
    const TLessonCatalog& Catalog = TLessonCatalog::Instance();
    TLessonSwitcher Switcher{Catalog, Player, Services, View, "/opt/sonavel/tavo/", "/opt/sonavel/"};

    // The shown marker is set first, then the others are hidden in rising order. Markers(8) gives
    // 8 true, then 1 to 7 and 9 to 13 false; Markers(0) hides all 13.
    static std::vector<std::string> Markers(int shown) {
        std::vector<std::string> calls;
        if (shown) calls.push_back("SetMarkerVisible " + std::to_string(shown) + " true");
        for (int k = 1; k <= 13; ++k)
            if (k != shown) calls.push_back("SetMarkerVisible " + std::to_string(k) + " false");
        return calls;
    }
    static std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(TSwitcherTest, UnitPlaysTheCueThenDrivesPlayerGroupAndMarkers) {
    Switcher.OpenLesson(Catalog.Unit(8));
    EXPECT_EQ(Log.Calls, Then({"PlayCueSound /opt/sonavel/click.wav", "Menu false", "SetGroupChecked rb5",
                               "Rewind", "Movie /opt/sonavel/tavo/unit8.swf", "Play"},
                              Markers(8)));
}

// Same sequence as for a unit, but without a SetGroupChecked call.
TEST_F(TSwitcherTest, RuleLessonLeavesTheCheckAloneAndHidesEveryMarker) {
    Switcher.OpenLesson(Catalog.RuleLesson(2));
    EXPECT_EQ(Log.Calls, Then({"PlayCueSound /opt/sonavel/click.wav", "Menu false", "Rewind",
                               "Movie /opt/sonavel/tavo/stress.swf", "Play"},
                              Markers(0)));
}

// Here the group check comes before Menu, whereas opening a unit checks its group after Menu.
TEST_F(TSwitcherTest, StartLessonChecksRb1AndPlaysNoSound) {
    Switcher.OpenStartLesson();
    EXPECT_EQ(Log.Calls, Then({"SetGroupChecked rb1", "Menu false", "Rewind",
                               "Movie /opt/sonavel/tavo/pron.swf", "Play"},
                              Markers(0)));
}

// There is no shortcut for a lesson that is already open: cue, reload and markers are all
// repeated.
TEST_F(TSwitcherTest, ReopeningTheOpenLessonRunsTheWholeSequenceAgain) {
    Switcher.OpenLesson(Catalog.Unit(1));
    auto first = Log.Calls;
    Log.Calls.clear();
    Switcher.OpenLesson(Catalog.Unit(1));
    EXPECT_EQ(Log.Calls, first);
}

TEST_F(TSwitcherTest, FailingMovieSkipsPlayAndMarkersAndIsNotCaught) {
    Player.FailOn = "Movie";
    EXPECT_THROW(Switcher.OpenLesson(Catalog.Unit(3)), std::runtime_error);
    // The fake logs a call before it throws, so the failing Movie is the last entry.
    EXPECT_EQ(Log.Calls, (std::vector<std::string>{"PlayCueSound /opt/sonavel/click.wav", "Menu false",
                                                   "SetGroupChecked rb3", "Rewind",
                                                   "Movie /opt/sonavel/tavo/unit3.swf"}));
}

TEST_F(TSwitcherTest, EachFailingPlayerMemberEndsTheSwitchAtThatStep) {
    struct TCase {
        const char* Member;
        // Counted along cue, Menu, SetGroupChecked, Rewind, Movie, Play: Rewind is the fourth
        // call, so a failure there leaves 4 entries.
        size_t CallsMade; // calls logged up to and including the failing one
    } cases[] = {{"Menu", 2}, {"Rewind", 4}, {"Play", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Member);
        Log.Calls.clear();
        Player.FailOn = c.Member;
        EXPECT_THROW(Switcher.OpenLesson(Catalog.Unit(5)), std::runtime_error);
        ASSERT_EQ(Log.Calls.size(), c.CallsMade);
        // rfind from position 0 tests for a prefix, so "Menu" matches the logged "Menu false".
        EXPECT_EQ(Log.Calls.back().rfind(c.Member, 0), 0u);
    }
    Log.Calls.clear();
    Player.FailOn = "Movie";
    // The start lesson fails the same way, but its group check has already been made by then.
    EXPECT_THROW(Switcher.OpenStartLesson(), std::runtime_error);
    EXPECT_EQ(Log.Calls.front(), "SetGroupChecked rb1");
    EXPECT_EQ(Log.Calls.back(), "Movie /opt/sonavel/tavo/pron.swf");
}

TEST_F(TSwitcherTest, WindowsFoldersFromADriveRootReachThePlayerUnchanged) {
    // A second switcher on the same fakes, given a lesson folder with the doubled backslash, which
    // must arrive as it is.
    TLessonSwitcher windows(Catalog, Player, Services, View, MakeLessonFolder("C:\\", '\\'), "C:\\sv\\");
    windows.OpenLesson(Catalog.Unit(13));
    EXPECT_EQ(Log.Calls[0], "PlayCueSound C:\\sv\\click.wav");
    EXPECT_EQ(Player.LastMovie, u"C:\\\\tavo\\unit13.swf");
}

} // namespace
} // namespace sonavel
