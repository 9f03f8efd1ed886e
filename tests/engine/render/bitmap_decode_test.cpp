// Bitmap tags to pixels: lossless formats, limits, JPEG table joining and the erroneous header,
// alpha planes, PNG data, through the real Qt decoder.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <zlib.h>

#include "engine/base/geom.h"
#include "engine/render/bitmap_decode.h"
#include "platform/gui/qt_image_decoder.h"

namespace sonavel::render {
namespace {

using sonavel::TRgba;

// A full zlib stream, as the lossless tags and the alpha planes expect. compressBound gives the
// worst-case length, so one compress call fits; size goes in as the room available and comes back
// as the bytes written, to which the buffer is then cut.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
    uLongf size = compressBound(uLong(in.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, in.data(), uLong(in.size()));
    out.resize(size);
    return out;
}

// Reads the four stored bytes as they are, without dividing alpha out, so the colours expected
// below are premultiplied.
TRgba At(const TBitmap& b, int x, int y) {
    const uint8_t* p = b.Row(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Writes the picture into memory through the Qt writer named by format. Quality 100 keeps the JPEG
// loss within the tolerances used below.
std::vector<uint8_t> Encode(const QImage& image, const char* format, int quality = 100) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return {bytes.begin(), bytes.end()};
}

TEST(BitmapDecode, LosslessFormats) {
    platform::TQtImageDecoder decoder;
    struct TCase {
        const char* Name;
        TBitmapTagKind Kind;
        uint8_t Format;
        // TableSize is the number of colour table entries less one, as in the tag: 1 means two
        // entries, 0 means one.
        uint16_t Width, Height, TableSize;
        // The bytes before compression: the colour table, if the format has one, then the rows.
        std::vector<uint8_t> Raw;
        std::vector<std::tuple<int, int, TRgba>> Probes;
    };
    // In format 4 the high byte comes first: 0x7C00 has all five red bits set and gives 255,
    // 0x03E0 does the same for green. With a width of 1, each of the two rows holds a two-byte
    // pixel and two bytes of padding.
    std::vector<TCase> cases = {
        // 3 x 2 colour-mapped, rows padded to 4 bytes; index 2 is past the 2-entry table.
        {"format 3 RGB", TBitmapTagKind::bkLossless, 3, 3, 2, 1,
         {255, 0, 0, 0, 255, 0, /*rows*/ 0, 1, 0, 0, 1, 1, 2, 0},
         {{0, 0, {255, 0, 0, 255}}, {1, 0, {0, 255, 0, 255}}, {2, 1, {0, 0, 0, 0}}}},
        {"format 3 RGBA, premultiplied table", TBitmapTagKind::bkLossless2, 3, 1, 1, 0, {100, 50, 0, 128, 0, 0, 0, 0},
         {{0, 0, {100, 50, 0, 128}}}},
        // 15-bit: 0 RRRRR GGGGG BBBBB, two pixels then two bytes of row padding.
        {"format 4", TBitmapTagKind::bkLossless, 4, 1, 2, 0, {0x7C, 0x00, 0, 0, 0x03, 0xE0, 0, 0},
         {{0, 0, {255, 0, 0, 255}}, {0, 1, {0, 255, 0, 255}}}},
        {"format 5 RGB ignores the pad byte", TBitmapTagKind::bkLossless, 5, 2, 1, 0, {0x33, 10, 20, 30, 0, 1, 2, 3},
         {{0, 0, {10, 20, 30, 255}}, {1, 0, {1, 2, 3, 255}}}},
        {"format 5 ARGB", TBitmapTagKind::bkLossless2, 5, 1, 1, 0, {128, 64, 32, 16}, {{0, 0, {64, 32, 16, 128}}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmapTagData tag;
        tag.Kind = c.Kind;
        tag.Format = c.Format;
        tag.Width = c.Width;
        tag.Height = c.Height;
        tag.ColorTableSize = c.TableSize;
        tag.ImageData = Deflate(c.Raw);
        auto result = DecodeBitmapTag(tag, {}, decoder);
        ASSERT_TRUE(result.Ok()) << result.Error().Message;
        EXPECT_EQ(result->Width, c.Width);
        EXPECT_NE(result->Serial, 0u);
        for (auto& [x, y, expected] : c.Probes) EXPECT_EQ(At(*result, x, y), expected) << x << "," << y;
    }
}

// The lossless formats do not need the image decoder, so a null one is enough here.
TEST(BitmapDecode, RefusesHugeAndBrokenBitmaps) {
    TNullImageDecoder none;
    TBitmapTagData tag;
    tag.Kind = TBitmapTagKind::bkLossless2;
    tag.Format = 5;
    // At four bytes a pixel this would take about 17 GB. The size has to be refused as a limit,
    // whatever the data behind it holds.
    tag.Width = tag.Height = 65535;
    tag.ImageData = Deflate(std::vector<uint8_t>(1000, 0xFF));
    auto huge = DecodeBitmapTag(tag, {}, none);
    ASSERT_FALSE(huge.Ok());
    EXPECT_EQ(huge.Error().Kind, TErrorKind::ekLimit);
    EXPECT_NE(huge.Error().Message.find("65535x65535"), std::string::npos);

    // A size within the limit, so that the failure now comes from the data, whose first two bytes
    // do not form a zlib header.
    tag.Width = tag.Height = 4;
    tag.ImageData = {1, 2, 3, 4, 5};
    EXPECT_FALSE(DecodeBitmapTag(tag, {}, none).Ok());
    // The data is still broken, yet the error must name the unknown format rather than the failed
    // decompression.
    tag.Format = 9;
    EXPECT_EQ(DecodeBitmapTag(tag, {}, none).Error().Kind, TErrorKind::ekUnsupported);

    // A stream cut short keeps the rows it has; the rest is transparent.
    tag.Format = 5;
    std::vector<uint8_t> full(4 * 4 * 4, 0xFF);
    std::vector<uint8_t> z = Deflate(full);
    // The zlib stream itself is complete but holds only 16 of the 64 bytes: row 0, four pixels of
    // four bytes. Row 1 onwards has no data.
    tag.ImageData = Deflate(std::vector<uint8_t>(full.begin(), full.begin() + 16));
    auto partial = DecodeBitmapTag(tag, {}, none);
    ASSERT_TRUE(partial.Ok());
    EXPECT_EQ(At(*partial, 3, 0).A, 255);
    EXPECT_EQ(At(*partial, 0, 1).A, 0);
}

TEST(BitmapDecode, JpegVariants) {
    platform::TQtImageDecoder decoder;
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    std::vector<uint8_t> jpeg = Encode(picture, "JPG");
    ASSERT_GT(jpeg.size(), 100u);

    // An ASSERT in here leaves only the lambda, and the test goes on with the next variant. The
    // colours get a tolerance because JPEG is lossy; alpha is exact because JPEG has none and must
    // come out opaque.
    auto expectRed = [](const TResult<TBitmap>& r) {
        ASSERT_TRUE(r.Ok()) << r.Error().Message;
        EXPECT_EQ(r->Width, 16);
        TRgba c = At(r.Value(), 5, 5);
        EXPECT_NEAR(c.R, 200, 6);
        EXPECT_NEAR(c.G, 40, 6);
        EXPECT_EQ(c.A, 255);
    };
    TBitmapTagData tag;
    tag.Kind = TBitmapTagKind::bkJpeg2;
    tag.ImageData = jpeg;
    expectRed(DecodeBitmapTag(tag, {}, decoder));

    // The erroneous header some SWF files carry: an end and a start marker before the real start.
    tag.ImageData = {0xFF, 0xD9, 0xFF, 0xD8};
    // The whole file follows, with its own start marker, so the data now begins FF D9 FF D8 FF D8.
    tag.ImageData.insert(tag.ImageData.end(), jpeg.begin(), jpeg.end());
    expectRed(DecodeBitmapTag(tag, {}, decoder));

    // DefineBits: the tables live in JPEGTables; split the file at its first frame header.
    size_t sof = 2;
    // Walks the segments from just after the two-byte start marker. A segment's length is stored
    // high byte first and counts its own two bytes but not the marker's, hence the step of 2 +
    // len: a length of 67 moves on by 69. FF C0 is the baseline frame header.
    while (sof + 4 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) {
        size_t len = (size_t(jpeg[sof + 2]) << 8) | jpeg[sof + 3];
        sof += 2 + len;
    }
    // Fails if the walk ran off the end without meeting a frame header.
    ASSERT_LT(sof + 4, jpeg.size());
    // Everything before the frame header, start marker included, closed with an end marker to make
    // a stream of its own.
    std::vector<uint8_t> tables(jpeg.begin(), jpeg.begin() + ptrdiff_t(sof));
    tables.push_back(0xFF);
    tables.push_back(0xD9);
    TBitmapTagData bits;
    bits.Kind = TBitmapTagKind::bkBits;
    // The picture half needs a start marker too, since the file's own went to the tables.
    bits.ImageData = {0xFF, 0xD8};
    bits.ImageData.insert(bits.ImageData.end(), jpeg.begin() + ptrdiff_t(sof), jpeg.end());
    expectRed(DecodeBitmapTag(bits, tables, decoder));

    // JPEG3: the alpha plane multiplies in; a short plane leaves the rest opaque.
    TBitmapTagData withAlpha;
    withAlpha.Kind = TBitmapTagKind::bkJpeg3;
    withAlpha.ImageData = jpeg;
    // 64 alpha bytes cover rows 0 to 3 of the 16 x 8 picture. Row 1 gets alpha 128 and red 200 *
    // 128 / 255, about 100; row 6 has no alpha byte and stays at 255.
    withAlpha.AlphaData = Deflate(std::vector<uint8_t>(16 * 4, 128));
    auto a = DecodeBitmapTag(withAlpha, {}, decoder);
    ASSERT_TRUE(a.Ok());
    EXPECT_EQ(At(*a, 3, 1).A, 128);
    EXPECT_NEAR(At(*a, 3, 1).R, 100, 4); // premultiplied
    EXPECT_EQ(At(*a, 3, 6).A, 255);
}

TEST(BitmapDecode, PngInJpegTagAndGarbage) {
    platform::TQtImageDecoder decoder;
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(QColor(0, 0, 255, 128));
    TBitmapTagData tag;
    tag.Kind = TBitmapTagKind::bkJpeg3;
    tag.ImageData = Encode(picture, "PNG");
    // One zero for each of the 16 pixels: if the plane were applied, alpha would be 0 instead of
    // the PNG's own 128.
    tag.AlphaData = Deflate(std::vector<uint8_t>(16, 0)); // ignored for PNG data
    auto r = DecodeBitmapTag(tag, {}, decoder);
    ASSERT_TRUE(r.Ok()) << r.Error().Message;
    EXPECT_NEAR(At(*r, 1, 1).B, 128, 1);
    EXPECT_EQ(At(*r, 1, 1).A, 128);

    // A one-pixel GIF (palette red, black; the pixel is red) in a JPEG2 tag.
    tag.Kind = TBitmapTagKind::bkJpeg2;
    tag.ImageData = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02,
                     0x02, 0x44, 0x01, 0x00, 0x3B};
    // The zero alpha plane is still in the tag, but a JPEG2 tag does not use it, so the pixel
    // stays opaque.
    auto gif = DecodeBitmapTag(tag, {}, decoder);
    ASSERT_TRUE(gif.Ok()) << gif.Error().Message;
    EXPECT_EQ(At(*gif, 0, 0), (TRgba{255, 0, 0, 255}));

    // A start marker alone does not make a picture: this has to end in an error, not in a blank
    // bitmap. The same goes for empty data.
    tag.ImageData = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1, 2, 0xFF, 0xDA, 9, 9, 9};
    EXPECT_FALSE(DecodeBitmapTag(tag, {}, decoder).Ok());
    tag.ImageData.clear();
    EXPECT_FALSE(DecodeBitmapTag(tag, {}, decoder).Ok());
}

} // namespace
} // namespace sonavel::render
