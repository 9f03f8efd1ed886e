/*
 * Reads a counted list of filters, each an id byte followed by a layout that depends on the id.
 * ReadFilterList picks the layout and leaves the part several filters share to ReadBlurAndFlags.
 * No filter stores its length, so each case must consume exactly its own bytes or the next id is
 * read from the wrong place.
 */
#include "engine/swf/filter_list.h"

namespace sonavel::swf {

namespace {

// The flags and the pass count fill one byte either way: three flags and five bits (up to 31
// passes), or four flags and four bits (up to 15).
void ReadBlurAndFlags(TBitReader& r, TFilterData& f, bool withAngle, bool withOnTop) {
    f.BlurX = r.Fixed16_16();
    f.BlurY = r.Fixed16_16();
    if (withAngle) {
        f.Angle = r.Fixed16_16();
        f.Distance = r.Fixed16_16();
    }
    f.Strength = r.Fixed8_8();
    f.Inner = r.Bit();
    f.Knockout = r.Bit();
    f.CompositeSource = r.Bit();
    if (withOnTop) {
        f.OnTop = r.Bit();
        f.Passes = int(r.UBits(4));
    } else {
        f.Passes = int(r.UBits(5));
    }
    r.Align();
}

} // namespace

std::vector<TFilterData> ReadFilterList(TBitReader& r) {
    std::vector<TFilterData> filters;
    uint8_t count = r.U8();
    for (int i = 0; i < count && !r.Failed(); ++i) {
        TFilterData f;
        uint8_t id = r.U8();
        if (id > 7) break; // unknown layout: nothing after it can be read
        f.Id = TFilterId(id);
        switch (f.Id) {
        case TFilterId::fiDropShadow:
            f.Color = r.Rgba();
            ReadBlurAndFlags(r, f, true, false);
            break;
        case TFilterId::fiBlur:
            f.BlurX = r.Fixed16_16();
            f.BlurY = r.Fixed16_16();
            f.Passes = int(r.UBits(5));
            r.UBits(3);
            r.Align();
            break;
        case TFilterId::fiGlow:
            f.Color = r.Rgba();
            ReadBlurAndFlags(r, f, false, false);
            break;
        case TFilterId::fiBevel:
            // Files hold the highlight colour first, whatever the format's documents say.
            f.HighlightColor = r.Rgba();
            f.Color = r.Rgba(); // shadow
            ReadBlurAndFlags(r, f, true, true);
            break;
        case TFilterId::fiGradientGlow:
        case TFilterId::fiGradientBevel: {
            uint8_t n = r.U8();
            f.Gradient.resize(n);
            // All colours come before all ratios, hence two loops: two stops are 8 colour bytes,
            // then 2 ratio bytes.
            for (auto& s : f.Gradient) s.Color = r.Rgba();
            for (auto& s : f.Gradient) s.Ratio = r.U8();
            ReadBlurAndFlags(r, f, true, true);
            break;
        }
        case TFilterId::fiConvolution: {
            f.MatrixX = r.U8();
            f.MatrixY = r.U8();
            f.Divisor = r.Float32();
            f.Bias = r.Float32();
            size_t n = size_t(f.MatrixX) * f.MatrixY;
            // Checked before the resize, so memory is taken only for values the data can hold; a 3
            // by 3 matrix needs 36 bytes.
            if (n * 4 > r.Remaining()) {
                r.Skip(r.Remaining() + 1); // marks the reader failed
                // Leaves only the switch; the Failed() test below then ends the loop.
                break;
            }
            f.Matrix.resize(n);
            for (auto& v : f.Matrix) v = r.Float32();
            f.DefaultColor = r.Rgba();
            r.UBits(6);
            f.Clamp = r.Bit();
            f.PreserveAlpha = r.Bit();
            break;
        }
        case TFilterId::fiColorMatrix:
            for (auto& v : f.ColorMatrix) v = r.Float32();
            break;
        case TFilterId::fiDisplacementMap: break; // not a file's
        }
        // A filter that was only partly read is not added; those before it are still returned.
        if (r.Failed()) break;
        filters.push_back(std::move(f));
    }
    return filters;
}

} // namespace sonavel::swf
