#pragma once
// The frames of one embedded video stream and the picture for any frame number: played forward
// it decodes each new frame once; after a jump it decodes from the keyframe at or before the
// target, as the codecs only send what changed since.

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "engine/swf/video_tags.h"
#include "engine/video/video_decoder.h"

namespace sonavel::video {

class TVideoStream {
public:
    explicit TVideoStream(const swf::TDefineVideoStream& header) : FHeader(header) {}

    const swf::TDefineVideoStream& Header() const { return FHeader; }
    // A VideoFrame's packet (its bytes outlive the stream). The first one of a number is kept.
    void AddFrame(uint16_t number, std::span<const uint8_t> packet);
    size_t FrameCount() const { return FFrames.size(); }

    // The picture at frame `number` (or the last frame before it that exists); null when there
    // is none or the codec cannot be decoded (reported once). UI thread.
    const TVideoImage* FrameAt(uint16_t number);
    // Packets decoded so far (to see that seeking decodes only what it must).
    uint64_t DecodedPackets() const { return FDecodedPackets; }

private:
    bool IsKey(std::map<uint16_t, std::span<const uint8_t>>::const_iterator it) const;
    bool DecodeOne(uint16_t number, std::span<const uint8_t> packet);

    swf::TDefineVideoStream FHeader;
    std::map<uint16_t, std::span<const uint8_t>> FFrames;
    std::unique_ptr<TVideoDecoder> FDecoder;
    bool FBroken = false;
    TVideoImage FImage;
    std::optional<uint16_t> FCurrent; // the frame FImage shows
    uint64_t FDecodedPackets = 0;
};

} // namespace sonavel::video
