/*
 * Converts canvas RGBA pixels in place to cairo's premultiplied ARGB32, overwriting each four
 * bytes with one native-endian word.
 */
#include "print/argb32.hpp"

#include <cstring>

namespace korva::print {

void rgba_to_argb32_in_place(std::span<std::uint8_t> pixels) {
  const std::size_t count = pixels.size() / 4;
  std::uint8_t* p = pixels.data();
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    const std::uint8_t alpha = p[3];
    std::uint32_t word = std::uint32_t{alpha} << 24U;
    // Opaque pixels skip the multiply, which by 255 changes nothing; alpha 0 leaves colour zero.
    if (alpha == 255) {
      word |= std::uint32_t{p[0]} << 16U | std::uint32_t{p[1]} << 8U | std::uint32_t{p[2]};
    } else if (alpha != 0) {
      word |= std::uint32_t{premultiply(p[0], alpha)} << 16U |
              std::uint32_t{premultiply(p[1], alpha)} << 8U | premultiply(p[2], alpha);
    }
    std::memcpy(p, &word, sizeof word);
  }
}

}  // namespace korva::print
