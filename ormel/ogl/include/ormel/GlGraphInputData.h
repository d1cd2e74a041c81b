#pragma once

#include <ormel/OglExport.h>

#include <array>
#include <set>

#include <ormel/ViewSettings.h>

namespace omx {

class ColorProperty;
class DoubleProperty;
class Graph;
class IntegerProperty;
class LayoutProperty;
class PropertyInterface;
class SizeProperty;
class StringProperty;

// The rendering data of one view: its graph, for each rendering role the
// property the renderer reads, and the view's drawing settings. Properties
// are borrowed, never deleted.
class ORMEL_OGL_EXPORT GlGraphInputData {
public:
  enum PropertyName {
    VIEW_COLOR = 0,
    VIEW_LAYOUT = 1,
    VIEW_SIZE = 2,
    VIEW_TEXTURE = 3,
    // The text drawn beside each element. Bound to nothing by the
    // constructor: while it holds nothing the renderer draws the graph's own
    // "viewLabel", if any.
    VIEW_LABEL = 4,
    // How opaque each element is drawn, a DoubleProperty. Bound to nothing
    // by the constructor (the host binds it): while it holds nothing every
    // element is drawn whole. An element of value <= 0 is not drawn at all
    // (nor its label or arrowheads), one of value >= 1 is drawn whole, one
    // between is drawn with that opacity: texture, colour, line and label.
    VIEW_OPACITY = 5,
    VIEW_ANIMATIONFRAME = 20,
    NB_PROPS
  };

  // The conventional names of the properties that hold each role; hosts,
  // file readers and writers use them to find or create those properties.
  static constexpr const char* COLOR_PROPERTY = "viewColor";
  static constexpr const char* LAYOUT_PROPERTY = "viewLayout";
  static constexpr const char* SIZE_PROPERTY = "viewSize";
  static constexpr const char* TEXTURE_PROPERTY = "viewTexture";
  static constexpr const char* ANIMATION_FRAME_PROPERTY = "viewAnimationFrame";
  // Drawing properties beyond the roles: a StringProperty with the text drawn
  // beside each element, and an IntegerProperty of edges saying where an edge
  // has arrowheads (0 none, 1 at its target, 2 at its source, 3 at both).
  static constexpr const char* LABEL_PROPERTY = "viewLabel";
  static constexpr const char* ARROW_PROPERTY = "viewArrow";
  // The conventional name of the property a host binds to VIEW_OPACITY.
  static constexpr const char* OPACITY_PROPERTY = "viewOpacity";

  // Binds to g (may be null): each role holds g's property of the
  // conventional name ("viewColor", "viewLayout", "viewSize", "viewTexture",
  // "viewAnimationFrame"), added to g when missing, or null when g has one of
  // that name with another type.
  explicit GlGraphInputData(Graph* g);

  Graph* getGraph() const { return graph_; }
  // Rebinds to another graph and its conventional properties.
  void setGraph(Graph* g);

  // The property in that role; null when none.
  PropertyInterface* getProperty(PropertyName role) const;
  // Puts p in that role, in place of the former property, which leaves the
  // set of rendering properties unless it holds another role too. The former
  // is not deleted.
  void setProperty(PropertyName role, PropertyInterface* p);
  // Every property that holds a role.
  const std::set<PropertyInterface*>& properties() const { return properties_; }

  // Typed access to the roles; null when the role holds nothing or a
  // property of another type.
  ColorProperty* getElementColor() const;
  void setElementColor(ColorProperty* p);
  LayoutProperty* getElementLayout() const;
  void setElementLayout(LayoutProperty* p);
  SizeProperty* getElementSize() const;
  void setElementSize(SizeProperty* p);
  StringProperty* getElementTexture() const;
  void setElementTexture(StringProperty* p);
  StringProperty* getElementLabel() const;
  void setElementLabel(StringProperty* p);
  DoubleProperty* getElementOpacity() const;
  void setElementOpacity(DoubleProperty* p);
  IntegerProperty* getElementAnimationFrame() const;
  // Same as setProperty(VIEW_ANIMATIONFRAME, p).
  void setElementAnimationFrame(IntegerProperty* p);

  // The rules the renderer draws by (node size bounds, scales, labels); kept
  // by setGraph.
  const ViewSettings& viewSettings() const { return settings_; }
  void setViewSettings(const ViewSettings& settings) { settings_ = settings; }

private:
  Graph* graph_ = nullptr;
  std::array<PropertyInterface*, NB_PROPS> roles_{};
  std::set<PropertyInterface*> properties_;
  ViewSettings settings_;
};

} // namespace omx
