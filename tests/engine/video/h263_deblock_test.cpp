// Block-edge smoothing of Sorenson pictures: a small step between blocks is spread over the four
// pixels beside the edge, more so for coarser quantisers; a step too big to be a block artefact
// is kept; the picture's outer border is never touched.
#include <gtest/gtest.h>

#include <vector>

#include "engine/video/h263_deblock.h"

namespace sonavel::video {
namespace {

// One row through a 16 x 8 plane whose left block is `left` and right block `right`, smoothed.
std::vector<int> SmoothedRow(int left, int right, int quantiser) {
    std::vector<uint8_t> plane(16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) plane[size_t(y * 16 + x)] = uint8_t(x < 8 ? left : right);
    DeblockPlane(plane.data(), 16, 8, 16, quantiser);
    return {plane.begin() + 4 * 16 + 4, plane.begin() + 4 * 16 + 12};
}

TEST(H263Deblock, StepsAcrossBlockEdgesByQuantiser) {
    const struct {
        int Left, Right, Quantiser;
        std::vector<int> Row; // x = 4..11; the edge lies between 7 and 8
    } cases[] = {
        {16, 31, 31, {16, 16, 18, 21, 26, 29, 31, 31}},  // strength 12: spread over four pixels
        {16, 19, 2, {16, 16, 16, 17, 18, 19, 19, 19}},   // strength 1: a step of 3 only
        {16, 31, 2, {16, 16, 16, 16, 31, 31, 31, 31}},   // ... and not one of 15
        {45, 16, 31, {45, 45, 39, 34, 27, 22, 16, 16}},  // downwards, rounding toward minus infinity
        {16, 200, 31, {16, 16, 16, 16, 200, 200, 200, 200}}, // a real edge stays sharp
        {16, 31, 0, {16, 16, 16, 16, 31, 31, 31, 31}},   // no quantiser: nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmoothedRow(c.Left, c.Right, c.Quantiser), c.Row) << c.Left << "->" << c.Right << " q" << c.Quantiser;
}

TEST(H263Deblock, ReadsThePictureHeader) {
    // PSC, version 1, temporal reference 0, size code 2 (CIF), I picture, deblocking on, quantiser 22.
    // Bits: 0000 0000 0000 0000 1 | 00001 | 00000000 | 010 | 00 | 1 | 10110
    const std::vector<uint8_t> packet = {0x00, 0x00, 0x84, 0x01, 0x1B, 0x00, 0x00, 0x00};
    auto p = ParseH263Picture(packet);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->Keyframe);
    EXPECT_TRUE(p->Deblocking);
    EXPECT_EQ(p->Quantiser, 22);
    EXPECT_FALSE(ParseH263Picture(std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
}

} // namespace
} // namespace sonavel::video
