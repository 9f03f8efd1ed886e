// Hostile pictures: a bitmap declaring 65535 x 65535 pixels (lossless, and as PNG and JPEG data
// through the platform's decoder), a shape with millions of edges. Refused or trimmed with a
// limit error, never allocated in full.

#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>

#include "engine/render/bitmap_decode.h"
#include "engine/render/shape_cache.h"
#include "engine/swf/bitmap_tags.h"
#include "engine/swf/font_tags.h"
#include "engine/swf/shape_tags.h"
#include "engine/swf/tag_codes.h"
#include "platform/gui/qt_image_decoder.h"
#include "tools/swfwriter/swfwriter.h"

namespace sw = sonavel::swfwriter;
namespace swf = sonavel::swf;
namespace render = sonavel::render;
using sonavel::TErrorKind;

namespace {

swf::TTag TagOf(uint16_t code, const sw::TBytes& body) {
    swf::TTag tag;
    tag.Code = code;
    tag.Body = body;
    tag.DeclaredLength = uint32_t(body.size());
    return tag;
}

render::TBitmapTagData ToDecodeInput(const swf::TDefineBitmap& b) {
    render::TBitmapTagData d;
    switch (b.Format) {
    case swf::TBitmapFormat::bfBits: d.Kind = render::TBitmapTagKind::bkBits; break;
    case swf::TBitmapFormat::bfJpeg2: d.Kind = render::TBitmapTagKind::bkJpeg2; break;
    case swf::TBitmapFormat::bfJpeg3: d.Kind = render::TBitmapTagKind::bkJpeg3; break;
    case swf::TBitmapFormat::bfJpeg4: d.Kind = render::TBitmapTagKind::bkJpeg4; break;
    case swf::TBitmapFormat::bfLossless: d.Kind = render::TBitmapTagKind::bkLossless; break;
    case swf::TBitmapFormat::bfLossless2: d.Kind = render::TBitmapTagKind::bkLossless2; break;
    }
    d.CharacterId = b.CharacterId;
    d.ImageData.assign(b.ImageData.begin(), b.ImageData.end());
    d.AlphaData.assign(b.AlphaData.begin(), b.AlphaData.end());
    d.Format = b.LosslessFormat;
    d.Width = b.Width;
    d.Height = b.Height;
    d.ColorTableSize = b.ColorTableSize;
    return d;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The smallest PNG whose header claims width x height (one row of IDAT, which is far too short).
sw::TBytes PngDeclaring(uint32_t width, uint32_t height) {
    auto be32 = [](sw::TBytes& out, uint32_t v) {
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto chunk = [&](sw::TBytes& out, const char* type, const sw::TBytes& data) {
        be32(out, uint32_t(data.size()));
        sw::TBytes typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        uint32_t crc = 0xffffffffu;
        for (uint8_t b : typed) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
        be32(out, ~crc);
    };
    sw::TBytes png{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    sw::TBytes ihdr;
    be32(ihdr, width);
    be32(ihdr, height);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA
    chunk(png, "IHDR", ihdr);
    sw::TBytes row(1 + 4 * 16, 0);
    chunk(png, "IDAT", sw::ZlibCompress(row));
    chunk(png, "IEND", {});
    return png;
}

// Baseline JPEG headers (SOI, SOF0, SOS) claiming width x height, then end of image.
sw::TBytes JpegDeclaring(uint16_t width, uint16_t height) {
    return {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x0b, 0x08, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8),
            uint8_t(width), 0x01, 0x01, 0x11, 0x00, 0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00,
            0xff, 0xd9};
}

TEST(HostileBitmap, LosslessOf65535SquaredIsRefused) {
    for (uint16_t code : {uint16_t(swf::tcDefineBitsLossless), uint16_t(swf::tcDefineBitsLossless2)}) {
        for (uint8_t format : {uint8_t(3), uint8_t(4), uint8_t(5)}) {
            sw::TBitWriter body;
            body.U16(7);
            body.U8(format);
            body.U16(65535);
            body.U16(65535);
            if (format == 3) body.U8(255);
            body.Bytes(sw::ZlibCompress(sw::TBytes(1 << 16, 0x7f)));
            sw::TBytes bytes = body.Take();
            auto parsed = swf::ParseDefineBitmap(TagOf(code, bytes));
            ASSERT_TRUE(parsed.Ok()) << parsed.Error().Message;
            render::TNullImageDecoder decoder;
            long before = PeakRssKb();
            auto bitmap = render::DecodeBitmapTag(ToDecodeInput(*parsed), {}, decoder);
            ASSERT_FALSE(bitmap.Ok()) << "code " << code << " format " << int(format);
            EXPECT_EQ(bitmap.Error().Kind, TErrorKind::ekLimit) << bitmap.Error().Message;
            EXPECT_LT(PeakRssKb() - before, 64 * 1024) << "code " << code << " format " << int(format);
        }
    }
}

TEST(HostileBitmap, EncodedImagesDeclaring65535SquaredAreRefused) {
    sonavel::platform::TQtImageDecoder decoder;
    struct {
        const char* Name;
        sw::TBytes Data;
    } cases[] = {{"png", PngDeclaring(65535, 65535)}, {"jpeg", JpegDeclaring(65500, 65500)}}; // libjpeg's maximum
    for (auto& c : cases) {
        sw::TBitWriter body;
        body.U16(9);
        body.Bytes(c.Data);
        sw::TBytes bytes = body.Take();
        auto parsed = swf::ParseDefineBitmap(TagOf(swf::tcDefineBitsJpeg2, bytes));
        ASSERT_TRUE(parsed.Ok()) << parsed.Error().Message;
        long before = PeakRssKb();
        auto start = std::chrono::steady_clock::now();
        auto bitmap = render::DecodeBitmapTag(ToDecodeInput(*parsed), {}, decoder);
        ASSERT_FALSE(bitmap.Ok()) << c.Name;
        EXPECT_EQ(bitmap.Error().Kind, TErrorKind::ekLimit) << c.Name << ": " << bitmap.Error().Message;
        EXPECT_LT(PeakRssKb() - before, 64 * 1024) << c.Name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.Name;
    }
}

// A DefineShape3 body: one solid fill, then `edges` short straight edges zig-zagging right.
sw::TBytes ShapeWithEdges(size_t edges) {
    sw::TShapeBuilder s;
    s.SetFill1(s.AddFill(sw::TFill::Solid(sw::TColor::Rgb(0x336699))));
    s.MoveTo(0, 0);
    for (size_t i = 0; i < edges; ++i) s.LineTo(int32_t(i % 200), int32_t((i & 1) ? 40 : 0));
    s.LineTo(0, 0);
    sw::TTag tag = sw::DefineShape(1, s, 3);
    return tag.Body;
}

size_t CountOf(const std::string& haystack, const std::string& needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
    return n;
}

// Three million edges zig-zagging over 400 points (7500 edges start at each): trimmed to a
// bounded number of records, joined into paths in near-linear time, reported once.
TEST(HostileShape, MillionsOfEdgesAreTrimmedAndJoinedQuickly) {
    sw::TBytes body = ShapeWithEdges(3'000'000);
    ::testing::internal::CaptureStderr();
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 2; ++round) {
        auto shape = swf::ParseDefineShape(TagOf(swf::tcDefineShape3, body));
        ASSERT_TRUE(shape.Ok()) << shape.Error().Message;
        size_t records = shape->Shape.Records.size();
        EXPECT_GE(records, 1'000'000u);
        EXPECT_LE(records, 1u << 20);
        render::TCachedShape paths = render::BuildShape(shape->Shape);
        ASSERT_EQ(paths.Layers.size(), 1u);
        ASSERT_EQ(paths.Layers[0].Fills.size(), 1u);
        EXPECT_LE(paths.Layers[0].Fills[0].Path.Verbs.size(), 2 * records);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountOf(said, "shape trimmed"), 1u) << said;
    // Not a speed target (that is the benchmarks' job): a guard against joining edges in time
    // quadratic in the edges per point, which took minutes here.
    EXPECT_LT(elapsed, std::chrono::seconds(60));
}

// A DefineFont2 whose 3000 glyph offsets all point at one outline of 30000 edges: read naively
// that is 90 million records from a 45 KB tag.
TEST(HostileFont, GlyphsSharingOneLongOutlineAreBounded) {
    constexpr size_t kGlyphs = 3000, kEdges = 30000;
    sw::TBitWriter outline;
    outline.UBits(1, 4); // fill index bits
    outline.UBits(0, 4); // line index bits
    for (size_t i = 0; i < kEdges; ++i) {
        outline.UBits(0b11, 2); // edge, straight
        outline.UBits(0, 4);    // two bits per coordinate
        outline.Bit(true);      // general line
        outline.SBits(1, 2);
        outline.SBits((i & 1) ? 1 : -1, 2);
    }
    outline.UBits(0, 6); // end of shape
    sw::TBytes shape = outline.Take();

    sw::TBitWriter body;
    body.U16(1);     // font id
    body.U8(0);      // no layout, narrow offsets and codes
    body.U8(0);      // language
    body.U8(1);
    body.U8('f');    // name
    body.U16(uint16_t(kGlyphs));
    const uint16_t tableBytes = uint16_t(2 * kGlyphs + 2);
    for (size_t i = 0; i < kGlyphs; ++i) body.U16(tableBytes);
    body.U16(uint16_t(tableBytes + shape.size())); // code table after the one outline
    body.Bytes(shape);
    for (size_t i = 0; i < kGlyphs; ++i) body.U8(uint8_t(i));
    sw::TBytes bytes = body.Take();

    auto start = std::chrono::steady_clock::now();
    auto font = swf::ParseDefineFont2(TagOf(swf::tcDefineFont2, bytes));
    ASSERT_TRUE(font.Ok()) << font.Error().Message;
    ASSERT_EQ(font->Glyphs.size(), kGlyphs);
    size_t records = 0;
    for (const auto& g : font->Glyphs) records += g.Records.size();
    EXPECT_GE(font->Glyphs[0].Records.size(), kEdges); // the first glyph is whole
    EXPECT_LE(records, 4 * bytes.size() + 65536);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

} // namespace
