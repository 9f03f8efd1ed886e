// The pointer and keyboard through the real player and its script bridge: the order Tab visits
// clips in (reading order, or the scripts' tabIndex), where keys go once a clip has the focus, the
// yellow frame Tab draws, dragging inside a constraint with the drop target beneath, and keys that
// toggle.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "engine/movie/display_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
#include "engine/render/draw_backend.h"
#include "tools/swfwriter/action_writer.h"
#include "tools/swfwriter/shape_builder.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"
#include "tools/swfwriter/tags_media.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;
using A = sw::TActionCode;

namespace {

// Four 20-pixel squares as clips: "a" at (0, 0), "b" at (100, 0) but placed first, "c" at
// (0, 100), and "drop" at (200, 200). `script` runs in the main movie's frame.
class TInputMovie {
public:
    // Builds the movie in memory, loads it and plays one frame, so the clips and whatever `script`
    // sets up are in place when a test gets the object. `script` is called once, right here, and
    // is not kept.
    explicit TInputMovie(const std::function<void(sw::TActionWriter&)>& script) {
        sw::TSwfWriter w(8);
        sw::TShapeBuilder square;
        square.SetFill1(square.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
        square.Rectangle(0, 0, 400, 400);
        w.Add(sw::DefineShape(1, square));
        sw::TTagList frames;
        // The shape is wrapped in a sprite because a bare shape is no movie clip: it could take
        // neither handlers nor the focus.
        frames.Add(sw::PlaceObject(1, 1));
        frames.ShowFrame();
        w.Add(sw::DefineSprite(2, frames));
        struct TAt {
            const char* Name;
            int X, Y;
        };
        uint16_t depth = 1;
        // Depths follow this list (b 1, a 2, c 3, drop 4), so depth order differs from reading
        // order. A Tab walk by depth would start at "b", which TabOrder would notice.
        for (TAt at : {TAt{"b", 100, 0}, TAt{"a", 0, 0}, TAt{"c", 0, 100}, TAt{"drop", 200, 200}}) {
            sw::TPlace p;
            p.CharacterId = 2;
            p.Depth = depth++;
            p.Name = at.Name;
            // Matrices hold twips, 20 to a pixel: "b" at x = 100 is translated by 2000.
            p.Matrix = sw::TSwfMatrix::Translate(at.X * 20, at.Y * 20);
            w.Add(sw::PlaceObject2(p));
        }
        sw::TActionWriter a;
        script(a);
        a.Stop();
        w.Add(sw::DoAction(a));
        w.ShowFrame();
        player::TPlayerServices services;
        // The player gets a pointer into this object, so a TInputMovie has to stay where it was
        // constructed.
        services.Trace = &FTrace;
        services.MakeScriptHost = player::Avm1ScriptHostFactory();
        FPlayer = std::make_unique<player::TPlayer>(services);
        auto bytes = w.Finish();
        // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(FPlayer->Load(bytes, "/tmp/sonavel-input-test/lesson.swf").Ok());
        FPlayer->AdvanceFrame();
    }
    movie::TStage& Stage() { return *FPlayer->Stage(); }
    // Searches the root's direct children only. An unknown name fails the test but still returns a
    // valid reference, the root, so the test can run on to its end.
    movie::TDisplayObject& Clip(const std::string& name) {
        for (auto& [depth, child] : Stage().Root().Children())
            if (child->Name() == name) return *child;
        ADD_FAILURE() << "no clip " << name;
        return Stage().Root();
    }
    // Presses and releases Tab (key code 9) `presses` times and notes the focus after each. Every
    // entry ends in a space, with "-" for no focus, so expected strings need the trailing space
    // too: "c a c ".
    std::string TabThrough(int presses) {
        std::string seen;
        for (int i = 0; i < presses; ++i) {
            Stage().KeyDown(9, 9);
            Stage().KeyUp(9, 9);
            seen += Stage().Focus() ? Stage().Focus()->Name() + " " : "- ";
        }
        return seen;
    }

    player::TPlayer& Player() { return *FPlayer; }
    // Takes the lines and leaves the buffer empty, so each call gives what was traced since the
    // one before. Tests also call it just to discard lines.
    std::string Trace() { return std::exchange(FTrace.Lines, std::string()); }

private:
    struct TLines : player::TTraceSink {
        void Trace(const std::string& line) override { Lines += line + "\n"; }
        std::string Lines;
    } FTrace;
    // Declared after FTrace and so destroyed before it; the player's pointer to the sink stays
    // valid for the player's whole life.
    std::unique_ptr<player::TPlayer> FPlayer;
};

// Keeps the device rectangles filled in the last frame (the focus frame is drawn with them).
class TRectBackend final : public render::TDrawBackend {
public:
    // Clearing here rather than in EndFrame leaves the rectangles readable after Render has
    // returned.
    void BeginFrame(int32_t, int32_t, TRgba, const render::TFrameOptions&) override { Rects.clear(); }
    void EndFrame() override {}
    void FillPath(const render::TPath&, const TMatrix&, const render::TPaint&) override {}
    void StrokePath(const render::TPath&, const TMatrix&, const render::TStrokeStyle&, const render::TPaint&) override {}
    void DrawBitmap(const render::TBitmap&, const TMatrix&, const TColorTransform&, bool) override {}
    void FillDeviceRect(const render::TDeviceRect& r, TRgba) override { Rects.push_back(r); }
    void BeginMask() override {}
    void BeginMaskedContent() override {}
    void EndMask() override {}
    void BeginLayer(const render::TDeviceRect&) override {}
    void EndLayer(render::TBlendMode, const std::vector<render::TFilter>&, double) override {}
    // Pixels covered and their bounding box as "x y w h area".
    std::string Covered() const {
        // Without this return the starting extremes would reach the subtractions below, and
        // INT32_MIN - INT32_MAX overflows.
        if (Rects.empty()) return "none";
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN, area = 0;
        for (const auto& r : Rects) {
            x0 = std::min(x0, r.X), y0 = std::min(y0, r.Y);
            x1 = std::max(x1, r.X + r.Width), y1 = std::max(y1, r.Y + r.Height);
            // A plain sum, so overlapping rectangles count twice. A 3-pixel frame round 20 x 20
            // gives 204 if its strips do not overlap, for example 2 * 20 * 3 + 2 * 14 * 3.
            area += r.Width * r.Height;
        }
        return std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1 - x0) + " " +
               std::to_string(y1 - y0) + " " + std::to_string(area);
    }
    std::vector<render::TDeviceRect> Rects;
};

// target.property = value
void Set(sw::TActionWriter& a, const std::string& target, const std::string& property, sw::TPushValue value) {
    // SetMember pops the value, then the name, then the object, hence the order of the pushes.
    a.Push(target).Op(A::acGetVariable).Push(property).Push(value).Op(A::acSetMember);
}

// Pixels to the twips that the stage's pointer calls take: Px(5, 5) is (100, 100).
TPoint Px(double x, double y) { return TPoint{x * 20, y * 20}; }

// target.method = function () { trace(text); }
void Handler(sw::TActionWriter& a, const std::string& target, const std::string& method, const std::string& text) {
    sw::TActionWriter body;
    body.Trace(text);
    // The empty name makes the function anonymous: DefineFunction then leaves it on the stack,
    // where SetMember takes it as the value.
    a.Push(target).Op(A::acGetVariable).Push(method).DefineFunction("", {}, body).Op(A::acSetMember);
}

} // namespace

