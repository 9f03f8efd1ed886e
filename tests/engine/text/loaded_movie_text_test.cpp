// Text in a movie loaded into a level is set in the fonts of that movie's own library, not in
// those of the movie that loaded it.
#include <gtest/gtest.h>

#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/movie/static_text_object.h"
#include "text_test_support.h"

namespace sonavel::texttest {
namespace {

using namespace swfwriter;

TEST(LoadedMovieText, StaticTextTakesTheFontsOfItsOwnMovie) {
    const std::u32string text = U"ɑʃə";
    // The loaded movie: font 1 and a static text in it at depth 1.
    TSwfWriter child(8, 200, 200, 12);
    TFixtureFont font("DejaVu Sans", text);
    child.Add(font.Tag(1, "IPA"));
    child.Add(DefineText(2, {0, font.Width(text, 400), -400, 100}, {}, {font.Run(1, text, 400, TColor::Rgb(0), 0, 0)}, 2));
    TPlace t;
    t.Depth = 1;
    t.CharacterId = 2;
    t.Matrix = TSwfMatrix::Translate(200, 1200);
    child.Add(PlaceObject2(t, 8));
    child.ShowFrame();
    // The movie that loads it has no font at all.
    TSwfWriter main(8, 200, 200, 12);
    main.ShowFrame();

    TRenderedMovie movie(main.Finish());
    movie.Render(1);
    auto childBytes = child.Finish();
    auto loaded = movie::LoadMovie(childBytes, "");
    ASSERT_TRUE(loaded.Ok());
    movie::TStage& stage = *movie.Player().Stage();
    ASSERT_NE(stage.Levels().Load(1, std::move(loaded).Value()), nullptr);
    movie.Render(1);
    auto* level = stage.Levels().At(1);
    ASSERT_NE(level, nullptr);
    auto* obj = level->ChildAtDepth(1);
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->Kind(), movie::TDisplayKind::dkText);
    EXPECT_EQ(static_cast<movie::TStaticTextObject*>(obj)->Layout().Glyphs().size(), text.size());
}

} // namespace
} // namespace sonavel::texttest
