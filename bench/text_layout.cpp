// Laying out and drawing a page of edit text: a 535 x 443 field of word-wrapped HTML with
// English, IPA and Chinese in device fonts, as a lesson page shows it.
//   bench_text_layout --benchmark_min_time=1
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/movie/edit_text_object.h"
#include "engine/movie/movie_clip.h"
#include "engine/movie/stage.h"
#include "engine/player/player.h"
#include "platform/gui/qpainter_backend.h"
#include "platform/gui/qt_device_fonts.h"
#include "tools/swfwriter/swfwriter.h"

namespace {

using namespace sonavel;
using namespace sonavel::swfwriter;

// Twelve paragraphs alike but for the number after the Chinese word, 1 to 12, so the page wraps
// over many lines and each paragraph switches font, colour and style several times.
std::string PageHtml() {
    std::string html;
    for (int i = 0; i < 12; ++i) {
        html += "<p><font color='#CC0000'><b>[ɑ] [ɔ] [ʊ] [ʌ] [ɝ] [ə]</b></font> 元音 " + std::to_string(i + 1) +
                "：发音时舌位靠后，双唇收圆。 Say <i>father</i>, <i>caught</i>, <u>book</u> and <i>cup</i> "
                "slowly, then <font face='宋体'>跟读三遍</font> θ ð ʃ ʒ ŋ tʃ dʒ.</p>";
    }
    return html;
}

// Builds the movie in memory, in the order its parts refer to each other: font 1, field 2 that
// uses it, the placement of character 2 at depth 1, then the frame that shows it. The font carries
// no glyphs, only the name "_sans". FontHeight is in twips, 20 to the pixel, so 300 is 15 pixels.
TBytes PageMovie() {
    TSwfWriter w(8, 535, 443, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    TFontDesc d;
    d.Name = "_sans";
    d.HasLayout = false;
    w.Add(DefineFont2(1, d, {}, 2));
    TEditText e;
    e.Bounds = TSwfRect::Pixels(0, 0, 535, 443);
    e.FontId = 1;
    e.FontHeight = 300;
    e.WordWrap = e.Multiline = e.Html = e.ReadOnly = true;
    e.InitialText = PageHtml();
    w.Add(DefineEditText(2, e));
    TPlace p;
    p.Depth = 1;
    p.CharacterId = 2;
    w.Add(PlaceObject2(p, 8));
    w.ShowFrame();
    return w.Finish();
}

// Fonts is declared before Player because the player is given a pointer to it; members are
// destroyed in reverse order, so the player goes first. Field is a borrowed pointer into the
// player's stage and must not be deleted or used after Player is gone.
struct TPage {
    platform::TQtDeviceFonts Fonts;
    platform::TQPainterBackend Backend;
    std::unique_ptr<player::TPlayer> Player;
    movie::TEditTextObject* Field = nullptr;
    TPage() {
        player::TPlayerServices s;
        s.Fonts = &Fonts;
        Player = std::make_unique<player::TPlayer>(s);
        TBytes swf = PageMovie();
        // Stops the run at once, since a page that did not load would leave nothing to measure.
        if (!Player->Load(swf, "page.swf")) std::abort();
        Player->AdvanceFrame();
        // Depth 1 is the one PageMovie places the field at. The cast is unchecked, so a change to
        // that placement has to be matched here.
        Field = static_cast<movie::TEditTextObject*>(Player->Stage()->Root().ChildAtDepth(1));
    }
};

void BM_LayoutPage(benchmark::State& state) {
    TPage page;
    std::string html = PageHtml();
    size_t glyphs = 0;
    for (auto _ : state) {
        page.Field->SetHtmlText(html);
        glyphs = page.Field->Model().Layout().Glyphs.size();
        benchmark::DoNotOptimize(glyphs);
    }
    state.counters["glyphs"] = double(glyphs);
    state.counters["lines"] = double(page.Field->Model().Layout().Lines.size());
}
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMicrosecond);

// Only Render is in the loop: the text stays as the movie set it, which leaves out the cost of
// SetHtmlText that BM_LayoutAndDrawPage adds.
void BM_DrawPage(benchmark::State& state) {
    TPage page;
    render::TFrameOptions options;
    for (auto _ : state) {
        page.Player->Render(page.Backend, 535, 443, movie::TScaleMode::smShowAll, options);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);

void BM_LayoutAndDrawPage(benchmark::State& state) {
    TPage page;
    std::string html = PageHtml();
    render::TFrameOptions options;
    for (auto _ : state) {
        page.Field->SetHtmlText(html);
        page.Player->Render(page.Backend, 535, 443, movie::TScaleMode::smShowAll, options);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayoutAndDrawPage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QGuiApplication is constructed, so the variable must be
    // set before that. A value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
