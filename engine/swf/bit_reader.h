#pragma once
// Reads SWF's little-endian bytes and big-endian bit fields from a bounded span. Reading past the
// end never touches memory outside the span: it sets Failed() and returns zeros, so a parse
// function checks Failed() once at its end instead of after every field.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/base/geom.h"

namespace sonavel::swf {

class TBitReader {
public:
    TBitReader() = default;
    explicit TBitReader(std::span<const uint8_t> data, size_t baseOffset = 0)
        : FData(data), FBase(baseOffset) {}

    // Bytes (each aligns to the next byte first, as SWF requires).
    uint8_t U8();
    uint16_t U16();
    uint32_t U24();
    uint32_t U32();
    int8_t S8() { return int8_t(U8()); }
    int16_t S16() { return int16_t(U16()); }
    int32_t S32() { return int32_t(U32()); }
    uint64_t U64();
    float Float32();
    double Float64();      // ActionScript's doubles: two little-endian words, high word first
    double DoubleLE();     // plain little-endian IEEE double
    float Float16();
    double Fixed16_16() { return S32() / 65536.0; }
    double Fixed8_8() { return S16() / 256.0; }
    uint32_t EncodedU32();
    std::string String();  // NUL-terminated; the NUL is consumed
    std::span<const uint8_t> Bytes(size_t count);
    std::span<const uint8_t> Rest();

    // Bit fields, most significant bit first.
    uint32_t UBits(int count);
    int32_t SBits(int count);
    double FBits(int count) { return SBits(count) / 65536.0; }
    bool Bit() { return UBits(1) != 0; }
    void Align() { FBitCount = 0; }

    // Structures shared by many tags.
    TRect Rect();
    TMatrix Matrix();
    TColorTransform ColorTransform(bool withAlpha);
    TRgba Rgb();
    TRgba Rgba();
    TRgba Argb();

    size_t Position() const { return FPos; }               // within the span
    size_t Offset() const { return FBase + FPos; }          // within the whole file
    size_t Remaining() const { return FPos < FData.size() ? FData.size() - FPos : 0; }
    bool AtEnd() const { return Remaining() == 0; }
    bool Failed() const { return FFailed; }
    void Seek(size_t position);
    void Skip(size_t count);
    std::span<const uint8_t> Data() const { return FData; }

private:
    bool Need(size_t count);

    std::span<const uint8_t> FData;
    size_t FBase = 0;
    size_t FPos = 0;
    uint8_t FBitBuffer = 0;
    int FBitCount = 0; // bits left in FBitBuffer
    bool FFailed = false;
};

} // namespace sonavel::swf
