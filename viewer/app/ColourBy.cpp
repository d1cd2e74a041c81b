/*
 * Keeps at most one scheme for nodes and one for edges, and merges both into a single colour
 * property that takes the place of the graph's in the view's colour role. colourBy() stores or
 * drops a scheme and then calls rebuild(), which makes a fresh property, or calls clear() when no
 * scheme is left. own_ is taken from the role at the first rebuild and kept until clear() or
 * graphChanged(), so later rebuilds start from the graph's colours and not from their own output.
 */
#include "ColourBy.h"

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphComposite.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/GlMainWidget.h>
#include <ormel/GlScene.h>
#include <ormel/Graph.h>
#include <ormel/NodeLinkDiagramComponent.h>
#include <ormel/StringProperty.h>

namespace omx::viewer {
namespace {

GlGraphInputData* inputDataOf(NodeLinkDiagramComponent* view) {
  return view->getGlMainWidget()->getScene()->getGlGraphComposite()->getInputData();
}

} // namespace

ColourBy::ColourBy(NodeLinkDiagramComponent* view) : view_(view) {}

// The view is either gone or rebound by now (see the class comment): the
// role is not touched here.
ColourBy::~ColourBy() = default;

bool ColourBy::colourBy(Elements elements, const QString& name, const GraphMLSchema* schema,
                        QString* error) {
  std::optional<ColourByScheme>& kept = elements == Elements::Nodes ? nodes_ : edges_;
  if (name.isEmpty()) {
    kept.reset();
  } else {
    // Built in a local and moved into place only on success, so a failed build leaves the kept
    // scheme usable.
    ColourByScheme scheme;
    if (!scheme.build(view_->graph(), elements, name, schema, error))
      return false;
    kept = std::move(scheme);
  }
  rebuild();
  return true;
}

void ColourBy::rebuild() {
  GlGraphInputData* input = inputDataOf(view_);
  if (!nodes_ && !edges_) {
    clear();
    return;
  }
  // While colours_ is set, the role holds that property; reading the role then would leave own_
  // pointing at an object this function is about to delete.
  if (!colours_)
    own_ = input->getElementColor();
  Graph* graph = view_->graph();
  auto colours = std::make_unique<ColorProperty>(graph);
  // The defaults go in first, since setting them for all elements afterwards would wipe the single
  // values written below.
  if (own_) {
    colours->setAllNodeValue(own_->getNodeDefaultValue());
    colours->setAllEdgeValue(own_->getEdgeDefaultValue());
  }
  // A kind without a scheme is copied element by element: with nodes coloured by a property and no
  // edge scheme, each edge of the graph gets its value from own_.
  if (nodes_) {
    nodes_->applyTo(graph, colours.get());
  } else if (own_) {
    std::unique_ptr<Iterator<node>> it(graph->getNodeIterator());
    while (it->hasNext()) {
      const node n = it->next();
      colours->setNodeValue(n, own_->getNodeValue(n));
    }
  }
  if (edges_) {
    edges_->applyTo(graph, colours.get());
  } else if (own_) {
    std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
    while (it->hasNext()) {
      const edge e = it->next();
      colours->setEdgeValue(e, own_->getEdgeValue(e));
    }
  }
  input->setElementColor(colours.get());
  // The former one leaves the role before it goes.
  colours_ = std::move(colours);
}

void ColourBy::clear() {
  nodes_.reset();
  edges_.reset();
  if (!colours_)
    return;
  // The role gets own_ back before colours_ is destroyed, so it is not left pointing at a deleted
  // property.
  inputDataOf(view_)->setElementColor(own_);
  colours_.reset();
  own_ = nullptr;
}

// The pointer leads into the kept scheme, so it should not be held across colourBy(), clear() or
// graphChanged().
const ColourByScheme* ColourBy::scheme(Elements elements) const {
  const std::optional<ColourByScheme>& kept = elements == Elements::Nodes ? nodes_ : edges_;
  return kept ? &*kept : nullptr;
}

unsigned ColourBy::texturedElements(Elements elements) const {
  const Graph* graph = view_->graph();
  const StringProperty* textures = inputDataOf(view_)->getElementTexture();
  if (!graph || !textures)
    return 0;
  unsigned textured = 0;
  if (elements == Elements::Nodes) {
    std::unique_ptr<Iterator<node>> it(graph->getNodeIterator());
    while (it->hasNext())
      textured += textures->getNodeValue(it->next()).empty() ? 0 : 1;
  } else {
    std::unique_ptr<Iterator<edge>> it(graph->getEdgeIterator());
    while (it->hasNext())
      textured += textures->getEdgeValue(it->next()).empty() ? 0 : 1;
  }
  return textured;
}

// Unlike clear(), this does not put own_ back, as it belongs to the former graph. Call it once the
// view has its new colours, because colours_ is destroyed here without being taken out of the
// role.
void ColourBy::graphChanged() {
  nodes_.reset();
  edges_.reset();
  colours_.reset();
  own_ = nullptr;
}

} // namespace omx::viewer
