// Builds the seed corpora of the fuzz targets in OUTDIR/<target>/: small movies of every kind from
// the project's SWF writer, then each SWF named on the command line, whole (for the container and
// player targets) and cut into its tags (single-tag, shape and action targets). Files are named by
// a hash of their content, so running it again over the same inputs adds nothing.
//
//   fuzz_make_seeds OUTDIR [MOVIE.swf ...]

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/swf/container.h"
#include "engine/swf/control_tags.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "tools/swfwriter/swfwriter.h"

namespace fs = std::filesystem;
namespace sw = sonavel::swfwriter;
namespace swf = sonavel::swf;

namespace {

constexpr size_t kMaxWholeSeed = 512 * 1024; // bigger movies slow every run of the fuzzer
// Limits a tag's body; the few bytes PutTag adds in front are not counted.
constexpr size_t kMaxPartSeed = 64 * 1024;

// Set by main before the first Put, which builds every path from it.
fs::path gOut;
size_t gWritten = 0;

// The hash takes in each byte by xor, then multiplies, so the order of bytes matters too. An
// existing name is taken to mean equal content, without comparing, and gWritten counts new files
// alone.
void Put(const char* target, const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", (unsigned long long)h);
    fs::path dir = gOut / target;
    fs::create_directories(dir);
    fs::path file = dir / name;
    if (fs::exists(file)) return;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ++gWritten;
}

// Stores the tag as code (low byte first), SWF version, then body: a DefineShape4, code 83, from a
// version 8 movie starts 83, 0, 8. Shapes, fonts and actions also get seeds in their own targets'
// layouts.
void PutTag(const swf::TTag& tag, uint8_t version) {
    if (tag.Body.size() > kMaxPartSeed) return;
    std::vector<uint8_t> single{uint8_t(tag.Code), uint8_t(tag.Code >> 8), version};
    single.insert(single.end(), tag.Body.begin(), tag.Body.end());
    Put("swf_tag", single);

    // The leading byte of a shape seed, which tells the tags apart once their code is gone; at -1
    // no such seed is written. Renumbering changes what existing seeds mean.
    int kind = -1;
    switch (tag.Code) {
    case swf::tcDefineShape: kind = 0; break;
    case swf::tcDefineShape2: kind = 1; break;
    case swf::tcDefineShape3: kind = 2; break;
    case swf::tcDefineShape4: kind = 3; break;
    case swf::tcDefineMorphShape: kind = 4; break;
    case swf::tcDefineMorphShape2: kind = 5; break;
    case swf::tcDefineFont: kind = 6; break;
    case swf::tcDefineFont2: kind = 7; break;
    case swf::tcDefineFont3: kind = 8; break;
    default: break;
    }
    if (kind >= 0) {
        std::vector<uint8_t> shape{uint8_t(kind)};
        shape.insert(shape.end(), tag.Body.begin(), tag.Body.end());
        Put("shape_paths", shape);
    }
    // DoInitAction opens with a two-byte sprite id, which is dropped to leave bare actions. The
    // size test keeps that skip inside the body and refuses a tag with nothing after the id. The
    // version goes first because FeedActions reads it there and runs the rest.
    if (tag.Code == swf::tcDoAction || (tag.Code == swf::tcDoInitAction && tag.Body.size() > 2)) {
        size_t skip = tag.Code == swf::tcDoInitAction ? 2 : 0;
        std::vector<uint8_t> actions{version};
        actions.insert(actions.end(), tag.Body.begin() + skip, tag.Body.end());
        Put("avm1_actions", actions);
    }
}

// Each sprite is stored whole by PutTag before its inner tags are walked as seeds of their own.
// Sprites are opened at depths 0 to 3, so recursion ends at depth 4 however deeply the input nests
// them.
void WalkTags(std::span<const uint8_t> stream, size_t offset, uint8_t version, int depth) {
    swf::TTagReader reader(stream, offset);
    swf::TTag tag;
    while (reader.Next(tag)) {
        PutTag(tag, version);
        if (tag.Code == swf::tcDefineSprite && depth < 4) {
            auto sprite = swf::ParseDefineSpriteHeader(tag);
            if (sprite) WalkTags(sprite->Tags, sprite->TagsOffset, version, depth + 1);
        }
    }
}

// The size limit covers only the whole-file seeds; a bigger movie is still cut into tags. A file
// that does not decode is still kept whole if it fits, but gives no parts.
void AddMovie(const std::vector<uint8_t>& file) {
    if (file.size() <= kMaxWholeSeed) {
        Put("swf_container", file);
        Put("player_frames", file);
    }
    auto movie = swf::DecodeContainer(file);
    // Taking a subspan that starts past the end would be undefined, so the offset is checked
    // first.
    if (!movie || movie->TagsOffset > movie->Bytes.size()) return;
    std::span<const uint8_t> bytes(movie->Bytes);
    WalkTags(bytes.subspan(movie->TagsOffset), movie->TagsOffset, movie->Header.Version, 0);
}

// A handful of movies that reach the parsers' less common branches.
void AddBuiltMovies() {
    using namespace sw;
    // Every pass builds the same tags under another compression. Part seeds with equal bytes get
    // the same name, so Put keeps one copy.
    for (auto compression : {TCompression::cmNone, TCompression::cmZlib, TCompression::cmLzma}) {
        TSwfWriter w(8, 535, 443, 12);
        w.SetCompression(compression);
        w.SetBackground(TColor::Rgb(0xffffff));

        TShapeBuilder s;
        s.SetFill1(s.AddFill(TFill::Solid(TColor::Rgb(0x3366cc))));
        s.SetLine(s.AddLine(TLine::Solid(40, TColor::Rgb(0))));
        s.Rectangle(0, 0, 2000, 1000);
        s.NewStyles();
        s.SetFill0(s.AddFill(TFill::Radial(TSwfMatrix::GradientBox(0, 0, 800, 800),
                                           {{0, TColor::Rgb(0xff0000)}, {255, TColor::Rgba(0x0000ff80)}},
                                           TSpread::spReflect)));
        s.Circle(400, 400, 400);
        s.CurveTo(900, 100, 1200, 600);
        uint16_t shapeId = w.NextId();
        w.Add(DefineShape(shapeId, s, 4, {true, false, true}));

        TShapeBuilder a, b;
        // Fill indices count from 1, so this picks the first red-to-green pair passed to
        // DefineMorphShape below. Both outlines are rectangles because a morph needs matching
        // edges at its start and end.
        a.SetFill1(1);
        a.Rectangle(0, 0, 400, 400);
        b.Rectangle(100, 100, 800, 200);
        uint16_t morphId = w.NextId();
        w.Add(DefineMorphShape(morphId, {{TFill::Solid(TColor::Rgb(0xff0000)), TFill::Solid(TColor::Rgb(0x00ff00))}},
                               {}, a, b, 2));

        // One colour throughout, so the same pixels also fit the palette of the colour-mapped
        // bitmap below.
        std::vector<uint8_t> rgba(16 * 16 * 4, 0x80);
        uint16_t bitmapId = w.NextId();
        w.Add(DefineBitsLossless(bitmapId, 16, 16, rgba, 2));
        uint16_t bitmap3Id = w.NextId();
        w.Add(DefineBitsLossless(bitmap3Id, 16, 16, rgba, 1, TLosslessFormat::lfColormap8));

        TTagList inner;
        inner.Add(PlaceObject2({.Depth = 1, .CharacterId = shapeId}));
        inner.Add(DoAction(TActionWriter().Push({std::string("n"), 3}).Op(TActionCode::acSetVariable).Stop()));
        inner.ShowFrame();
        // Has no character id: with Move set it shifts the shape already at depth 1.
        inner.Add(PlaceObject2({.Depth = 1, .Move = true, .Matrix = TSwfMatrix::Translate(200, 0)}));
        inner.ShowFrame();
        uint16_t spriteId = w.NextId();
        w.Add(DefineSprite(spriteId, inner));

        TActionWriter body;
        body.Push({std::string("x"), 1}).Op(TActionCode::acGetVariable).Op(TActionCode::acAdd2).Op(TActionCode::acReturn);
        TActionWriter code;
        // Arguments are pushed first, then their count, then the name: 2, 1 and constant 1 ("f")
        // call f with the single argument 2. The closing If jumps backwards, but its condition is
        // false, so "hello" is traced once and the script ends.
        code.ConstantPool({"hello", "f"})
            .DefineFunction2("f", 3, ffPreloadThis, {{1, "x"}}, body)
            .Push({int32_t(2), int32_t(1), TPushConstant{1}})
            .Op(TActionCode::acCallFunction)
            .Op(TActionCode::acTrace)
            .Label("top")
            .Push(TPushValue(TPushConstant{0}))
            .Op(TActionCode::acTrace)
            .Push(TPushValue(false))
            .If("top");
        w.Add(DoAction(code));

        TPlace sprite{.Depth = 2, .CharacterId = spriteId, .Name = std::string("clip")};
        sprite.ClipActions.push_back({ceEnterFrame, 0, TActionWriter().NextFrame().Bytes()});
        w.Add(PlaceObject2(sprite, 8));
        // Ratio runs from 0 to 65535, so 30000 shows the morph a little under halfway.
        w.Add(PlaceObject2({.Depth = 3, .CharacterId = morphId, .Ratio = 30000}));
        w.ShowFrame();
        w.Add(RemoveObject2(3));
        w.ShowFrame();
        AddMovie(w.Finish());
    }
}

// A path that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [MOVIE.swf ...]\n", argv[0]);
        return 2;
    }
    gOut = argv[1];
    AddBuiltMovies();
    for (int i = 2; i < argc; ++i) AddMovie(ReadFile(argv[i]));
    std::printf("%zu seed files written to %s\n", gWritten, gOut.c_str());
    return 0;
}
