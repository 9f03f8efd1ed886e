/*
 * Tests the WAV reader on files built in memory and on the program's own sounds. Header writes
 * everything up to the start of the sample data, and each test then appends samples or cuts bytes
 * off before calling DecodeWav. Accepted files are checked for format, channels, rate and data
 * size, and damaged or unsupported ones must give an empty result. The built-in sounds go through
 * EncodeWav and back, which ties the writer to the reader.
 */
#include <gtest/gtest.h>

#include "platform/cue_sounds.h"
#include "platform/wav_file.h"

namespace sonavel {
namespace {

std::vector<uint8_t> Header(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataSize,
                            bool extensible = false) {
    TPcmSound probe;
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    // Bytes in one frame: 24-bit stereo gives 24 / 8 * 2 = 6.
    const uint16_t block = static_cast<uint16_t>(bits / 8 * channels);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size stays 0 even in files that must decode, so the reader may not rely on it.
    put32(0);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    // An odd-sized chunk before the format: readers must skip its pad byte.
    out.insert(out.end(), {'L', 'I', 'S', 'T'});
    put32(3);
    out.insert(out.end(), {'a', 'b', 'c', 0});
    out.insert(out.end(), {'f', 'm', 't', ' '});
    // The extensible form has 24 bytes more: a 2-byte extension size and the 22 bytes it counts,
    // namely valid bits (2), channel mask (4) and sub-format (16).
    put32(extensible ? 40 : 16);
    put16(extensible ? 0xFFFE : tag);
    put16(channels);
    put32(rate);
    put32(rate * block);
    put16(block);
    put16(bits);
    if (extensible) {
        put16(22);
        put16(bits);
        put32(3);
        // The real format tag moves into the first two bytes of the sub-format. The other 14 are
        // zero here, so the reader must go by the tag alone.
        put16(tag);
        for (int i = 0; i < 14; ++i)
            out.push_back(0);
    }
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(dataSize);
    return out;
}

TEST(DesktopWav, DecodesThePcmFormatsASoundServerPlays) {
    struct TCase {
        uint16_t Tag, Channels, Bits;
        bool Extensible;
        TSampleFormat Format;
    } cases[] = {
        {1, 1, 8, false, sfU8},   {1, 2, 16, false, sfS16}, {1, 2, 24, false, sfS24},
        {1, 1, 32, false, sfS32}, {3, 2, 32, false, sfF32}, {1, 2, 16, true, sfS16},
        {3, 1, 32, true, sfF32},  {6, 1, 8, false, sfALaw}, {7, 2, 8, false, sfULaw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Tag) + "/" + std::to_string(c.Bits) + (c.Extensible ? " ext" : ""));
        const uint32_t frame = c.Bits / 8u * c.Channels;
        auto bytes = Header(c.Tag, c.Channels, 22050, c.Bits, 10 * frame, c.Extensible);
        // Ten whole frames, so nothing is trimmed: 24-bit stereo gives 60 bytes.
        bytes.resize(bytes.size() + 10 * frame, 0x11);
        auto sound = DecodeWav(bytes);
        ASSERT_TRUE(sound);
        EXPECT_EQ(sound->Format, c.Format);
        EXPECT_EQ(sound->Channels, c.Channels);
        EXPECT_EQ(sound->Rate, 22050);
        EXPECT_EQ(sound->Data.size(), 10 * frame);
    }
}

TEST(DesktopWav, RefusesWhatItCannotPlayAndNeverReadsPastTheEnd) {
    // The header promises 4000 bytes but 1003 follow; at 4 bytes a frame the result must be cut to
    // 1000.
    auto truncated = Header(1, 2, 44100, 16, 4000);
    truncated.resize(truncated.size() + 1003, 0); // 250 whole frames and three stray bytes
    auto cut = DecodeWav(truncated);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Data.size(), 1000u);

    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
        Header(2, 1, 44100, 4, 0),  // ADPCM
        Header(1, 0, 44100, 16, 0), // no channels
        Header(1, 1, 10, 16, 0),    // absurd rate
        Header(1, 1, 44100, 12, 0), // odd sample size
    };
    auto noData = Header(1, 1, 44100, 16, 0);
    // Takes off the 8 bytes of the data chunk's name and size, which end the header.
    noData.resize(noData.size() - 8); // the data chunk is missing
    bad.push_back(noData);
    auto shortFormat = Header(1, 1, 44100, 16, 0);
    // RIFF and LIST take 12 bytes each and the format chunk's own header 8, so 40 leaves 8 of its
    // 16 bytes.
    shortFormat.resize(40); // the format chunk is cut
    bad.push_back(shortFormat);
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_FALSE(DecodeWav(bad[i])) << "case " << i;
    EXPECT_FALSE(ReadWavFile("/nonexistent/click.wav"));
}

TEST(DesktopWav, OwnSoundsRoundTripAndHaveTheirLengths) {
    struct TCase {
        TPcmSound Sound;
        double Seconds;
    } cases[] = {{DefaultAlertSound(), 0.2}, {ClickSound(), 0.06}, {ClosingChime(), 0.7}};
    for (const auto& c : cases) {
        EXPECT_NEAR(c.Sound.Seconds(), c.Seconds, 0.001);
        auto back = DecodeWav(EncodeWav(c.Sound));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Data, c.Sound.Data);
        int peak = 0;
        for (size_t i = 0; i + 1 < c.Sound.Data.size(); i += 2)
            peak = std::max(peak, std::abs(int(int16_t(c.Sound.Data[i] | (c.Sound.Data[i + 1] << 8)))));
        EXPECT_GT(peak, 3000) << "audible";
    }
}

} // namespace
} // namespace sonavel
