// The timeline: frames played in order and looped, goto forward and backward rebuilding the
// display list the way Flash Player does, labels, scripts and sounds of the frames entered.
#include <gtest/gtest.h>

#include "engine/movie/definition_registry.h"
#include "engine/swf/tag_codes.h"
#include "tests/engine/movie/movie_test_support.h"

using namespace sonavel;
using namespace sonavel::movie;
using namespace sonavel::movie::test;

namespace {

// Five frames over two squares (ids 1 and 2) and a third (id 3) that lives only in frame 3:
//   1: place 1 at depth 1 (x 0)                          marker 1, label "Start"
//   2: move depth 1 to x 100; place 2 at depth 2          marker 2
//   3: place 3 at depth 3                                 marker 3
//   4: remove depth 3; move depth 1 to x 400              marker 4, label "four"
//   5: remove depth 2; place 2 again at depth 2 (x 50)    marker 5
sw::TBytes FiveFrames() {
    sw::TSwfWriter w(8, 200, 200, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(Square(2, 0x00ff00));
    w.Add(Square(3, 0x0000ff));
    w.Add(Place(1, 1));
    w.Add(sw::FrameLabel("Start"));
    w.Add(Marker(1));
    w.ShowFrame();
    w.Add(Move(1, 100, 0));
    w.Add(Place(2, 2));
    w.Add(Marker(2));
    w.ShowFrame();
    w.Add(Place(3, 3));
    w.Add(Marker(3));
    w.ShowFrame();
    w.Add(sw::RemoveObject2(3));
    w.Add(Move(1, 400, 0));
    w.Add(sw::FrameLabel("four"));
    w.Add(Marker(4));
    w.ShowFrame();
    w.Add(sw::RemoveObject2(2));
    w.Add(Place(2, 2, 50));
    w.Add(Marker(5));
    w.ShowFrame();
    return w.Finish();
}

} // namespace

TEST(Timeline, PlaysFramesInOrderAndLoops) {
    TRecordingScripts scripts;
    TLoaded l = LoadBytes(FiveFrames(), &scripts);
    ASSERT_TRUE(l.Stage);
    TStage& s = *l.Stage;
    EXPECT_EQ(s.Root().TotalFrames(), 5);
    const std::vector<std::string> expected = {"1:1@0", "1:1@100 2:2@0", "1:1@100 2:2@0 3:3@0", "1:1@400 2:2@0",
                                               "1:1@400 2:2@50"};
    s.Start();
    for (int f = 0; f < 5; ++f) {
        if (f > 0) s.AdvanceFrame();
        EXPECT_EQ(s.Root().CurrentFrame(), f + 1);
        EXPECT_EQ(Layout(s.Root()), expected[f]) << "frame " << f + 1;
    }
    uint32_t firstSquare = s.Root().ChildAtDepth(1)->InstanceId();
    s.AdvanceFrame(); // loops: a jump back to frame 1
    EXPECT_EQ(s.Root().CurrentFrame(), 1);
    EXPECT_EQ(Layout(s.Root()), "1:1@0");
    EXPECT_EQ(s.Root().ChildAtDepth(1)->InstanceId(), firstSquare); // kept through the loop
    EXPECT_EQ(scripts.Frames, (std::vector<int>{1, 2, 3, 4, 5, 1}));
}

TEST(Timeline, GotoRebuildsTheDisplayList) {
    struct TCase {
        const char* Name;
        uint16_t From, To;
        const char* Layout;
        bool KeepsDepth1; // the square at depth 1 is the same instance after the jump
    };
    const TCase cases[] = {
        {"forward over a short life", 1, 4, "1:1@400 2:2@0", true},
        {"forward by one", 2, 3, "1:1@100 2:2@0 3:3@0", true},
        {"backward to the start", 4, 1, "1:1@0", true},
        {"backward into an old life", 5, 3, "1:1@100 2:2@0 3:3@0", true},
        {"to the last frame", 1, 5, "1:1@400 2:2@50", true},
        {"to the same frame", 3, 3, "1:1@100 2:2@0 3:3@0", true},
    };
    for (const TCase& c : cases) {
        TRecordingScripts scripts;
        TLoaded l = LoadBytes(FiveFrames(), &scripts);
        TStage& s = *l.Stage;
        s.Start();
        s.Root().GotoFrame(c.From, false);
        uint32_t before = s.Root().ChildAtDepth(1)->InstanceId();
        int placedBefore = scripts.Placed;
        scripts.Frames.clear();
        s.Root().GotoFrame(c.To, false);
        EXPECT_EQ(s.Root().CurrentFrame(), c.To) << c.Name;
        EXPECT_EQ(Layout(s.Root()), c.Layout) << c.Name;
        EXPECT_EQ(s.Root().ChildAtDepth(1)->InstanceId() == before, c.KeepsDepth1) << c.Name;
        // Only the target frame's scripts are queued, and nothing if the frame did not change.
        EXPECT_EQ(scripts.Frames, c.From == c.To ? std::vector<int>{} : std::vector<int>{c.To}) << c.Name;
        if (std::string(c.Name) == "forward over a short life") {
            EXPECT_EQ(scripts.Placed, placedBefore + 1) << "only square 2 is made, never square 3";
        }
        EXPECT_FALSE(s.Root().Playing()) << c.Name;
    }
}

TEST(Timeline, GotoBackwardMakesObjectsPlacedLaterAnew) {
    TLoaded l = LoadBytes(FiveFrames());
    TStage& s = *l.Stage;
    s.Start();
    s.Root().GotoFrame(5, false);
    uint32_t newSquare2 = s.Root().ChildAtDepth(2)->InstanceId();
    s.Root().GotoFrame(2, false);
    // Square 2 of frame 5 was placed after frame 2: the one at frame 2 is a fresh instance.
    EXPECT_NE(s.Root().ChildAtDepth(2)->InstanceId(), newSquare2);
    EXPECT_EQ(Layout(s.Root()), "1:1@100 2:2@0");
}

TEST(Timeline, RewindKeepsAnObjectPlacedWhereAnotherWasRemoved) {
    // Frame 2 removes square 1 at depth 1 and places square 2 there; frame 3 is empty.
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(Square(2, 0x00ff00));
    w.Add(Place(1, 1));
    w.ShowFrame();
    w.Add(sw::RemoveObject2(1));
    w.Add(Place(2, 1));
    w.ShowFrame();
    w.ShowFrame();
    TLoaded l = LoadBytes(w.Finish());
    TStage& s = *l.Stage;
    s.Start();
    s.Root().GotoFrame(3, false);
    uint32_t placed = s.Root().ChildAtDepth(1)->InstanceId();
    s.Root().GotoFrame(2, false);
    EXPECT_EQ(s.Root().ChildAtDepth(1)->InstanceId(), placed);
    s.Root().GotoFrame(1, false);
    EXPECT_EQ(Layout(s.Root()), "1:1@0");
}

TEST(Timeline, RewindDropsScriptObjectsAtTimelineDepthsOnly) {
    TLoaded l = LoadBytes(FiveFrames());
    TStage& s = *l.Stage;
    s.Start();
    s.Root().GotoFrame(4, false);
    auto lib = l.Movie->Library.Get(3);
    s.Root().AddChild(kScriptDepthBase - 100, lib->Instantiate(s)); // a script's depth -100
    s.Root().AddChild(kScriptDepthBase + 2, lib->Instantiate(s));   // a script's depth 2
    s.Root().GotoFrame(2, false);
    EXPECT_FALSE(s.Root().ChildAtDepth(kScriptDepthBase - 100));
    EXPECT_TRUE(s.Root().ChildAtDepth(kScriptDepthBase + 2));
    s.Root().GotoFrame(5, false); // forward jumps leave both kinds alone
    s.Root().AddChild(kScriptDepthBase - 100, lib->Instantiate(s));
    s.Root().GotoFrame(5, false);
    EXPECT_TRUE(s.Root().ChildAtDepth(kScriptDepthBase - 100));
}

TEST(Timeline, AClipAskedToWaitEntersItsFirstFrameWithTheNextFrame) {
    TRecordingScripts scripts;
    TLoaded l = LoadBytes(FiveFrames(), &scripts);
    TStage& s = *l.Stage;
    s.Start();
    auto clip = std::make_shared<TMovieClip>(s, nullptr, l.Movie->Root);
    clip->SetDeferFirstFrame(true);
    s.Root().Stop();
    s.Root().AddChild(kScriptDepthBase, clip);
    EXPECT_EQ(clip->CurrentFrame(), 0);
    EXPECT_TRUE(clip->Children().empty());
    scripts.Frames.clear();
    s.AdvanceFrame();
    EXPECT_EQ(clip->CurrentFrame(), 1);
    EXPECT_EQ(Layout(*clip), "1:1@0");
    EXPECT_EQ(scripts.Frames, std::vector<int>{1});
    s.AdvanceFrame();
    EXPECT_EQ(clip->CurrentFrame(), 2);
}

TEST(Timeline, APlaceAtATakenDepthIsIgnoredAndLaterTagsKeepTheName) {
    // Frame 1 places square 1 named "first"; frame 2 places square 2 at the same depth and moves
    // depth 1 with a new name; neither replaces nor renames.
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(Square(2, 0x00ff00));
    w.Add(Place(1, 1, 0, 0, "first"));
    w.ShowFrame();
    w.Add(Place(2, 1, 40));
    sw::TPlace rename;
    rename.Depth = 1;
    rename.Move = true;
    rename.Name = "second";
    rename.Matrix = sw::TSwfMatrix::Translate(60, 0);
    w.Add(sw::PlaceObject2(rename));
    w.ShowFrame();
    for (bool jump : {false, true}) {
        TLoaded l = LoadBytes(w.Finish());
        TStage& s = *l.Stage;
        s.Start();
        if (jump) s.Root().GotoFrame(2, false);
        else s.AdvanceFrame();
        EXPECT_EQ(Layout(s.Root()), "1:1@60") << jump;
        EXPECT_EQ(s.Root().ChildAtDepth(1)->Name(), "first") << jump;
    }
}

TEST(Timeline, RemovedObjectsLiveUntilTheFrameIsDone) {
    TLoaded l = LoadBytes(FiveFrames());
    TStage& s = *l.Stage;
    s.Start();
    s.Root().GotoFrame(3, false);
    std::weak_ptr<TDisplayObject> third = s.Root().ChildAtDepth(3)->weak_from_this();
    s.Root().RemoveChild(3); // as a script would, in the middle of a frame
    ASSERT_FALSE(third.expired());
    EXPECT_TRUE(third.lock()->Removed());
    EXPECT_EQ(third.lock()->Parent(), nullptr);
    s.AdvanceFrame();
    EXPECT_TRUE(third.expired());
}

TEST(Timeline, ScriptMovedObjectsKeepTheirPlaceAcrossTimelineMoves) {
    TLoaded l = LoadBytes(FiveFrames());
    TStage& s = *l.Stage;
    s.Start();
    TDisplayObject* sq = s.Root().ChildAtDepth(1);
    sq->SetMatrix(TMatrix::Translate(777, 0));
    sq->SetTransformedByScript(true);
    s.AdvanceFrame(); // frame 2 moves depth 1 to x 100
    EXPECT_EQ(int(s.Root().ChildAtDepth(1)->Matrix().Tx), 777);
}

TEST(Timeline, LabelsAndStepping) {
    TLoaded l = LoadBytes(FiveFrames());
    TStage& s = *l.Stage;
    s.Start();
    EXPECT_TRUE(s.Root().GotoLabel("FOUR", false)); // labels ignore case
    EXPECT_EQ(s.Root().CurrentFrame(), 4);
    EXPECT_EQ(s.Root().CurrentLabel(), "four");
    EXPECT_FALSE(s.Root().GotoLabel("nowhere", true));
    EXPECT_EQ(s.Root().CurrentFrame(), 4);
    s.Root().PrevFrame();
    EXPECT_EQ(s.Root().CurrentFrame(), 3);
    EXPECT_EQ(s.Root().CurrentLabel(), "Start");
    s.Root().NextFrame();
    s.Root().NextFrame();
    s.Root().NextFrame(); // already last: stays
    EXPECT_EQ(s.Root().CurrentFrame(), 5);
    s.AdvanceFrame(); // stopped: no advance
    EXPECT_EQ(s.Root().CurrentFrame(), 5);
    s.Root().Play();
    s.AdvanceFrame();
    EXPECT_EQ(s.Root().CurrentFrame(), 1);
    s.Root().GotoFrame(0, true); // clamped to 1
    EXPECT_EQ(s.Root().CurrentFrame(), 1);
    s.Root().GotoFrame(900, false); // clamped to the last
    EXPECT_EQ(s.Root().CurrentFrame(), 5);
}

TEST(Timeline, AMainTimelineShortOfItsDeclaredFramesWaitsInsteadOfLooping) {
    for (uint16_t declared : {uint16_t(2), uint16_t(5)}) {
        sw::TSwfWriter w(8, 100, 100, 10);
        w.SetFrameCount(declared);
        w.Add(Marker(1));
        w.ShowFrame();
        w.Add(Marker(2));
        w.ShowFrame();
        TRecordingScripts scripts;
        TLoaded l = LoadBytes(w.Finish(), &scripts);
        TStage& s = *l.Stage;
        s.Start();
        for (int i = 0; i < 4; ++i) s.AdvanceFrame();
        EXPECT_EQ(s.Root().DeclaredFrames(), declared);
        // Two frames there: with a count of 2 the movie loops; with 5 it waits for the rest.
        std::vector<int> expected = declared == 2 ? std::vector<int>{1, 2, 1, 2, 1} : std::vector<int>{1, 2};
        EXPECT_EQ(scripts.Frames, expected) << declared;
    }
}

TEST(Timeline, ScriptFrameNumbersWrapAsFlashPlayerTakesThem) {
    struct TCase {
        int32_t Number;
        uint16_t Frame;
    };
    const TCase cases[] = {{2, 2}, {1, 1}, {0, 5}, {999, 5}, {-2147483647 - 1, 5}, {-2147483647, 1}, {65537, 1}};
    for (const TCase& c : cases) {
        TLoaded l = LoadBytes(FiveFrames());
        l.Stage->Start();
        l.Stage->Root().GotoFrame(3, false);
        l.Stage->Root().GotoFrameNumber(c.Number, false);
        EXPECT_EQ(l.Stage->Root().CurrentFrame(), c.Frame) << c.Number;
    }
}

TEST(Timeline, SpritesPlayTheirOwnTimelines) {
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    sw::TTagList inner;
    inner.Add(Place(1, 1, 0));
    inner.ShowFrame();
    inner.Add(Move(1, 20, 0));
    inner.ShowFrame();
    inner.Add(Move(1, 40, 0));
    inner.ShowFrame();
    w.Add(sw::DefineSprite(2, inner));
    w.Add(Place(2, 1, 0, 0, "spin"));
    w.ShowFrame(); // a single-frame main movie: it never advances, its sprite does
    TLoaded l = LoadBytes(w.Finish());
    TStage& s = *l.Stage;
    s.Start();
    auto* clip = s.Root().ChildByName("SPIN")->AsMovieClip();
    ASSERT_TRUE(clip);
    std::vector<int> xs;
    for (int i = 0; i < 4; ++i) {
        xs.push_back(int(clip->ChildAtDepth(1)->Matrix().Tx));
        s.AdvanceFrame();
    }
    EXPECT_EQ(xs, (std::vector<int>{0, 20, 40, 0}));
    EXPECT_EQ(s.Root().CurrentFrame(), 1);
}

TEST(Timeline, SoundsOfTheFramesEnteredOnly) {
    sw::TSwfWriter w(8, 100, 100, 10);
    std::vector<sw::TBytes> soundBody = {{1, 0, 0}}; // sound id 1, no info flags
    for (int f = 0; f < 4; ++f) {
        w.Add(swf::tcStartSound, soundBody[0]);
        w.ShowFrame();
    }
    TRecordingSounds sounds;
    TLoaded l = LoadBytes(w.Finish(), nullptr, &sounds);
    TStage& s = *l.Stage;
    s.Start();
    s.AdvanceFrame();
    EXPECT_EQ(sounds.Started.size(), 2u);
    s.Root().GotoFrame(4, true); // frame 3 skipped: its sound does not start, frame 4's does
    EXPECT_EQ(sounds.Started.size(), 3u);
    EXPECT_EQ(sounds.Seeks, std::vector<uint16_t>{4});
}

TEST(Loader, BrokenTagsAreSkippedWithTheirOffset) {
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(sw::TTag{swf::tcDefineShape, {7, 0, 0x40}}); // shape cut inside its bounds
    w.Add(sw::TTag{200, {1, 2, 3}});                    // unknown tag: kept, skipped
    w.Add(Place(1, 1));
    w.ShowFrame();
    sw::TBytes bytes = w.Finish();
    // A last tag whose length runs past the file.
    bytes.pop_back();
    bytes.pop_back();
    bytes.insert(bytes.end(), {uint8_t((swf::tcMetadata << 6) | 30), uint8_t(swf::tcMetadata >> 2), 'x'});
    bytes[4] = uint8_t(bytes.size()), bytes[5] = uint8_t(bytes.size() >> 8);
    auto m = LoadMovie(bytes, "broken.swf");
    ASSERT_TRUE(m.Ok());
    const TMovieDefinition& movie = **m;
    EXPECT_TRUE(movie.Library.Find(1));
    EXPECT_FALSE(movie.Library.Find(7));
    ASSERT_FALSE(movie.Problems.empty());
    bool shapeNamed = false, trimmed = false;
    for (const auto& p : movie.Problems) {
        shapeNamed |= p.Message.find("DefineShape (tag 2) at 0x") != std::string::npos;
        trimmed |= p.Message.find("Metadata (tag 77)") != std::string::npos;
    }
    EXPECT_TRUE(shapeNamed);
    EXPECT_TRUE(trimmed);
    ASSERT_EQ(movie.Root->Frames.size(), 1u);
    ASSERT_EQ(movie.Root->Frames[0].Others.size(), 1u);
    EXPECT_EQ(movie.Root->Frames[0].Others[0].Code, 200);
    EXPECT_EQ(movie.Root->Frames[0].Display.size(), 1u);
}

TEST(Loader, SpritesNestedBeyondTheLimitAreRefused) {
    sw::TTagList inner;
    inner.ShowFrame();
    sw::TTag sprite = sw::DefineSprite(1, inner);
    for (uint16_t id = 2; id < 40; ++id) {
        sw::TTagList wrap;
        wrap.Add(sprite);
        wrap.ShowFrame();
        sprite = sw::DefineSprite(id, wrap);
    }
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(sprite);
    w.ShowFrame();
    auto m = LoadMovie(w.Finish(), "");
    ASSERT_TRUE(m.Ok());
    EXPECT_TRUE((*m)->Library.Find(39));
    EXPECT_FALSE((*m)->Library.Find(1));
}

// A sprite of two frames (markers 1 and 2) ends one of three ways; only a closed last frame and an
// End tag make it loop. Without the End tag the sprite reads as still loading; tags after the
// last ShowFrame run once as a last frame that is never left.
TEST(Timeline, OnlySpritesWithAClosedLastFrameAndAnEndTagLoop) {
    enum TEnding { enClosed, enNoEnd, enOpenLastFrame };
    struct TCase {
        TEnding Ending;
        std::vector<int> Markers;
    };
    const TCase cases[] = {
        {enClosed, {1, 2, 1, 2, 1}},
        {enNoEnd, {1, 2}},
        {enOpenLastFrame, {1, 2}},
    };
    for (const TCase& c : cases) {
        sw::TTagList inner;
        inner.Add(Marker(1));
        inner.ShowFrame();
        inner.Add(Marker(2));
        if (c.Ending != enOpenLastFrame) inner.ShowFrame();
        sw::TBytes body{3, 0, 2, 0}; // sprite id 3, two frames
        if (c.Ending == enNoEnd) {
            sw::TBytes all = inner.Encode();
            all.resize(all.size() - 2); // drop the End tag
            body.insert(body.end(), all.begin(), all.end());
        } else {
            sw::TBytes all = inner.Encode();
            body.insert(body.end(), all.begin(), all.end());
        }
        sw::TSwfWriter w(8, 100, 100, 10);
        w.Add(sw::TTag{39, body, true});
        w.Add(Place(3, 1));
        w.ShowFrame();
        TRecordingScripts scripts;
        TLoaded l = LoadBytes(w.Finish(), &scripts);
        ASSERT_TRUE(l.Stage);
        l.Stage->Start();
        for (int i = 0; i < 4; ++i) l.Stage->AdvanceFrame();
        EXPECT_EQ(scripts.Frames, c.Markers) << int(c.Ending);
    }
}

TEST(Timeline, AGotoPastTheEndLandsOnTheLastFrameWithoutItsScripts) {
    TRecordingScripts scripts;
    TLoaded l = LoadBytes(FiveFrames(), &scripts);
    TStage& s = *l.Stage;
    s.Start();
    s.Root().GotoFrame(999, false);
    EXPECT_EQ(s.Root().CurrentFrame(), 5);
    EXPECT_EQ(Layout(s.Root()), "1:1@400 2:2@50");
    s.Root().GotoFrame(4, false);
    EXPECT_EQ(scripts.Frames, (std::vector<int>{1, 4}));
}