TEST(Input, TabOrder) {
    struct TCase {
        const char* Name;
        std::function<void(sw::TActionWriter&)> Script;
        int Presses;
        std::string Expected;
    };
    const TCase cases[] = {
        {"plain clips are no tab stops", [](sw::TActionWriter&) {}, 2, "- - "},
        {"tabEnabled clips in reading order, wrapping around",
         [](sw::TActionWriter& a) {
             // The fourth press is there to show the wrap from "c" back to "a".
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
         },
         4, "a b c a "},
        {"once any has a tabIndex only indexed ones take part, by index",
         [](sw::TActionWriter& a) {
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
             // "b" stays tabEnabled but gets no index, so it drops out. The third press wraps from
             // 5 back to 1.
             Set(a, "c", "tabIndex", 1.0);
             Set(a, "a", "tabIndex", 5.0);
         },
         3, "c a c "},
        {"hidden clips and tabEnabled false are skipped",
         [](sw::TActionWriter& a) {
             // Enabled first and then ruled out one by one, which leaves "c" as the single stop;
             // the second press wraps onto it again.
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
             Set(a, "a", "_visible", false);
             Set(a, "b", "tabEnabled", false);
         },
         2, "c c "},
    };
    for (const TCase& c : cases) {
        // A fresh movie for each case, so neither focus nor properties carry over.
        TInputMovie movie(c.Script);
        EXPECT_EQ(movie.TabThrough(c.Presses), c.Expected) << c.Name;
    }
}

