#pragma once
// A whole SWF file: header (signature, version, length, stage rectangle, frame rate, frame
// count), the tag list, and the container: plain (FWS), zlib (CWS) or LZMA (ZWS). The output
// depends only on what was added, so the same calls give the same bytes on every run.

#include <cstdint>
#include <optional>

#include "tools/swfwriter/tag_list.h"

namespace sonavel::swfwriter {

enum class TCompression : uint8_t { cmNone, cmZlib, cmLzma };

class TSwfWriter : public TTagList {
public:
    // Stage in pixels; frame rate in frames per second (stored as 8.8 fixed point).
    TSwfWriter(uint8_t version = 10, double widthPx = 550, double heightPx = 400, double frameRate = 24);

    void SetVersion(uint8_t version) { FVersion = version; }
    void SetFrameSizeTwips(const TSwfRect& r) { FFrame = r; }
    void SetFrameSizePixels(double w, double h) { FFrame = TSwfRect::Pixels(0, 0, w, h); }
    void SetFrameRate(double fps) { FRate = uint16_t(std::lround(fps * 256)); }
    void SetFrameRateRaw(uint16_t rate8_8) { FRate = rate8_8; }
    void SetCompression(TCompression c) { FCompression = c; }
    // The header's frame count; by default the number of ShowFrame tags.
    void SetFrameCount(uint16_t n) { FFrameCount = n; }
    // Adds a SetBackgroundColor tag.
    void SetBackground(TColor c);

    uint8_t Version() const { return FVersion; }
    // Character ids handed out from 1 upwards.
    uint16_t NextId() { return FNextId++; }

    TBytes Finish() const;
    // Writes Finish() to a file; false if the file could not be written.
    bool WriteFile(const std::string& path) const;

private:
    uint8_t FVersion;
    TSwfRect FFrame;
    uint16_t FRate;
    TCompression FCompression = TCompression::cmNone;
    std::optional<uint16_t> FFrameCount;
    uint16_t FNextId = 1;
};

// The container step on its own: `body` is everything after the 8-byte header.
TBytes ZlibCompress(std::span<const uint8_t> data);
TBytes LzmaCompressSwf(std::span<const uint8_t> data); // 5 property bytes then the raw stream

} // namespace sonavel::swfwriter
