// The bit reader: byte and bit fields in SWF's orders, sign extension, fixed point, the shared
// structures, and reads past the end that fail without touching memory beyond the span.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/swf/bit_reader.h"
#include "tools/swfwriter/bit_writer.h"

using namespace sonavel;
using swf::TBitReader;

// Each case gets a fresh reader, so its field starts at the top bit of the first byte. In the
// nine-bit case the first byte gives 00000001 and the top bit of the second adds a 1, which makes
// 000000011, or 3.
TEST(BitReader, BitFieldsMostSignificantFirst) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        int Bits;
        bool Signed;
        // Sixty-four bits hold both the unsigned 0x80000000 and the negative results without
        // wrapping.
        int64_t Expected;
    };
    const TCase cases[] = {
        {{0b10110000}, 4, false, 0b1011},
        {{0b10110000}, 4, true, -5},            // 1011 sign-extended
        {{0b01110000}, 4, true, 7},
        {{0xff, 0xff, 0xff, 0xff}, 32, true, -1},
        {{0x80, 0, 0, 0}, 32, false, 0x80000000},
        {{0b00000001, 0b10000000}, 9, false, 0b000000011},
        {{0xab}, 0, true, 0},                    // zero-width fields read nothing
        {{0x40}, 2, true, 1},
        {{0x80}, 1, true, -1},
    };
    for (const auto& c : cases) {
        TBitReader r(c.Bytes);
        int64_t v = c.Signed ? int64_t(r.SBits(c.Bits)) : int64_t(r.UBits(c.Bits));
        EXPECT_EQ(v, c.Expected) << c.Bits << (c.Signed ? " signed" : " unsigned");
        // A field that uses up the data exactly, such as the 32-bit ones, must not count as a read
        // past the end.
        EXPECT_FALSE(r.Failed());
    }
}

TEST(BitReader, BytesLittleEndianAndAligned) {
    std::vector<uint8_t> b = {0xf0, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x3c};
    TBitReader r(b);
    // Takes the top three bits of 0xf0; the U16 below drops the other five. The reads use 1 + 2 +
    // 4 + 2 bytes, all nine, so AtEnd holds afterwards.
    EXPECT_EQ(r.UBits(3), 0b111u);
    EXPECT_EQ(r.U16(), 0x1234); // aligns to the next byte first
    EXPECT_EQ(r.U32(), 0x12345678u);
    EXPECT_EQ(r.Float16(), 1.0f); // 0x3c00
    EXPECT_TRUE(r.AtEnd());
}

TEST(BitReader, FixedPointAndEncodedNumbers) {
    struct TCase {
        std::vector<uint8_t> Bytes;
        double Expected;
        int Kind; // 0: 8.8, 1: 16.16, 2: EncodedU32
    };
    // The bytes 0x80, 0x01 appear under two kinds. As 8.8 they are 0x0180, and 384 / 256 = 1.5; as
    // EncodedU32 each byte gives seven bits, lowest first, so 0 + (1 << 7) = 128.
    const TCase cases[] = {
        {{0x80, 0x01}, 1.5, 0},
        {{0x00, 0xff}, -1.0, 0},
        {{0x00, 0x80, 0x02, 0x00}, 2.5, 1},
        {{0x00, 0x00, 0xff, 0xff}, -1.0, 1},
        {{0x7f}, 127, 2},
        {{0x80, 0x01}, 128, 2},
        {{0xff, 0xff, 0xff, 0xff, 0x0f}, 4294967295.0, 2},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0x01}, 4294967295.0, 2}, // a sixth byte is never read
    };
    for (const auto& c : cases) {
        TBitReader r(c.Bytes);
        double v = c.Kind == 0 ? r.Fixed8_8() : c.Kind == 1 ? r.Fixed16_16() : double(r.EncodedU32());
        EXPECT_DOUBLE_EQ(v, c.Expected) << c.Kind;
    }
    // These helpers take raw integers: -98304 / 65536 = -1.5, and 0x0140 is 320, so 320 / 256 =
    // 1.25.
    EXPECT_DOUBLE_EQ(Fixed16(-98304), -1.5);
    EXPECT_DOUBLE_EQ(Fixed8(int16_t(0x0140)), 1.25);
}

