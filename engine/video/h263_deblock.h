#pragma once
// Sorenson H.263 pictures: the header fields the player needs (picture type, the encoder's
// deblocking request, the quantiser) and the block-edge smoothing Flash Player applies when
// deblocking is asked for.

#include <cstdint>
#include <optional>
#include <span>

namespace sonavel::video {

struct TH263Picture {
    bool Keyframe = false;
    bool Deblocking = false; // the encoder asks for deblocking
    uint8_t Quantiser = 0;   // 1..31
};

// Nothing when `packet` does not start with a Sorenson picture header.
std::optional<TH263Picture> ParseH263Picture(std::span<const uint8_t> packet);

// Smooths the edges between 8x8 blocks of one plane in place (rows `stride` bytes apart), with a
// strength that grows with `quantiser`.
void DeblockPlane(uint8_t* plane, int width, int height, int stride, int quantiser);

} // namespace sonavel::video
