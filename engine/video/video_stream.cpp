/*
 * Turns sparse, numbered packets into the picture for a requested frame, creating the decoder on
 * first demand. The ordered packet map finds the target, and the last decoded number decides
 * whether to go on, skip ahead or start again from a keyframe. The decoder's state, the picture
 * and that number must move together.
 */
#include "engine/video/video_stream.h"

#include "engine/base/diagnostics.h"

namespace sonavel::video {

void TVideoStream::AddFrame(uint16_t number, std::span<const uint8_t> packet) { FFrames.emplace(number, packet); }

bool TVideoStream::IsKey(std::map<uint16_t, std::span<const uint8_t>>::const_iterator it) const {
    // Counts as a keyframe whatever its bytes say, so the backward search in FrameAt cannot step
    // before the map's start.
    if (it == FFrames.begin()) return true;
    return IsKeyframe(FHeader.Codec, it->second).value_or(false);
}

bool TVideoStream::DecodeOne(uint16_t number, std::span<const uint8_t> packet) {
    ++FDecodedPackets;
    auto ok = FDecoder->Decode(packet, FImage);
    FCurrent = number;
    return ok.Ok();
}

const TVideoImage* TVideoStream::FrameAt(uint16_t number) {
    if (FBroken || FFrames.empty()) return nullptr;
    if (!FDecoder) {
        auto decoder = MakeVideoDecoder(FHeader.Codec, FHeader.Deblocking);
        if (!decoder) {
            FBroken = true;
            ReportOnce("video-codec-" + std::to_string(FHeader.Codec),
                       std::string("video: skipped a ") + swf::VideoCodecName(FHeader.Codec) +
                           " stream: " + decoder.Error().Message);
            return nullptr;
        }
        FDecoder = std::move(*decoder);
    }
    auto target = FFrames.upper_bound(number);
    if (target == FFrames.begin()) return nullptr; // before the first frame
    --target;
    if (FCurrent && *FCurrent == target->first) return FImage.Empty() ? nullptr : &FImage;

    // Forward without a keyframe in between: go on from the current picture.
    auto from = FFrames.end();
    if (FCurrent && *FCurrent < target->first) {
        from = FFrames.upper_bound(*FCurrent);
        // Moves up to the last keyframe on the way: with frames 0, 3, 5 (key) and 8, going from 0
        // to 8 starts at 5 and decodes two packets.
        for (auto it = from; it != std::next(target); ++it)
            if (it != from && IsKey(it)) from = it;
        if (from != FFrames.upper_bound(*FCurrent)) FDecoder->Reset();
    }
    if (from == FFrames.end()) {
        from = target;
        while (!IsKey(from)) --from;
        FDecoder->Reset();
    }
    for (auto it = from; it != std::next(target); ++it) DecodeOne(it->first, it->second);
    return FImage.Empty() ? nullptr : &FImage;
}

} // namespace sonavel::video
