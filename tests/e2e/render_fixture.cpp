// Writes the movies of the rendering end-to-end test and the pixels each must show:
//   render_fixture <out-dir>
// creates <out-dir>/<name>.swf for fills, lines, masks, morphs, blend modes, layers and filters,
// and <out-dir>/expect.txt with lines "<name> <x> <y> <RRGGBB> <tolerance> <what>". Every
// movie is 100 x 100 pixels on white, one frame; expected colours come from the plain formulas
// of each effect, worked out here independently of the renderer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/swfwriter/swfwriter.h"

using namespace sonavel::swfwriter;

namespace {

// Builds seven small movies and records, beside the drawing code of each, the pixels it must show.
// Each movie function starts from NewMovie, adds its definitions and placements, calls Expect for
// the points it wants checked and ends in Finish, which closes and writes the movie. The
// expectations collect in gExpect, and main writes them out once all the movies are on disk.
// Shapes are given to the writer in twips but expected points in pixels, so geometry and Expect
// calls have to be changed together.
constexpr int32_t kPx = 20; // twips per pixel

// One line of expect.txt. Movie has to equal the name given to Finish, and What goes last on the
// line because it contains spaces.
struct TExpect {
    std::string Movie;
    int X, Y;
    int R, G, B;
    int Tolerance;
    std::string What;
};

std::vector<TExpect> gExpect;

// Only stores the expectation and checks nothing itself. x and y are whole stage pixels, not
// twips, and r, g and b must lie in 0..255 to print as two hex digits each.
void Expect(const std::string& movie, int x, int y, int r, int g, int b, int tol, const std::string& what) {
    gExpect.push_back({movie, x, y, r, g, b, tol, what});
}

// The white background is part of the expected colours: whatever is partly transparent is worked
// out as a mix with 255 in each channel.
TSwfWriter NewMovie() {
    TSwfWriter w(10, 100, 100, 12);
    w.SetBackground(TColor::Rgb(0xFFFFFF));
    return w;
}

// A one-fill rectangle shape in pixels.
uint16_t RectShape(TSwfWriter& w, int x, int y, int width, int height, const TFill& fill, int version = 3) {
    TShapeBuilder s;
    s.SetFill1(s.AddFill(fill));
    // The position is built into the shape's own coordinates, so a caller can place it without a
    // matrix: x 50 and width 50 cover pixels 50 to 99.
    s.Rectangle(x * kPx, y * kPx, width * kPx, height * kPx);
    uint16_t id = w.NextId();
    w.Add(DefineShape(id, s, version));
    return id;
}

// Call this after the last placement, since ShowFrame ends the frame that shows them. A false
// result makes main stop.
bool Finish(TSwfWriter& w, const std::string& dir, const std::string& name) {
    w.ShowFrame();
    w.End();
    return w.WriteFile(dir + "/" + name + ".swf");
}

bool Fills(const std::string& dir) {
    TSwfWriter w = NewMovie();
    uint16_t solid = RectShape(w, 0, 0, 50, 50, TFill::Solid(TColor::Rgb(0xFF0000)));
    uint16_t linear = RectShape(w, 50, 0, 50, 50,
                                TFill::Linear(TSwfMatrix::GradientBox(50 * kPx, 0, 50 * kPx, 50 * kPx),
                                              {{0, TColor::Rgb(0x000000)}, {255, TColor::Rgb(0xFFFFFF)}}));
    // The 40 pixel box puts the centre at (20, 70) with radius 20. The point (48, 52) is about 33
    // pixels away, so it shows the last colour, blue.
    uint16_t radial = RectShape(w, 0, 50, 50, 50,
                                TFill::Radial(TSwfMatrix::GradientBox(0, 50 * kPx, 40 * kPx, 40 * kPx),
                                              {{0, TColor::Rgb(0xFF0000)}, {255, TColor::Rgb(0x0000FF)}}));
    // A 2 x 2 checker, each texel 10 pixels, repeating over the last quarter.
    const uint8_t checker[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    uint16_t bitmap = w.NextId();
    w.Add(DefineBitsLossless(bitmap, 2, 2, checker));
    // With 10 pixel texels the pattern repeats every 20 pixels. Pixel (75, 75) is 25 pixels into
    // the fill on both axes, which is texel 2,2 and wraps to the red texel 0,0.
    uint16_t tiled = RectShape(w, 50, 50, 50, 50, TFill::Bitmap(bitmap, TSwfMatrix::BitmapAt(50 * kPx, 50 * kPx, 10), true, false));
    uint16_t depth = 1;
    for (uint16_t id : {solid, linear, radial, tiled}) w.Add(PlaceObject(id, depth++));
    // The same bitmap fill again, clipped and with its red taken out by a colour transform.
    uint16_t clipped = RectShape(w, 80, 0, 20, 40, TFill::Bitmap(bitmap, TSwfMatrix::BitmapAt(80 * kPx, 0, 10), false, false));
    // This lies above the linear gradient and hides it from x = 80 on, so the gradient is sampled
    // only at x = 52 and x = 75.
    w.Add(PlaceObject(clipped, depth++, {}, TCxform::Multiply(0, 1, 1)));
    Expect("fills", 25, 25, 255, 0, 0, 0, "solid fill");
    Expect("fills", 75, 25, 128, 128, 128, 6, "linear gradient halfway");
    // The centre of pixel 52 is 2.5 pixels into a 50 pixel ramp: 2.5 / 50 * 255 is about 13.
    Expect("fills", 52, 40, 13, 13, 13, 8, "linear gradient start");
    Expect("fills", 20, 70, 255, 0, 0, 12, "radial gradient centre");
    Expect("fills", 48, 52, 0, 0, 255, 0, "radial gradient padded past its circle");
    Expect("fills", 55, 55, 255, 0, 0, 0, "bitmap texel 0,0");
    Expect("fills", 65, 55, 0, 255, 0, 0, "bitmap texel 1,0");
    Expect("fills", 55, 65, 0, 0, 255, 0, "bitmap texel 0,1");
    Expect("fills", 75, 75, 255, 0, 0, 0, "bitmap repeated");
    Expect("fills", 85, 5, 0, 0, 0, 0, "clipped bitmap without its red");
    Expect("fills", 95, 5, 0, 255, 0, 0, "clipped bitmap green texel");
    Expect("fills", 95, 15, 0, 255, 255, 0, "clipped bitmap white texel without its red");
    // The bitmap covers only 20 of the shape's 40 rows. Row 30 would be texel row 3, which is held
    // at the last row, 1, and gives the blue texel 0,1.
    Expect("fills", 85, 30, 0, 0, 255, 0, "a clipped bitmap carries its edge texels outwards");
    return Finish(w, dir, "fills");
}

bool Lines(const std::string& dir) {
    TSwfWriter w = NewMovie();
    TShapeBuilder s;
    const TCap caps[3] = {TCap::cpNone, TCap::cpSquare, TCap::cpRound};
    for (int i = 0; i < 3; ++i) {
        TLine line = TLine::Solid(10 * kPx, TColor::Rgb(0x0000FF));
        line.StartCap = line.EndCap = caps[i];
        // The line style has to be chosen before the edges are drawn, as it applies to the edges
        // that follow. The three lines run at y = 15, 40 and 65.
        s.SetLine(s.AddLine(line));
        s.MoveTo(20 * kPx, (15 + 25 * i) * kPx);
        s.LineTo(80 * kPx, (15 + 25 * i) * kPx);
    }
    // A miter-joined corner and a bevelled one.
    TLine miter = TLine::Solid(8 * kPx, TColor::Rgb(0x00AA00));
    miter.Join = TJoin::jnMiter;
    // The limit is an 8.8 fixed point number, so this is 4.0. The corner is blunt and its miter
    // ratio is only about 1.12, so the limit does not cut it.
    miter.MiterLimit = 4 * 256;
    s.SetLine(s.AddLine(miter));
    s.MoveTo(20 * kPx, 95 * kPx);
    s.LineTo(40 * kPx, 85 * kPx);
    s.LineTo(60 * kPx, 95 * kPx);
    uint16_t id = w.NextId();
    // Caps and joins need version 4, the first shape tag whose line styles can hold them.
    w.Add(DefineShape(id, s, 4));
    w.Add(PlaceObject(id, 1));
    Expect("lines", 50, 15, 0, 0, 255, 0, "on a 10 px line");
    Expect("lines", 50, 22, 255, 255, 255, 0, "beside the line");
    Expect("lines", 17, 15, 255, 255, 255, 0, "no cap: ends at its end point");
    Expect("lines", 17, 40, 0, 0, 255, 0, "square cap: half the width beyond the end");
    Expect("lines", 17, 65, 0, 0, 255, 0, "round cap: within the half circle");
    // The point is about 5.7 pixels from the line's end at (20, 65), beyond the radius of 5, yet a
    // square cap would have covered it.
    Expect("lines", 16, 69, 255, 255, 255, 0, "round cap: outside the half circle's corner");
    Expect("lines", 40, 82, 0, 170, 0, 0, "miter join: the corner's point");
    return Finish(w, dir, "lines");
}

bool Masks(const std::string& dir) {
    TSwfWriter w = NewMovie();
    TShapeBuilder circle;
    circle.SetFill1(circle.AddFill(TFill::Solid(TColor::Rgb(0x000000))));
    // A thick outline that the mask must leave out: only fills shape a mask.
    circle.SetLine(circle.AddLine(TLine::Solid(10 * kPx, TColor::Rgb(0x000000))));
    circle.Circle(50 * kPx, 45 * kPx, 30 * kPx);
    uint16_t maskId = w.NextId();
    w.Add(DefineShape(maskId, circle, 3));
    uint16_t red = RectShape(w, 0, 0, 100, 100, TFill::Solid(TColor::Rgb(0xFF0000)));
    uint16_t green = RectShape(w, 0, 88, 100, 12, TFill::Solid(TColor::Rgb(0x00FF00)));
    TPlace mask;
    mask.Depth = 1;
    mask.CharacterId = maskId;
    // Makes this placement a mask for the depths above its own up to and including 2. The red
    // square at depth 2 is cut by it, the green bar at depth 3 is not.
    mask.ClipDepth = 2;
    w.Add(PlaceObject2(mask));
    w.Add(PlaceObject(red, 2));
    w.Add(PlaceObject(green, 3));
    Expect("masks", 50, 45, 255, 0, 0, 0, "inside the mask");
    Expect("masks", 8, 8, 255, 255, 255, 0, "outside the mask");
    // The circle's fill ends at y = 15 and its outline would reach up to y = 10, so red at y = 12
    // would mean that the outline had been counted.
    Expect("masks", 50, 12, 255, 255, 255, 0, "under the mask's outline, outside its fill");
    Expect("masks", 50, 80, 255, 255, 255, 0, "below the mask's circle");
    Expect("masks", 50, 94, 0, 255, 0, 0, "above the clip depth: not masked");
    return Finish(w, dir, "masks");
}

bool Morphs(const std::string& dir) {
    TSwfWriter w = NewMovie();
    TShapeBuilder start, end;
    // The fill is picked by its number, counted from 1, because the colour pairs are handed to
    // DefineMorphShape and not to the builder. Both outlines come from the same Rectangle call, so
    // their edges pair up one to one.
    start.SetFill1(1);
    start.Rectangle(0, 0, 20 * kPx, 20 * kPx);
    end.Rectangle(0, 0, 60 * kPx, 20 * kPx);
    uint16_t id = w.NextId();
    w.Add(DefineMorphShape(id, {{TFill::Solid(TColor::Rgb(0xFF0000)), TFill::Solid(TColor::Rgb(0x0000FF))}}, {},
                           start, end));
    const uint16_t ratios[3] = {0, 32768, 65535};
    for (int i = 0; i < 3; ++i) {
        TPlace p;
        p.Depth = uint16_t(i + 1);
        p.CharacterId = id;
        p.Matrix = TSwfMatrix::Translate(5 * kPx, (5 + 30 * i) * kPx);
        p.Ratio = ratios[i];
        w.Add(PlaceObject2(p));
    }
    Expect("morphs", 15, 15, 255, 0, 0, 0, "ratio 0: the start shape");
    Expect("morphs", 30, 15, 255, 255, 255, 0, "ratio 0: no wider than the start");
    Expect("morphs", 40, 45, 128, 0, 127, 2, "ratio 1/2: colour halfway");
    // Halfway between 20 and 60 the width is 40, and the shape starts at x = 5, so it ends at x =
    // 45.
    Expect("morphs", 50, 45, 255, 255, 255, 0, "ratio 1/2: width halfway (40 px)");
    Expect("morphs", 60, 75, 0, 0, 255, 0, "ratio 1: the end shape");
    return Finish(w, dir, "morphs");
}

// Gives one colour channel of an opaque source s over an opaque background d, both 0..255. The
// cases are the SWF blend mode numbers; normal (1) and layer (2) reach the default, where the
// source simply covers.
int Channel(int mode, int s, int d) {
    switch (mode) {
    case 3: return int(std::lround(s * d / 255.0));
    case 4: return int(std::lround(s + d - s * d / 255.0));
    case 5: return std::max(s, d);
    case 6: return std::min(s, d);
    case 7: return std::abs(s - d);
    case 8: return std::min(255, s + d);
    case 9: return std::max(0, d - s);
    case 10: return 255 - d;
    case 11: return d; // opaque source: the background keeps its alpha
    case 13:
        // Overlay and hard light share these two formulas, but overlay chooses by the background
        // and hard light by the source. For s = 200 and d = 64, overlay gives 100 and hard light
        // 173.
        return d < 128 ? int(std::lround(2.0 * s * d / 255)) : int(std::lround(255 - 2.0 * (255 - s) * (255 - d) / 255));
    case 14:
        return s < 128 ? int(std::lround(2.0 * s * d / 255)) : int(std::lround(255 - 2.0 * (255 - s) * (255 - d) / 255));
    default: return s;
    }
}

bool Blends(const std::string& dir) {
    TSwfWriter w = NewMovie();
    // The source is brighter than the background in red and darker in green and blue, so lighten
    // and darken must each take channels from both colours: lighten gives 200, 128, 192.
    const int bg[3] = {64, 128, 192}, src[3] = {200, 100, 50};
    uint16_t back = RectShape(w, 0, 0, 100, 100, TFill::Solid(TColor{uint8_t(bg[0]), uint8_t(bg[1]), uint8_t(bg[2]), 255}));
    uint16_t square = RectShape(w, 0, 0, 10, 10, TFill::Solid(TColor{uint8_t(src[0]), uint8_t(src[1]), uint8_t(src[2]), 255}));
    w.Add(PlaceObject(back, 1));
    const char* names[15] = {"", "normal", "layer", "multiply", "screen", "lighten", "darken", "difference",
                             "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight"};
    for (int mode = 1; mode <= 14; ++mode) {
        if (mode == 12) continue; // erase at the root clears to nothing: see Layers
        // Lays the squares out five to a row with 10 pixel gaps, so that each blends with the
        // plain background only. Mode 7 lands at (22, 22) and is sampled at (27, 27).
        int x = 2 + ((mode - 1) % 5) * 20, y = 2 + ((mode - 1) / 5) * 20;
        TPlace p;
        p.Depth = uint16_t(mode + 1);
        p.CharacterId = square;
        p.Matrix = TSwfMatrix::Translate(x * kPx, y * kPx);
        p.Blend = TBlendMode(mode);
        w.Add(PlaceObject3(p));
        Expect("blends", x + 5, y + 5, Channel(mode, src[0], bg[0]), Channel(mode, src[1], bg[1]),
               Channel(mode, src[2], bg[2]), 3, names[mode]);
    }
    return Finish(w, dir, "blends");
}

bool Layers(const std::string& dir) {
    TSwfWriter w = NewMovie();
    uint16_t green = RectShape(w, 0, 0, 60, 60, TFill::Solid(TColor::Rgb(0x00FF00)));
    uint16_t hole = RectShape(w, 0, 0, 20, 20, TFill::Solid(TColor::Rgb(0x000000)));
    uint16_t half = RectShape(w, 0, 0, 20, 20, TFill::Solid(TColor::Rgba(0x00000080)));
    // The sprite has its own tag list with its own ShowFrame and End, while the shapes it places
    // are defined in the main movie, since a sprite may not hold definitions.
    TTagList inside;
    inside.Add(PlaceObject(green, 1));
    TPlace erase;
    erase.Depth = 2;
    erase.CharacterId = hole;
    erase.Matrix = TSwfMatrix::Translate(10 * kPx, 10 * kPx);
    erase.Blend = TBlendMode::bmErase;
    inside.Add(PlaceObject3(erase));
    TPlace alpha;
    alpha.Depth = 3;
    alpha.CharacterId = half;
    alpha.Matrix = TSwfMatrix::Translate(35 * kPx, 35 * kPx);
    alpha.Blend = TBlendMode::bmAlpha;
    inside.Add(PlaceObject3(alpha));
    inside.ShowFrame();
    inside.End();
    uint16_t sprite = w.NextId();
    w.Add(DefineSprite(sprite, inside));
    TPlace group;
    group.Depth = 1;
    group.CharacterId = sprite;
    group.Matrix = TSwfMatrix::Translate(20 * kPx, 20 * kPx);
    // Layer mode composes the sprite in a buffer of its own, so erase and alpha act on the green
    // square and not on the stage. The half alpha below then applies to the finished group.
    group.Blend = TBlendMode::bmLayer;
    group.Cxform = TCxform::Alpha(0.5);
    w.Add(PlaceObject3(group));
    Expect("layers", 25, 25, 128, 255, 128, 3, "the group at half alpha");
    Expect("layers", 40, 40, 255, 255, 255, 0, "erased through to the stage");
    // The alpha is 128 / 255 * 0.5, about 0.25, so red and blue keep three quarters of the white:
    // 191.
    Expect("layers", 65, 65, 191, 255, 191, 4, "alpha mode halves the group again");
    Expect("layers", 90, 90, 255, 255, 255, 0, "outside the group");
    return Finish(w, dir, "layers");
}

bool Filters(const std::string& dir) {
    TSwfWriter w = NewMovie();
    uint16_t red = RectShape(w, 0, 0, 20, 20, TFill::Solid(TColor::Rgb(0xFF0000)));
    uint16_t blue = RectShape(w, 0, 0, 20, 20, TFill::Solid(TColor::Rgb(0x0000FF)));
    auto place = [&](uint16_t depth, uint16_t id, int x, int y, TFilter f) {
        TPlace p;
        p.Depth = depth;
        p.CharacterId = id;
        p.Matrix = TSwfMatrix::Translate(x * kPx, y * kPx);
        p.Filters = std::vector<TFilter>{f};
        w.Add(PlaceObject3(p));
    };
    // Without any blur the shadow has hard edges. It is the square moved from x 10..30 to x
    // 20..40, which allows a tolerance of 0.
    place(1, red, 10, 10, TFilter::DropShadow(TColor::Rgb(0x000000), 0, 0, 10));
    place(2, red, 60, 10, TFilter::Glow(TColor::Rgb(0x00FF00), 8, 2));
    place(3, blue, 10, 60, TFilter::Blur(10, 10));
    // Four rows of five numbers give red, green, blue and alpha. The 1 in the second row copies
    // red into green, and the 1 in the last row keeps the alpha.
    place(4, red, 60, 60, TFilter::ColorMatrix({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
    Expect("filters", 20, 20, 255, 0, 0, 0, "drop shadow: the object");
    Expect("filters", 35, 20, 0, 0, 0, 0, "drop shadow: the shadow 10 px right");
    Expect("filters", 45, 20, 255, 255, 255, 0, "drop shadow: beyond the shadow");
    Expect("filters", 70, 20, 255, 0, 0, 0, "glow: the object");
    // Seven whole taps and two half-weight end taps (8 in all): 2 px out holds 2.5/8 of the alpha, doubled.
    Expect("filters", 58, 20, 96, 255, 96, 6, "glow: two pixels out (the blur-wide box, twice as strong)");
    Expect("filters", 20, 70, 0, 0, 255, 0, "blur: the middle stays");
    // The box around x = 8 spans pixels 4 to 12, and three of the nine (10, 11 and 12) are blue: a
    // third of the alpha leaves 255 * 2 / 3 = 170 in red and green.
    Expect("filters", 8, 70, 170, 170, 255, 6, "blur: two pixels out (a 9-pixel box)");
    Expect("filters", 70, 70, 0, 255, 0, 0, "colour matrix: red becomes green");
    return Finish(w, dir, "filters");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_fixture OUT-DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    // The first movie that fails stops the chain, and expect.txt is then not written, so a new
    // list is never made for an incomplete set.
    bool ok = Fills(dir) && Lines(dir) && Masks(dir) && Morphs(dir) && Blends(dir) && Layers(dir) && Filters(dir);
    if (!ok) {
        std::fprintf(stderr, "render_fixture: cannot write into %s\n", dir.c_str());
        return 1;
    }
    FILE* f = std::fopen((dir + "/expect.txt").c_str(), "w");
    if (!f) return 1;
    for (const TExpect& e : gExpect)
        std::fprintf(f, "%s %d %d %02X%02X%02X %d %s\n", e.Movie.c_str(), e.X, e.Y, e.R, e.G, e.B, e.Tolerance,
                     e.What.c_str());
    std::fclose(f);
    return 0;
}
