#include "engine/audio/sound_buffer.h"

#include <algorithm>

#include "engine/audio/decoder.h"
#include "engine/audio/resampler.h"

namespace sonavel::audio {

TResult<TPcmAtSourceRate> DecodeSoundAtSourceRate(const swf::TDefineSound& sound) {
    auto decoder = MakeSoundDecoder(sound.Format);
    if (!decoder) return decoder.Error();
    TPcmAtSourceRate pcm;
    if (auto ok = (*decoder)->Decode(sound.Data, pcm.Samples); !ok) return ok.Error();
    pcm.Rate = (*decoder)->Rate();
    pcm.Channels = (*decoder)->Channels();
    size_t frames = pcm.Samples.size() / size_t(pcm.Channels);
    // MP3 encoders put silence in front; the sound says how much to skip.
    size_t skip = sound.Format.Codec == swf::TSoundCodec::scMp3 ? size_t(std::max<int>(0, sound.Mp3SeekSamples)) : 0;
    skip = std::min(skip, frames);
    size_t keep = frames - skip;
    if (sound.SampleCount > 0) keep = std::min<size_t>(keep, sound.SampleCount);
    pcm.Samples.erase(pcm.Samples.begin(), pcm.Samples.begin() + long(skip * pcm.Channels));
    pcm.Samples.resize(keep * size_t(pcm.Channels));
    return pcm;
}

TResult<std::shared_ptr<const TSoundBuffer>> DecodeSound(const swf::TDefineSound& sound) {
    auto pcm = DecodeSoundAtSourceRate(sound);
    if (!pcm) return pcm.Error();
    auto buffer = std::make_shared<TSoundBuffer>();
    TResampler resampler(pcm->Rate, pcm->Channels);
    resampler.Convert(pcm->Samples, buffer->Samples);
    resampler.Flush(buffer->Samples);
    // The resampler's length may differ by a sample or two from the exact ratio; keep the exact one.
    size_t frames = size_t((uint64_t(pcm->Samples.size() / pcm->Channels) * KMixRate + pcm->Rate / 2) / pcm->Rate);
    frames = std::min(frames, KMaxSoundFrames);
    buffer->Samples.resize(frames * 2, 0);
    return std::shared_ptr<const TSoundBuffer>(std::move(buffer));
}

} // namespace sonavel::audio
