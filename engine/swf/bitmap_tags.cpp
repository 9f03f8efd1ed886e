/*
 * Splits a bitmap tag into its header fields and raw image and alpha bytes, without decoding the
 * pixels. The tag code selects the layout, and a TBitReader supplies the fields in stream order.
 */
#include "engine/swf/bitmap_tags.h"

#include "engine/swf/tag_codes.h"

namespace sonavel::swf {

TResult<TDefineBitmap> ParseDefineBitmap(const TTag& tag) {
    TBitReader r(tag.Body, tag.BodyOffset);
    TDefineBitmap b;
    b.CharacterId = r.U16();
    switch (tag.Code) {
    case tcDefineBits:
        b.Format = TBitmapFormat::bfBits;
        b.ImageData = r.Rest();
        break;
    case tcDefineBitsJpeg2:
        b.Format = TBitmapFormat::bfJpeg2;
        b.ImageData = r.Rest();
        break;
    case tcDefineBitsJpeg3:
    case tcDefineBitsJpeg4: {
        b.Format = tag.Code == tcDefineBitsJpeg3 ? TBitmapFormat::bfJpeg3 : TBitmapFormat::bfJpeg4;
        uint32_t alphaOffset = r.U32();
        // An 8.8 fixed-point value: 0x0180 gives 1.5. It is read before the image bytes, so
        // alphaOffset counts from after it.
        if (tag.Code == tcDefineBitsJpeg4) b.Deblocking = r.U16() / 256.0;
        if (r.Failed()) return TagError(tag, Corrupt("bitmap header cut short"));
        if (alphaOffset > r.Remaining()) {
            // The image runs past the tag: keep what is there, no alpha plane.
            b.ImageData = r.Rest();
            break;
        }
        b.ImageData = r.Bytes(alphaOffset);
        b.AlphaData = r.Rest();
        break;
    }
    case tcDefineBitsLossless:
    case tcDefineBitsLossless2:
        b.Format = tag.Code == tcDefineBitsLossless ? TBitmapFormat::bfLossless : TBitmapFormat::bfLossless2;
        b.LosslessFormat = r.U8();
        b.Width = r.U16();
        b.Height = r.U16();
        if (b.LosslessFormat == 3) b.ColorTableSize = r.U8();
        // Checked before the format, since a cut-short header reads as 0 and would be reported as
        // an unsupported format instead.
        if (r.Failed()) return TagError(tag, Corrupt("bitmap header cut short"));
        if (b.LosslessFormat < 3 || b.LosslessFormat > 5)
            return TagError(tag, Unsupported("lossless bitmap format " + std::to_string(b.LosslessFormat)));
        b.ImageData = r.Rest();
        break;
    default: return TagError(tag, Corrupt("not a bitmap tag"));
    }
    // Rest does not fail on an empty remainder, so this is what catches a JPEG tag too short for
    // its character id.
    if (r.Failed()) return TagError(tag, Corrupt("bitmap tag cut short"));
    return b;
}

} // namespace sonavel::swf
