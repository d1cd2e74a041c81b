/*
 * Holds a colour as four byte channels, opaque black by default, and compares all four, alpha
 * included.
 */
#pragma once

#include <cstdint>

namespace omx {

// An 8-bit RGBA colour.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color& o) const { return !(*this == o); }
};

} // namespace omx
