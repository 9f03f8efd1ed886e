// The pointer and keyboard through the real player and its script bridge: the order Tab visits
// clips in (reading order, or the scripts' tabIndex), dragging inside a constraint with the drop
// target beneath, and keys that toggle.

#include <gtest/gtest.h>

#include "engine/movie/display_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/player/avm1_bridge.h"
#include "engine/player/player.h"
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
    explicit TInputMovie(const std::function<void(sw::TActionWriter&)>& script) {
        sw::TSwfWriter w(8);
        sw::TShapeBuilder square;
        square.SetFill1(square.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x3366cc))));
        square.Rectangle(0, 0, 400, 400);
        w.Add(sw::DefineShape(1, square));
        sw::TTagList frames;
        frames.Add(sw::PlaceObject(1, 1));
        frames.ShowFrame();
        w.Add(sw::DefineSprite(2, frames));
        struct TAt {
            const char* Name;
            int X, Y;
        };
        uint16_t depth = 1;
        for (TAt at : {TAt{"b", 100, 0}, TAt{"a", 0, 0}, TAt{"c", 0, 100}, TAt{"drop", 200, 200}}) {
            sw::TPlace p;
            p.CharacterId = 2;
            p.Depth = depth++;
            p.Name = at.Name;
            p.Matrix = sw::TSwfMatrix::Translate(at.X * 20, at.Y * 20);
            w.Add(sw::PlaceObject2(p));
        }
        sw::TActionWriter a;
        script(a);
        a.Stop();
        w.Add(sw::DoAction(a));
        w.ShowFrame();
        player::TPlayerServices services;
        services.MakeScriptHost = player::Avm1ScriptHostFactory();
        FPlayer = std::make_unique<player::TPlayer>(services);
        auto bytes = w.Finish();
        EXPECT_TRUE(FPlayer->Load(bytes, "/tmp/sonavel-input-test/lesson.swf").Ok());
        FPlayer->AdvanceFrame();
    }
    movie::TStage& Stage() { return *FPlayer->Stage(); }
    movie::TDisplayObject& Clip(const std::string& name) {
        for (auto& [depth, child] : Stage().Root().Children())
            if (child->Name() == name) return *child;
        ADD_FAILURE() << "no clip " << name;
        return Stage().Root();
    }
    std::string TabThrough(int presses) {
        std::string seen;
        for (int i = 0; i < presses; ++i) {
            Stage().KeyDown(9, 9);
            Stage().KeyUp(9, 9);
            seen += Stage().Focus() ? Stage().Focus()->Name() + " " : "- ";
        }
        return seen;
    }

private:
    std::unique_ptr<player::TPlayer> FPlayer;
};

// target.property = value
void Set(sw::TActionWriter& a, const std::string& target, const std::string& property, sw::TPushValue value) {
    a.Push(target).Op(A::acGetVariable).Push(property).Push(value).Op(A::acSetMember);
}

TPoint Px(double x, double y) { return TPoint{x * 20, y * 20}; }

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
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
         },
         4, "a b c a "},
        {"once any has a tabIndex only indexed ones take part, by index",
         [](sw::TActionWriter& a) {
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
             Set(a, "c", "tabIndex", 1.0);
             Set(a, "a", "tabIndex", 5.0);
         },
         3, "c a c "},
        {"hidden clips and tabEnabled false are skipped",
         [](sw::TActionWriter& a) {
             for (const char* n : {"a", "b", "c"}) Set(a, n, "tabEnabled", true);
             Set(a, "a", "_visible", false);
             Set(a, "b", "tabEnabled", false);
         },
         2, "c c "},
    };
    for (const TCase& c : cases) {
        TInputMovie movie(c.Script);
        EXPECT_EQ(movie.TabThrough(c.Presses), c.Expected) << c.Name;
    }
}

TEST(Input, DragKeepsOffsetStaysInsideConstraintAndNamesDropTarget) {
    TInputMovie movie([](sw::TActionWriter&) {});
    movie::TStage& stage = movie.Stage();
    movie::TDisplayObject& a = movie.Clip("a");
    stage.MouseMove(Px(5, 5));
    TBounds limit{0, 0, 250 * 20, 150 * 20};
    stage.StartDrag(a, false, &limit);
    stage.MouseMove(Px(215, 210));
    // The pointer keeps its offset of (5, 5) inside the clip; y stops at the constraint.
    EXPECT_DOUBLE_EQ(a.Matrix().Tx, 210 * 20);
    EXPECT_DOUBLE_EQ(a.Matrix().Ty, 150 * 20);
    EXPECT_EQ(stage.DropTarget(a), &movie.Clip("drop"));
    stage.StopDrag();
    stage.MouseMove(Px(0, 0));
    EXPECT_DOUBLE_EQ(a.Matrix().Tx, 210 * 20); // no longer follows
    EXPECT_EQ(stage.DropTarget(movie.Clip("b")), nullptr);
}

TEST(Input, KeysAndTheMouseButtonToggle) {
    TInputMovie movie([](sw::TActionWriter&) {});
    movie::TStage& stage = movie.Stage();
    EXPECT_FALSE(stage.KeyToggled(20));
    stage.KeyDown(20, 0);
    stage.KeyUp(20, 0);
    EXPECT_TRUE(stage.KeyToggled(20));
    stage.KeyDown(20, 0);
    EXPECT_FALSE(stage.KeyToggled(20));
    stage.MouseDown(Px(1, 1));
    stage.MouseUp(Px(1, 1));
    EXPECT_TRUE(stage.KeyToggled(1));
}
