/*
 * Turns one bitmap tag into a premultiplied bitmap along two paths. Lossless tags are inflated
 * here and unpacked pixel by pixel from palette, 15-bit or 32-bit data. The other kinds go to the
 * image decoder, with JPEG streams normalized first; the result is checked, premultiplied and, for
 * JPEG3 and JPEG4, combined with its separate alpha plane. Pixel data that ends early gives a
 * partial picture where it can, not an error.
 */
#include "engine/render/bitmap_decode.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace sonavel::render {
namespace {

// Inflates a zlib stream into at most `limit` bytes; returns what came out (possibly short).
std::vector<uint8_t> Inflate(const std::vector<uint8_t>& in, size_t limit, bool& complete) {
    // The buffer gets its full size up front, so a stream that would expand further stops at the
    // limit.
    std::vector<uint8_t> out(limit);
    complete = false;
    if (in.empty() || limit == 0) {
        complete = limit == 0;
        out.clear();
        return out;
    }
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // Z_FINISH asks for the whole stream in one call. A damaged or cut-off stream makes it return
    // an error code, yet the bytes written before that point are still counted and returned.
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    complete = produced == limit || rc == Z_STREAM_END;
    out.resize(produced);
    return out;
}

bool StartsWith(const std::vector<uint8_t>& d, std::initializer_list<uint8_t> prefix) {
    if (d.size() < prefix.size()) return false;
    size_t i = 0;
    for (uint8_t b : prefix)
        if (d[i++] != b) return false;
    return true;
}

} // namespace

std::vector<uint8_t> NormalizeJpeg(const std::vector<uint8_t>& data) {
    size_t i = 0;
    // Old authoring tools wrote an end marker and a second start marker before the real one.
    if (StartsWith(data, {0xFF, 0xD9, 0xFF, 0xD8})) i = 4;
    std::vector<uint8_t> out;
    out.reserve(data.size() + 2);
    // The single start marker is written here, which is why those met in the input before the scan
    // can be dropped.
    out.push_back(0xFF);
    out.push_back(0xD8);
    const size_t n = data.size();
    while (i < n) {
        if (data[i] != 0xFF || i + 1 >= n) {
            // Not a marker where one belongs: hand the rest over as it is.
            out.insert(out.end(), data.begin() + ptrdiff_t(i), data.end());
            return out;
        }
        uint8_t m = data[i + 1];
        if (m == 0xFF) { // fill byte
            // Moves on by one byte only, since the second FF may itself begin the real marker.
            ++i;
            continue;
        }
        if (m == 0xD8 || m == 0xD9) { // stray start/end markers between tables and image
            i += 2;
            continue;
        }
        if (m == 0xDA) { // start of scan: everything from here is image data
            out.insert(out.end(), data.begin() + ptrdiff_t(i), data.end());
            return out;
        }
        // These markers stand alone without a length field; the code below would take the bytes
        // after them for a size.
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            out.push_back(0xFF);
            out.push_back(m);
            i += 2;
            continue;
        }
        if (i + 3 >= n) break;
        // The length counts its own two bytes but not the marker: FF DB 00 43 has len 67 and ends
        // at i + 69. Clamping to n keeps a cut-off segment inside the data, and even a length of 0
        // moves on by two bytes, so the loop ends.
        size_t len = (size_t(data[i + 2]) << 8) | data[i + 3];
        size_t end = std::min(n, i + 2 + len);
        out.insert(out.end(), data.begin() + ptrdiff_t(i), data.begin() + ptrdiff_t(end));
        i = end;
    }
    // Reached when no scan was found, as with a stream that holds only tables, so the end marker
    // is supplied here.
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

