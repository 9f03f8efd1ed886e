// Bit-exact checks of the SWF writer's primitives and of a few tags against bytes worked out by hand.
#include <gtest/gtest.h>

#include "tools/swfwriter/swfwriter.h"

using namespace sonavel::swfwriter;

namespace {

// Takes ints so that hex, decimal and character values can stand in one list; the cast keeps the
// low 8 bits of each.
TBytes Hex(std::initializer_list<int> v) {
    TBytes b;
    for (int x : v)
        b.push_back(uint8_t(x));
    return b;
}

// A signed field needs room for the sign: 1 is 01 and takes 2 bits, 128 takes 9, while -128 still
// fits in 8 and -1 is a single 1 bit. Zero takes no bits at all in both countings.
TEST(BitWriter, MinimalBitCounts) {
    struct {
        int32_t Value;
        int Unsigned, Signed;
    } cases[] = {{0, 0, 0},  {1, 1, 2},    {2, 2, 3},    {127, 7, 8},     {128, 8, 9},    {-1, 0, 1},
                 {-2, 0, 2}, {-128, 0, 8}, {-129, 0, 9}, {65535, 16, 17}, {-65536, 0, 17}};
    for (const auto& c : cases) {
        // Negative rows skip the unsigned check, because the cast would turn -1 into a 32-bit
        // value; the 0 in their Unsigned column is never read.
        if (c.Value >= 0) { EXPECT_EQ(UBitCount(uint32_t(c.Value)), c.Unsigned) << c.Value; }
        EXPECT_EQ(SBitCount(c.Value), c.Signed) << c.Value;
    }
    // A list yields the width that fits its widest member: 3 needs 3 bits, 0 needs none, and -70
    // lies below -64, the limit of 7 bits, so the answer is 8.
    EXPECT_EQ(SBitCount({3, -70, 0}), 8);
}

// Mixes bit fields with whole bytes to pin two rules: bits fill a byte from the top, and a
// byte-sized write first pads the open byte with zeros.
TEST(BitWriter, BitFieldsPackMostSignificantFirstAndBytesAlign) {
    TBitWriter w;
    w.UBits(5, 3);  // 101
    w.SBits(-1, 2); // 11
    w.Bit(true);    // 1 -> 10111100
    w.U8(0x42);     // aligns first
    // A lone 1 bit becomes 0x80 once U16 pads it. The 16-bit value then goes out low byte first,
    // as 34 12.
    w.UBits(1, 1);
    w.U16(0x1234);
    // Twenty bits keep their reading order, unlike U16: AB CD and then E, which Take pads to E0.
    w.UBits(0xABCDE, 20);
    EXPECT_EQ(w.Take(), Hex({0xBC, 0x42, 0x80, 0x34, 0x12, 0xAB, 0xCD, 0xE0}));
}

// EncodedU32 stores 7 bits per byte, low group first, with the top bit meaning that more follows:
// 300 is 2 * 128 + 44, hence AC 02. Fixed16_16 scales by 65536, so -1.5 becomes 0xFFFE8000.
// DoubleAvm1 puts the high 32-bit half first, each half little-endian, which is why F0 3F sits in
// the middle there and at the end in DoubleLE.
TEST(BitWriter, ScalarEncodings) {
    struct {
        const char* Name;
        std::function<void(TBitWriter&)> Write;
        TBytes Expected;
    } cases[] = {
        {"EncodedU32 0", [](TBitWriter& w) { w.EncodedU32(0); }, Hex({0x00})},
        {"EncodedU32 127", [](TBitWriter& w) { w.EncodedU32(127); }, Hex({0x7F})},
        {"EncodedU32 128", [](TBitWriter& w) { w.EncodedU32(128); }, Hex({0x80, 0x01})},
        {"EncodedU32 300", [](TBitWriter& w) { w.EncodedU32(300); }, Hex({0xAC, 0x02})},
        {"EncodedU32 max", [](TBitWriter& w) { w.EncodedU32(0xFFFFFFFF); },
         Hex({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
        {"U24", [](TBitWriter& w) { w.U24(0x123456); }, Hex({0x56, 0x34, 0x12})},
        {"Fixed16 -1.5", [](TBitWriter& w) { w.Fixed16_16(-1.5); }, Hex({0x00, 0x80, 0xFE, 0xFF})},
        {"Fixed8 1.5", [](TBitWriter& w) { w.Fixed8_8(1.5); }, Hex({0x80, 0x01})},
        {"Float32 1", [](TBitWriter& w) { w.Float32(1.0f); }, Hex({0x00, 0x00, 0x80, 0x3F})},
        {"Float16 1", [](TBitWriter& w) { w.Float16(1.0f); }, Hex({0x00, 0x3C})},
        {"Float16 -2", [](TBitWriter& w) { w.Float16(-2.0f); }, Hex({0x00, 0xC0})},
        {"Avm1 double 1", [](TBitWriter& w) { w.DoubleAvm1(1.0); },
         Hex({0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00})},
        {"LE double 1", [](TBitWriter& w) { w.DoubleLE(1.0); },
         Hex({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})},
        {"String", [](TBitWriter& w) { w.String("ab"); }, Hex({'a', 'b', 0})},
        {"Rgba",
         [](TBitWriter& w) {
             w.Rgba({1, 2, 3, 4});
         },
         Hex({1, 2, 3, 4})},
        {"Argb",
         [](TBitWriter& w) {
             // Same colour members as the Rgba row, but the alpha value 4 goes out first.
             w.Argb({1, 2, 3, 4});
         },
         Hex({4, 1, 2, 3})},
    };
    for (const auto& c : cases) {
        // A fresh writer per case keeps leftover bits of one row out of the next.
        TBitWriter w;
        c.Write(w);
        EXPECT_EQ(w.Take(), c.Expected) << c.Name;
    }
}

// These structures carry their own field width, so the expected bytes depend on the minimal bit
// counts. For the stage, 550 pixels are 11000 twips, 14 bits plus sign; the four fields share that
// width of 15, and 5 + 4 * 15 = 65 bits fill 9 bytes. All-zero values get width 0 and shrink to
// the flags and the width itself.
TEST(BitWriter, Structures) {
    struct {
        const char* Name;
        std::function<void(TBitWriter&)> Write;
        TBytes Expected;
    } cases[] = {
        // The well-known 550 x 400 stage: 15-bit fields.
        {"stage rect", [](TBitWriter& w) { w.Rect(TSwfRect::Pixels(0, 0, 550, 400)); },
         Hex({0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00})},
        {"empty rect", [](TBitWriter& w) { w.Rect({}); }, Hex({0x00})},
        {"identity matrix", [](TBitWriter& w) { w.Matrix({}); }, Hex({0x00})},
        // 0 0 00110 010100 101100
        {"translate matrix", [](TBitWriter& w) { w.Matrix(TSwfMatrix::Translate(20, -20)); },
         Hex({0x0C, 0xA5, 0x80})},
        // 1 10011 x=2.0 (0x20000, 19 bits) y=0.5 (0x8000), 0, 00000
        {"scale matrix", [](TBitWriter& w) { w.Matrix(TSwfMatrix::Scale(2, 0.5)); },
         Hex({0xCD, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00})},
        // add 0, mult 1, 10 bits: 256 256 256 128
        {"alpha cxform", [](TBitWriter& w) { w.Cxform(TCxform::Alpha(0.5), true); },
         Hex({0x69, 0x00, 0x40, 0x10, 0x02, 0x00})},
        // without alpha the alpha term is left out, so nothing is written but the flags
        {"alpha only, no alpha field", [](TBitWriter& w) { w.Cxform(TCxform::Alpha(0.5), false); },
         Hex({0x00})},
        // add 1, mult 0, 9 bits: 255 -255 0 -> 1 0 1001 011111111 100000001 000000000
        {"add cxform", [](TBitWriter& w) { w.Cxform(TCxform::Add(255, -255, 0), false); },
         Hex({0xA5, 0xFF, 0x01, 0x00, 0x00})},
    };
    for (const auto& c : cases) {
        TBitWriter w;
        c.Write(w);
        EXPECT_EQ(w.Take(), c.Expected) << c.Name;
    }
}

// A tag header is one little-endian word, code * 64 + length. Background colour has code 9 and 3
// bytes: 9 * 64 + 3 = 0x0243, written 43 02.
TEST(Tags, HeadersShortAndLong) {
    EXPECT_EQ(EncodeTag(ShowFrameTag()), Hex({0x40, 0x00}));
    EXPECT_EQ(EncodeTag(EndTag()), Hex({0x00, 0x00}));
    EXPECT_EQ(EncodeTag(SetBackgroundColor({255, 0, 0})), Hex({0x43, 0x02, 0xFF, 0x00, 0x00}));
    // The third member forces the long form although 3 bytes would fit the short one: the length
    // bits hold 63 and the real length follows in 32 bits.
    TTag forced{9, Hex({1, 2, 3}), true};
    EXPECT_EQ(EncodeTag(forced), Hex({0x7F, 0x02, 0x03, 0x00, 0x00, 0x00, 1, 2, 3}));
    // 63 is the smallest body that cannot use the short form, since that value marks a long
    // header. The total is 2 + 4 + 63 = 69.
    TTag big{12, TBytes(63, 0)};
    TBytes e = EncodeTag(big);
    ASSERT_EQ(e.size(), 69u);
    EXPECT_EQ(TBytes(e.begin(), e.begin() + 6), Hex({0x3F, 0x03, 63, 0, 0, 0}));
}

// The length field counts the whole file: 8 header bytes, 9 of stage rectangle, 2 of frame rate, 2
// of frame count, then ShowFrame and End with 2 each make 25. End is never added here, so Finish
// has to supply it.
TEST(Tags, MinimalFileIsExact) {
    TSwfWriter w(10, 550, 400, 24);
    w.ShowFrame();
    TBytes expected = Hex({'F',  'W',  'S',  10,   25,   0,  0, 0, 0x78, 0x00, 0x05, 0x5F, 0x00,
                           0x00, 0x0F, 0xA0, 0x00, 0x00, 24, 1, 0, 0x40, 0x00, 0x00, 0x00});
    EXPECT_EQ(w.Finish(), expected);
}

// Calls Finish repeatedly on one writer, so Finish must leave the collected tags as they were;
// only the compression setting changes between the calls.
TEST(Tags, CompressedContainersKeepTheUncompressedLength) {
    TSwfWriter w(10, 100, 100, 12);
    w.SetBackground({1, 2, 3});
    w.ShowFrame();
    TBytes plain = w.Finish();
    w.SetCompression(TCompression::cmZlib);
    TBytes zlib = w.Finish();
    w.SetCompression(TCompression::cmLzma);
    TBytes lzma = w.Finish();
    EXPECT_EQ(std::string(zlib.begin(), zlib.begin() + 3), "CWS");
    EXPECT_EQ(std::string(lzma.begin(), lzma.begin() + 3), "ZWS");
    // Bytes 4 to 7 hold the uncompressed length and must agree in all three containers, whatever
    // the packed size.
    for (const TBytes* b : {&zlib, &lzma})
        EXPECT_EQ(TBytes(b->begin() + 4, b->begin() + 8), TBytes(plain.begin() + 4, plain.begin() + 8));
    // ZWS: compressed length, then 5 property bytes, then the stream.
    uint32_t packed = lzma[8] | (lzma[9] << 8) | (lzma[10] << 16) | (uint32_t(lzma[11]) << 24);
    // 17 is the 8-byte header, the 4-byte compressed length and the 5 property bytes, none of
    // which the packed length includes.
    EXPECT_EQ(packed + 17, lzma.size());
    EXPECT_EQ(w.Finish(), lzma); // deterministic
}

// Version 1 gives tag code 2 and colours without alpha, so the fill reads 01 00 FF 00 00. The
// edges need 7 bits for +40 and -40, and a record stores that width less 2, hence 0101.
TEST(Tags, RectangleShapeIsExact) {
    TShapeBuilder s;
    s.SetFill1(s.AddFill(TFill::Solid({255, 0, 0})));
    s.Rectangle(0, 0, 40, 40);
    TTag t = DefineShape(1, s, 1);
    EXPECT_EQ(t.Code, 2);
    // id; bounds 00111 0 40 0 40 (7 bits); one solid fill; no lines; 1/0 index bits; records
    // 000101 00000 1 | 11 0101 0 0 +40 | 11 0101 0 1 +40 | 11 0101 0 0 -40 | 11 0101 0 1 -40 | end
    TBytes expected = Hex({0x01, 0x00, 0x38, 0x05, 0x00, 0x14, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00,
                           0x00, 0x10, 0x14, 0x1D, 0x45, 0x1A, 0xAA, 0x35, 0x2C, 0x6A, 0xD8, 0x00});
    EXPECT_EQ(t.Body, expected);
}

// The flags are 0x20 name, 0x04 matrix and 0x02 character, together 0x26. The matrix is an
// identity but it is set, so its flag and its one byte are written all the same.
TEST(Tags, PlaceObject2FieldsInOrder) {
    TPlace p;
    p.Depth = 3;
    p.CharacterId = 7;
    p.Matrix = TSwfMatrix{};
    p.Name = "a";
    TTag t = PlaceObject2(p);
    EXPECT_EQ(t.Code, 26);
    EXPECT_EQ(t.Body, Hex({0x26, 3, 0, 7, 0, 0x00, 'a', 0}));
    // 0x51 is clip depth 0x40, ratio 0x10 and move 0x01; with no character id the ratio follows
    // the depth directly.
    TPlace m;
    m.Depth = 1;
    m.Move = true;
    m.Ratio = 0x1234;
    m.ClipDepth = 9;
    EXPECT_EQ(PlaceObject2(m).Body, Hex({0x51, 1, 0, 0x34, 0x12, 9, 0}));
    // PlaceObject3 has a second flag byte: 0x67 joins background 0x40, visible 0x20, cache 0x04,
    // blend 0x02 and filters 0x01. Visible set to 0 still raises its flag. The blur's 3 passes sit
    // in the upper five bits, so they appear as 0x18.
    TPlace q;
    q.Depth = 2;
    q.CharacterId = 5;
    q.Blend = TBlendMode::bmMultiply;
    q.CacheAsBitmap = 1;
    q.Visible = 0;
    q.OpaqueBackground = TColor{1, 2, 3, 4};
    q.Filters = std::vector<TFilter>{TFilter::Blur(1, 2, 3)};
    EXPECT_EQ(PlaceObject3(q).Body,
              Hex({0x02, 0x67, 2, 0, 5, 0, 1, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0x18, 3, 1, 0, 1, 2, 3, 4}));
}

TEST(Actions, PushJumpsAndFunctions) {
    // One push action carries all nine values, each led by a type byte, 24 bytes in total.
    // Constant 1 fits the one-byte form, type 8; constant 300 needs the two-byte form, type 9.
    TActionWriter a;
    a.Push({std::string("x"), TPushNull{}, TPushUndefined{}, true, int32_t(-1), TPushRegister{2},
            TPushConstant{1}, TPushConstant{300}, TPushFloat{1.0f}});
    // Passing false leaves off the closing zero action that Bytes() appends by default.
    EXPECT_EQ(a.Bytes(false), Hex({0x96, 24, 0, 0, 'x', 0, 2,    3,    5, 1, 7, 0xFF, 0xFF, 0xFF,
                                   0xFF, 4,  2, 8, 1,   9, 0x2C, 0x01, 1, 0, 0, 0x80, 0x3F}));

    // Plain literals pick the obvious encodings: a string, an integer, a double.
    TActionWriter literals;
    literals.Push({"ab", 5, 0.5});
    EXPECT_EQ(literals.Bytes(false),
              Hex({0x96, 18, 0, 0, 'a', 'b', 0, 7, 5, 0, 0, 0, 6, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0}));

    // Jump distances count from the end of the jump itself. The jump ends at byte 11, so "top" at
    // 0 gives -11, or F5 FF. "out" is used before it is defined, so its distance can only be
    // filled in later.
    TActionWriter loop;
    loop.Label("top").Op(TActionCode::acPlay).If("out").Jump("top").Label("out").Stop();
    // play; if +5 (over the jump); jump -11 (back over itself, the if and play)
    EXPECT_EQ(loop.Bytes(), Hex({0x06, 0x9D, 2, 0, 5, 0, 0x99, 2, 0, 0xF5, 0xFF, 0x07, 0x00}));

    // The function header's length, 8, covers name, parameters and code size but not the body: the
    // 0x3E follows after it. The body is embedded without a closing zero.
    TActionWriter body;
    body.Op(TActionCode::acReturn);
    TActionWriter f;
    f.DefineFunction("f", {"a"}, body);
    EXPECT_EQ(f.Bytes(false), Hex({0x9B, 8, 0, 'f', 0, 1, 0, 'a', 0, 1, 0, 0x3E}));
    TActionWriter f2;
    // Here the length 11 also covers the register count 3, two flag bytes and a register number
    // before each parameter name; the two flags land in different bytes.
    f2.DefineFunction2("", 3, ffPreloadThis | ffPreloadGlobal, {{1, "p"}}, body);
    EXPECT_EQ(f2.Bytes(false), Hex({0x8E, 11, 0, 0, 1, 0, 3, 0x01, 0x01, 1, 'p', 0, 1, 0, 0x3E}));
    EXPECT_THROW(TActionWriter().Jump("nowhere").Bytes(), std::invalid_argument);
}

TEST(Buttons, ConditionActionsAndOffsets) {
    // States, depth, matrix, colour transform and the action's condition stay at their defaults,
    // so the expected bytes pin those defaults too.
    TButtonRecord r;
    r.CharacterId = 1;
    TButtonAction onRelease;
    onRelease.Actions.Stop();
    TTag t = DefineButton2(2, {r}, {onRelease});
    // id, flags, action offset 10 (from the offset field) -> record (0x0F, id 1, depth 1, identity matrix,
    // empty cxform), end 0, last cond action (size 0), condition word 0x0008, stop, end
    EXPECT_EQ(t.Body, Hex({2, 0, 0, 10, 0, 0x0F, 1, 0, 1, 0, 0x00, 0x00, 0, 0, 0, 0x08, 0, 0x07, 0}));
}

TEST(Sounds, StreamHeadAndSoundInfo) {
    TSoundFormatInfo adpcm{TSoundFormat::sfAdpcm, TSoundRate::sr11025, true, false};
    // reserved 0000, playback 01 1 0 -> 0x06; stream 0001 01 1 0 -> 0x16; 735 samples
    EXPECT_EQ(SoundStreamHead(adpcm, adpcm, 735).Body, Hex({0x06, 0x16, 0xDF, 0x02}));
    // 0x24 combines the stop flag 0x20 with the loop-count flag 0x04, which comes from setting
    // Loops; the count follows as 2 0.
    TSoundInfo info;
    info.SyncStop = true;
    info.Loops = 2;
    EXPECT_EQ(StartSound(4, info).Body, Hex({4, 0, 0x24, 2, 0}));
}

// Packets start at samples 0, 4096 and 8192. Each stores its first sample outright, so 9000
// samples leave 8997 codes, and the + 7 rounds the bits up to whole bytes.
TEST(Adpcm, EncodesCloseToTheSignalAndDecodesItsOwnPackets) {
    std::vector<int16_t> pcm;
    for (int i = 0; i < 9000; ++i)
        pcm.push_back(int16_t(8000 * std::sin(i * 0.05)));
    TBytes data = EncodeAdpcm(pcm, 1, 4);
    // 2 bits + 3 packets of (22 header bits + codes): 9000 samples -> 8997 codes of 4 bits
    EXPECT_EQ(data.size(), size_t((2 + 3 * 22 + 8997 * 4 + 7) / 8));
    std::vector<int16_t> back = DecodeAdpcm(data, 1, pcm.size());
    ASSERT_EQ(back.size(), pcm.size());
    double err = 0;
    // The codec is lossy, so the worst single error is bounded instead: 400 is 5 percent of the
    // 8000 amplitude.
    for (size_t i = 0; i < pcm.size(); ++i)
        err = std::max(err, std::abs(double(back[i]) - pcm[i]));
    EXPECT_LT(err, 400);
    EXPECT_EQ(back[4096], pcm[4096]); // each packet restarts from an exact sample
}

} // namespace
