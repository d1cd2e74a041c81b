#pragma once

#include <memory>

#include <QString>

#include "ColourByScheme.h"

namespace omx {
class ColorProperty;
class NodeLinkDiagramComponent;
} // namespace omx

namespace omx::viewer {

// Colours the nodes of a view by a property, for display only: the colours
// go into a colour property of its own, put in the renderer's colour role,
// and the graph's own viewColor stays untouched, so that a save writes the
// file's colours. Edges keep theirs. Owns that property; borrows the view,
// which must outlive it or be rebound (graphChanged()) first.
class ColourBy {
public:
  explicit ColourBy(NodeLinkDiagramComponent* view);
  ~ColourBy();
  ColourBy(const ColourBy&) = delete;
  ColourBy& operator=(const ColourBy&) = delete;

  // Colours the nodes by the node property name; an empty name puts the
  // graph's own colours back. False, with a message naming the property
  // and the reason in *error, when it cannot: the view stays as it was.
  // schema, when given, tells the file's node columns (see
  // ColourByScheme::usableProperties).
  bool colourBy(const QString& name, const GraphMLSchema* schema, QString* error);
  // Puts the graph's own colours back in the colour role.
  void clear();
  // The view shows another graph (and its own colours): forgets the former.
  void graphChanged();

  bool isActive() const { return colours_ != nullptr; }
  // How many nodes of the view's graph have a texture, which they show
  // instead of their colour.
  unsigned texturedNodes() const;
  // What the nodes show; meaningful only while active.
  const ColourByScheme& scheme() const { return scheme_; }

private:
  NodeLinkDiagramComponent* view_;
  std::unique_ptr<ColorProperty> colours_; // in the view's colour role while active
  ColorProperty* own_ = nullptr; // the graph's colours, borrowed; back in the role at clear()
  ColourByScheme scheme_;
};

} // namespace omx::viewer
