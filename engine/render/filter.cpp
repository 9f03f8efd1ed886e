#include "engine/render/filter.h"

#include <cmath>

namespace sonavel::render {

TFilterMargin FilterMargin(const TFilter& f) { return {}; }

TFilterMargin FilterMargin(const std::vector<TFilter>& filters) {
    TFilterMargin total;
    for (const TFilter& f : filters) {
        TFilterMargin m = FilterMargin(f);
        total.Left += m.Left;
        total.Top += m.Top;
        total.Right += m.Right;
        total.Bottom += m.Bottom;
    }
    return total;
}

void ApplyFilter(TBitmap& pixels, const TFilter& filter) {}

void ApplyFilters(TBitmap& pixels, const std::vector<TFilter>& filters) {
    for (const TFilter& f : filters) ApplyFilter(pixels, f);
}

TFilter ScaledFilter(const TFilter& filter, double sx, double sy) {
    TFilter f = filter;
    f.BlurX *= sx;
    f.BlurY *= sy;
    f.Distance *= std::sqrt(sx * sy);
    return f;
}

} // namespace sonavel::render
