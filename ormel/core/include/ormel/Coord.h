#pragma once

namespace omx {

// A position in the drawing's world coordinates (y grows downwards).
struct Coord {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  bool operator==(const Coord& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Coord& o) const { return !(*this == o); }
};

} // namespace omx
