#pragma once
// Reading a WAV file into samples the sound server can play as they are. Plain C++.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonavel {

enum TSampleFormat { sfU8, sfS16, sfS24, sfS32, sfF32, sfALaw, sfULaw }; // little-endian, interleaved

struct TPcmSound {
    TSampleFormat Format = sfS16;
    int Rate = 44100;
    int Channels = 1;
    std::vector<uint8_t> Data; // whole frames only

    int BytesPerFrame() const;
    double Seconds() const;
};

// Decodes a RIFF WAVE image: PCM 8/16/24/32 bits, IEEE float 32 bits, A-law and mu-law 8 bits,
// plain or extensible.
// Returns nothing for anything else or for a broken header; a data chunk cut short by the end of
// the file is played as far as it goes. Never reads outside bytes.
std::optional<TPcmSound> DecodeWav(const std::vector<uint8_t>& bytes);

// Reads and decodes the file; nothing if it cannot be read or is not a WAV file it can play.
// Files beyond 64 MB are refused: a cue sound is short.
std::optional<TPcmSound> ReadWavFile(const std::string& path);

// Writes sound as a 16-bit (or as given) PCM WAV image; used by the build's sound generator and tests.
std::vector<uint8_t> EncodeWav(const TPcmSound& sound);

} // namespace sonavel
