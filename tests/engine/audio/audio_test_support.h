#pragma once
// Shared by the audio tests: temporary files, running the reference tools (sox, ffmpeg, lame),
// FLV packets in and out (ffmpeg's container for the SWF codecs), and reading a written movie's
// tags back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/swf/container.h"
#include "engine/swf/tag_reader.h"
#include "tools/swfwriter/swf_writer.h"

namespace sonavel::audiotest {

// One folder per test process: ctest runs the cases of this executable side by side.
inline std::filesystem::path TempDir() {
    auto dir = std::filesystem::path(SONAVEL_BINARY_DIR) / "test-audio-tmp" / std::to_string(getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string Path(const std::string& name) { return (TempDir() / name).string(); }

inline bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool HaveTool(const std::string& tool) { return RunTool("command -v " + tool); }

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::string& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::vector<int16_t> ReadS16(const std::string& path) {
    auto bytes = ReadBytes(path);
    std::vector<int16_t> s(bytes.size() / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return s;
}

// The payloads of an FLV file's audio tags (the first byte, the format byte, removed).
inline std::vector<std::vector<uint8_t>> FlvAudioPackets(const std::vector<uint8_t>& flv) {
    std::vector<std::vector<uint8_t>> packets;
    if (flv.size() < 13) return packets;
    size_t pos = (size_t(flv[5]) << 24 | flv[6] << 16 | flv[7] << 8 | flv[8]) + 4;
    while (pos + 11 <= flv.size()) {
        uint8_t type = flv[pos];
        size_t size = size_t(flv[pos + 1]) << 16 | flv[pos + 2] << 8 | flv[pos + 3];
        if (pos + 11 + size > flv.size()) break;
        if (type == 8 && size > 1) packets.emplace_back(flv.begin() + long(pos + 12), flv.begin() + long(pos + 11 + size));
        pos += 11 + size + 4;
    }
    return packets;
}

// An FLV file with one audio tag holding `payload`; `formatByte` is FLV's sound format byte.
inline std::vector<uint8_t> FlvWithAudio(uint8_t formatByte, std::span<const uint8_t> payload) {
    std::vector<uint8_t> f = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0};
    size_t size = payload.size() + 1;
    f.insert(f.end(), {8, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), 0, 0, 0, 0, 0, 0, 0, formatByte});
    f.insert(f.end(), payload.begin(), payload.end());
    size_t prev = size + 11;
    f.insert(f.end(), {uint8_t(prev >> 24), uint8_t(prev >> 16), uint8_t(prev >> 8), uint8_t(prev)});
    return f;
}

// A written movie read back: its uncompressed bytes and tags (bodies point into Movie.Bytes).
struct TReadBack {
    swf::TMovieData Movie;
    std::vector<swf::TTag> Tags;
    const swf::TTag* Find(uint16_t code, size_t nth = 0) const {
        for (const auto& t : Tags)
            if (t.Code == code && nth-- == 0) return &t;
        return nullptr;
    }
};

inline TReadBack ReadBack(const std::vector<uint8_t>& file) {
    TReadBack r;
    auto movie = swf::DecodeContainer(file);
    EXPECT_TRUE(movie.Ok());
    if (!movie) return r;
    r.Movie = std::move(*movie);
    std::span<const uint8_t> all(r.Movie.Bytes);
    swf::TTagReader reader(all.subspan(r.Movie.TagsOffset), r.Movie.TagsOffset);
    swf::TTag tag;
    while (reader.Next(tag)) r.Tags.push_back(tag);
    return r;
}

} // namespace sonavel::audiotest
