#pragma once
// One embedded video stream's codec: VideoFrame packets in, RGBA pictures out (straight alpha,
// rows top to bottom). Sorenson H.263, Screen video 1 and 2, VP6 and VP6 with alpha; libavcodec
// does the decoding, hidden in the .cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/base/result.h"

namespace sonavel::video {

struct TVideoImage {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgba; // Width * Height * 4, straight alpha
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Largest picture side decoded; bigger ones are refused.
constexpr int32_t KMaxVideoSide = 4096;

class TVideoDecoder {
public:
    virtual ~TVideoDecoder() = default;
    // Decodes the next packet of the stream into `image` (its previous content is the reference
    // for codecs that only send what changed). Same thread as the owner; never blocks.
    virtual TResult<void> Decode(std::span<const uint8_t> packet, TVideoImage& image) = 0;
    // Forgets the reference pictures (before decoding from a keyframe again).
    virtual void Reset() = 0;
};

// `codec` as DefineVideoStream stores it; `deblocking` its 3-bit field (1: off). An unsupported
// error for a codec nothing here decodes.
TResult<std::unique_ptr<TVideoDecoder>> MakeVideoDecoder(uint8_t codec, uint8_t deblocking);

// Whether `packet` can be decoded without the frames before it; nothing when the codec does not
// say (then only the stream's first frame counts as one).
std::optional<bool> IsKeyframe(uint8_t codec, std::span<const uint8_t> packet);

} // namespace sonavel::video
