/*
 * Turns pixel data and ready-made JPEG data into bitmap tags. The lossless builder converts RGBA
 * pixels to one of three layouts in a scratch writer, then compresses that as a whole behind a
 * small uncompressed header. The JPEG builders copy their image bytes unchanged and compress only
 * a separate alpha plane. Every tag here asks for the long header, whatever its size.
 */
#include <map>

#include "tools/swfwriter/swf_writer.h"
#include "tools/swfwriter/tags.h"

namespace sonavel::swfwriter {

// Adding 127 before the division rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
// Alpha 255 leaves the colour unchanged and alpha 0 gives 0.
static uint8_t Premultiply(uint8_t c, uint8_t a) {
    return uint8_t((c * a + 127) / 255);
}

TTag DefineBitsLossless(uint16_t id, int width, int height, std::span<const uint8_t> rgba, int version,
                        TLosslessFormat format) {
    const bool alpha = version >= 2;
    size_t count = size_t(width) * size_t(height);
    // There is no bounds check, so rgba must hold at least count * 4 bytes. Version 1 forces alpha
    // to 255 here, before any palette lookup, so pixels that differ only in alpha share one
    // palette entry.
    auto pixel = [&](size_t i) {
        TColor c{rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
        if (!alpha) c.A = 255;
        return c;
    };
    TBitWriter data;
    uint8_t colourTableSize = 0;
    switch (format) {
    case TLosslessFormat::lfRgb32:
        for (size_t i = 0; i < count; ++i) {
            TColor c = pixel(i);
            if (alpha)
                data.Argb({Premultiply(c.R, c.A), Premultiply(c.G, c.A), Premultiply(c.B, c.A), c.A});
            else
                data.Argb({c.R, c.G, c.B, 255});
        }
        break;
    case TLosslessFormat::lfRgb15: {
        // A width of 3 takes 6 bytes of pixels and 2 of padding.
        size_t rowPad = (width % 2) ? 2 : 0; // rows are padded to 32 bits
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                TColor c = pixel(size_t(y) * width + x);
                // Keeps the top five bits of each channel and leaves the top bit clear: (255, 128,
                // 8) becomes 0x7E01. Alpha is not stored in this format, even for version 2.
                uint16_t v = uint16_t(((c.R >> 3) << 10) | ((c.G >> 3) << 5) | (c.B >> 3));
                data.U8(uint8_t(v >> 8)); // big-endian pixels
                data.U8(uint8_t(v));
            }
            for (size_t i = 0; i < rowPad; ++i)
                data.U8(0);
        }
        break;
    }
    case TLosslessFormat::lfColormap8: {
        std::vector<TColor> palette;
        std::map<uint32_t, uint8_t> index;
        std::vector<uint8_t> indices(count);
        for (size_t i = 0; i < count; ++i) {
            TColor c = pixel(i);
            // The key is the straight colour with its alpha; premultiplying waits until the
            // palette is written, so indices are assigned from the unmodified pixels.
            uint32_t key = (uint32_t(c.R) << 24) | (c.G << 16) | (c.B << 8) | c.A;
            auto it = index.find(key);
            if (it == index.end()) {
                if (palette.size() == 256) { // more colours than a palette holds: nearest in order
                    indices[i] = 255;
                    continue;
                }
                it = index.emplace(key, uint8_t(palette.size())).first;
                palette.push_back(c);
            }
            indices[i] = it->second;
        }
        // An image without pixels still gets one entry, because the size is stored minus one and
        // an empty palette would wrap to 255.
        if (palette.empty()) palette.push_back({});
        colourTableSize = uint8_t(palette.size() - 1);
        for (const TColor& c : palette) {
            if (alpha)
                data.Rgba({Premultiply(c.R, c.A), Premultiply(c.G, c.A), Premultiply(c.B, c.A), c.A});
            else
                data.Rgb(c);
        }
        // Rounds the row up to a multiple of four: width 5 gives a stride of 8, with three zero
        // bytes at the end.
        size_t stride = (size_t(width) + 3) & ~size_t(3);
        for (int y = 0; y < height; ++y) {
            for (size_t x = 0; x < stride; ++x)
                data.U8(x < size_t(width) ? indices[size_t(y) * width + x] : 0);
        }
        break;
    }
    }
    TBitWriter w;
    w.U16(id);
    w.U8(uint8_t(format));
    w.U16(uint16_t(width));
    w.U16(uint16_t(height));
    if (format == TLosslessFormat::lfColormap8) w.U8(colourTableSize);
    // Palette and indices go into one zlib stream; the table size stays outside it, so a reader
    // knows where the palette ends.
    w.Bytes(ZlibCompress(data.Data()));
    return TTag{uint16_t(alpha ? 36 : 20), w.Take(), true};
}

TTag JpegTables(std::span<const uint8_t> tables) {
    TBitWriter w;
    w.Bytes(tables);
    return TTag{8, w.Take(), true};
}

TTag DefineBits(uint16_t id, std::span<const uint8_t> jpeg) {
    TBitWriter w;
    w.U16(id);
    w.Bytes(jpeg);
    return TTag{6, w.Take(), true};
}

TTag DefineBitsJpeg2(uint16_t id, std::span<const uint8_t> imageData) {
    TBitWriter w;
    w.U16(id);
    w.Bytes(imageData);
    return TTag{21, w.Take(), true};
}

TTag DefineBitsJpeg3(uint16_t id, std::span<const uint8_t> imageData, std::span<const uint8_t> alpha) {
    TBitWriter w;
    w.U16(id);
    // The size of the image data tells a reader where the compressed alpha begins.
    w.U32(uint32_t(imageData.size()));
    w.Bytes(imageData);
    w.Bytes(ZlibCompress(alpha));
    return TTag{35, w.Take(), true};
}

TTag DefineBitsJpeg4(uint16_t id, std::span<const uint8_t> imageData, std::span<const uint8_t> alpha,
                     double deblocking) {
    TBitWriter w;
    w.U16(id);
    // Counts the image bytes only, not the deblocking field that stands between this size and the
    // data.
    w.U32(uint32_t(imageData.size()));
    w.Fixed8_8(deblocking);
    w.Bytes(imageData);
    w.Bytes(ZlibCompress(alpha));
    return TTag{90, w.Take(), true};
}

} // namespace sonavel::swfwriter
