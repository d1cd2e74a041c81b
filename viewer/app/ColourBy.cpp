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

bool ColourBy::colourBy(const QString& name, const GraphMLSchema* schema, QString* error) {
  if (name.isEmpty()) {
    clear();
    return true;
  }
  Graph* graph = view_->graph();
  ColourByScheme scheme;
  if (!scheme.build(graph, name, schema, error))
    return false;
  GlGraphInputData* input = inputDataOf(view_);
  if (!colours_)
    own_ = input->getElementColor();
  auto colours = std::make_unique<ColorProperty>(graph);
  // Edges as the graph draws them; every node gets a colour of the scheme.
  if (own_) {
    colours->setAllEdgeValue(own_->getEdgeDefaultValue());
    std::unique_ptr<Iterator<edge>> edges(graph->getEdgeIterator());
    while (edges->hasNext()) {
      const edge e = edges->next();
      colours->setEdgeValue(e, own_->getEdgeValue(e));
    }
  }
  scheme.colourNodes(graph, colours.get());
  input->setElementColor(colours.get());
  // The former one leaves the role before it goes.
  colours_ = std::move(colours);
  scheme_ = std::move(scheme);
  return true;
}

void ColourBy::clear() {
  if (!colours_)
    return;
  inputDataOf(view_)->setElementColor(own_);
  colours_.reset();
  own_ = nullptr;
}

unsigned ColourBy::texturedNodes() const {
  const Graph* graph = view_->graph();
  const StringProperty* textures = inputDataOf(view_)->getElementTexture();
  if (!graph || !textures)
    return 0;
  unsigned textured = 0;
  std::unique_ptr<Iterator<node>> nodes(graph->getNodeIterator());
  while (nodes->hasNext())
    textured += textures->getNodeValue(nodes->next()).empty() ? 0 : 1;
  return textured;
}

void ColourBy::graphChanged() {
  colours_.reset();
  own_ = nullptr;
}

} // namespace omx::viewer
