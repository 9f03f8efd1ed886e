// Embedded video: streams made by ffmpeg in each SWF codec it can encode, written into movies with
// the project's SWF writer, read back and decoded; pictures compared with ffmpeg's own decoding,
// and seeking checked to land on the same picture as playing through.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "engine/swf/container.h"
#include "engine/swf/tag_codes.h"
#include "engine/swf/tag_reader.h"
#include "engine/swf/video_tags.h"
#include "engine/video/video_stream.h"
#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags_media.h"

namespace sonavel::video {
namespace {

namespace sw = swfwriter;

std::string Path(const std::string& name) {
    // One folder per test process: ctest runs the cases side by side.
    auto dir = std::filesystem::path(SONAVEL_BINARY_DIR) / "test-video-tmp" / std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}
// The exit status is the only result a caller gets, as the output is discarded; the redirection is
// appended to the end, so `c` should be one plain command.
bool RunTool(const std::string& c) { return std::system((c + " >/dev/null 2>&1").c_str()) == 0; }
// A file that cannot be opened gives an empty vector, from which FlvVideoPackets gets no packets.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// FLV video tag payloads (the frame-type/codec byte removed).
std::vector<std::vector<uint8_t>> FlvVideoPackets(const std::vector<uint8_t>& flv) {
    std::vector<std::vector<uint8_t>> packets;
    // 13 bytes are the 9-byte FLV header and the 4-byte previous-tag size after it; anything
    // shorter holds no tag.
    if (flv.size() < 13) return packets;
    // The header gives its own length, big-endian, in bytes 5 to 8; with a length of 9 the first
    // tag starts at 9 + 4 = 13.
    size_t pos = (size_t(flv[5]) << 24 | flv[6] << 16 | flv[7] << 8 | flv[8]) + 4;
    while (pos + 11 <= flv.size()) {
        size_t size = size_t(flv[pos + 1]) << 16 | flv[pos + 2] << 8 | flv[pos + 3];
        // A tag whose body runs past the end of the file stops the walk; packets found so far are
        // kept.
        if (pos + 11 + size > flv.size()) break;
        // Type 9 is video. The payload starts after the 11-byte tag header and the
        // frame-type/codec byte, so a body of 100 bytes gives a packet of 99, and a body of that
        // one byte is dropped.
        if (flv[pos] == 9 && size > 1) packets.emplace_back(flv.begin() + long(pos + 12), flv.begin() + long(pos + 11 + size));
        pos += 11 + size + 4;
    }
    return packets;
}

// The seeking test depends on the count: 12 frames with a keyframe every 4 make three groups,
// starting at 0, 4 and 8.
constexpr int KW = 96, KH = 64, KFrames = 12;

struct TMovie {
    std::vector<uint8_t> Bytes;
    swf::TMovieData Data;
    std::optional<swf::TDefineVideoStream> Header;
    std::vector<swf::TVideoFrame> Frames;
};

// ffmpeg's test pattern in `codec`, as a movie with one video stream, read back.
TMovie MakeMovie(const std::string& ffmpegCodec, uint8_t swfCodec, const std::string& extra, const std::string& flv) {
    TMovie m;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value; after a failure the steps below still run.
    EXPECT_TRUE(RunTool("ffmpeg -y -f lavfi -i testsrc=size=" + std::to_string(KW) + "x" + std::to_string(KH) +
                        ":rate=12 -frames:v " + std::to_string(KFrames) + " -c:v " + ffmpegCodec + " " + extra + " " + flv));
    auto packets = FlvVideoPackets(ReadBytes(flv));
    // One packet for each picture keeps packet i, movie frame i and ffmpeg's raw frame i the same
    // picture.
    EXPECT_EQ(packets.size(), size_t(KFrames));
    sw::TSwfWriter writer(8, KW, KH, 12);
    writer.Add(sw::DefineVideoStream(1, uint16_t(packets.size()), KW, KH, swfCodec));
    for (size_t i = 0; i < packets.size(); ++i) {
        writer.Add(sw::VideoFrame(1, uint16_t(i), packets[i]));
        writer.ShowFrame();
    }
    m.Bytes = writer.Finish();
    auto data = swf::DecodeContainer(m.Bytes);
    EXPECT_TRUE(data.Ok());
    m.Data = std::move(*data);
    // Taken after the move above, so that the reader walks the bytes held in m.Data.
    std::span<const uint8_t> all(m.Data.Bytes);
    swf::TTagReader reader(all.subspan(m.Data.TagsOffset), m.Data.TagsOffset);
    swf::TTag tag;
    while (reader.Next(tag)) {
        if (tag.Code == swf::tcDefineVideoStream) m.Header = *swf::ParseDefineVideoStream(tag);
        if (tag.Code == swf::tcVideoFrame) m.Frames.push_back(*swf::ParseVideoFrame(tag));
    }
    return m;
}

// Needs m.Header to be set, which the tests assert first. Each call builds a new stream with
// nothing decoded yet, so decode counts start afresh.
TVideoStream StreamOf(const TMovie& m) {
    TVideoStream s(*m.Header);
    for (const auto& f : m.Frames) s.AddFrame(f.FrameNumber, f.Data);
    return s;
}

// Mean and worst channel difference between our RGBA picture and ffmpeg's RGB24 frame `index`.
std::pair<double, int> Compare(const TVideoImage& image, const std::vector<uint8_t>& rgb24, int index) {
    double sum = 0;
    int worst = 0;
    // A reference frame is 96 * 64 * 3 = 18432 bytes, so frame 2 starts at byte 36864.
    size_t base = size_t(index) * KW * KH * 3;
    for (int p = 0; p < KW * KH; ++p)
        for (int c = 0; c < 3; ++c) {
            // Our pixels are 4 bytes apart and ffmpeg's 3; alpha is left out of the comparison.
            int d = std::abs(int(image.Rgba[size_t(p) * 4 + c]) - int(rgb24[base + size_t(p) * 3 + c]));
            sum += d;
            worst = std::max(worst, d);
        }
    return {sum / (KW * KH * 3), worst};
}

class VideoCodecs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunTool("command -v ffmpeg")) GTEST_SKIP() << "ffmpeg makes the video";
    }
};

