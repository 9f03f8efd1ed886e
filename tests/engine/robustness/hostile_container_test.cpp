// Hostile movies at the container and tag level: declared sizes the file cannot back, streams
// that decompress without end, tags whose length runs past the file. The engine refuses or trims,
// quickly and within bounded memory.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "engine/swf/container.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "tools/swfwriter/swfwriter.h"

namespace sw = sonavel::swfwriter;
namespace swf = sonavel::swf;
using sonavel::TErrorKind;

namespace {

sw::TBytes SmallMovie(sw::TCompression compression) {
    sw::TSwfWriter w(8, 535, 443, 12);
    w.SetCompression(compression);
    w.SetBackground(sw::TColor::Rgb(0xffffff));
    w.ShowFrame();
    return w.Finish();
}

void SetDeclaredLength(sw::TBytes& file, uint32_t length) {
    for (int i = 0; i < 4; ++i) file[4 + i] = uint8_t(length >> (8 * i));
}

// A compressed container whose body inflates to `bodyBytes` zeros (after a valid header).
sw::TBytes ZlibBomb(size_t bodyBytes, uint32_t declared) {
    sw::TSwfWriter w(8, 535, 443, 12);
    sw::TBytes plain = w.Finish();
    sw::TBytes body(plain.begin() + 8, plain.end() - 2); // header rest, without the End tag
    body.resize(body.size() + bodyBytes, 0);              // zeros read as End tags
    sw::TBytes file{'C', 'W', 'S', 8, 0, 0, 0, 0};
    SetDeclaredLength(file, declared);
    sw::TBytes packed = sw::ZlibCompress(body);
    file.insert(file.end(), packed.begin(), packed.end());
    return file;
}

TEST(HostileContainer, DeclaredGigabytesAreRefusedBeforeAnyAllocation) {
    for (auto compression : {sw::TCompression::cmNone, sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        for (uint32_t declared : {0x40000000u, 0xffffffffu}) {
            sw::TBytes file = SmallMovie(compression);
            SetDeclaredLength(file, declared);
            auto start = std::chrono::steady_clock::now();
            auto movie = swf::DecodeContainer(file);
            auto elapsed = std::chrono::steady_clock::now() - start;
            ASSERT_FALSE(movie.Ok()) << "compression " << int(compression) << " declared " << declared;
            EXPECT_EQ(movie.Error().Kind, TErrorKind::ekLimit);
            EXPECT_NE(movie.Error().Message.find("limit"), std::string::npos) << movie.Error().Message;
            // A refusal, not a decompression run: well under a second even under sanitizers.
            EXPECT_LT(elapsed, std::chrono::seconds(1));
        }
    }
}

TEST(HostileContainer, StreamInflatingPastTheLimitStopsAtTheLimit) {
    constexpr size_t kLimit = 1u << 20;
    // Declares a small movie, really holds four times the limit.
    sw::TBytes file = ZlibBomb(4 * kLimit, 64);
    ASSERT_LT(file.size(), kLimit / 64); // zeros compress a thousandfold
    auto movie = swf::DecodeContainer(file, kLimit);
    ASSERT_TRUE(movie.Ok()) << movie.Error().Message;
    EXPECT_LE(movie->Bytes.size(), kLimit);
    EXPECT_LE(movie->Bytes.capacity(), 2 * kLimit);
}

TEST(HostileContainer, LzmaDictionaryBeyondTheLimitIsRefused) {
    sw::TBytes file = SmallMovie(sw::TCompression::cmLzma);
    // Properties byte, then the dictionary size: claim 4 GiB - 1.
    const uint32_t dictionary = 0xffffffffu;
    for (int i = 0; i < 4; ++i) file[13 + i] = uint8_t(dictionary >> (8 * i));
    auto movie = swf::DecodeContainer(file, 1u << 20);
    ASSERT_FALSE(movie.Ok());
    EXPECT_EQ(movie.Error().Kind, TErrorKind::ekLimit);
}

TEST(HostileContainer, CutShortCompressedBodiesKeepWhatIsThere) {
    for (auto compression : {sw::TCompression::cmZlib, sw::TCompression::cmLzma}) {
        sw::TSwfWriter w(8, 535, 443, 12);
        w.SetCompression(compression);
        sw::TBytes metadata(40000);
        for (size_t i = 0; i < metadata.size(); ++i) metadata[i] = uint8_t('a' + (i * 2654435761u >> 13) % 26);
        w.Add(swf::tcMetadata, metadata);
        w.ShowFrame();
        sw::TBytes file = w.Finish();
        file.resize(file.size() / 2);
        auto movie = swf::DecodeContainer(file);
        ASSERT_TRUE(movie.Ok()) << int(compression) << ": " << movie.Error().Message;
        EXPECT_TRUE(movie->Truncated);
        EXPECT_GT(movie->Bytes.size(), 1000u);
        EXPECT_LT(movie->Bytes.size(), movie->Header.DeclaredLength);
    }
}

TEST(HostileTags, LengthRunningPastTheFileIsTrimmedAndTheWalkEnds) {
    sw::TSwfWriter w(8, 535, 443, 12);
    sw::TBitWriter tag;
    tag.U16(uint16_t(swf::tcDefineShape3 << 6 | 0x3f));
    tag.U32(0x7fffffff); // two gigabytes of shape
    tag.U16(1);          // character id, then the file ends
    w.AddRaw(tag.Take());
    sw::TBytes file = w.Finish();
    auto movie = swf::DecodeContainer(file);
    ASSERT_TRUE(movie.Ok()) << movie.Error().Message;

    std::span<const uint8_t> bytes(movie->Bytes);
    swf::TTagReader reader(bytes.subspan(movie->TagsOffset), movie->TagsOffset);
    swf::TTag t;
    ASSERT_TRUE(reader.Next(t));
    EXPECT_EQ(t.Code, swf::tcDefineShape3);
    EXPECT_TRUE(t.Trimmed);
    EXPECT_EQ(t.DeclaredLength, 0x7fffffffu);
    // The body is what the file holds: the id and the End tag the writer appended, nothing more.
    EXPECT_EQ(t.Body.size(), 4u);
    EXPECT_EQ(t.Body.data() + t.Body.size(), bytes.data() + bytes.size());
    EXPECT_FALSE(reader.Next(t));
    EXPECT_TRUE(reader.Trimmed());
}

TEST(HostileTags, HeaderCutInsideTheLengthField) {
    for (size_t keep : {1u, 2u, 3u, 5u}) {
        sw::TBytes header{uint8_t(0x3f | (swf::tcDefineShape << 6)), uint8_t(swf::tcDefineShape >> 2), 0x10, 0x00, 0x00,
                          0x00};
        std::span<const uint8_t> stream(header.data(), keep);
        swf::TTagReader reader(stream, 0);
        swf::TTag t;
        EXPECT_FALSE(reader.Next(t)) << keep;
        EXPECT_TRUE(reader.HeaderCut()) << keep;
        EXPECT_EQ(reader.Position(), keep);
    }
}

} // namespace
