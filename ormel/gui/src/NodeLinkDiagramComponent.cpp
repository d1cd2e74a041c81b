/*
 * Names and describes the node-link view as a plugin; the widget, the graph binding and the
 * drawing come from GlMainView.
 */
#include <ormel/NodeLinkDiagramComponent.h>

namespace omx {

NodeLinkDiagramComponent::NodeLinkDiagramComponent(const PluginContext* context)
    : GlMainView(context) {}

NodeLinkDiagramComponent::~NodeLinkDiagramComponent() = default;

std::string NodeLinkDiagramComponent::name() const {
  // Shares the public constant, so code comparing with VIEW_NAME matches this plugin.
  return VIEW_NAME;
}

std::string NodeLinkDiagramComponent::author() const {
  return "Ormel";
}

std::string NodeLinkDiagramComponent::date() const {
  return "20/12/2025";
}

std::string NodeLinkDiagramComponent::info() const {
  return "Draws a graph as nodes and links, with their colours, sizes and animated textures";
}

std::string NodeLinkDiagramComponent::release() const {
  return "1.0";
}

} // namespace omx
