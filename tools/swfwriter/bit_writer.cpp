/*
 * Turns numbers, colours and small SWF structures into bytes through one shared state: a buffer of
 * finished bytes plus one byte being filled from its top bit down. Bit fields go through UBits,
 * while byte-sized values go through U8 or Bytes, which first close the open byte. Rect, Matrix
 * and Cxform measure their values with SBitCount, write that width, then the values at that width,
 * and align at both ends.
 */
#include "tools/swfwriter/bit_writer.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace sonavel::swfwriter {

int UBitCount(uint32_t value) {
    int n = 0;
    while (value) {
        ++n;
        value >>= 1;
    }
    return n;
}

// The complement of a negative value has as many significant bits as the value needs besides its
// sign: -4 gives 3, so 2 + 1 = 3 bits, while 4 needs 3 + 1 = 4. Complementing the unsigned form
// also covers INT32_MIN, where negation would overflow.
int SBitCount(int32_t value) {
    if (value == 0) return 0;
    uint32_t magnitude = value < 0 ? ~uint32_t(value) : uint32_t(value);
    return UBitCount(magnitude) + 1;
}

int SBitCount(std::initializer_list<int32_t> values) {
    int n = 0;
    for (int32_t v : values)
        n = std::max(n, SBitCount(v));
    return n;
}

void TBitWriter::U8(uint8_t v) {
    Align();
    FData.push_back(v);
}
void TBitWriter::U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
}
void TBitWriter::U24(uint32_t v) {
    U16(uint16_t(v));
    U8(uint8_t(v >> 16));
}
void TBitWriter::U32(uint32_t v) {
    U16(uint16_t(v));
    U16(uint16_t(v >> 16));
}
void TBitWriter::U64(uint64_t v) {
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}

void TBitWriter::Float32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

// Rebiases the exponent from 127 to 15 and cuts the mantissa from 23 bits to 10 without rounding,
// so 1.0 becomes 0x3C00. Values too large become infinity; a NaN gets a mantissa bit set, or it
// would read as infinity.
void TBitWriter::Float16(float v) {
    uint32_t f;
    std::memcpy(&f, &v, 4);
    uint16_t sign = uint16_t((f >> 16) & 0x8000);
    int32_t exponent = int32_t((f >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = f & 0x7FFFFF;
    uint16_t h;
    if (((f >> 23) & 0xFF) == 0xFF)
        h = uint16_t(sign | 0x7C00 | (mantissa ? 0x200 : 0));
    else if (exponent >= 31)
        h = uint16_t(sign | 0x7C00);
    else if (exponent <= 0) {
        // Subnormal results: the implicit leading 1 is made explicit and shifted down with the
        // mantissa. Below 2^-24 no bit survives and a signed zero is left.
        if (exponent < -10)
            h = sign;
        else
            h = uint16_t(sign | ((mantissa | 0x800000) >> (14 - exponent)));
    } else
        h = uint16_t(sign | (exponent << 10) | (mantissa >> 13));
    U16(h);
}

void TBitWriter::DoubleLE(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
}

void TBitWriter::DoubleAvm1(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U32(uint32_t(bits >> 32));
    U32(uint32_t(bits));
}

// The loop tests v after the shift, so zero still produces one byte. 300 becomes AC 02: the low
// seven bits 2C with the continue bit, then 2.
void TBitWriter::EncodedU32(uint32_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        U8(b);
    } while (v);
}

void TBitWriter::String(std::string_view s) {
    Bytes(s);
    U8(0);
}

void TBitWriter::Bytes(std::span<const uint8_t> bytes) {
    Align();
    FData.insert(FData.end(), bytes.begin(), bytes.end());
}

void TBitWriter::Bytes(std::string_view bytes) {
    Align();
    FData.insert(FData.end(), bytes.begin(), bytes.end());
}

void TBitWriter::UBits(uint32_t value, int count) {
    assert(count >= 0 && count <= 32);
    for (int i = count - 1; i >= 0; --i) {
        // Bits fill the byte from the top: 5 in three bits, written to an empty byte, gives 0xA0.
        FBitBuffer = uint8_t(FBitBuffer | (((value >> i) & 1) << (7 - FBitCount)));
        if (++FBitCount == 8) {
            FData.push_back(FBitBuffer);
            FBitBuffer = 0;
            FBitCount = 0;
        }
    }
}

void TBitWriter::SBits(int32_t value, int count) {
    // A 32-bit shift by 32 is undefined, so full width gets its mask directly. The mask drops the
    // sign extension: -1 in three bits becomes 7.
    uint32_t mask = count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1);
    UBits(uint32_t(value) & mask, count);
}

