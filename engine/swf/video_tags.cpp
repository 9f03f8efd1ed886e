/*
 * Reads the video stream definition and its frames into structs; a frame refers to its stream by
 * StreamId, and its packet stays a view into the movie's bytes.
 */
#include "engine/swf/video_tags.h"

#include "engine/swf/bit_reader.h"

namespace sonavel::swf {

const char* VideoCodecName(uint8_t codec) {
    // The stored byte may match no enumerator; it then leaves the switch and gets the fallback
    // name.
    switch (TVideoCodec(codec)) {
    case TVideoCodec::vcH263: return "Sorenson H.263";
    case TVideoCodec::vcScreen: return "Screen video";
    case TVideoCodec::vcVp6: return "VP6";
    case TVideoCodec::vcVp6Alpha: return "VP6 with alpha";
    case TVideoCodec::vcScreen2: return "Screen video 2";
    case TVideoCodec::vcAvc: return "H.264";
    }
    return "unknown video codec";
}

TResult<TDefineVideoStream> ParseDefineVideoStream(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineVideoStream v;
    v.Id = r.U16();
    v.FrameCount = r.U16();
    v.Width = r.U16();
    v.Height = r.U16();
    // Four unused bits, which with three of deblocking and one of smoothing make up a byte.
    r.UBits(4);
    v.Deblocking = uint8_t(r.UBits(3));
    v.Smoothing = r.Bit();
    v.Codec = r.U8();
    if (r.Failed()) return TagError(tag, Corrupt("video stream header cut short"));
    return v;
}

TResult<TVideoFrame> ParseVideoFrame(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TVideoFrame f;
    f.StreamId = r.U16();
    f.FrameNumber = r.U16();
    if (r.Failed()) return TagError(tag, Corrupt("video frame header cut short"));
    // Whatever follows the four header bytes is the packet, and it may be empty.
    f.Data = r.Rest();
    return f;
}

} // namespace sonavel::swf
