#include "DefaultTextures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QColor>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/Graph.h>
#include <ormel/IntegerProperty.h>
#include <ormel/StringProperty.h>

#include "TextureLibrary.h"

namespace omx::viewer {
namespace {

// The colours the default folder's sheets come in, with their hues in
// degrees, as make_textures draws them.
struct SheetColour {
  const char* name;
  double hue;
};
constexpr std::array<SheetColour, 5> SheetColours = {{
    {"red", 358.0},
    {"orange", 33.0},
    {"green", 137.0},
    {"blue", 216.0},
    {"purple", 272.0},
}};
// Greys and near-blacks have no hue to match: they get this one.
constexpr int NeutralColour = 3;

// The sheet colour nearest c in hue.
int nearestColour(const Color& c) {
  const QColor colour(c.r, c.g, c.b);
  if (colour.hsvSaturationF() < 0.25 || colour.valueF() < 0.2)
    return NeutralColour;
  const double hue = colour.hsvHueF() * 360.0;
  int best = NeutralColour;
  double bestDistance = 360.0;
  for (std::size_t i = 0; i < SheetColours.size(); ++i) {
    const double d = std::fabs(hue - SheetColours[i].hue);
    const double distance = std::min(d, 360.0 - d);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// The dashes run from the left of a frame to its right, which the renderer
// lays from an edge's source to its target. Their mirror images, frame by
// frame (QImage::mirrored of each frame of the default folder's sheet), run
// the other way: the viewer holds them as resources.
QString backwardDashes(int colour) {
  return QString(":/defaults/edge_dashes_%1_back_h8.png").arg(SheetColours[colour].name);
}

// Whether an edge's dashes run from its target to its source: an edge with
// an arrowhead at its source only points there; one without arrowheads runs
// from its end of the lower id.
bool runsBackward(const Graph& graph, const IntegerProperty* arrows, edge e) {
  const int arrow = arrows ? arrows->getEdgeValue(e) : 0;
  if (arrow == 2)
    return true;
  if (arrow != 0)
    return false;
  return graph.source(e).id > graph.target(e).id;
}

// Sets each element's sheet, the most common one as the default of all,
// so that a graph of one colour holds a single string.
template <typename E, typename SetAll, typename Set>
void assign(const std::vector<E>& elements, const std::vector<int>& choice, const std::vector<std::string>& sheets,
            SetAll setAll, Set set) {
  std::vector<std::size_t> counts(sheets.size(), 0);
  for (int c : choice)
    ++counts[static_cast<std::size_t>(c)];
  std::size_t common = 0;
  for (std::size_t i = 1; i < counts.size(); ++i)
    if (counts[i] > counts[common])
      common = i;
  setAll(sheets[common]);
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (static_cast<std::size_t>(choice[i]) != common)
      set(elements[i], sheets[static_cast<std::size_t>(choice[i])]);
}

template <typename E>
std::vector<E> elementsOf(const Graph& graph) {
  std::unique_ptr<Iterator<E>> it;
  if constexpr (std::is_same_v<E, node>)
    it.reset(graph.getNodeIterator());
  else
    it.reset(graph.getEdgeIterator());
  std::vector<E> result;
  while (it->hasNext())
    result.push_back(it->next());
  return result;
}

} // namespace

const QString DefaultTextures::Note =
    QStringLiteral("No textures in this file: default ones shown. Textures > Assign (Ctrl+T) to choose.");

DefaultTextures::DefaultTextures() = default;

DefaultTextures::~DefaultTextures() = default;

bool DefaultTextures::wanted(const Graph& graph) {
  const auto* own = dynamic_cast<const StringProperty*>(graph.getProperty(GlGraphInputData::TEXTURE_PROPERTY));
  if (!own)
    return graph.getProperty(GlGraphInputData::TEXTURE_PROPERTY) == nullptr;
  for (node n : elementsOf<node>(graph))
    if (!own->getNodeValue(n).empty())
      return false;
  for (edge e : elementsOf<edge>(graph))
    if (!own->getEdgeValue(e).empty())
      return false;
  return true;
}

std::unique_ptr<StringProperty> DefaultTextures::make(const Graph& graph, const GlGraphInputData& colours,
                                                      const TextureLibrary& library, QString* error) {
  std::vector<std::string> pulses;
  std::vector<std::string> dashes; // forward, then backward, of each colour
  for (const SheetColour& colour : SheetColours) {
    const QString pulse = QString("node_glow_%1_h10").arg(colour.name);
    const QString dash = QString("edge_dashes_%1_h8").arg(colour.name);
    for (const QString& name : {pulse, dash}) {
      const QString path = library.path(name);
      const QString problem =
          path.isEmpty() ? QString("the texture folder %1 has no sheet %2").arg(library.folder(), name)
                         : TextureLibrary::checkSheet(path, name, TextureLibrary::Depth::Declared).error;
      if (!problem.isEmpty()) {
        if (error)
          *error = QString("Default textures not shown: %1").arg(problem);
        return nullptr;
      }
    }
    pulses.push_back(library.path(pulse).toStdString());
    dashes.push_back(library.path(dash).toStdString());
  }
  for (std::size_t i = 0; i < SheetColours.size(); ++i)
    dashes.push_back(backwardDashes(static_cast<int>(i)).toStdString());

  // Without a colour role, elements are drawn in the default colours.
  static const ColorProperty defaultColours(nullptr);
  const ColorProperty* colour = colours.getElementColor() ? colours.getElementColor() : &defaultColours;
  const auto* arrows = dynamic_cast<const IntegerProperty*>(graph.getProperty(GlGraphInputData::ARROW_PROPERTY));
  auto sheets = std::make_unique<StringProperty>(nullptr, "default textures");

  const std::vector<node> nodes = elementsOf<node>(graph);
  std::vector<int> nodeChoice;
  nodeChoice.reserve(nodes.size());
  for (node n : nodes)
    nodeChoice.push_back(nearestColour(colour->getNodeValue(n)));
  assign(nodes, nodeChoice, pulses, [&](const std::string& s) { sheets->setAllNodeValue(s); },
         [&](node n, const std::string& s) { sheets->setNodeValue(n, s); });

  const std::vector<edge> edges = elementsOf<edge>(graph);
  std::vector<int> edgeChoice;
  edgeChoice.reserve(edges.size());
  const int backward = static_cast<int>(SheetColours.size());
  for (edge e : edges)
    edgeChoice.push_back(nearestColour(colour->getEdgeValue(e)) +
                         (runsBackward(graph, arrows, e) ? backward : 0));
  assign(edges, edgeChoice, dashes, [&](const std::string& s) { sheets->setAllEdgeValue(s); },
         [&](edge e, const std::string& s) { sheets->setEdgeValue(e, s); });
  return sheets;
}

bool DefaultTextures::show(GlGraphInputData* data, const TextureLibrary& library, QString* error) {
  hide();
  Graph* graph = data ? data->getGraph() : nullptr;
  if (!graph || !wanted(*graph))
    return false;
  auto* own = graph->getProperty<StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
  if (!own)
    return false;
  std::unique_ptr<StringProperty> sheets = make(*graph, *data, library, error);
  if (!sheets)
    return false;
  data_ = data;
  own_ = own;
  ownNodeChanges_ = own->nodeValueChanges();
  ownEdgeChanges_ = own->edgeValueChanges();
  nodesOwn_ = false;
  edgesOwn_ = false;
  shown_ = std::move(sheets);
  data_->setElementTexture(shown_.get());
  return true;
}

void DefaultTextures::hide() {
  if (data_ && shown_ && data_->getElementTexture() == shown_.get())
    data_->setElementTexture(own_);
  shown_.reset();
  data_ = nullptr;
  own_ = nullptr;
}

bool DefaultTextures::follow() {
  if (!shown_)
    return false;
  const bool nodesWritten = own_->nodeValueChanges() != ownNodeChanges_;
  const bool edgesWritten = own_->edgeValueChanges() != ownEdgeChanges_;
  if (!nodesWritten && !edgesWritten)
    return false;
  ownNodeChanges_ = own_->nodeValueChanges();
  ownEdgeChanges_ = own_->edgeValueChanges();
  nodesOwn_ = nodesOwn_ || nodesWritten;
  edgesOwn_ = edgesOwn_ || edgesWritten;
  if (nodesOwn_ && edgesOwn_) {
    hide();
    return true;
  }
  const Graph& graph = *data_->getGraph();
  if (nodesWritten) {
    shown_->setAllNodeValue(own_->getNodeDefaultValue());
    for (node n : elementsOf<node>(graph))
      if (own_->getNodeValue(n) != own_->getNodeDefaultValue())
        shown_->setNodeValue(n, own_->getNodeValue(n));
  }
  if (edgesWritten) {
    shown_->setAllEdgeValue(own_->getEdgeDefaultValue());
    for (edge e : elementsOf<edge>(graph))
      if (own_->getEdgeValue(e) != own_->getEdgeDefaultValue())
        shown_->setEdgeValue(e, own_->getEdgeValue(e));
  }
  return true;
}

void DefaultTextures::leavePlain(bool nodes, bool edges) {
  if (!shown_)
    return;
  if (nodes && !nodesOwn_)
    shown_->setAllNodeValue(std::string());
  if (edges && !edgesOwn_)
    shown_->setAllEdgeValue(std::string());
}

} // namespace omx::viewer