void TBitWriter::Align() {
    if (FBitCount) {
        FData.push_back(FBitBuffer);
        FBitBuffer = 0;
        FBitCount = 0;
    }
}

void TBitWriter::Rect(const TSwfRect& r) {
    Align();
    int n = SBitCount({r.XMin, r.XMax, r.YMin, r.YMax});
    UBits(uint32_t(n), 5);
    SBits(r.XMin, n);
    SBits(r.XMax, n);
    SBits(r.YMin, n);
    SBits(r.YMax, n);
    Align();
}

void TBitWriter::Matrix(const TSwfMatrix& m) {
    Align();
    Bit(m.HasScale());
    if (m.HasScale()) {
        int n = SBitCount({m.ScaleX, m.ScaleY});
        UBits(uint32_t(n), 5);
        SBits(m.ScaleX, n);
        SBits(m.ScaleY, n);
    }
    Bit(m.HasRotate());
    if (m.HasRotate()) {
        int n = SBitCount({m.Rotate0, m.Rotate1});
        UBits(uint32_t(n), 5);
        SBits(m.Rotate0, n);
        SBits(m.Rotate1, n);
    }
    // Translation has no presence flag. When both parts are zero, n is 0 and just the five-bit
    // width is written.
    int n = SBitCount({m.TranslateX, m.TranslateY});
    UBits(uint32_t(n), 5);
    SBits(m.TranslateX, n);
    SBits(m.TranslateY, n);
    Align();
}

void TBitWriter::Cxform(const TCxform& c, bool withAlpha) {
    Align();
    bool hasAdd = c.HasAdd(withAlpha), hasMult = c.HasMult(withAlpha);
    int n = 0;
    if (hasMult) {
        n = std::max(n, SBitCount({c.RedMul, c.GreenMul, c.BlueMul}));
        if (withAlpha) n = std::max(n, SBitCount(c.AlphaMul));
    }
    if (hasAdd) {
        n = std::max(n, SBitCount({c.RedAdd, c.GreenAdd, c.BlueAdd}));
        if (withAlpha) n = std::max(n, SBitCount(c.AlphaAdd));
    }
    n = std::min(n, 15); // the field is 4 bits wide
    // The add flag comes before the multiply flag, yet the multiply terms come before the add
    // terms.
    Bit(hasAdd);
    Bit(hasMult);
    UBits(uint32_t(n), 4);
    if (hasMult) {
        SBits(c.RedMul, n);
        SBits(c.GreenMul, n);
        SBits(c.BlueMul, n);
        if (withAlpha) SBits(c.AlphaMul, n);
    }
    if (hasAdd) {
        SBits(c.RedAdd, n);
        SBits(c.GreenAdd, n);
        SBits(c.BlueAdd, n);
        if (withAlpha) SBits(c.AlphaAdd, n);
    }
    Align();
}

void TBitWriter::Rgb(TColor c) {
    U8(c.R);
    U8(c.G);
    U8(c.B);
}
void TBitWriter::Rgba(TColor c) {
    Rgb(c);
    U8(c.A);
}
void TBitWriter::Argb(TColor c) {
    U8(c.A);
    Rgb(c);
}

// The offset counts finished bytes; at() throws if the field is not there yet. Size() taken just
// before a byte write gives the right offset, since it counts an open bit byte that the write will
// close.
void TBitWriter::PatchU16(size_t offset, uint16_t v) {
    FData.at(offset) = uint8_t(v);
    FData.at(offset + 1) = uint8_t(v >> 8);
}

void TBitWriter::PatchU32(size_t offset, uint32_t v) {
    PatchU16(offset, uint16_t(v));
    PatchU16(offset + 2, uint16_t(v >> 16));
}

// The reference points into the live buffer, so later writes change it.
const TBytes& TBitWriter::Data() {
    Align();
    return FData;
}

// Align clears the bit state and the swap empties FData, so the writer can be reused from offset
// 0.
TBytes TBitWriter::Take() {
    Align();
    TBytes out;
    out.swap(FData);
    return out;
}

} // namespace sonavel::swfwriter
