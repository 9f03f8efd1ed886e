/*
 * Picks the decoder family for a sound format: both PCM byte orders share one decoder, ADPCM has
 * its own, and the other listed codecs go to the codec library. A codec value outside the list
 * becomes an Unsupported error carrying its number.
 */
#include "engine/audio/decoder.h"

namespace sonavel::audio {

TResult<std::unique_ptr<TSoundDecoder>> MakeSoundDecoder(const swf::TSoundFormat& format) {
    using swf::TSoundCodec;
    switch (format.Codec) {
    case TSoundCodec::scPcmNative:
    case TSoundCodec::scPcmLittle: return MakePcmDecoder(format);
    case TSoundCodec::scAdpcm: return MakeAdpcmDecoder(format);
    case TSoundCodec::scMp3:
    case TSoundCodec::scNellymoser16k:
    case TSoundCodec::scNellymoser8k:
    case TSoundCodec::scNellymoser:
    case TSoundCodec::scAlaw:
    case TSoundCodec::scMulaw:
    case TSoundCodec::scSpeex:
    case TSoundCodec::scAac: return MakeCodecDecoder(format);
    }
    return Unsupported(std::string("sound codec ") + std::to_string(int(format.Codec)));
}

} // namespace sonavel::audio
