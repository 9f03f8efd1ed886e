/*
 * Turns a SWF file, plain or compressed, into one flat uncompressed byte vector plus its parsed
 * header. DecodeContainer checks the signature and declared length, copies the 8 header bytes,
 * then appends the body directly or through Inflate or InflateLzma. Both decompressors append to
 * the same vector, stop at the size limit and keep partial output when the data is corrupt. The
 * frame fields are read last, because they lie in the part that may be compressed.
 */
#include "engine/swf/container.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "engine/swf/bit_reader.h"

namespace sonavel::swf {

namespace {

constexpr size_t kChunk = 256 * 1024;

// Inflates `in` into `out` (which already holds the 8-byte header) until the stream ends, the
// input runs out or `limit` bytes of output exist. Returns false only when nothing sensible came out.
bool Inflate(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t limit, bool& streamEnded) {
    // The output grows chunk by chunk, since the real size is known only when the stream ends.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(std::min<size_t>(in.size(), 0x7fffffff));
    streamEnded = false;
    for (;;) {
        if (out.size() >= limit) break;
        size_t old = out.size();
        // The last step shrinks to fit the limit: with a limit of 300000 and 8 bytes present, the
        // steps are 262144 and then 37848.
        size_t grow = std::min(kChunk, limit - old);
        out.resize(old + grow);
        // resize may move the buffer, so the output pointer is set again on each pass.
        zs.next_out = out.data() + old;
        zs.avail_out = uInt(grow);
        int rc = inflate(&zs, Z_NO_FLUSH);
        // Drops the part of the chunk that zlib left unfilled, so out.size() again counts real
        // bytes only.
        out.resize(old + (grow - zs.avail_out));
        if (rc == Z_STREAM_END) {
            streamEnded = true;
            break;
        }
        // Corrupt data or input used up: keep what came out so far.
        if (rc != Z_OK) break;
        // Spare output room with no input left means nothing more can come. A full chunk may hide
        // pending output, so that case loops again.
        if (zs.avail_in == 0 && zs.avail_out != 0) break;
    }
    inflateEnd(&zs);
    return true;
}

bool InflateLzma(std::span<const uint8_t> props, std::span<const uint8_t> in, uint64_t bodySize,
                 std::vector<uint8_t>& out, size_t limit, TError& error) {
    // liblzma's .lzma ("alone") format is the five property bytes, the 64-bit size, then the
    // stream; SWF stores the same properties and stream, so build that header in front.
    uint8_t header[13];
    std::memcpy(header, props.data(), 5);
    // The size goes in low byte first: 1000 (0x3E8) becomes E8 03 and six zero bytes.
    for (int i = 0; i < 8; ++i) header[5 + i] = uint8_t(bodySize >> (8 * i));

    lzma_stream ls = LZMA_STREAM_INIT;
    // The second argument caps the decoder's memory use, not its output; the output is capped
    // inside run.
    if (lzma_alone_decoder(&ls, uint64_t(limit)) != LZMA_OK) {
        error = Unsupported("LZMA decoder could not start");
        return false;
    }
    // Feeds one piece of input. True means carry on with the next piece; false means stop, whether
    // at the stream's end, on bad data or on an error, and only `error` tells a hard failure from
    // the rest.
    auto run = [&](const uint8_t* data, size_t size, bool& done) -> bool {
        ls.next_in = data;
        ls.avail_in = size;
        while (ls.avail_in > 0 || done) {
            if (out.size() >= limit) return true;
            size_t old = out.size();
            size_t grow = std::min(kChunk, limit - old);
            out.resize(old + grow);
            ls.next_out = out.data() + old;
            ls.avail_out = grow;
            lzma_ret rc = lzma_code(&ls, done ? LZMA_FINISH : LZMA_RUN);
            out.resize(old + (grow - ls.avail_out));
            if (rc == LZMA_STREAM_END) return false;
            if (rc == LZMA_MEMLIMIT_ERROR || rc == LZMA_MEM_ERROR) {
                error = LimitExceeded("LZMA dictionary too large");
                return false;
            }
            if (rc != LZMA_OK) return false; // corrupt or cut short: keep what came out
            // While finishing there is no input left to end the loop, so a chunk that was not
            // filled ends it.
            if (done && ls.avail_out != 0) return false;
        }
        return true;
    };
    bool done = false;
    bool go = run(header, sizeof header, done);
    // Header and stream go in as two pieces, which spares joining them in a new buffer.
    if (go) go = run(in.data(), in.size(), done);
    if (go) {
        done = true;
        run(nullptr, 0, done);
    }
    lzma_end(&ls);
    // Corrupt data leaves the message empty and so counts as success with partial output.
    return error.Message.empty();
}

} // namespace

TResult<TMovieData> DecodeContainer(std::span<const uint8_t> file, size_t maxBytes) {
    if (file.size() < 8) return Corrupt("file too short for a SWF header");
    TMovieData movie;
    THeader& h = movie.Header;
    if (file[1] != 'W' || file[2] != 'S') return Corrupt("not a SWF file (bad signature)");
    switch (file[0]) {
    case 'F': h.Compression = TCompression::cmNone; break;
    case 'C': h.Compression = TCompression::cmZlib; break;
    case 'Z': h.Compression = TCompression::cmLzma; break;
    default: return Corrupt("not a SWF file (bad signature)");
    }
    h.Version = file[3];
    h.DeclaredLength = uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    if (h.DeclaredLength > maxBytes)
        return LimitExceeded("declared length " + std::to_string(h.DeclaredLength) + " exceeds the limit of " +
                             std::to_string(maxBytes) + " bytes");

    std::vector<uint8_t>& out = movie.Bytes;
    // The declared length is only a claim, so the reservation is also bounded by the file's size:
    // a 1000-byte file declaring 200 MB reserves 1 MiB.
    out.reserve(std::min<size_t>(std::max<size_t>(h.DeclaredLength, 8), std::max<size_t>(file.size() * 8, 1 << 20)));
    out.assign(file.begin(), file.begin() + 8);
    out[0] = 'F';
    if (h.Compression == TCompression::cmNone) {
        if (file.size() > maxBytes) return LimitExceeded("file exceeds the movie size limit");
        out.insert(out.end(), file.begin() + 8, file.end());
    } else if (h.Compression == TCompression::cmZlib) {
        bool ended = false;
        if (!Inflate(file.subspan(8), out, maxBytes, ended)) return Corrupt("zlib stream could not start");
    } else {
        // 17 is the 8-byte header, four bytes that are skipped, and the five LZMA property bytes.
        if (file.size() < 17) return Corrupt("LZMA header cut short");
        // Guards the unsigned subtraction: a declared length of 5 would otherwise wrap to a huge
        // body size.
        uint64_t body = h.DeclaredLength > 8 ? h.DeclaredLength - 8 : 0;
        TError error;
        InflateLzma(file.subspan(12, 5), file.subspan(17), body, out, maxBytes, error);
        if (!error.Message.empty()) return error;
    }
    movie.Truncated = out.size() < h.DeclaredLength;

    // The base of 8 makes Offset() count from the start of the file, so TagsOffset can index
    // movie.Bytes directly.
    TBitReader r(std::span<const uint8_t>(out).subspan(8), 8);
    h.FrameRect = r.Rect();
    h.FrameRateRaw = r.U16();
    h.FrameCount = r.U16();
    if (r.Failed()) return Corrupt("SWF header cut short");
    movie.TagsOffset = r.Offset();
    return movie;
}

} // namespace sonavel::swf
