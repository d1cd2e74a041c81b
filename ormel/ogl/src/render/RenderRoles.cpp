/*
 * Chooses the properties a drawing pass reads, once, so that the element loops need not look them
 * up. Layout, size and colour fall back to shared defaults, the label falls back to a property of
 * the graph, and the arrow comes from the graph alone.
 */
#include "RenderRoles.h"

#include <ormel/ColorProperty.h>
#include <ormel/DoubleProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>

namespace omx {

RenderRoles resolveRenderRoles(const GlGraphInputData& data) {
  // Unbound properties that nobody writes: they read their defaults for every id.
  static const LayoutProperty defaultLayout(nullptr);
  // Function statics are built once and outlive the returned roles, which hold plain pointers to
  // them.
  static const SizeProperty defaultSize(nullptr);
  static const ColorProperty defaultColor(nullptr);

  RenderRoles roles;
  roles.layout = data.getElementLayout();
  if (!roles.layout)
    roles.layout = &defaultLayout;
  roles.size = data.getElementSize();
  if (!roles.size)
    roles.size = &defaultSize;
  roles.color = data.getElementColor();
  if (!roles.color)
    roles.color = &defaultColor;
  // These may stay null, so readers must test them before use.
  roles.texture = data.getElementTexture();
  roles.frame = data.getElementAnimationFrame();
  roles.label = data.getElementLabel();
  roles.opacity = data.getElementOpacity();
  if (const Graph* graph = data.getGraph()) {
    // The cast yields null for a missing property or one of another type, which leaves labels off.
    if (!roles.label)
      roles.label = dynamic_cast<const StringProperty*>(graph->getProperty(GlGraphInputData::LABEL_PROPERTY));
    roles.arrow = dynamic_cast<const IntegerProperty*>(graph->getProperty(GlGraphInputData::ARROW_PROPERTY));
  }
  return roles;
}

} // namespace omx
