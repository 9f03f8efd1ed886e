#pragma once
// Writes SWF's little-endian bytes and big-endian bit fields into a growing buffer. Every byte
// write first flushes a partly filled bit byte (SWF aligns byte fields), so bit fields and bytes
// mix the way the file format mixes them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/swfwriter/types.h"

namespace sonavel::swfwriter {

using TBytes = std::vector<uint8_t>;

// Minimal bit counts. UBitCount(0) and SBitCount(0) are 0; SBitCount counts the sign bit.
int UBitCount(uint32_t value);
int SBitCount(int32_t value);
int SBitCount(std::initializer_list<int32_t> values); // enough bits for every value

class TBitWriter {
public:
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U24(uint32_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void S8(int8_t v) { U8(uint8_t(v)); }
    void S16(int16_t v) { U16(uint16_t(v)); }
    void S32(int32_t v) { U32(uint32_t(v)); }
    void Fixed16_16(double v) { S32(Fixed16(v)); }
    void Fixed8_8(double v) { S16(Fixed8(v)); }
    void Float32(float v);
    void Float16(float v);           // IEEE half precision
    void DoubleLE(double v);         // plain little-endian IEEE double
    void DoubleAvm1(double v);       // ActionScript's order: high word first, each word little-endian
    void EncodedU32(uint32_t v);     // 7 bits per byte, low first, high bit = more
    void String(std::string_view s); // bytes then a NUL
    void Bytes(std::span<const uint8_t> bytes);
    void Bytes(std::string_view bytes);

    void UBits(uint32_t value, int count); // count 0..32; value must fit
    void SBits(int32_t value, int count);
    void FBits(int32_t fixed16, int count) { SBits(fixed16, count); }
    void Bit(bool b) { UBits(b ? 1 : 0, 1); }
    void Align(); // pad the current bit byte with zeros

    void Rect(const TSwfRect& r);
    void Matrix(const TSwfMatrix& m);
    void Cxform(const TCxform& c, bool withAlpha);
    void Rgb(TColor c);
    void Rgba(TColor c);
    void Argb(TColor c);

    size_t Size() const { return FData.size() + (FBitCount ? 1 : 0); }
    // Patch a little-endian field already written at `offset`.
    void PatchU16(size_t offset, uint16_t v);
    void PatchU32(size_t offset, uint32_t v);
    const TBytes& Data(); // aligns first
    TBytes Take();        // aligns first and empties the writer

private:
    TBytes FData;
    uint8_t FBitBuffer = 0;
    int FBitCount = 0; // bits used in FBitBuffer
};

} // namespace sonavel::swfwriter
