#pragma once
// Pixels as the engine holds them: 8-bit RGBA in memory order R, G, B, A, rows top to bottom, no
// padding. Decoded bitmaps and layer buffers are premultiplied; straight alpha exists only on the
// way in from a decoder and is converted before anything draws it.

#include <cstdint>
#include <memory>
#include <vector>

namespace sonavel::render {

enum class TAlphaKind : uint8_t { akPremultiplied, akStraight };

struct TBitmap {
    int32_t Width = 0, Height = 0;
    TAlphaKind Alpha = TAlphaKind::akPremultiplied;
    std::vector<uint8_t> Pixels; // Width * Height * 4 bytes
    uint64_t Serial = 0;         // unique per decoded bitmap; back ends key their caches on it

    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint8_t* Row(int32_t y) { return Pixels.data() + size_t(y) * size_t(Width) * 4; }
    const uint8_t* Row(int32_t y) const { return Pixels.data() + size_t(y) * size_t(Width) * 4; }

    // A fresh transparent bitmap with a new serial (sizes must be bounded by the caller).
    static TBitmap Make(int32_t width, int32_t height);
    // Converts straight alpha to premultiplied in place; no-op when already premultiplied.
    void Premultiply();
};

// A fresh serial for bitmaps created elsewhere (thread-safe).
uint64_t NextBitmapSerial();

// Looks bitmap characters up by id for bitmap fills; the movie's character library implements it.
class TBitmapProvider {
public:
    virtual ~TBitmapProvider() = default;
    // Returns the decoded bitmap of character `id`, or null when there is none. UI thread, no blocking.
    virtual std::shared_ptr<const TBitmap> FindBitmap(uint16_t id) const = 0;
};

} // namespace sonavel::render
