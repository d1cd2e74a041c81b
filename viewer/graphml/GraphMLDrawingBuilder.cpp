// The drawing properties from the keys: node positions, sizes, textures,
// colours, labels, animation frames and arrowheads, with the values that the
// keys' defaults give every element before its own.
#include "GraphMLParser.h"

#include <algorithm>

#include <QFileInfo>

#include <ormel/ColorProperty.h>
#include <ormel/GlGraphInputData.h>
#include <ormel/IntegerProperty.h>
#include <ormel/LayoutProperty.h>
#include <ormel/SizeProperty.h>
#include <ormel/StringProperty.h>
#include <ormel/TextureFile.h>

#include "GraphMLNames.h"
#include "TextureLibrary.h"

namespace omx::viewer::graphml {

// Gives each node an x and y from its own data or the defaults, and leaves z at 0. It also fetches
// the layout property that setDrawingDefaults later writes edge bends to, so it has to run before
// that method.
void Parser::placeNodes(Building* b) {
  const int nodeCount = static_cast<int>(nodes_.size());
  std::vector<QPointF> positions;
  if (b->havePositions) {
    // Every node starts at the default position, and its own values then replace x and y
    // separately.
    positions.assign(nodes_.size(), b->defaultPosition);
    int unplaced = 0;
    int firstUnplaced = 0;
    for (int i = 0; i < nodeCount; ++i) {
      bool gotX = b->defaultX;
      bool gotY = b->defaultY;
      // Data are taken in stored order, so the last x or y of a node wins.
      for (const Datum& datum : nodes_[i].data) {
        const Role role = keys_[datum.key].role;
        if (role == Role::Bends) {
          // On a node this role holds the whole position as text. It counts as placed here, but
          // the text is not parsed in this loop.
          gotX = gotY = true;
        } else if (role == Role::X) {
          positions[i].setX(datum.number);
          gotX = true;
        } else if (role == Role::Y) {
          positions[i].setY(datum.number);
          gotY = true;
        }
      }
      // A default for an axis counts as given, so a node is unplaced only when an axis has neither
      // a value nor a default.
      if (!gotX || !gotY) {
        if (unplaced++ == 0)
          firstUnplaced = nodes_[i].line;
      }
    }
    // One note with the count stands for all such nodes, so a large file does not flood the
    // messages.
    if (unplaced > 0)
      note(firstUnplaced, QString("%1 of %2 nodes lack x or y, which is then 0 (the first on this line)")
                              .arg(unplaced)
                              .arg(nodeCount));
  } else {
    // Without any position data the nodes all lie at the origin, and positionsRead_ below records
    // that these are not real positions.
    positions.assign(nodes_.size(), QPointF());
  }
  positionsRead_ = b->havePositions;
  b->layout = b->graph->getLocalProperty<LayoutProperty>(GlGraphInputData::LAYOUT_PROPERTY);
  for (int i = 0; i < nodeCount; ++i)
    b->layout->setNodeValue(b->nodes[i], Coord{static_cast<float>(positions[i].x()),
                                               static_cast<float>(positions[i].y()), 0.0f});
}

// Sizes come from a size key, or from sides given one by one (width and
// height keys, yEd's geometry).
void Parser::addSizes(Building* b) {
  // Only node keys count: a file that gives nothing but edge widths leaves this false. A declared
  // key is enough, even if no node has a value for it.
  sizesRead_ = std::any_of(keys_.begin(), keys_.end(), [](const Key& key) {
    return (key.domain & ForNodes) && (key.role == Role::Size || key.role == Role::Width ||
                                       key.role == Role::Height || key.role == Role::Depth ||
                                       key.role == Role::Sizes);
  });
  b->size = b->graph->getLocalProperty<SizeProperty>(GlGraphInputData::SIZE_PROPERTY);
  // These defaults go in first. The side defaults in setDrawingDefaults then build on them, so
  // this method has to run before it.
  if (b->nodeSizeKey && b->nodeSizeKey->hasDefault)
    b->size->setAllNodeValue(cubeOf(b->nodeSizeKey->defaultNumber));
  if (b->edgeSizeKey && b->edgeSizeKey->hasDefault)
    b->size->setAllEdgeValue(cubeOf(b->edgeSizeKey->defaultNumber));
}

bool Parser::addTextures(Building* b) {
  if (!b->haveTextures)
    return true;
  b->texture = b->graph->getLocalProperty<StringProperty>(GlGraphInputData::TEXTURE_PROPERTY);
  // Keys are taken in the order declared, so where two texture keys cover the same domain the
  // later default stays.
  for (const Key& key : keys_) {
    if (key.role != Role::Texture || !key.hasDefault)
      continue;
    QString resolved;
    // The default is checked even if each element has a texture of its own, and a problem ends the
    // read at the line of the default.
    const QString problem = checkTexture(key.defaultText, key.defaultLine, &resolved);
    if (!problem.isEmpty())
      return fail(key.defaultLine, problem);
    if (key.domain & ForNodes)
      b->texture->setAllNodeValue(resolved.toStdString());
    if (key.domain & ForEdges)
      b->texture->setAllEdgeValue(resolved.toStdString());
  }
  return true;
}

// Empty when the texture can be drawn, with its path in *resolved; else the
// problem. Each texture is read once, and the first line that uses it is the
// one named.
QString Parser::checkTexture(const QString& text, int useLine, QString* resolved) {
  // Taken as written: a name may end in a space, and the writer keeps it.
  const QString& name = text;
  // An empty name means no texture. It is answered before the table is searched and is not entered
  // there.
  if (name.isEmpty()) {
    resolved->clear();
    return QString();
  }
  const auto known = textures_.find(name);
  if (known != textures_.end()) {
    *resolved = known->second.first;
    // A stored problem is returned again, but the file is not opened again, and a note about its
    // shape is not repeated.
    return known->second.second;
  }
  const QString path = GraphMLNames::resolveTextureName(name, path_);
  QString problem;
  // With checking off, the path is still resolved, and the table holds an empty problem for it.
  if (checkTextures_)
    problem = textureProblem(name, path, useLine);
  textures_.emplace(name, std::make_pair(path, problem));
  *resolved = path;
  return problem;
}

QString Parser::textureProblem(const QString& name, const QString& path, int useLine) {
  // A returned text is a problem that stops the caller, while an odd shape only leaves a note.
  const QFileInfo info(path);
  // A path that cannot be looked at for another reason is opened below, which says why.
  if (!info.exists() && TextureFile::missing(path))
    return path == name ? QString("texture '%1' does not exist").arg(name)
                        : QString("texture '%1' does not exist (looked for %2)").arg(name, path);
  // A folder exists, so it gets past the test above and needs a message of its own.
  if (info.isDir())
    return QString("texture '%1' is a folder, not an image").arg(name);
  const TextureLibrary::SheetCheck sheet =
      TextureLibrary::checkSheet(path, name, TextureLibrary::Depth::Decoded);
  if (!sheet.error.isEmpty())
    return sheet.error;
  // A square sheet is one frame by design; any other that is not a strip is
  // one by accident.
  if (sheet.frames == 1 && sheet.size.width() != sheet.size.height())
    note(useLine, QString("texture '%1' is %2x%3 pixels, neither side a multiple of the other: "
                          "it shows as a single frame")
                      .arg(name)
                      .arg(sheet.size.width())
                      .arg(sheet.size.height()));
  // An image that only earned the note, such as one of 300x200 pixels, still counts as drawable.
  return QString();
}

// Colours, labels and frames are fetched only when the flags in b ask for them. setDrawingDefaults
// uses these pointers without a test, so the flags must cover each key with such a role and a
// default.
void Parser::addDrawingProperties(Building* b) {
  Graph* g = b->graph;
  if (b->haveColors)
    b->color = g->getLocalProperty<ColorProperty>(GlGraphInputData::COLOR_PROPERTY);
  if (b->haveLabels)
    b->label = g->getLocalProperty<StringProperty>(GlGraphInputData::LABEL_PROPERTY);
  if (b->haveFrames)
    b->frame = g->getLocalProperty<IntegerProperty>(GlGraphInputData::ANIMATION_FRAME_PROPERTY);
  // Fetched without a condition, because setArrowheads writes it for every graph.
  b->arrow = g->getLocalProperty<IntegerProperty>(GlGraphInputData::ARROW_PROPERTY);
}

// The defaults of the other drawing keys, before any element's own value.
void Parser::setDrawingDefaults(Building* b) {
  // A pass of its own, so that a view label key is known before any label default is applied,
  // wherever it stands in the file.
  for (const Key& key : keys_) {
    if (key.labelRank == LabelFromViewLabel) {
      b->nodeLabelsGiven = b->nodeLabelsGiven || (key.domain & ForNodes);
      b->edgeLabelsGiven = b->edgeLabelsGiven || (key.domain & ForEdges);
    }
  }
  SizeProperty* size = b->size;
  ColorProperty* color = b->color;
  // The rank of the label default in force, kept apart for nodes and edges. Zero means none yet.
  int nodeLabelRank = 0;
  int edgeLabelRank = 0;
  for (const Key& key : keys_) {
    if (!key.hasDefault)
      continue;
    const bool forNodes = (key.domain & ForNodes) != 0;
    const bool forEdges = (key.domain & ForEdges) != 0;
    switch (key.role) {
    case Role::Width:
    case Role::Height:
    case Role::Depth:
      // The new default is made from the current one and one side, so width, height and depth keys
      // add up instead of replacing each other.
      if (forNodes)
        size->setAllNodeValue(withSide(size->getNodeDefaultValue(), key.role, key.defaultNumber));
      if (forEdges)
        size->setAllEdgeValue(withSide(size->getEdgeDefaultValue(), key.role, key.defaultNumber));
      break;
    case Role::Red:
    case Role::Green:
    case Role::Blue:
      // Channels build on the current default in the same way, one component per key.
      if (forNodes)
        color->setAllNodeValue(withChannel(color->getNodeDefaultValue(), key.role, key.defaultNumber));
      if (forEdges)
        color->setAllEdgeValue(withChannel(color->getEdgeDefaultValue(), key.role, key.defaultNumber));
      break;
    case Role::Color:
      // The number is the packed colour that checkValue stored in finishKey, not text. It replaces
      // all channels, so among colour keys the order of declaration matters.
      if (forNodes)
        color->setAllNodeValue(unpackColor(key.defaultNumber));
      if (forEdges)
        color->setAllEdgeValue(unpackColor(key.defaultNumber));
      break;
    case Role::Frame:
      // The cast loses nothing, since checkValue has admitted only whole numbers within the range
      // of int.
      if (forNodes)
        b->frame->setAllNodeValue(static_cast<int>(key.defaultNumber));
      if (forEdges)
        b->frame->setAllEdgeValue(static_cast<int>(key.defaultNumber));
      break;
    case Role::Arrow:
      // Only a pointer is kept, here and for the other defaults below. It points into keys_, so no
      // key may be added while it is in use.
      if (forEdges)
        b->arrowDefault = &key;
      break;
    case Role::Bends:
      // One key can serve both domains: for edges the text is a list of bends, for nodes a
      // position kept for later. The result of parseBends is not tested because finishKey has
      // already checked the default.
      if (forEdges) {
        std::vector<Coord> bends;
        parseBends(key.defaultText, &bends);
        b->layout->setAllEdgeValue(bends);
      }
      if (forNodes)
        b->positionDefault = &key;
      break;
    case Role::Sizes:
      // Index 0 is for nodes and 1 for edges. A key for both fills the two places.
      b->sidesDefault[forNodes ? 0 : 1] = &key;
      if (forNodes && forEdges)
        b->sidesDefault[1] = &key;
      break;
    case Role::Z:
      if (forNodes)
        b->zDefault = &key;
      break;
    case Role::Text:
      // A higher rank replaces a lower one, and of equals the first stays. A view label key for
      // nodes bars the other label defaults even when it has no default itself, so no other
      // column's text shows through.
      if (key.labelRank > 0 && forNodes && key.labelRank > nodeLabelRank &&
          (key.labelRank == LabelFromViewLabel || !b->nodeLabelsGiven)) {
        nodeLabelRank = key.labelRank;
        b->label->setAllNodeValue(key.defaultText.toStdString());
      }
      if (key.labelRank > 0 && forEdges && key.labelRank > edgeLabelRank &&
          (key.labelRank == LabelFromViewLabel || !b->edgeLabelsGiven)) {
        edgeLabelRank = key.labelRank;
        b->label->setAllEdgeValue(key.defaultText.toStdString());
      }
      break;
    default: break;
    }
  }
  // A viewSize key gives the whole size: it wins over the sides of others.
  for (int domain = 0; domain < 2; ++domain) {
    Size sides;
    if (b->sidesDefault[domain] && parseSides(b->sidesDefault[domain]->defaultText, &sides)) {
      if (domain == 0)
        size->setAllNodeValue(sides);
      else
        size->setAllEdgeValue(sides);
    }
  }
}

// Arrowheads: the file's own, else the direction of each edge.
void Parser::setArrowheads(Building* b) {
  // A default from the file goes to all edges, and their directions are then not looked at.
  if (b->arrowDefault) {
    b->arrow->setAllEdgeValue(static_cast<int>(b->arrowDefault->defaultNumber));
    return;
  }
  // With no edges this is true, and the default becomes 1.
  const bool allDirected =
      std::all_of(edges_.begin(), edges_.end(), [](const EdgeRecord& r) { return r.directed; });
  b->arrow->setAllEdgeValue(allDirected ? 1 : 0);
  // In a mixed graph the default is 0 and the directed edges get their 1 one by one. The index
  // works for both lists, which must hold the edges in the same order.
  if (!allDirected)
    for (std::size_t i = 0; i < b->edges.size(); ++i)
      if (edges_[i].directed)
        b->arrow->setEdgeValue(b->edges[i], 1);
}

} // namespace omx::viewer::graphml
