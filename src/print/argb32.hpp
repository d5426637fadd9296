#pragma once
// Canvas RGBA bytes to the pixel format cairo draws from.
#include <cstdint>
#include <span>

namespace korva::print {

// Rewrites straight-alpha RGBA bytes (R, G, B, A per pixel) in place as cairo's ARGB32:
// one native-endian 32-bit word per pixel, alpha in the top byte, colour premultiplied
// by alpha with exact rounding. A trailing partial pixel is left as it is.
void rgba_to_argb32_in_place(std::span<std::uint8_t> pixels);

// One channel premultiplied: round(channel × alpha / 255).
constexpr std::uint8_t premultiply(std::uint8_t channel, std::uint8_t alpha) {
  const unsigned product = unsigned{channel} * unsigned{alpha} + 128U;
  return static_cast<std::uint8_t>((product + (product >> 8U)) >> 8U);
}

}  // namespace korva::print
