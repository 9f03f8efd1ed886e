/*
 * Assembles one lesson into a Flash movie. TMovieBuilder first collects the characters it will
 * draw, writes the fonts, and then builds the pages; the helpers that make shapes, texts, sounds
 * and buttons add their definitions to the movie at once and return ids, while a page only gathers
 * the tags that place them. EmitPages() then wraps each page in a sprite and lays the pages out
 * one after another on the main timeline, each with its label, slide-in, streamed speech and a
 * stop at the end. The navigation buttons jump between those labels. SpokenTexts() lists the same
 * speech strings without building a movie.
 */
#include "tools/lessons/lesson_movie.h"

#include <algorithm>
#include <map>

namespace sonavel::lessons {

using namespace swfwriter;

namespace {

constexpr int kWidth = 535, kHeight = 443;
constexpr int kFps = 15;
constexpr int kSamplesPerFrame = kSpeechRate / kFps; // 735
// Length of the slide-in, 6 frames or 0.4 s at 15 frames a second. It is also the lower bound for
// a page's length, so a page with little or no speech still finishes moving.
constexpr int kIntroFrames = 6;
// The pause between two spoken items, 0.35 s. At 11025 samples a second this is 3858 samples, the
// fraction being cut off.
constexpr int kGapSamples = kSpeechRate * 35 / 100;
constexpr int kBandHeight = 64; // px

const TColor kInk{0x2C, 0x2C, 0x2C, 255};
const TColor kPaper{0xFD, 0xF6, 0xE3, 255};
const TColor kCard{0xFF, 0xFF, 0xFF, 255};
const TColor kCardOver{0xFF, 0xF1, 0xC1, 255};
const TColor kCardDown{0xF5, 0xD7, 0x7A, 255};
const TColor kWhite{0xFF, 0xFF, 0xFF, 255};

const TSoundFormatInfo kAdpcm{TSoundFormat::sfAdpcm, TSoundRate::sr11025, true, false};

// The one place where page labels are formed. NavButton() targets and the FrameLabel tags both
// come from here, so a jump finds its page.
std::string PageLabel(size_t i) {
    return "p" + std::to_string(i);
}

// The colour mixed with white: 0 keeps it, 1 is white.
TColor Tint(TColor c, double f) {
    // With f = 0.55 a channel of 100 becomes 100 + 155 * 0.55 = 185.25, stored as 185. For f
    // between 0 and 1 the result stays between v and 255.
    auto m = [&](uint8_t v) { return uint8_t(std::lround(v + (255 - v) * f)); };
    return {m(c.R), m(c.G), m(c.B), c.A};
}

// Factors below 1 darken and factors above 1 brighten. The clamp matters for the latter: 230 *
// 1.15 is 264 after truncation and must become 255, as a plain cast to eight bits would wrap
// around to a dark value.
TColor Shade(TColor c, double f) {
    auto m = [&](uint8_t v) { return uint8_t(std::clamp(int(v * f), 0, 255)); };
    return {m(c.R), m(c.G), m(c.B), c.A};
}

// The lesson's parts, gathered while the movie is put together.
class TMovieBuilder {
public:
    // Keeps references to the lesson and the speech source, so both must outlive the builder. The
    // movie is SWF version 8, the first that knows the DefineFont3 tags TEmbeddedFont writes.
    TMovieBuilder(const TLessonText& lesson, TSpeech& speech, const TFontFiles& files)
        : FLesson(lesson), FSpeech(speech), FLatin(files.Latin, "DejaVu Sans"),
          FChinese(files.Chinese, "WenQuanYi Micro Hei"), FMovie(8, kWidth, kHeight, kFps) {
        FBand = TColor::Rgb(lesson.BandColor);
    }

    TBytes Build();

private:
    // A page is held in two parts because they end up in different places: the content goes into a
    // sprite, while the speech is cut into blocks on the main timeline.
    struct TPage {
        TTagList Content;            // the page sprite's tags
        std::vector<int16_t> Stream; // spoken when the page opens
    };

