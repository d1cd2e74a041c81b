#pragma once

namespace omx {

class ColorProperty;
class DoubleProperty;
class GlGraphInputData;
class IntegerProperty;
class LayoutProperty;
class SizeProperty;
class StringProperty;

// The properties that drawing reads, taken from the rendering data once per
// pass. A geometry or colour role that is empty or holds a property of
// another type reads the stock defaults, so that the drawing code needs no
// test per element; texture and animation frame stay null then.
struct RenderRoles {
  const LayoutProperty* layout = nullptr; // never null
  const SizeProperty* size = nullptr;     // never null
  const ColorProperty* color = nullptr;   // never null
  const StringProperty* texture = nullptr;
  const IntegerProperty* frame = nullptr;
  // The label role, else the graph's "viewLabel"; the graph's "viewArrow";
  // each when it has that type.
  const StringProperty* label = nullptr;
  const IntegerProperty* arrow = nullptr;
  // The opacity role; null when it holds nothing, and every element is
  // drawn whole.
  const DoubleProperty* opacity = nullptr;
};

RenderRoles resolveRenderRoles(const GlGraphInputData& data);

} // namespace omx
