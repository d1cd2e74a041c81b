#pragma once

namespace omx {

// Width, height and depth of a drawn element, in world units.
struct Size {
  float width = 1.0f;
  float height = 1.0f;
  float depth = 1.0f;

  bool operator==(const Size& o) const {
    return width == o.width && height == o.height && depth == o.depth;
  }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

} // namespace omx