    void UseTexts();
    uint16_t Text(TEmbeddedFont& font, uint16_t fontId, const std::string& s, uint16_t heightPx, TColor c,
                  int32_t* width = nullptr);
    // Adds the definition immediately, since a character has to be defined before a tag that
    // places it.
    uint16_t Shape(const TShapeBuilder& s) {
        uint16_t id = FMovie.NextId();
        FMovie.Add(DefineShape(id, s, 3));
        return id;
    }
    uint16_t Sound(const std::string& speech);
    uint16_t EditText(const std::string& text, int x, int y, int w, int h, uint16_t sizePx, TTextAlign align);
    // A button: a rounded card with a line of text on it, its sound on press. Placed centred on (cx, cy).
    void SpeakingButton(TTagList& into, uint16_t depth, TEmbeddedFont& font, uint16_t fontId,
                        const std::string& shown, const std::string& speech, uint16_t heightPx, int cx,
                        int cy, int padX, int padY);
    uint16_t NavButton(const std::string& caption, const std::string& targetLabel, bool forward);
    // Takes the target list as a parameter, so the same code places things in a page or, given the
    // movie itself, on the main timeline. Positions are in twips, 20 to the pixel.
    void Place(TTagList& into, uint16_t id, uint16_t depth, int32_t x, int32_t y) {
        TPlace p;
        p.Depth = depth;
        p.CharacterId = id;
        p.Matrix = TSwfMatrix::Translate(x, y);
        into.Add(PlaceObject2(p));
    }

    TPage TitlePage();
    TPage SymbolPage(const TSymbolPage& s);
    TPage RulePage(const TRulePage& r);
    std::vector<int16_t> Joined(const std::vector<std::string>& speech);
    void EmitPages(std::vector<TPage>& pages);