TEST(BitReader, SharedStructures) {
    // Through the project's writer: a rectangle, a rotating matrix, a colour transform.
    swfwriter::TBitWriter w;
    w.Rect({-20, 400, 10, 3000});
    w.Matrix(swfwriter::TSwfMatrix::From(0.5, 0.25, -0.25, 2, -40, 100));
    w.Cxform(swfwriter::TCxform{128, 256, 512, 64, -10, 20, 255, -255}, true);
    w.Cxform(swfwriter::TCxform::Add(5, 6, 7), false);
    swfwriter::TBytes bytes = w.Take();
    // The structures lie back to back with nothing to name them, so they must be read in the order
    // written and with the same alpha flags.
    TBitReader r(bytes);
    TRect rect = r.Rect();
    EXPECT_EQ(rect.XMin, -20);
    EXPECT_EQ(rect.XMax, 400);
    EXPECT_EQ(rect.YMin, 10);
    EXPECT_EQ(rect.YMax, 3000);
    TMatrix m = r.Matrix();
    EXPECT_DOUBLE_EQ(m.A, 0.5);
    EXPECT_DOUBLE_EQ(m.B, 0.25);
    EXPECT_DOUBLE_EQ(m.C, -0.25);
    EXPECT_DOUBLE_EQ(m.D, 2);
    EXPECT_DOUBLE_EQ(m.Tx, -40);
    EXPECT_DOUBLE_EQ(m.Ty, 100);
    TColorTransform c = r.ColorTransform(true);
    // Multipliers are stored in steps of 1/256, so 128 reads as 0.5 and 512 as 2, while the added
    // terms come back as written.
    EXPECT_DOUBLE_EQ(c.RMult, 0.5);
    EXPECT_DOUBLE_EQ(c.BMult, 2);
    EXPECT_DOUBLE_EQ(c.AMult, 0.25);
    EXPECT_DOUBLE_EQ(c.RAdd, -10);
    EXPECT_DOUBLE_EQ(c.AAdd, -255);
    TColorTransform d = r.ColorTransform(false);
    EXPECT_DOUBLE_EQ(d.GAdd, 6);
    // Without alpha in the record the multiplier is the neutral 1, not 0.
    EXPECT_DOUBLE_EQ(d.AMult, 1);
    EXPECT_FALSE(r.Failed());
}

TEST(BitReader, ReadingPastTheEndFailsAndReturnsZeros) {
    std::vector<uint8_t> data = {0x01, 0x02, 0xf8, 'a', 'b'}; // 0xf8: a rectangle of 31-bit fields
    std::span<const uint8_t> three(data.data(), 3); // the bytes after are not the reader's
    struct TCase {
        const char* Name;
        std::function<uint64_t(TBitReader&)> Read;
    };
    // Every read asks for more than the three bytes hold, and is shaped to give 0. The rectangle
    // starts at 0xf8, whose top five bits are 31. The string differs: it keeps its three bytes, so
    // the comparison with 3 gives 0, yet the reader still counts as failed.
    const TCase cases[] = {
        {"U32", [](TBitReader& r) { return uint64_t(r.U32()); }},
        {"U16 twice", [](TBitReader& r) { r.U16(); return uint64_t(r.U16()); }},
        {"bits", [](TBitReader& r) { return uint64_t(r.UBits(25)); }},
        {"bytes", [](TBitReader& r) { return uint64_t(r.Bytes(4).size()); }},
        {"skip", [](TBitReader& r) { r.Skip(10); return uint64_t(r.U8()); }},
        {"rect", [](TBitReader& r) { r.U16(); return uint64_t(r.Rect().XMax); }},
        {"string without NUL", [](TBitReader& r) { return uint64_t(r.String().size() != 3); }},
    };
    for (const auto& c : cases) {
        TBitReader r(three, 100);
        EXPECT_EQ(c.Read(r), 0u) << c.Name;
        EXPECT_TRUE(r.Failed()) << c.Name;
        EXPECT_LE(r.Position(), 3u) << c.Name;
        EXPECT_EQ(r.U8(), 0) << c.Name << ": stays failed";
    }
    TBitReader ok(three, 100);
    ok.U8();
    // The second constructor argument is a base that Offset adds: 100 + 1 byte read. Position,
    // checked above against 3, counts within the span.
    EXPECT_EQ(ok.Offset(), 101u);
}
