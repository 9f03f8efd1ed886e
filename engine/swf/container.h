#pragma once
// The SWF container: the 8-byte signature header (FWS plain, CWS zlib, ZWS LZMA) and the
// uncompressed movie behind it. Decompression is bounded: a declared length beyond the limit is
// refused, and only what the stream really holds is produced.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/geom.h"
#include "engine/base/result.h"

namespace sonavel::swf {

// Largest uncompressed movie the engine accepts (bytes, header included).
constexpr size_t kMaxMovieBytes = 256u * 1024u * 1024u;

enum class TCompression : uint8_t { cmNone, cmZlib, cmLzma };

struct THeader {
    TCompression Compression = TCompression::cmNone;
    uint8_t Version = 0;
    uint32_t DeclaredLength = 0; // as stored: the uncompressed length, header included
    TRect FrameRect;             // the stage, twips
    uint16_t FrameRateRaw = 0;   // 8.8 fixed point as stored
    uint16_t FrameCount = 0;
    double FrameRate() const { return FrameRateRaw / 256.0; }
};

struct TMovieData {
    THeader Header;
    // The whole uncompressed file: the 8-byte header (as if it were FWS) followed by the body, so
    // that offsets into it are the offsets every tool shows for the uncompressed movie.
    std::vector<uint8_t> Bytes;
    size_t TagsOffset = 0;      // where the first tag header starts
    bool Truncated = false;     // the body is shorter than declared (what there is is kept)
};

// Reads the header and decompresses the body. Never reads outside `file`; fails only when not even
// the header can be read or a limit is hit. Any thread; blocks for the decompression.
TResult<TMovieData> DecodeContainer(std::span<const uint8_t> file, size_t maxBytes = kMaxMovieBytes);

} // namespace sonavel::swf
