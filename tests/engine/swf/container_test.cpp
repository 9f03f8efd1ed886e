// The container: the three signatures give the same movie; limits and broken files are refused
// or cut short without reading past the data.
#include <gtest/gtest.h>

#include "engine/swf/container.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

using namespace sonavel;
namespace sw = sonavel::swfwriter;

namespace {

// Builds one movie whose content is the same for each compression, so decoded results can be
// compared byte for byte. The forty labels hold over 800 bytes of text, which gives the
// compressors something to work on and puts the movie well above the 100-byte limit used further
// down.
sw::TBytes SampleMovie(sw::TCompression compression) {
    sw::TSwfWriter w(8, 535, 443, 12.5);
    w.SetCompression(compression);
    w.SetBackground(sw::TColor::Rgb(0x336699));
    for (int i = 0; i < 40; ++i) w.Add(sw::FrameLabel("frame label number " + std::to_string(i)));
    w.ShowFrame();
    return w.Finish();
}

} // namespace

TEST(Container, AllThreeSignaturesGiveTheSameMovie) {
    auto plain = swf::DecodeContainer(SampleMovie(sw::TCompression::cmNone));
    ASSERT_TRUE(plain.Ok()) << plain.Error().Message;
    for (auto c : {sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        auto m = swf::DecodeContainer(SampleMovie(c));
        ASSERT_TRUE(m.Ok()) << m.Error().Message;
        // The comparison covers the signature too. The plain movie starts with 'F', so a
        // compressed one must also start with 'F' once decoded, and only Header.Compression still
        // tells how it was stored.
        EXPECT_EQ(m->Bytes, plain->Bytes);
        EXPECT_FALSE(m->Truncated);
        // The writer and the reader have separate enums, so the value is mapped by hand; another
        // compression in the loop would need its own mapping here.
        EXPECT_EQ(m->Header.Compression, c == sw::TCompression::cmZlib ? swf::TCompression::cmZlib : swf::TCompression::cmLzma);
    }
    const swf::THeader& h = plain->Header;
    EXPECT_EQ(h.Version, 8);
    // The header rectangle is in twips, twenty to a pixel: 535 pixels are 10700 units wide.
    EXPECT_EQ(h.FrameRect.Width(), 535 * 20);
    EXPECT_EQ(h.FrameRect.Height(), 443 * 20);
    EXPECT_DOUBLE_EQ(h.FrameRate(), 12.5);
    EXPECT_EQ(h.FrameCount, 1);
    // The declared length counts the whole uncompressed movie, header included.
    EXPECT_EQ(h.DeclaredLength, plain->Bytes.size());
    EXPECT_EQ(plain->Bytes[0], 'F');
}

TEST(Container, RefusesWhatIsNotAMovie) {
    struct TCase {
        const char* Name;
        sw::TBytes Bytes;
        TErrorKind Kind;
    };
    sw::TBytes huge = SampleMovie(sw::TCompression::cmZlib);
    // Bytes 4 to 7 hold the length, lowest byte first, so these make 0x7fffffff. The rest of the
    // file is intact, so the length alone causes the refusal.
    huge[4] = 0xff, huge[5] = 0xff, huge[6] = 0xff, huge[7] = 0x7f; // ~2 GiB declared
    sw::TBytes headerCut = SampleMovie(sw::TCompression::cmNone);
    // Leaves the eight fixed bytes and two of the rectangle. A width of 10700 alone needs 14 bits
    // besides the sign, so four such fields cannot fit in 16 bits.
    headerCut.resize(10);
    std::vector<TCase> cases = {
        {"empty", {}, TErrorKind::ekCorrupt},
        {"seven bytes", {'F', 'W', 'S', 8, 0, 0, 0}, TErrorKind::ekCorrupt},
        {"bad signature", {'X', 'W', 'S', 8, 20, 0, 0, 0, 0, 0, 0, 0}, TErrorKind::ekCorrupt},
        {"declared length over the limit", huge, TErrorKind::ekLimit},
        {"rectangle cut short", headerCut, TErrorKind::ekCorrupt},
    };
    for (const auto& c : cases) {
        auto m = swf::DecodeContainer(c.Bytes);
        ASSERT_FALSE(m.Ok()) << c.Name;
        EXPECT_EQ(m.Error().Kind, c.Kind) << c.Name << ": " << m.Error().Message;
    }
}

TEST(Container, CompressedBodyCutShortKeepsWhatIsThere) {
    for (auto c : {sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        sw::TBytes bytes = SampleMovie(c);
        // Multiplies before dividing, as 2 / 3 in integers would be 0. The uncompressed first
        // eight bytes survive, so the cut falls in the compressed stream.
        bytes.resize(bytes.size() * 2 / 3);
        auto m = swf::DecodeContainer(bytes);
        ASSERT_TRUE(m.Ok()) << m.Error().Message;
        EXPECT_TRUE(m->Truncated);
        // DeclaredLength keeps the header's value and is not lowered to what was recovered, so the
        // two can be compared to see how much is lost.
        EXPECT_LT(m->Bytes.size(), m->Header.DeclaredLength);
        EXPECT_GT(m->Bytes.size(), m->TagsOffset);
    }
}

TEST(Container, DecompressionStopsAtTheLimitEvenIfTheStreamHoldsMore) {
    sw::TBytes bytes = SampleMovie(sw::TCompression::cmZlib);
    // The same bytes pass with room for 65536 bytes, so the refusal below comes from the limit and
    // not from the data.
    auto m = swf::DecodeContainer(bytes, 64 * 1024);
    ASSERT_TRUE(m.Ok());
    auto small = swf::DecodeContainer(bytes, 100);
    // Declared length beyond this tiny limit: refused before inflating anything.
    ASSERT_FALSE(small.Ok());
    EXPECT_EQ(small.Error().Kind, TErrorKind::ekLimit);
}

TEST(TagReader, WalksShortAndLongHeadersAndStopsAtEnd) {
    sw::TTagList list;
    list.Add(sw::ShowFrameTag());
    list.Add(swf::tcFrameLabel, {'a', 0}, true); // long header for a short body
    // A short header has six bits for the length and 63 marks the long form, so 100 bytes need a
    // long header without being asked for.
    list.Add(swf::tcMetadata, sw::TBytes(100, 'x'));
    list.End();
    list.Add(sw::ShowFrameTag()); // after End: never returned
    sw::TBytes bytes = list.Encode();
    swf::TTagReader reader(bytes, 1000);
    swf::TTag tag;
    // Copies out the code and size, since each Next call fills the same tag again.
    std::vector<std::pair<uint16_t, size_t>> seen;
    while (reader.Next(tag)) seen.emplace_back(tag.Code, tag.Body.size());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(uint16_t(swf::tcShowFrame), size_t(0)));
    EXPECT_EQ(seen[1], std::make_pair(uint16_t(swf::tcFrameLabel), size_t(2)));
    EXPECT_EQ(seen[2], std::make_pair(uint16_t(swf::tcMetadata), size_t(100)));
    // Tells a list closed by its End tag from one that merely ran out of data.
    EXPECT_TRUE(reader.SawEnd());
    EXPECT_FALSE(reader.Trimmed());
}

TEST(TagReader, TrimsATagThatRunsPastTheData) {
    struct TCase {
        const char* Name;
        sw::TBytes Bytes;
        size_t Tags;
        // Trimmed means a body was shortened to the data present and still returned; HeaderCut
        // means too few bytes were left for a header, so no tag came from them.
        bool Trimmed, HeaderCut;
    };
    // Short header declaring 10 bytes with 3 present; long header declaring 4 GiB; a lone byte.
    sw::TBytes shortCut = {uint8_t((swf::tcMetadata << 6) | 10), uint8_t(swf::tcMetadata >> 2), 'a', 'b', 'c'};
    // The low six bits are all ones, so the length is in the next four bytes. Only 'a' follows
    // them, and the body must shrink to that one byte.
    sw::TBytes longCut = {uint8_t((swf::tcMetadata << 6) | 0x3f), uint8_t(swf::tcMetadata >> 2), 0xff, 0xff, 0xff, 0xff, 'a'};
    // The first two bytes make 0x0040, which is code 1 with length 0, a whole tag. The third is
    // half of the next header, so one tag is returned and nothing is trimmed.
    sw::TBytes loneByte = {0x40, 0x00, 0x12};
    for (const TCase& c : {TCase{"short header", shortCut, 1, true, false}, TCase{"long header", longCut, 1, true, false},
                           TCase{"header cut", loneByte, 1, false, true}}) {
        swf::TTagReader reader(c.Bytes, 0);
        swf::TTag tag;
        size_t n = 0;
        while (reader.Next(tag)) {
            ++n;
            // The base passed to the reader is 0, so offsets can be compared directly with the
            // size of the data.
            EXPECT_LE(tag.BodyOffset + tag.Body.size(), c.Bytes.size()) << c.Name;
        }
        EXPECT_EQ(n, c.Tags) << c.Name;
        EXPECT_EQ(reader.Trimmed(), c.Trimmed) << c.Name;
        EXPECT_EQ(reader.HeaderCut(), c.HeaderCut) << c.Name;
    }
}

TEST(TagReader, ErrorsNameTheTagAndOffset) {
    swf::TTag tag;
    tag.Code = swf::tcDefineShape;
    tag.Offset = 0x1f0;
    TError e = swf::TagError(tag, Corrupt("bad"));
    EXPECT_EQ(e.Message, "DefineShape (tag 2) at 0x1f0: bad");
    tag.Code = 250;
    // Only the number is looked for, so the wording used for a code such as 250 may change.
    EXPECT_NE(swf::TagError(tag, Corrupt("x")).Message.find("(tag 250)"), std::string::npos);
}
