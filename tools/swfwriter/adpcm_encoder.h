#pragma once
// SWF ADPCM: a 2-bit code size (bits per code minus 2), then packets of 4096 sample frames, each
// starting with a 16-bit sample and a 6-bit step index per channel. The encoder tries every code
// against the decoder's own arithmetic, so what a player decodes is the closest ADPCM can get.

#include <cstdint>
#include <span>
#include <vector>

#include "tools/swfwriter/bit_writer.h"

namespace sonavel::swfwriter {

// `samples` interleaved 16-bit PCM; `bitsPerCode` 2..5.
TBytes EncodeAdpcm(std::span<const int16_t> samples, int channels, int bitsPerCode = 4);
// The matching decoder, for checking what an encoding sounds like; stops at `frameLimit` frames.
std::vector<int16_t> DecodeAdpcm(std::span<const uint8_t> data, int channels, size_t frameLimit = SIZE_MAX);

} // namespace sonavel::swfwriter
