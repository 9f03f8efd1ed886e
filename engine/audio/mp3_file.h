#pragma once
// A whole MP3 file, as a movie's script loads one from the lesson folder: an ID3v2 tag in front
// is skipped, the first MPEG audio frame gives the rate and channels, and the file is decoded
// into a sound like a DefineSound's.

#include <memory>
#include <span>

#include "engine/audio/sound_buffer.h"
#include "engine/base/result.h"

namespace sonavel::audio {

// Any thread. A corrupt error when no MPEG layer III frame is found.
TResult<std::shared_ptr<const TSoundBuffer>> DecodeMp3File(std::span<const uint8_t> bytes);

} // namespace sonavel::audio
