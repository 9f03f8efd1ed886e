/*
 * Judges a produced picture against an expected one, byte by byte, and can draw where they differ.
 * Both functions first bring the images to one four-byte layout, so the same offset means the same
 * channel in each.
 */
#include "tools/swfrun/image_compare.h"

#include <algorithm>
#include <cstdlib>

namespace sonavel::swfrun {

TCompareResult CompareImages(const QImage& actualIn, const QImage& expectedIn, const TImageCheck& check) {
    TCompareResult r;
    // A size mismatch fails before any pixel is read, leaving Outliers and LargestDifference at 0.
    if (actualIn.size() != expectedIn.size()) {
        r.Why = "size " + std::to_string(actualIn.width()) + "x" + std::to_string(actualIn.height()) +
                " differs from the expected " + std::to_string(expectedIn.width()) + "x" +
                std::to_string(expectedIn.height());
        return r;
    }
    QImage a = actualIn.convertToFormat(QImage::Format_RGBA8888);
    QImage e = expectedIn.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* pa = a.constScanLine(y);
        const uint8_t* pe = e.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            int d = std::abs(int(pa[i]) - int(pe[i]));
            r.LargestDifference = std::max(r.LargestDifference, d);
            // Counts channels, not pixels, so one pixel can add up to four. With tolerance 2, 100
            // against 103 counts and 100 against 102 does not.
            if (d > check.Tolerance) ++r.Outliers;
        }
    }
    r.Pass = r.Outliers <= check.MaxOutliers;
    if (!r.Pass)
        r.Why = std::to_string(r.Outliers) + " channel values beyond tolerance " + std::to_string(check.Tolerance) +
                " (allowed " + std::to_string(check.MaxOutliers) + ", largest difference " +
                std::to_string(r.LargestDifference) + ")";
    return r;
}

QImage DifferenceImage(const QImage& actualIn, const QImage& expectedIn, int tolerance) {
    QImage a = actualIn.convertToFormat(QImage::Format_RGBA8888);
    QImage e = expectedIn.convertToFormat(QImage::Format_RGBA8888);
    QImage out(a.size(), QImage::Format_RGBA8888);
    if (a.size() != e.size()) {
        out.fill(Qt::red);
        return out;
    }
    for (int y = 0; y < a.height(); ++y) {
        const uint8_t* pa = a.constScanLine(y);
        const uint8_t* pe = e.constScanLine(y);
        uint8_t* po = out.scanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            // One channel beyond the tolerance is enough to mark the whole pixel, alpha included.
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(pa[x * 4 + c]) - int(pe[x * 4 + c])));
            // The expected picture shows through at a quarter of its average brightness (white
            // gives 765 / 12 = 63), so red marks stand out.
            uint8_t grey = uint8_t((pe[x * 4] + pe[x * 4 + 1] + pe[x * 4 + 2]) / 12);
            bool bad = worst > tolerance;
            po[x * 4 + 0] = bad ? 255 : grey;
            po[x * 4 + 1] = bad ? 0 : grey;
            po[x * 4 + 2] = bad ? 0 : grey;
            // Opaque throughout, so pixels that differ only in alpha stay visible too.
            po[x * 4 + 3] = 255;
        }
    }
    return out;
}

} // namespace sonavel::swfrun
