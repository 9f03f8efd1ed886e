#include "engine/video/h263_deblock.h"

#include <algorithm>
#include <cstdlib>

#include "engine/swf/bit_reader.h"

namespace sonavel::video {

std::optional<TH263Picture> ParseH263Picture(std::span<const uint8_t> packet) {
    swf::TBitReader r(packet);
    if (r.UBits(17) != 1) return std::nullopt;
    r.UBits(5); // version
    r.UBits(8); // temporal reference
    uint32_t size = r.UBits(3);
    if (size == 0) r.UBits(16);
    else if (size == 1) r.UBits(32);
    TH263Picture p;
    p.Keyframe = r.UBits(2) == 0;
    p.Deblocking = r.UBits(1) != 0;
    p.Quantiser = uint8_t(r.UBits(5));
    if (r.Failed()) return std::nullopt;
    return p;
}

namespace {

// How far an edge step may be evened out, by quantiser: coarser pictures have bigger false edges.
constexpr int KStrength[32] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 7,
                               7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 12};

uint8_t Clip8(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// A small step across the edge is split between its two sides; a big one (a real edge) is left.
int Ramp(int x, int strength) {
    int a = std::abs(x);
    int v = std::max(0, a - std::max(0, 2 * (a - strength)));
    return x < 0 ? -v : v;
}

// Four pixels a b | c d across an edge, `step` apart.
void FilterEdge(uint8_t* p, ptrdiff_t step, int strength) {
    int a = p[-2 * step], b = p[-step], c = p[0], d = p[step];
    // Divisions round down (arithmetic shifts), not toward zero.
    int delta = (a - 4 * b + 4 * c - d) >> 3;
    int d1 = Ramp(delta, strength);
    int limit = std::abs(d1 >> 1);
    int d2 = std::clamp((a - d) >> 2, -limit, limit);
    p[-2 * step] = Clip8(a - d2);
    p[-step] = Clip8(b + d1);
    p[0] = Clip8(c - d1);
    p[step] = Clip8(d + d2);
}

} // namespace

void DeblockPlane(uint8_t* plane, int width, int height, int stride, int quantiser) {
    int strength = KStrength[std::clamp(quantiser, 0, 31)];
    if (strength == 0 || width < 4 || height < 4) return;
    // Edges between rows of blocks first, then between columns.
    for (int y = 8; y + 1 < height; y += 8)
        for (int x = 0; x < width; ++x) FilterEdge(plane + ptrdiff_t(y) * stride + x, stride, strength);
    for (int y = 0; y < height; ++y)
        for (int x = 8; x + 1 < width; x += 8) FilterEdge(plane + ptrdiff_t(y) * stride + x, 1, strength);
}

} // namespace sonavel::video
