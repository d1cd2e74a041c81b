#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <ormel/Graph.h>

#include "PictureContext.h"
#include "SpatialIndex.h"

class QSizeF;

namespace omx {

class Camera;

// The elements of a graph in iteration order, kept while the graph's set of
// elements stays the same; plain positions when the ids are 0, 1, 2, ...
class ElementOrder {
public:
  void update(const Graph* graph) {
    if (graph->uniqueId() == graphId_ && graph->nodeChanges() == nodeChanges_ &&
        graph->edgeChanges() == edgeChanges_)
      return;
    graphId_ = graph->uniqueId();
    nodeChanges_ = graph->nodeChanges();
    edgeChanges_ = graph->edgeChanges();
    collect(graph->getNodeIterator(), nodes_, nodeCount_);
    collect(graph->getEdgeIterator(), edges_, edgeCount_);
    nodeIdBound_ = nodes_.empty() ? nodeCount_ : *std::max_element(nodes_.begin(), nodes_.end()) + std::size_t(1);
  }
  // One more than the largest node id.
  std::size_t nodeIdBound() const { return nodeIdBound_; }
  std::size_t nodeCount() const { return nodeCount_; }
  std::size_t edgeCount() const { return edgeCount_; }
  node nodeAt(std::size_t i) const { return node(nodes_.empty() ? static_cast<unsigned>(i) : nodes_[i]); }
  edge edgeAt(std::size_t i) const { return edge(edges_.empty() ? static_cast<unsigned>(i) : edges_[i]); }

private:
  template <typename Element>
  static void collect(Iterator<Element>* iterator, std::vector<unsigned>& ids, std::size_t& count) {
    std::unique_ptr<Iterator<Element>> it(iterator);
    ids.clear();
    count = 0;
    bool consecutive = true;
    while (it->hasNext()) {
      const unsigned id = it->next().id;
      if (consecutive && id != count) {
        consecutive = false;
        ids.reserve(count + 1024);
        for (unsigned k = 0; k < count; ++k)
          ids.push_back(k);
      }
      if (!consecutive)
        ids.push_back(id);
      ++count;
    }
    ids.shrink_to_fit();
  }

  std::uint64_t graphId_ = 0;
  std::uint64_t nodeChanges_ = UINT64_MAX;
  std::uint64_t edgeChanges_ = UINT64_MAX;
  std::vector<unsigned> nodes_;
  std::vector<unsigned> edges_;
  std::size_t nodeCount_ = 0;
  std::size_t edgeCount_ = 0;
  std::size_t nodeIdBound_ = 0;
};

// The elements that one picture looks at: every one, or, when marks are
// given, those whose bit (by position in element order) is set.
struct Selection {
  const std::vector<std::uint64_t>* nodeMarks = nullptr; // null: every node
  const std::vector<std::uint64_t>* edgeMarks = nullptr; // null: every edge
  std::size_t elements = 0; // how many are looked at
  bool indexed() const { return nodeMarks != nullptr; }
};

// Chooses the elements a picture looks at, and keeps what the next picture
// can use again: the graph's element order, and a spatial index of a drawing
// that stays put, so that a view showing a small part of it looks only at the
// elements near that part.
class ElementSelection {
public:
  // The elements of the context's graph that a picture of a viewport of that
  // size through camera may show: those the index finds near the view when
  // the view shows a small part of a drawing that stays put (the index is
  // built, on threads threads, on the second picture of the same drawing);
  // else all. Valid until the next call.
  Selection select(const PictureContext& context, const Camera& camera, const QSizeF& viewport, int threads);
  const ElementOrder& order() const { return order_; }

private:
  // What the index is valid for: the graph's elements, and the values of
  // the properties that say where they lie.
  struct Key {
    std::uint64_t graph = 0, nodes = 0, edges = 0;
    const void* layout = nullptr;
    std::uint64_t layoutNodes = 0, layoutEdges = 0;
    const void* size = nullptr;
    std::uint64_t sizeNodes = 0, sizeEdges = 0;
    const void* arrow = nullptr;
    std::uint64_t arrowEdges = 0;
    double nodeScale = 0.0, edgeScale = 0.0;
    bool operator==(const Key& o) const {
      return graph == o.graph && nodes == o.nodes && edges == o.edges && layout == o.layout &&
             layoutNodes == o.layoutNodes && layoutEdges == o.layoutEdges && size == o.size &&
             sizeNodes == o.sizeNodes && sizeEdges == o.sizeEdges && arrow == o.arrow && arrowEdges == o.arrowEdges &&
             nodeScale == o.nodeScale && edgeScale == o.edgeScale;
    }
  };
  static Key keyOf(const PictureContext& context);
  void buildIndex(const PictureContext& context, int threads);

  ElementOrder order_;
  // The key of the drawing indexed, and that of the last picture drawn.
  Key indexKey_;
  Key lastKey_;
  bool indexed_ = false;
  SpatialIndex nodeIndex_;
  SpatialIndex edgeIndex_;
  std::vector<std::uint64_t> nodeMarks_;
  std::vector<std::uint64_t> edgeMarks_;
};

} // namespace omx
