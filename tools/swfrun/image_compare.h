#pragma once
// Compares a produced stage picture with an expected one the way the corpus states it: a channel
// value differs when it is more than `tolerance` away; at most `maxOutliers` such values pass.

#include <QImage>
#include <string>

namespace sonavel::swfrun {

struct TImageCheck {
    int Tolerance = 0;
    long MaxOutliers = 0;
};

struct TCompareResult {
    bool Pass = false;
    long Outliers = 0;      // channel values beyond the tolerance
    int LargestDifference = 0;
    std::string Why;        // empty when it passed
};

// Both images are compared as straight RGBA, alpha included.
TCompareResult CompareImages(const QImage& actual, const QImage& expected, const TImageCheck& check);
// A picture of where they differ (red where beyond the tolerance), for the output folder.
QImage DifferenceImage(const QImage& actual, const QImage& expected, int tolerance);

} // namespace sonavel::swfrun
