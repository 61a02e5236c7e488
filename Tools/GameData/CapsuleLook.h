// The prize machine's capsule by capsule rank, shared by the scene content and its run test: a
// ball whose upper half has the rank's colour over a white lower half, a dark band between them.
#pragma once

#include <cstdint>

namespace capsulelook
{
struct Colour
{
    uint8_t r, g, b;
};
// Ranks 1, 2 and 3 of the costume table: red, blue and gold.
inline constexpr int kRanks = 3;
inline constexpr Colour kRankColours[kRanks] = {{214, 64, 64}, {64, 112, 214}, {236, 178, 36}};
inline constexpr Colour kLowerHalf = {250, 250, 250};
inline constexpr Colour kBand = {48, 72, 99};
inline constexpr int kTextureSize = 64;

// The pixel (x, y) of the rank's texture (rows from the bottom), RGBA.
inline void Pixel(int rank, int x, int y, uint8_t* rgba)
{
    const float half = kTextureSize * 0.5f, dx = x + 0.5f - half, dy = y + 0.5f - half;
    const Colour c = dy > 3.0f ? kRankColours[rank - 1] : dy < -3.0f ? kLowerHalf : kBand;
    rgba[0] = c.r;
    rgba[1] = c.g;
    rgba[2] = c.b;
    rgba[3] = dx * dx + dy * dy <= half * half ? 255 : 0;
}
} // namespace capsulelook
