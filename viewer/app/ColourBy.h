#pragma once

#include <memory>
#include <optional>

#include <QString>

#include "ColourByScheme.h"

namespace omx {
class ColorProperty;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

// Colours the nodes and the edges of a view by a property each, for display
// only: the colours go into a colour property of its own, put in the
// renderer's colour role, and the graph's own viewColor stays untouched, so
// that a save writes the file's colours. A kind not coloured by a property
// keeps the graph's colours. Owns that property; borrows the view, which
// must outlive it or be rebound (graphChanged()) first.
class ColourBy {
public:
  using Elements = ColourByScheme::Elements;

  explicit ColourBy(NodeLinkDiagramComponent* view);
  ~ColourBy();
  ColourBy(const ColourBy&) = delete;
  ColourBy& operator=(const ColourBy&) = delete;

  // Colours those elements by the property name; an empty name gives them
  // the graph's own colours back. False, with a message naming the
  // property and the reason in *error, when it cannot: the view stays as it
  // was. schema, when given, tells the file's columns of each kind (see
  // ColourByScheme::usableProperties).
  bool colourBy(Elements elements, const QString& name, const GraphMLSchema* schema, QString* error);
  // Puts the graph's own colours back in the colour role.
  void clear();
  // The view shows another graph (and its own colours): forgets the former.
  void graphChanged();

  bool isActive() const { return colours_ != nullptr; }
  // What those elements show; null when they show the graph's own colours.
  const ColourByScheme* scheme(Elements elements) const;
  // How many elements of that kind of the view's graph have a texture,
  // which they show instead of their colour.
  unsigned texturedElements(Elements elements) const;

private:
  // A colour property made of the schemes and the graph's own colours, in the role.
  void rebuild();

  NodeLinkDiagramComponent* view_;
  std::unique_ptr<ColorProperty> colours_; // in the view's colour role while active
  ColorProperty* own_ = nullptr; // the graph's colours, borrowed; back in the role at clear()
  std::optional<ColourByScheme> nodes_;
  std::optional<ColourByScheme> edges_;
};

} // namespace omx::viewer
