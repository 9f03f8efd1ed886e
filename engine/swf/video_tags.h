#pragma once
// The embedded-video tags: DefineVideoStream and VideoFrame, parsed into plain structs.

#include <cstdint>
#include <span>

#include "engine/base/result.h"
#include "engine/swf/tag_reader.h"

namespace sonavel::swf {

enum class TVideoCodec : uint8_t {
    vcH263 = 2,          // Sorenson H.263
    vcScreen = 3,        // Screen video 1
    vcVp6 = 4,
    vcVp6Alpha = 5,
    vcScreen2 = 6,
    vcAvc = 7,
};

const char* VideoCodecName(uint8_t codec);

struct TDefineVideoStream {
    uint16_t Id = 0;
    uint16_t FrameCount = 0;
    uint16_t Width = 0;   // pixels
    uint16_t Height = 0;
    uint8_t Deblocking = 0; // 0: as the stream says, 1: off, 2..: on at some strength
    bool Smoothing = false;
    uint8_t Codec = 0;      // TVideoCodec value as stored
};

struct TVideoFrame {
    uint16_t StreamId = 0;
    uint16_t FrameNumber = 0;
    std::span<const uint8_t> Data; // the codec's packet, as stored
};

TResult<TDefineVideoStream> ParseDefineVideoStream(const TTag& tag);
TResult<TVideoFrame> ParseVideoFrame(const TTag& tag);

} // namespace sonavel::swf
