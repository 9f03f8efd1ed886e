#pragma once
// Blend-mode pixel math on premultiplied RGBA: how a layer combines with what lies beneath.

#include <cstddef>
#include <cstdint>

#include "engine/render/paint.h"

namespace sonavel::render {

struct TPremultiplied {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    bool operator==(const TPremultiplied&) const = default;
};

// One pixel: `src` (the layer) over `dst` (the background) in `mode`.
TPremultiplied BlendPixel(TPremultiplied dst, TPremultiplied src, TBlendMode mode);

// Composites a width x height block of `src` onto `dst` (both premultiplied RGBA, rows `stride`
// bytes apart), scaling the source by `alpha` (0..1) first.
void BlendBlock(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src, ptrdiff_t srcStride, int width, int height,
                TBlendMode mode, double alpha);

} // namespace sonavel::render
