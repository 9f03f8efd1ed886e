/*
 * Decodes encoded image bytes into a premultiplied RGBA bitmap, checking the pixel count against
 * the caller's limit before and after decoding and returning an error for empty, oversized or
 * undecodable input.
 */
#include "platform/gui/qt_image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cstring>

namespace sonavel::platform {

TResult<render::TBitmap> TQtImageDecoder::Decode(const uint8_t* data, size_t size, uint64_t maxPixels) {
    if (!data || size == 0) return Corrupt("empty image data");
    if (size > size_t(std::numeric_limits<int>::max())) return LimitExceeded("image data too large");
    // Wraps the caller's bytes without copying them, so they must stay alive until the read below
    // is done.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // The size comes from the header, so a huge image is refused before its pixels are allocated.
    // Some formats do not declare one, hence the second check after decoding.
    QSize declared = reader.size();
    if (declared.isValid() && uint64_t(declared.width()) * uint64_t(declared.height()) > maxPixels)
        return LimitExceeded("image of " + std::to_string(declared.width()) + "x" + std::to_string(declared.height()) +
                             " pixels is larger than allowed");
    QImage image = reader.read();
    if (image.isNull()) return Corrupt("image data could not be decoded: " + reader.errorString().toStdString());
    if (uint64_t(image.width()) * uint64_t(image.height()) > maxPixels)
        return LimitExceeded("image larger than allowed");
    image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    render::TBitmap bitmap = render::TBitmap::Make(image.width(), image.height());
    // Copied row by row because the two images may pad their rows differently.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(bitmap.Row(y), image.constScanLine(y), size_t(image.width()) * 4);
    return bitmap;
}

} // namespace sonavel::platform
