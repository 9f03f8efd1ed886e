/*
 * Assembles a complete SWF from the header settings and the tag bytes collected in the inherited
 * list, and can put it on disk. Finish builds everything after the first 8 bytes, writes
 * signature, version and length uncompressed, then adds the built part plain or through one of the
 * two compressors. It is const and works on copies, so more tags can be added and Finish called
 * again.
 */
#include "tools/swfwriter/swf_writer.h"

#include <cstdio>
#include <lzma.h>
#include <stdexcept>
#include <zlib.h>

namespace sonavel::swfwriter {

// The rate is rounded to 8.8 fixed point: 24 becomes 6144 and 29.97 becomes 7672.
TSwfWriter::TSwfWriter(uint8_t version, double widthPx, double heightPx, double frameRate)
    : FVersion(version), FFrame(TSwfRect::Pixels(0, 0, widthPx, heightPx)),
      FRate(uint16_t(std::lround(frameRate * 256))) {}

void TSwfWriter::SetBackground(TColor c) {
    TBitWriter w;
    w.Rgb(c);
    Add(9, w.Take());
}

TBytes ZlibCompress(std::span<const uint8_t> data) {
    // compressBound gives the worst case, so the output fits; compress2 then sets size to the
    // bytes really used.
    uLongf size = compressBound(uLong(data.size()));
    TBytes out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
        throw std::runtime_error("zlib compression failed");
    out.resize(size);
    return out;
}

TBytes LzmaCompressSwf(std::span<const uint8_t> data) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&strm, &options) != LZMA_OK) throw std::runtime_error("lzma encoder failed");
    TBytes out(data.size() + data.size() / 2 + 1024);
    strm.next_in = data.data();
    strm.avail_in = data.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // One call has to do all the work: if out were too small, r would not be LZMA_STREAM_END and
    // the function would throw.
    lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    size_t produced = out.size() - strm.avail_out;
    // Freed before r is checked, so the throw does not leak the encoder.
    lzma_end(&strm);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma compression failed");
    out.resize(produced);
    // The .lzma header is 5 property bytes and an 8-byte size; the SWF keeps only the properties.
    if (out.size() < 13) throw std::runtime_error("lzma output too short");
    out.erase(out.begin() + 5, out.begin() + 13);
    return out;
}

TBytes TSwfWriter::Finish() const {
    TBitWriter body;
    body.Rect(FFrame);
    body.U16(FRate);
    body.U16(FFrameCount ? *FFrameCount : uint16_t(FrameCount()));
    body.Bytes(Encode());
    TBytes rest = body.Take();

    TBitWriter file;
    const char* signature = FCompression == TCompression::cmZlib   ? "CWS"
                            : FCompression == TCompression::cmLzma ? "ZWS"
                                                                   : "FWS";
    file.Bytes(std::string_view(signature, 3));
    file.U8(FVersion);
    // The length describes the uncompressed file, these 8 bytes included, whatever the
    // compression.
    file.U32(uint32_t(8 + rest.size()));
    switch (FCompression) {
    case TCompression::cmNone:
        file.Bytes(rest);
        break;
    case TCompression::cmZlib:
        file.Bytes(ZlibCompress(rest));
        break;
    case TCompression::cmLzma: {
        TBytes packed = LzmaCompressSwf(rest);
        file.U32(uint32_t(packed.size() - 5)); // the compressed stream without its properties
        file.Bytes(packed);
        break;
    }
    }
    return file.Take();
}

bool TSwfWriter::WriteFile(const std::string& path) const {
    // Built before the file is opened, so an exception from Finish leaves an existing file
    // untouched.
    TBytes bytes = Finish();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that it runs even after a short write; it flushes buffered data, so
    // its failure counts too.
    ok = (std::fclose(f) == 0) && ok;
    return ok;
}

} // namespace sonavel::swfwriter