TEST(Input, KeysGoToTheFocusedClipAndEnterClicksIt) {
    TInputMovie movie([](sw::TActionWriter& a) {
        for (const char* n : {"a", "b"}) Handler(a, n, "onKeyDown", std::string(n) + " down");
        Handler(a, "a", "onPress", "a press");
        Handler(a, "a", "onRelease", "a release");
    });
    movie::TStage& stage = movie.Stage();
    stage.KeyDown(65, 0); // nothing has the focus: no clip hears it
    EXPECT_EQ(movie.Trace(), "");
    stage.KeyDown(9, 9); // a acts as a button, so Tab reaches it
    EXPECT_EQ(stage.Focus(), &movie.Clip("a"));
    // Drops whatever the Tab press itself traced, so the next check starts from nothing.
    movie.Trace();
    stage.KeyDown(65, 0);
    // Enter (13) reaches the clip as a key first and then clicks it, so "a down" comes before the
    // press and release. The silence of "b", which has the same handler, shows that keys are not
    // sent to every clip.
    stage.KeyDown(13, 13);
    EXPECT_EQ(movie.Trace(), "a down\na down\na press\na release\n");
    // Once the pointer moves the focused clip hears no more keys.
    stage.MouseMove(Px(300, 300));
    stage.KeyDown(13, 13);
    EXPECT_EQ(movie.Trace(), "");
}

TEST(Input, TabFramesTheFocusedClipInYellowUntilAPressElsewhere) {
    TInputMovie movie([](sw::TActionWriter& a) { Set(a, "c", "tabEnabled", true); });
    TRectBackend backend;
    // Renders and sums up one frame. With smNoScale a movie pixel is a device pixel, so the
    // results can be compared with the clips' positions.
    auto frame = [&] {
        movie.Player().Render(backend, 550, 400, movie::TScaleMode::smNoScale);
        return backend.Covered();
    };
    // Also shows that nothing else in this movie draws with device rectangles, on which the later
    // figures depend.
    EXPECT_EQ(frame(), "none");
    movie.Stage().KeyDown(9, 9);
    // Three pixels wide just inside the 20-pixel square at (0, 100): 20 * 20 - 14 * 14 pixels.
    EXPECT_EQ(frame(), "0 100 20 20 204");
    // Moving the pointer is not enough to remove the frame; it takes the press below, which lands
    // on no clip.
    movie.Stage().MouseMove(Px(300, 300));
    EXPECT_EQ(frame(), "0 100 20 20 204");
    movie.Stage().MouseDown(Px(300, 300));
    EXPECT_EQ(frame(), "none");
    // With _focusrect off, Tab focuses without a frame.
    movie.Stage().SetFocusRectShown(false);
    movie.Stage().KeyDown(9, 9);
    // Checked separately, so that the "none" below comes from the switched-off frame and not from
    // a missing focus.
    EXPECT_EQ(movie.Stage().Focus(), &movie.Clip("c"));
    EXPECT_EQ(frame(), "none");
}

TEST(Input, DragKeepsOffsetStaysInsideConstraintAndNamesDropTarget) {
    TInputMovie movie([](sw::TActionWriter&) {});
    movie::TStage& stage = movie.Stage();
    movie::TDisplayObject& a = movie.Clip("a");
    // The pointer has to be in place before StartDrag, since the kept offset is measured from
    // here.
    stage.MouseMove(Px(5, 5));
    // Limits the clip's origin, in twips: x from 0 to 250 pixels, y from 0 to 150.
    TBounds limit{0, 0, 250 * 20, 150 * 20};
    stage.StartDrag(a, false, &limit);
    // Less the offset, this asks for (210, 205): x is within its limit, y is cut to 150.
    stage.MouseMove(Px(215, 210));
    // The pointer keeps its offset of (5, 5) inside the clip; y stops at the constraint.
    EXPECT_DOUBLE_EQ(a.Matrix().Tx, 210 * 20);
    EXPECT_DOUBLE_EQ(a.Matrix().Ty, 150 * 20);
    // The pointer at (215, 210) is over "drop", which covers 200 to 220 both ways, while the clip
    // itself was held at y = 150 and does not touch it. The pointer decides, not the clip's box.
    EXPECT_EQ(stage.DropTarget(a), &movie.Clip("drop"));
    stage.StopDrag();
    stage.MouseMove(Px(0, 0));
    EXPECT_DOUBLE_EQ(a.Matrix().Tx, 210 * 20); // no longer follows
    // The drop target belongs to the dragged clip; "b" was not dragged and has none.
    EXPECT_EQ(stage.DropTarget(movie.Clip("b")), nullptr);
}

TEST(Input, KeysAndTheMouseButtonToggle) {
    TInputMovie movie([](sw::TActionWriter&) {});
    movie::TStage& stage = movie.Stage();
    EXPECT_FALSE(stage.KeyToggled(20));
    // Key 20 is Caps Lock. The state flips on the press and survives the release; the second press
    // is checked before any release and has already flipped it back.
    stage.KeyDown(20, 0);
    stage.KeyUp(20, 0);
    EXPECT_TRUE(stage.KeyToggled(20));
    stage.KeyDown(20, 0);
    EXPECT_FALSE(stage.KeyToggled(20));
    stage.MouseDown(Px(1, 1));
    stage.MouseUp(Px(1, 1));
    // The mouse button toggles in the same way, under key code 1.
    EXPECT_TRUE(stage.KeyToggled(1));
}