TEST_F(VideoCodecs, EachCodecDecodesToWhatFfmpegShows) {
    struct TCase {
        const char* Codec;
        uint8_t SwfCodec;
        const char* Extra;
        double MeanLimit;
        int WorstLimit;
    };
    // Screen video is lossless RGB: exact. H.263 goes through YUV: the conversion and chroma
    // upsampling differ slightly from ffmpeg's scaler.
    for (TCase c : {TCase{"flv", 2, "-q:v 3 -g 4", 6.0, 120}, TCase{"flashsv", 3, "-g 4", 0.0, 0},
                    TCase{"flashsv2", 6, "-g 4", 0.0, 0}}) {
        std::string flv = Path(std::string(c.Codec) + ".flv"), raw = Path(std::string(c.Codec) + ".rgb");
        TMovie m = MakeMovie(c.Codec, c.SwfCodec, c.Extra, flv);
        ASSERT_TRUE(m.Header.has_value()) << c.Codec;
        // The reference is decoded from the same FLV, not made from the test pattern again, so
        // encoding loss is on both sides and only decoder differences count.
        ASSERT_TRUE(RunTool("ffmpeg -y -i " + flv + " -f rawvideo -pix_fmt rgb24 " + raw));
        auto reference = ReadBytes(raw);
        ASSERT_EQ(reference.size(), size_t(KW * KH * 3 * KFrames));
        TVideoStream stream = StreamOf(m);
        for (int i = 0; i < KFrames; ++i) {
            const TVideoImage* image = stream.FrameAt(uint16_t(i));
            ASSERT_NE(image, nullptr) << c.Codec << " frame " << i;
            ASSERT_EQ(image->Width, KW);
            ASSERT_EQ(image->Height, KH);
            auto [mean, worst] = Compare(*image, reference, i);
            EXPECT_LE(mean, c.MeanLimit) << c.Codec << " frame " << i;
            EXPECT_LE(worst, c.WorstLimit) << c.Codec << " frame " << i;
        }
    }
}

TEST_F(VideoCodecs, SeekingDecodesFromThePreviousKeyframeAndShowsTheSamePicture) {
    TMovie m = MakeMovie("flv", 2, "-q:v 3 -g 4", Path("seek.flv"));
    ASSERT_TRUE(m.Header.has_value());
    int keys = 0;
    // A packet whose kind cannot be told counts as no keyframe.
    for (const auto& f : m.Frames) keys += IsKeyframe(2, f.Data).value_or(false);
    EXPECT_EQ(keys, 3) << "a keyframe every 4 frames";

    TVideoStream played = StreamOf(m);
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < KFrames; ++i) pictures.push_back(played.FrameAt(uint16_t(i))->Rgba);
    EXPECT_EQ(played.DecodedPackets(), uint64_t(KFrames)) << "playing forward decodes each frame once";

    // A second, fresh stream: it must reach the pictures by its own decoding, not from what
    // `played` has already done.
    TVideoStream jumping = StreamOf(m);
    struct TJump {
        uint16_t To;
        uint64_t Decoded; // packets decoded by this jump
    };
    // 6: from keyframe 4; 7: one more; 2: back to keyframe 0; 9: from keyframe 8; 30: the last frame.
    for (TJump j : {TJump{6, 3}, TJump{7, 1}, TJump{2, 3}, TJump{9, 2}, TJump{9, 0}, TJump{30, 2}}) {
        // The counter is cumulative, so each jump is measured by difference. Frame 6 needs packets
        // 4, 5 and 6; asking for 9 again needs none; 30 is held to frame 11, and coming from 9
        // that takes packets 10 and 11.
        uint64_t before = jumping.DecodedPackets();
        const TVideoImage* image = jumping.FrameAt(j.To);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Rgba, pictures[std::min<int>(j.To, KFrames - 1)]) << "frame " << j.To;
        EXPECT_EQ(jumping.DecodedPackets() - before, j.Decoded) << "frame " << j.To;
    }
}

TEST(VideoErrors, UndecodableStreamsShowNothing) {
    swf::TDefineVideoStream header;
    header.Codec = 9; // no such codec
    TVideoStream unknown(header);
    std::vector<uint8_t> junk(100, 0x55);
    unknown.AddFrame(0, junk);
    EXPECT_EQ(unknown.FrameAt(0), nullptr);
    header.Codec = 4;
    TVideoStream broken(header);
    broken.AddFrame(0, junk);
    broken.AddFrame(1, junk);
    // Asking for the later frame first puts both junk packets on the way to it; the answer must be
    // null, not a blank or partial picture.
    EXPECT_EQ(broken.FrameAt(1), nullptr);
    TVideoStream empty(header);
    EXPECT_EQ(empty.FrameAt(0), nullptr);
}

} // namespace
} // namespace sonavel::video
