/*
 * Converts between WAV images and TPcmSound. ReadWavFile loads a whole file into memory and hands
 * it to DecodeWav, which walks the RIFF chunks, remembers the format chunk and returns at the
 * first data chunk after it. Samples are copied as they are, never converted. EncodeWav writes the
 * same layout with a 44-byte header, and both directions go through the byte-by-byte helpers, so
 * header fields do not depend on the machine's byte order.
 */
#include "platform/wav_file.h"

#include <cstring>
#include <fstream>

namespace sonavel {

namespace {

// The top byte is widened to unsigned before its shift; as an int, a byte of 0x80 or more would
// reach the sign bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

int BitsOf(TSampleFormat f) {
    switch (f) {
    case sfU8:
    case sfALaw:
    case sfULaw:
        return 8;
    case sfS16:
        return 16;
    case sfS24:
        return 24;
    case sfS32:
    case sfF32:
        return 32;
    }
    return 16;
}

} // namespace

int TPcmSound::BytesPerFrame() const {
    return BitsOf(Format) / 8 * Channels;
}

// For example, 176400 bytes of 16-bit stereo at 44100 Hz are 4 bytes a frame, so 1.0 second. A
// zero rate or channel count gives 0 instead of a division by zero.
double TPcmSound::Seconds() const {
    return Rate > 0 && Channels > 0 ? double(Data.size()) / BytesPerFrame() / Rate : 0.0;
}

std::optional<TPcmSound> DecodeWav(const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0)
        return std::nullopt;
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    size_t pos = 12;
    // A full 8-byte chunk header must fit, which also keeps size - body from wrapping below zero.
    while (pos + 8 <= size) {
        const uint8_t* chunk = b + pos;
        // Held in 64 bits so that adding the position and padding to a size near 4 GB cannot wrap.
        const uint64_t declared = Le32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (declared < 16 || available < 16) return std::nullopt;
            tag = Le16(b + body);
            channels = Le16(b + body + 2);
            rate = Le32(b + body + 4);
            blockAlign = Le16(b + body + 12);
            bits = Le16(b + body + 14);
            if (tag == 0xFFFE) { // extensible: the real format is the sub-format's first two bytes
                if (declared < 40 || available < 40) return std::nullopt;
                tag = Le16(b + body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return std::nullopt;
            TPcmSound sound;
            if (tag == 1 && bits == 8)
                sound.Format = sfU8;
            else if (tag == 1 && bits == 16)
                sound.Format = sfS16;
            else if (tag == 1 && bits == 24)
                sound.Format = sfS24;
            else if (tag == 1 && bits == 32)
                sound.Format = sfS32;
            else if (tag == 3 && bits == 32)
                sound.Format = sfF32;
            else if (tag == 6 && bits == 8)
                sound.Format = sfALaw;
            else if (tag == 7 && bits == 8)
                sound.Format = sfULaw;
            else
                return std::nullopt;
            if (channels < 1 || channels > 8 || rate < 1000 || rate > 384000) return std::nullopt;
            sound.Rate = static_cast<int>(rate);
            sound.Channels = channels;
            // The header's frame size must agree with the one computed from format and channels,
            // such as 4 for 16-bit stereo.
            if (blockAlign != sound.BytesPerFrame()) return std::nullopt;
            size_t length = static_cast<size_t>(std::min<uint64_t>(declared, available));
            // Drops a partial last frame: with 4-byte frames, 1003 available bytes become 1000.
            length -= length % static_cast<size_t>(sound.BytesPerFrame());
            sound.Data.assign(b + body, b + body + length);
            return sound;
        }
        // Chunks are padded to an even length.
        const uint64_t next = uint64_t(body) + declared + (declared & 1);
        // A 5-byte chunk moves the position on by 14: 8 of header, 5 of body, 1 of padding. Each
        // step is at least 8, so the loop ends.
        if (next > size) break;
        pos = static_cast<size_t>(next);
    }
    return std::nullopt;
}

std::optional<TPcmSound> ReadWavFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A failed tellg gives -1, which must be caught here before the length becomes an unsigned
    // size.
    if (length <= 0 || length > 64 * 1024 * 1024) return std::nullopt;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), length)) return std::nullopt;
    return DecodeWav(bytes);
}

std::vector<uint8_t> EncodeWav(const TPcmSound& sound) {
    std::vector<uint8_t> out;
    const uint32_t dataSize = static_cast<uint32_t>(sound.Data.size());
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes but counts the pad: 1001 data bytes give 36 +
    // 1001 + 1 = 1038.
    Put32(out, 36 + dataSize + (dataSize & 1));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    // These are the tags DecodeWav accepts; the integer formats share tag 1 and are told apart by
    // their bit count.
    Put16(out, sound.Format == sfF32 ? 3 : sound.Format == sfALaw ? 6 : sound.Format == sfULaw ? 7 : 1);
    Put16(out, static_cast<uint16_t>(sound.Channels));
    Put32(out, static_cast<uint32_t>(sound.Rate));
    Put32(out, static_cast<uint32_t>(sound.Rate * sound.BytesPerFrame()));
    Put16(out, static_cast<uint16_t>(sound.BytesPerFrame()));
    Put16(out, static_cast<uint16_t>(BitsOf(sound.Format)));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataSize);
    out.insert(out.end(), sound.Data.begin(), sound.Data.end());
    // The pad byte is counted in the RIFF size but not in the data chunk's own size.
    if (dataSize & 1) out.push_back(0);
    return out;
}

} // namespace sonavel