namespace {

TResult<TBitmap> DecodeLossless(const TBitmapTagData& tag) {
    const bool withAlpha = tag.Kind == TBitmapTagKind::bkLossless2;
    const uint64_t w = tag.Width, h = tag.Height;
    if (w == 0 || h == 0) return Corrupt("bitmap has no pixels");
    // Both sides come from 16-bit fields, so the 64-bit product cannot overflow. The check must
    // stay ahead of the allocations below, which are sized from these numbers.
    if (w * h > kMaxBitmapPixels || w > uint64_t(kMaxBitmapSide) || h > uint64_t(kMaxBitmapSide))
        return LimitExceeded("bitmap of " + std::to_string(w) + "x" + std::to_string(h) +
                             " pixels is larger than the player draws");
    size_t tableBytes = 0, rowBytes = 0;
    switch (tag.Format) {
    case 3:
        // The stored size is one less than the number of colours: 255 means 256 entries, or 768
        // bytes at three bytes each.
        tableBytes = (size_t(tag.ColorTableSize) + 1) * (withAlpha ? 4 : 3);
        // Rows are padded to a multiple of four bytes, so a width of 5 takes 8.
        rowBytes = (w + 3) & ~size_t(3);
        break;
    case 4:
        rowBytes = (w * 2 + 3) & ~size_t(3);
        break;
    case 5:
        rowBytes = w * 4;
        break;
    default:
        return Unsupported("bitmap format " + std::to_string(tag.Format));
    }
    bool complete = false;
    std::vector<uint8_t> raw = Inflate(tag.ImageData, tableBytes + rowBytes * h, complete);
    // Format 3 needs its whole colour table, because the loop reads entries without checking the
    // table's end again; the other formats need at least one byte.
    if (raw.size() < tableBytes + (tag.Format == 3 ? 0 : 1)) return Corrupt("bitmap data could not be inflated");
    // A short stream still shows the rows it holds; the rest stays transparent.
    TBitmap bitmap = TBitmap::Make(int32_t(w), int32_t(h));
    const uint8_t* table = raw.data();
    for (uint64_t y = 0; y < h; ++y) {
        size_t rowStart = tableBytes + y * rowBytes;
        uint8_t* out = bitmap.Row(int32_t(y));
        for (uint64_t x = 0; x < w; ++x, out += 4) {
            uint8_t r = 0, g = 0, b = 0, a = 0;
            switch (tag.Format) {
            case 3: {
                size_t at = rowStart + x;
                // Leaving the switch here keeps r, g, b and a at 0, which makes the pixel
                // transparent.
                if (at >= raw.size()) break;
                size_t index = raw[at];
                // An index beyond the table would read pixel data as a colour or run past the
                // buffer.
                if (index > tag.ColorTableSize) break;
                const uint8_t* c = table + index * (withAlpha ? 4 : 3);
                r = c[0];
                g = c[1];
                b = c[2];
                a = withAlpha ? c[3] : 255;
                break;
            }
            case 4: {
                size_t at = rowStart + x * 2;
                if (at + 1 >= raw.size()) break;
                unsigned v = (unsigned(raw[at]) << 8) | raw[at + 1];
                // Stretches five bits to 0..255: 31 gives 255 and 16 gives 4080 / 31 = 131.
                r = uint8_t(((v >> 10) & 31) * 255 / 31);
                g = uint8_t(((v >> 5) & 31) * 255 / 31);
                b = uint8_t((v & 31) * 255 / 31);
                a = 255;
                break;
            }
            case 5: {
                size_t at = rowStart + x * 4;
                if (at + 3 >= raw.size()) break;
                // Alpha is the first of the four bytes; for plain lossless tags it is ignored and
                // the pixel is opaque.
                a = withAlpha ? raw[at] : 255;
                r = raw[at + 1];
                g = raw[at + 2];
                b = raw[at + 3];
                break;
            }
            }
            // Lossless2 colours are stored premultiplied already; a colour above its alpha is
            // clamped so later arithmetic stays in range.
            out[0] = std::min(r, a);
            out[1] = std::min(g, a);
            out[2] = std::min(b, a);
            out[3] = a;
        }
    }
    bitmap.Alpha = TAlphaKind::akPremultiplied;
    return bitmap;
}

} // namespace

TResult<TBitmap> DecodeBitmapTag(const TBitmapTagData& tag, const std::vector<uint8_t>& jpegTables,
                                 TImageDecoder& decoder) {
    if (tag.Kind == TBitmapTagKind::bkLossless || tag.Kind == TBitmapTagKind::bkLossless2) return DecodeLossless(tag);

    const std::vector<uint8_t>& data = tag.ImageData;
    if (data.empty()) return Corrupt("bitmap has no image data");
    // The leading bytes decide the format, not the tag kind, so PNG and GIF data skip the JPEG
    // clean-up.
    bool isPng = StartsWith(data, {0x89, 'P', 'N', 'G'});
    bool isGif = StartsWith(data, {'G', 'I', 'F', '8'});
    std::vector<uint8_t> bytes;
    if (isPng || isGif) {
        bytes = data;
    } else if (tag.Kind == TBitmapTagKind::bkBits && !jpegTables.empty()) {
        std::vector<uint8_t> joined = jpegTables;
        joined.insert(joined.end(), data.begin(), data.end());
        // Joining can leave the tables' end marker and the image's start marker in the middle;
        // normalizing drops both.
        bytes = NormalizeJpeg(joined);
    } else {
        bytes = NormalizeJpeg(data);
    }
    TResult<TBitmap> decoded = decoder.Decode(bytes.data(), bytes.size(), kMaxBitmapPixels);
    if (!decoded) return decoded.Error();
    TBitmap bitmap = std::move(decoded.Value());
    if (uint64_t(bitmap.Width) * uint64_t(bitmap.Height) > kMaxBitmapPixels)
        return LimitExceeded("bitmap larger than the player draws");
    if (bitmap.Pixels.size() < size_t(bitmap.Width) * size_t(bitmap.Height) * 4) return Corrupt("decoder gave short pixels");
    // This has to come before the alpha plane is applied. Run afterwards on a straight bitmap, it
    // would scale the colours by that plane a second time.
    bitmap.Premultiply();
    if (bitmap.Serial == 0) bitmap.Serial = NextBitmapSerial();

    bool hasAlpha = (tag.Kind == TBitmapTagKind::bkJpeg3 || tag.Kind == TBitmapTagKind::bkJpeg4) &&
                    !tag.AlphaData.empty() && !isPng && !isGif;
    if (hasAlpha) {
        size_t count = size_t(bitmap.Width) * size_t(bitmap.Height);
        bool complete = false;
        // The limit is the pixel count, so the loop below stays inside Pixels, whose size was
        // checked above.
        std::vector<uint8_t> alpha = Inflate(tag.AlphaData, count, complete);
        // Pixels the alpha plane does not reach stay opaque.
        for (size_t i = 0; i < alpha.size(); ++i) {
            uint8_t* p = bitmap.Pixels.data() + i * 4;
            unsigned a = alpha[i];
            p[0] = uint8_t((p[0] * a + 127) / 255);
            p[1] = uint8_t((p[1] * a + 127) / 255);
            p[2] = uint8_t((p[2] * a + 127) / 255);
            p[3] = uint8_t(a);
        }
    }
    return bitmap;
}

} // namespace sonavel::render
