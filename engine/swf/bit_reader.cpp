/*
 * Decodes bytes and bit fields from a span through one shared position. Byte reads go through
 * Need, which drops leftover bits and checks the length; bit reads go through UBits, which loads a
 * byte at a time. Failure is sticky: both paths refuse to read once FFailed is set, and nothing
 * here clears it. The structure readers are built from these, so their statement order is the
 * stream order.
 */
#include "engine/swf/bit_reader.h"

#include <cstring>

namespace sonavel::swf {

// On failure the position jumps to the end, so a short read does not leave later ones to pick up
// the remaining bytes as other fields.
bool TBitReader::Need(size_t count) {
    Align();
    if (FFailed || Remaining() < count) {
        FFailed = true;
        FPos = FData.size();
        return false;
    }
    return true;
}

uint8_t TBitReader::U8() {
    if (!Need(1)) return 0;
    return FData[FPos++];
}

uint16_t TBitReader::U16() {
    if (!Need(2)) return 0;
    uint16_t v = uint16_t(FData[FPos] | (FData[FPos + 1] << 8));
    FPos += 2;
    return v;
}

uint32_t TBitReader::U24() {
    if (!Need(3)) return 0;
    uint32_t v = FData[FPos] | (FData[FPos + 1] << 8) | (uint32_t(FData[FPos + 2]) << 16);
    FPos += 3;
    return v;
}

uint32_t TBitReader::U32() {
    if (!Need(4)) return 0;
    // The top byte is widened to unsigned first, because a byte promotes to int and a shift by 24
    // could reach the sign bit.
    uint32_t v = FData[FPos] | (FData[FPos + 1] << 8) | (FData[FPos + 2] << 16) | (uint32_t(FData[FPos + 3]) << 24);
    FPos += 4;
    return v;
}

uint64_t TBitReader::U64() {
    uint64_t lo = U32();
    uint64_t hi = U32();
    return lo | (hi << 32);
}

float TBitReader::Float32() {
    uint32_t bits = U32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double TBitReader::Float64() {
    // High word first, unlike U64: 1.0 is stored as 00 00 F0 3F 00 00 00 00.
    uint64_t hi = U32();
    uint64_t lo = U32();
    uint64_t bits = (hi << 32) | lo;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

double TBitReader::DoubleLE() {
    uint64_t bits = U64();
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// Widens a half float by moving the exponent bias from 15 to 127: 0x3C00 has exponent 15, which
// becomes 127, giving 1.0. Exponent 31 stays infinity or NaN.
float TBitReader::Float16() {
    uint16_t h = U16();
    uint32_t sign = uint32_t(h >> 15) << 31;
    int exp = (h >> 10) & 0x1f;
    uint32_t mant = h & 0x3ff;
    uint32_t bits;
    if (exp == 0) {
        if (mant == 0) {
            bits = sign;
        } else { // subnormal: normalise
            // Shifts until the implicit leading bit appears: 0x0001 takes ten shifts, so exp ends
            // at -9 and the stored exponent is 103, which is 2^-24.
            exp = 1;
            while (!(mant & 0x400)) {
                mant <<= 1;
                --exp;
            }
            mant &= 0x3ff;
            bits = sign | (uint32_t(exp + 127 - 15) << 23) | (mant << 13);
        }
    } else if (exp == 31) {
        bits = sign | 0x7f800000u | (mant << 13);
    } else {
        bits = sign | (uint32_t(exp + 127 - 15) << 23) | (mant << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Seven bits per byte, lowest group first, with the high bit meaning more follows: AC 02 is 44 +
// (2 << 7) = 300. Of a fifth byte, just the low four bits fit. Past the end U8 gives 0, which ends
// the loop.
uint32_t TBitReader::EncodedU32() {
    uint32_t result = 0;
    for (int i = 0; i < 5; ++i) {
        uint8_t b = U8();
        result |= uint32_t(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) break;
    }
    return result;
}

// Without a NUL, the text up to the end is still returned, but the reader is marked failed.
std::string TBitReader::String() {
    Align();
    size_t start = FPos;
    while (FPos < FData.size() && FData[FPos] != 0) ++FPos;
    std::string s(reinterpret_cast<const char*>(FData.data()) + start, FPos - start);
    if (FPos < FData.size()) ++FPos; // the NUL
    else FFailed = true;
    return s;
}

std::span<const uint8_t> TBitReader::Bytes(size_t count) {
    if (!Need(count)) return {};
    auto s = FData.subspan(FPos, count);
    FPos += count;
    return s;
}

std::span<const uint8_t> TBitReader::Rest() {
    Align();
    auto s = FData.subspan(std::min(FPos, FData.size()));
    FPos = FData.size();
    return s;
}

uint32_t TBitReader::UBits(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) {
        if (FBitCount == 0) {
            if (FFailed || FPos >= FData.size()) {
                FFailed = true;
                return 0;
            }
            // FPos already stands past the buffered byte, so Align just has to forget the
            // remaining bits. They otherwise carry over between calls: from 0xB4, reading 3 then 5
            // bits gives 5 and 20.
            FBitBuffer = FData[FPos++];
            FBitCount = 8;
        }
        --FBitCount;
        v = (v << 1) | ((FBitBuffer >> FBitCount) & 1);
    }
    return v;
}

int32_t TBitReader::SBits(int count) {
    if (count <= 0) return 0;
    uint32_t v = UBits(count);
    // Three bits 110 read as 6 and become -2. A count of 32 needs no extension, and shifting by 32
    // would be undefined.
    if (count < 32 && (v & (1u << (count - 1)))) v |= ~0u << count; // sign-extend
    return int32_t(v);
}

void TBitReader::Seek(size_t position) {
    Align();
    if (position > FData.size()) {
        FFailed = true;
        position = FData.size();
    }
    FPos = position;
}

void TBitReader::Skip(size_t count) {
    Need(count);
    if (!FFailed) FPos += count;
}

TRect TBitReader::Rect() {
    Align();
    // One width, 0 to 31 bits, serves all four fields; a width of 0 reads them as zeros.
    int bits = int(UBits(5));
    TRect r;
    r.XMin = SBits(bits);
    r.XMax = SBits(bits);
    r.YMin = SBits(bits);
    r.YMax = SBits(bits);
    Align();
    return r;
}

TMatrix TBitReader::Matrix() {
    Align();
    TMatrix m;
    // Each optional pair has its own flag and width; a pair that is absent keeps the TMatrix
    // defaults. Translation is in whole units, not 16.16 fractions.
    if (Bit()) {
        int bits = int(UBits(5));
        m.A = FBits(bits);
        m.D = FBits(bits);
    }
    if (Bit()) {
        int bits = int(UBits(5));
        m.B = FBits(bits);
        m.C = FBits(bits);
    }
    int bits = int(UBits(5));
    m.Tx = SBits(bits);
    m.Ty = SBits(bits);
    Align();
    return m;
}

TColorTransform TBitReader::ColorTransform(bool withAlpha) {
    Align();
    TColorTransform c;
    bool hasAdd = Bit();
    bool hasMult = Bit();
    int bits = int(UBits(4));
    // The add flag comes first in the stream, but the multipliers precede the add terms. withAlpha
    // must match the stream, or the following fields are read from the wrong bits.
    if (hasMult) {
        c.RMult = SBits(bits) / 256.0;
        c.GMult = SBits(bits) / 256.0;
        c.BMult = SBits(bits) / 256.0;
        if (withAlpha) c.AMult = SBits(bits) / 256.0;
    }
    if (hasAdd) {
        c.RAdd = SBits(bits);
        c.GAdd = SBits(bits);
        c.BAdd = SBits(bits);
        if (withAlpha) c.AAdd = SBits(bits);
    }
    Align();
    return c;
}

TRgba TBitReader::Rgb() {
    TRgba c;
    c.R = U8();
    c.G = U8();
    c.B = U8();
    return c;
}

TRgba TBitReader::Rgba() {
    TRgba c = Rgb();
    c.A = U8();
    return c;
}

TRgba TBitReader::Argb() {
    TRgba c;
    c.A = U8();
    c.R = U8();
    c.G = U8();
    c.B = U8();
    return c;
}

} // namespace sonavel::swf
