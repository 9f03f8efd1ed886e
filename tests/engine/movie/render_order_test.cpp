// What the display list asks of the draw back end: masks by clip depth wrap exactly the depths
// they cover, layers open for blend modes and filters, invisible objects draw nothing.
#include <gtest/gtest.h>

#include "engine/movie/shape_object.h"
#include "engine/render/draw_backend.h"
#include "tests/engine/movie/movie_test_support.h"

using namespace sonavel;
using namespace sonavel::movie;
using namespace sonavel::movie::test;

namespace {

class TLoggingBackend final : public render::TDrawBackend {
public:
    void BeginFrame(int32_t, int32_t, TRgba, const render::TFrameOptions&) override { Log.clear(); }
    void EndFrame() override {}
    void FillPath(const render::TPath&, const TMatrix& m, const render::TPaint& p) override {
        Log += "fill" + std::to_string(p.Color.R == 255 ? 1 : p.Color.G == 255 ? 2 : p.Color.B == 255 ? 3 : 0) + " ";
    }
    void StrokePath(const render::TPath&, const TMatrix&, const render::TStrokeStyle&, const render::TPaint&) override {}
    void DrawBitmap(const render::TBitmap&, const TMatrix&, const TColorTransform&, bool) override {}
    void FillDeviceRect(const render::TDeviceRect&, TRgba) override {}
    void BeginMask() override { Log += "mask[ "; }
    void BeginMaskedContent() override { Log += "| "; }
    void EndMask() override { Log += "] "; }
    void BeginLayer(const render::TDeviceRect&) override { Log += "layer( "; }
    void EndLayer(render::TBlendMode b, const std::vector<render::TFilter>& f, double) override {
        Log += ")" + std::to_string(int(b)) + (f.empty() ? "" : "f") + " ";
    }
    std::string Log;
};

sw::TTag PlaceWith(uint16_t id, uint16_t depth, std::optional<uint16_t> clipDepth,
                   std::optional<sw::TBlendMode> blend = {}, bool visible = true) {
    sw::TPlace p;
    p.CharacterId = id;
    p.Depth = depth;
    p.ClipDepth = clipDepth;
    p.Blend = blend;
    if (!visible) p.Visible = 0;
    return sw::PlaceObject3(p);
}

std::string Draw(const sw::TBytes& bytes) {
    TLoaded l = LoadBytes(bytes);
    l.Stage->Start();
    TLoggingBackend backend;
    l.Stage->Render(backend, 100, 100, TScaleMode::smShowAll, {});
    return backend.Log;
}

} // namespace

TEST(RenderOrder, MasksCoverTheirDepthsOnly) {
    // Square colours: 1 red, 2 green, 3 blue; mask shapes draw as plain coverage (fill0).
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(Square(2, 0x00ff00));
    w.Add(Square(3, 0x0000ff));
    w.Add(PlaceWith(1, 1, 3));  // masks depths 2..3
    w.Add(PlaceWith(2, 2, {}));
    w.Add(PlaceWith(3, 3, 5));  // a mask inside a mask: still ends with the outer one
    w.Add(PlaceWith(2, 4, {}));
    w.Add(PlaceWith(3, 6, {}));
    w.ShowFrame();
    EXPECT_EQ(Draw(w.Finish()), "mask[ fill0 | fill2 mask[ fill0 | ] ] fill2 fill3 ");
}

TEST(RenderOrder, LayersForBlendModesAndNothingForHiddenOrLoneErase) {
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000));
    w.Add(Square(2, 0x00ff00));
    w.Add(PlaceWith(1, 1, {}, sw::TBlendMode::bmMultiply));
    w.Add(PlaceWith(2, 2, {}, {}, false));                 // invisible
    w.Add(PlaceWith(2, 3, {}, sw::TBlendMode::bmErase));  // erase with no layer beneath: nothing
    w.Add(PlaceWith(1, 4, {}, sw::TBlendMode::bmNormal));
    w.ShowFrame();
    EXPECT_EQ(Draw(w.Finish()), "layer( fill1 )3 fill1 ");
}

TEST(HitTest, ShapesAnswerByTheirFills) {
    sw::TSwfWriter w(8, 100, 100, 10);
    sw::TShapeBuilder b;
    b.SetFill1(b.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0xff0000))));
    b.Circle(1000, 1000, 500);
    w.Add(sw::DefineShape(1, b, 3));
    w.Add(Place(1, 1, 200, 0));
    w.ShowFrame();
    TLoaded l = LoadBytes(w.Finish());
    l.Stage->Start();
    TDisplayObject* circle = l.Stage->Root().ChildAtDepth(1);
    ASSERT_TRUE(circle);
    EXPECT_TRUE(circle->HitTest({1200, 1000}, true));
    EXPECT_FALSE(circle->HitTest({1200 - 480, 1000 - 480}, true)); // inside the bounds, outside the circle
    EXPECT_TRUE(circle->HitTest({1200 - 480, 1000 - 480}, false));
    EXPECT_FALSE(circle->HitTest({100, 100}, false));
}

TEST(HitTest, APointAMaskHidesReachesNothingBeneathIt) {
    sw::TSwfWriter w(8, 100, 100, 10);
    w.Add(Square(1, 0xff0000, 1000)); // 50 px square, the mask
    w.Add(Square(2, 0x00ff00, 2000)); // 100 px square under it
    sw::TTagList inner;
    inner.Add(PlaceWith(1, 1, 2));
    inner.Add(PlaceWith(2, 2, {}));
    inner.ShowFrame();
    w.Add(sw::DefineSprite(3, inner));
    w.Add(Place(3, 1));
    w.ShowFrame();
    TLoaded l = LoadBytes(w.Finish());
    l.Stage->Start();
    TDisplayObject* clip = l.Stage->Root().ChildAtDepth(1);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->HitTest({500, 500}, true));   // inside mask and square
    EXPECT_FALSE(clip->HitTest({1500, 1500}, true)); // on the square, outside the mask
    EXPECT_TRUE(clip->HitTest({1500, 1500}, false)); // bounds still include it
}