    const TLessonText& FLesson;
    TSpeech& FSpeech;
    TEmbeddedFont FLatin, FChinese;
    TSwfWriter FMovie;
    TColor FBand;
    uint16_t FLatinId = 0, FChineseId = 0, FDeviceId = 0;
    // Sound ids by speech text, filled by Sound().
    std::map<std::string, uint16_t> FSounds;
};

std::string BandCaption(const TLessonText& l) {
    return l.Group.empty() ? l.Title : l.Title + "  " + l.Group;
}

std::string Bracketed(const std::string& symbol) {
    return "[" + symbol + "]";
}

// Every character later drawn through Text() has to be registered here, with the same font. One
// that is left out causes no error; it is simply missing from the line. Texts that go through
// EditText() need no entry, as they use the device font. A new caption on a button or title must
// therefore be added here too.
void TMovieBuilder::UseTexts() {
    FChinese.Use(BandCaption(FLesson));
    // The navigation captions are literals in EmitPages() and not part of the lesson, so they are
    // listed by hand.
    FChinese.Use(FLesson.Group + FLesson.Title + "上一页下一页");
    // Bracketed() adds these two around each symbol, and they do not occur in the lesson's own
    // strings.
    FLatin.Use("[]");
    for (const auto& s : FLesson.Symbols) {
        FLatin.Use(s.Symbol.Shown);
        for (const auto& w : s.Words)
            FLatin.Use(w.Shown);
    }
    for (const auto& r : FLesson.Rules) {
        FChinese.Use(r.Heading);
        for (const auto& e : r.Examples)
            FLatin.Use(e.Shown);
    }
}

uint16_t TMovieBuilder::Text(TEmbeddedFont& font, uint16_t fontId, const std::string& s, uint16_t heightPx,
                             TColor c, int32_t* width) {
    uint16_t height = uint16_t(heightPx * kTwips);
    int32_t w = font.Width(s, height);
    int32_t ascent = font.Ascent(height);
    uint16_t id = FMovie.NextId();
    // Drawn with its left end at x = 0 and its baseline at y = 0.
    TSwfRect bounds{0, std::max(w, 1), -ascent, height / 4};
    // The bounds reach from the ascent above the baseline to a quarter of the height below it,
    // leaving room for descenders. The width is at least 1, so an empty line still has a non-empty
    // rectangle.
    FMovie.Add(DefineText(id, bounds, {}, {font.Line(fontId, s, height, c, 0, 0)}, 2));
    if (width) *width = w;
    return id;
}

// Each distinct speech text is encoded once per movie. A symbol that has a button on the title
// page and another on its own page shares one sound tag.
uint16_t TMovieBuilder::Sound(const std::string& speech) {
    auto it = FSounds.find(speech);
    if (it != FSounds.end()) return it->second;
    std::vector<int16_t> samples = FSpeech.Samples(speech);
    uint16_t id = FMovie.NextId();
    FMovie.Add(DefineSound(id, kAdpcm, uint32_t(samples.size()), EncodeAdpcm(samples, 1, 4)));
    FSounds[speech] = id;
    return id;
}

uint16_t TMovieBuilder::EditText(const std::string& text, int x, int y, int w, int h, uint16_t sizePx,
                                 TTextAlign align) {
    TEditText t;
    // The position is part of the field's bounds, which is why callers place the field at (0, 0).
    // Placing it at x, y again would shift it twice.
    t.Bounds = TSwfRect::Pixels(x, y, w, h);
    t.FontId = FDeviceId;
    t.FontHeight = uint16_t(sizePx * kTwips);
    t.Color = kInk;
    t.HasLayout = true;
    t.Align = align;
    // Extra space between lines of a third of the font size: 16 px is 320 twips and gives 106.
    t.Leading = int16_t(sizePx * kTwips / 3);
    t.InitialText = text;
    t.WordWrap = t.Multiline = t.ReadOnly = t.NoSelect = true;
    uint16_t id = FMovie.NextId();
    FMovie.Add(DefineEditText(id, t));
    return id;
}

void TMovieBuilder::SpeakingButton(TTagList& into, uint16_t depth, TEmbeddedFont& font, uint16_t fontId,
                                   const std::string& shown, const std::string& speech, uint16_t heightPx,
                                   int cx, int cy, int padX, int padY) {
    int32_t textWidth = 0;
    uint16_t text = Text(font, fontId, shown, heightPx, kInk, &textWidth);
    // The card grows with its text. At 26 px with padY 8, h is 520 + 320 = 840 twips, or 42 px;
    // the width is that of the text plus padX on both sides.
    int32_t h = heightPx * kTwips + 2 * padY * kTwips, w = textWidth + 2 * padX * kTwips;
    auto card = [&](TColor fill) {
        TShapeBuilder s;
        s.SetFill0(s.AddFill(TFill::Solid(fill)));
        s.SetLine(s.AddLine(TLine::Solid(30, Shade(FBand, 0.85))));
        // The card is drawn around the origin, so the button can be placed by its centre. The
        // corner radius is a third of the height but no more than 16 px: 280 twips for a height of
        // 840.
        s.RoundRectangle(-w / 2, -h / 2, w, h, std::min(h / 3, 16 * kTwips));
        return Shape(s);
    };
    uint16_t up = card(kCard), over = card(kCardOver), down = card(kCardDown);
    uint16_t sound = Sound(speech);
    uint16_t id = FMovie.NextId();
    // The text's baseline sits a little below the card's centre so the letters look centred.
    TSwfMatrix textAt = TSwfMatrix::Translate(-textWidth / 2, heightPx * kTwips * 35 / 100);
    // The button states share depths inside the button: one card at depth 1 and the text above it
    // at depth 2. The up card is also the hit area, so the whole card reacts and not just the
    // letters.
    std::vector<TButtonRecord> records = {
        {bsUp | bsHitTest, up, 1, {}, {}, {}, {}},
        {bsOver, over, 1, {}, {}, {}, {}},
        {bsDown, down, 1, {}, {}, {}, {}},
        {bsUp | bsOver | bsDown, text, 2, textAt, {}, {}, {}},
    };
    // No actions are attached; the button does nothing except play its sound, so pressing it
    // leaves the timeline where it is.
    FMovie.Add(DefineButton2(id, records, {}));
    TButtonSound press;
    press.SoundId = sound;
    // The four slots stand for the button's state changes, and the third is the change from over
    // to down. The sound thus starts on the press and not on the release.
    FMovie.Add(DefineButtonSound(id, {}, {}, press, {}));
    Place(into, id, depth, cx * kTwips, cy * kTwips);
}

// Unlike SpeakingButton(), this one is drawn from its top left corner and returns its id without
// placing it. The caller places it on the main timeline, where the page labels are.
uint16_t TMovieBuilder::NavButton(const std::string& caption, const std::string& targetLabel, bool forward) {
    int32_t textWidth = 0;
    uint16_t text = Text(FChinese, FChineseId, caption, 18, kWhite, &textWidth);
    const int32_t w = 100 * kTwips, h = 34 * kTwips;
    auto face = [&](TColor fill) {
        TShapeBuilder s;
        s.SetFill0(s.AddFill(TFill::Solid(fill)));
        s.RoundRectangle(0, 0, w, h, 12 * kTwips);
        // a small arrow on the side the button goes to
        int32_t ax = forward ? w - 16 * kTwips : 16 * kTwips, dir = forward ? 1 : -1;
        // The triangle points in the direction of travel. Forward, ax is 84 px, so the back edge
        // is at 78 and the tip at 89; backward, ax is 16, with the back edge at 22 and the tip at
        // 11.
        s.SetFill0(s.AddFill(TFill::Solid(kWhite)));
        s.MoveTo(ax - dir * 6 * kTwips, h / 2 - 7 * kTwips);
        s.LineTo(ax + dir * 5 * kTwips, h / 2);
        s.LineTo(ax - dir * 6 * kTwips, h / 2 + 7 * kTwips);
        s.LineTo(ax - dir * 6 * kTwips, h / 2 - 7 * kTwips);
        return Shape(s);
    };
    uint16_t up = face(Shade(FBand, 0.9)), over = face(Shade(FBand, 1.15)), down = face(Shade(FBand, 0.7));
    // The caption is centred and then moved 6 px away from the arrow: left on the forward button,
    // right on the other.
    TSwfMatrix textAt =
        TSwfMatrix::Translate((w - textWidth) / 2 + (forward ? -6 : 6) * kTwips, h / 2 + 6 * kTwips);
    std::vector<TButtonRecord> records = {
        {bsUp | bsHitTest, up, 1, {}, {}, {}, {}},
        {bsOver, over, 1, {}, {}, {}, {}},
        {bsDown, down, 1, {}, {}, {}, {}},
        {bsUp | bsOver | bsDown, text, 2, textAt, {}, {}, {}},
    };
    TButtonAction go;
    // Fires when the mouse is released over the button, so dragging off it before the release
    // cancels the jump.
    go.Conditions = bcOverDownToOverUp;
    // Each page ends with a stop, so the jump is followed by Play(); otherwise the new page would
    // stay on its first frame, where its content is still transparent.
    go.Actions.GoToLabel(targetLabel).Play();
    uint16_t id = FMovie.NextId();
    FMovie.Add(DefineButton2(id, records, {go}));
    return id;
}

// Puts the pause between items only, not before the first or after the last. Two items of 1000
// samples give 1000 + 3858 + 1000 = 5858, and an empty list gives an empty stream.
std::vector<int16_t> TMovieBuilder::Joined(const std::vector<std::string>& speech) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < speech.size(); ++i) {
        if (i) out.insert(out.end(), kGapSamples, 0);
        std::vector<int16_t> s = FSpeech.Samples(speech[i]);
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

TMovieBuilder::TPage TMovieBuilder::TitlePage() {
    TPage page;
    std::vector<std::string> speech;
    if (FLesson.Unit == 0) {
        int32_t w = 0;
        uint16_t title = Text(FChinese, FChineseId, FLesson.Title, 44, Shade(FBand, 0.8), &w);
        // Text is drawn from its left end, so centring means starting at half of the space left
        // over.
        Place(page.Content, title, 1, (kWidth * kTwips - w) / 2, 200 * kTwips);
        uint16_t hint = EditText("本课讲解英语音标的" +
                                     std::string(FLesson.FileName == "pron.swf" ? "发音规则" : "重音规则") +
                                     "。点击例词可以听发音，点击“下一页”开始学习。",
                                 60, 250, kWidth - 120, 60, 16, TTextAlign::taCenter);
        Place(page.Content, hint, 2, 0, 0);
        speech.push_back(FLesson.TitleSpeech);
    } else {
        int32_t w = 0;
        uint16_t group = Text(FChinese, FChineseId, FLesson.Group, 40, Shade(FBand, 0.8), &w);
        Place(page.Content, group, 1, (kWidth * kTwips - w) / 2, 150 * kTwips);
        size_t n = FLesson.Symbols.size();
        // Dividing by n + 1 leaves the same distance at both edges as between centres. Four
        // symbols give 535 / 5 = 107, with centres at 107, 214, 321 and 428.
        int spacing = kWidth / int(n + 1);
        // The symbols as large as the row allows: the widest card keeps a gap to its neighbours.
        int height = 44;
        // One height serves the whole row, so it only shrinks from symbol to symbol. The 20 is the
        // card's padding on both sides. At a spacing of 107 a card may take 95 px, leaving 75 for
        // the letters. The search ends at 24 px even if a symbol is still wider.
        for (const auto& s : FLesson.Symbols) {
            while (height > 24 &&
                   FLatin.Width(Bracketed(s.Symbol.Shown), uint16_t(height * kTwips)) / kTwips + 20 >
                       spacing - 12)
                --height;
        }
        for (size_t i = 0; i < n; ++i) {
            const auto& s = FLesson.Symbols[i];
            SpeakingButton(page.Content, uint16_t(10 + i), FLatin, FLatinId, Bracketed(s.Symbol.Shown),
                           s.Symbol.Speech, uint16_t(height), spacing * int(i + 1), 240, 10, 10);
            speech.push_back(s.Symbol.Speech);
        }
        uint16_t hint = EditText("本单元学习 " + std::to_string(n) +
                                     " 个音标。点击音标可以听发音，点击“下一页”开始学习。",
                                 50, 300, kWidth - 100, 60, 16, TTextAlign::taCenter);
        Place(page.Content, hint, 2, 0, 0);
    }
    // The symbols are streamed in the order of the row, from left to right.
    page.Stream = Joined(speech);
    return page;
}

TMovieBuilder::TPage TMovieBuilder::SymbolPage(const TSymbolPage& s) {
    TPage page;
    TShapeBuilder circle;
    circle.SetFill0(circle.AddFill(TFill::Solid(Tint(FBand, 0.55))));
    // Centred on the same point as the symbol's button but at a lower depth, so it shows as a disc
    // behind the card.
    circle.Circle(0, 0, 86 * kTwips);
    uint16_t ring = Shape(circle);
    Place(page.Content, ring, 1, 140 * kTwips, 180 * kTwips);
    SpeakingButton(page.Content, 2, FLatin, FLatinId, Bracketed(s.Symbol.Shown), s.Symbol.Speech, 64, 140,
                   180, 12, 14);
    uint16_t explanation = EditText(s.Explanation, 250, 100, 265, 150, 16, TTextAlign::taLeft);
    Place(page.Content, explanation, 3, 0, 0);
    // The page says the symbol first and then its example words, which is also the order to keep
    // if more is added here.
    std::vector<std::string> speech = {s.Symbol.Speech};
    int n = int(s.Words.size());
    int spacing = kWidth / (n + 1);
    for (int i = 0; i < n; ++i) {
        // Depths start at 10 to stay clear of the disc, the symbol and the explanation below them,
        // and each button needs a depth of its own. With three words the spacing is 133, putting
        // the centres at 133, 266 and 399.
        SpeakingButton(page.Content, uint16_t(10 + i), FLatin, FLatinId, s.Words[size_t(i)].Shown,
                       s.Words[size_t(i)].Speech, 26, spacing * (i + 1), 325, 14, 8);
        speech.push_back(s.Words[size_t(i)].Speech);
    }
    page.Stream = Joined(speech);
    return page;
}

TMovieBuilder::TPage TMovieBuilder::RulePage(const TRulePage& r) {
    TPage page;
    int32_t w = 0;
    uint16_t heading = Text(FChinese, FChineseId, r.Heading, 28, Shade(FBand, 0.8), &w);
    Place(page.Content, heading, 1, 40 * kTwips, 125 * kTwips);
    uint16_t text = EditText(r.Text, 40, 145, kWidth - 80, 110, 18, TTextAlign::taLeft);
    Place(page.Content, text, 2, 0, 0);
    // Only the examples are spoken on a rule page; the Chinese heading and text are for reading.
    std::vector<std::string> speech;
    int n = int(r.Examples.size());
    int spacing = kWidth / (n + 1);
    for (int i = 0; i < n; ++i) {
        const auto& e = r.Examples[size_t(i)];
        SpeakingButton(page.Content, uint16_t(10 + i), FLatin, FLatinId, e.Shown, e.Speech, 24,
                       spacing * (i + 1), 310, 12, 8);
        speech.push_back(e.Speech);
    }
    page.Stream = Joined(speech);
    return page;
}

// Works in two passes. Sprites and navigation buttons are defined for all pages first, since a
// page's buttons need the number of pages and the neighbours' labels; only then is the timeline
// written.
void TMovieBuilder::EmitPages(std::vector<TPage>& pages) {
    std::vector<uint16_t> sprites;
    for (auto& p : pages) {
        uint16_t id = FMovie.NextId();
        // Closes the sprite's single frame. Without it the placed content would not belong to any
        // frame and would not be shown.
        p.Content.ShowFrame();
        FMovie.Add(DefineSprite(id, p.Content));
        sprites.push_back(id);
    }
    std::vector<std::pair<uint16_t, uint16_t>> nav; // previous, next (0: none)
    for (size_t i = 0; i < pages.size(); ++i) {
        // The first page gets no back button and the last no forward one. With a single page both
        // ids are 0 and the page has no navigation.
        uint16_t prev = i > 0 ? NavButton("上一页", PageLabel(i - 1), false) : 0;
        uint16_t next = i + 1 < pages.size() ? NavButton("下一页", PageLabel(i + 1), true) : 0;
        nav.emplace_back(prev, next);
    }
    // Announces the stream's format and its samples per frame, so it has to come before the first
    // stream block.
    FMovie.Add(SoundStreamHead(kAdpcm, kAdpcm, kSamplesPerFrame, 2));
    const int32_t slide = 60 * kTwips;
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto& stream = pages[i].Stream;
        // Rounds up, so a partly filled block still gets its frame: 1470 samples take 2 frames and
        // 1471 take 3.
        int audioFrames = int((stream.size() + kSamplesPerFrame - 1) / kSamplesPerFrame);
        // The extra frame carries no speech, so the stop on it comes after the last block. With 2
        // audio frames the page has max(6, 2) + 1 = 7 frames.
        int frames = std::max(kIntroFrames, audioFrames) + 1;
        for (int f = 0; f < frames; ++f) {
            if (f == 0) {
                FMovie.Add(FrameLabel(PageLabel(i)));
                if (i > 0) {
                    // Clears the three depths a page occupies: its sprite and the two navigation
                    // buttons. The band and its caption, at depths 1 and 2, stay throughout.
                    // Anything new placed per page on the main timeline needs its depth in this
                    // list.
                    for (uint16_t d : {10, 20, 21})
                        FMovie.Add(RemoveObject2(d));
                }
                TPlace p;
                p.Depth = 10;
                p.CharacterId = sprites[i];
                // The page enters 60 px to the right of its place and fully transparent; the
                // following frames bring it in.
                p.Matrix = TSwfMatrix::Translate(slide, 0);
                p.Cxform = TCxform::Alpha(0);
                FMovie.Add(PlaceObject2(p));
                if (nav[i].first) Place(FMovie, nav[i].first, 20, 20 * kTwips, 398 * kTwips);
                if (nav[i].second) Place(FMovie, nav[i].second, 21, (kWidth - 120) * kTwips, 398 * kTwips);
            } else if (f < kIntroFrames) {
                // ease out: fast at first, settling on its place
                double t = double(f) / (kIntroFrames - 1), e = 1 - (1 - t) * (1 - t);
                TPlace p;
                p.Depth = 10;
                // Changes the sprite already at this depth and gives no character id. At f = 1, t
                // is 0.2 and e is 0.36, so the offset is 1200 * 0.64 = 768 twips. At f = 5, e is
                // exactly 1, which leaves the page at offset 0 and fully visible.
                p.Move = true;
                p.Matrix = TSwfMatrix::Translate(int32_t(std::lround(slide * (1 - e))), 0);
                p.Cxform = TCxform::Alpha(e);
                FMovie.Add(PlaceObject2(p));
            }
            if (f < audioFrames) {
                size_t from = size_t(f) * kSamplesPerFrame;
                // Starts out as silence, so the last block is padded to full length. Each block
                // thus holds the same number of samples as the stream head announced, which keeps
                // speech and frames together.
                std::vector<int16_t> block(kSamplesPerFrame, 0);
                std::copy(stream.begin() + long(from),
                          stream.begin() + long(std::min(stream.size(), from + kSamplesPerFrame)),
                          block.begin());
                FMovie.Add(SoundStreamBlock(EncodeAdpcm(block, 1, 4)));
            }
            // Holds the page until a navigation button is used; without it the movie would run on
            // into the next page.
            if (f == frames - 1) FMovie.Add(DoAction(TActionWriter().Stop()));
            FMovie.ShowFrame();
        }
    }
}

// The order here is binding. Characters are gathered before the font tags are written, and the
// font ids must be set before any text refers to them. Pages come last, as their helpers use all
// three fonts.
TBytes TMovieBuilder::Build() {
    UseTexts();
    FMovie.SetCompression(TCompression::cmZlib);
    // From SWF 8 on, this has to be the first tag of the file.
    FMovie.Add(FileAttributes(0));
    FMovie.SetBackground(kPaper);
    FLatinId = FMovie.NextId();
    FMovie.Add(FLatin.Tag(FLatinId));
    FChineseId = FMovie.NextId();
    FMovie.Add(FChinese.Tag(FChineseId));
    FDeviceId = FMovie.NextId();
    TFontDesc device;
    device.Name = "_sans";
    device.HasLayout = false;
    // Defined with a name and no glyphs. "_sans" is Flash's name for the system's default
    // sans-serif font, so the player draws the longer Chinese texts with its own font and the
    // movie need not embed their characters.
    FMovie.Add(DefineFont2(FDeviceId, device, {}, 2));

    // The band across the top in the lesson's own colour, with its name, on every page.
    TShapeBuilder band;
    band.SetFill0(band.AddFill(TFill::Solid(FBand)));
    band.Rectangle(0, 0, kWidth * kTwips, kBandHeight * kTwips);
    // A darker strip 4 px high directly under the band, drawn as part of the same shape.
    band.SetFill0(band.AddFill(TFill::Solid(Shade(FBand, 0.75))));
    band.Rectangle(0, kBandHeight * kTwips, kWidth * kTwips, 4 * kTwips);
    uint16_t bandId = Shape(band);
    int32_t captionWidth = 0;
    uint16_t caption = Text(FChinese, FChineseId, BandCaption(FLesson), 26, kWhite, &captionWidth);
    // Placed once, before the first page's frame, at depths below those of the pages.
    Place(FMovie, bandId, 1, 0, 0);
    Place(FMovie, caption, 2, 24 * kTwips, 42 * kTwips);

    std::vector<TPage> pages;
    // A page's position in this vector becomes its label and its place on the timeline, so the
    // title page has to come first. A lesson with empty Symbols or Rules simply adds no pages of
    // that kind.
    pages.push_back(TitlePage());
    for (const auto& s : FLesson.Symbols)
        pages.push_back(SymbolPage(s));
    for (const auto& r : FLesson.Rules)
        pages.push_back(RulePage(r));
    EmitPages(pages);
    FMovie.End();
    return FMovie.Finish();
}

} // namespace

// Has to stay in step with what the builder speaks: the title, each symbol, each word and each
// example. Repeated texts are kept as they come, so a caller that wants each only once must filter
// them.
std::vector<std::string> SpokenTexts(const TLessonText& lesson) {
    std::vector<std::string> out;
    if (!lesson.TitleSpeech.empty()) out.push_back(lesson.TitleSpeech);
    for (const auto& s : lesson.Symbols) {
        out.push_back(s.Symbol.Speech);
        for (const auto& w : s.Words)
            out.push_back(w.Speech);
    }
    for (const auto& r : lesson.Rules)
        for (const auto& e : r.Examples)
            out.push_back(e.Speech);
    return out;
}

// The builder lives only for this call, so the references it holds to the lesson and the speech
// source need to be valid no longer than that.
TBytes BuildLessonMovie(const TLessonText& lesson, TSpeech& speech, const TFontFiles& fonts) {
    return TMovieBuilder(lesson, speech, fonts).Build();
}

} // namespace sonavel::lessons
