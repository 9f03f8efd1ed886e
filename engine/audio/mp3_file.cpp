/*
 * Finds the first plausible MPEG layer III header after any ID3v2 tag, builds a sound description
 * from it and hands the bytes from there on to DecodeSound. Decoder errors pass through, while a
 * result without frames is reported as corrupt.
 */
#include "engine/audio/mp3_file.h"

#include "engine/swf/sound_tags.h"

namespace sonavel::audio {

TResult<std::shared_ptr<const TSoundBuffer>> DecodeMp3File(std::span<const uint8_t> bytes) {
    size_t at = 0;
    if (bytes.size() >= 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') {
        // The tag's size is stored seven bits a byte; a footer adds ten more bytes.
        size_t size = size_t(bytes[6] & 0x7F) << 21 | size_t(bytes[7] & 0x7F) << 14 | size_t(bytes[8] & 0x7F) << 7 |
                      size_t(bytes[9] & 0x7F);
        // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the search starts at 267, or 277 with a
        // footer. A size past the end of the data skips the search and ends in the error below.
        at = 10 + size + ((bytes[5] & 0x10) ? 10 : 0);
    }
    static const uint32_t rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    for (; at + 4 <= bytes.size(); ++at) {
        const uint8_t* h = &bytes[at];
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) continue;
        int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3, rateIndex = (h[2] >> 2) & 3, bitrate = h[2] >> 4;
        // Eleven sync bits also turn up in other data, so reserved versions and rates, other
        // layers and unusable bitrate indexes move the search on by one byte.
        if (version == 1 || layer != 1 || rateIndex == 3 || bitrate == 0 || bitrate == 15) continue;
        swf::TDefineSound sound;
        sound.Format.Codec = swf::TSoundCodec::scMp3;
        sound.Format.Rate = rates[version == 3 ? 0 : version == 2 ? 1 : 2][rateIndex];
        sound.Format.Is16Bit = true;
        sound.Format.Stereo = (h[3] >> 6) != 3;
        sound.Data = bytes.subspan(at);
        auto decoded = DecodeSound(sound);
        if (decoded && (*decoded)->Frames() == 0) return Corrupt("no MP3 audio in the file");
        return decoded;
    }
    return Corrupt("no MP3 audio in the file");
}

} // namespace sonavel::audio
