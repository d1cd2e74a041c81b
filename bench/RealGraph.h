#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPointF>
#include <QSizeF>

#include <ormel/Graph.h>

namespace omx {
class Camera;
class DoubleProperty;
} // namespace omx

// A benchmark graph of the shapes users bring, drawable as generated: every
// node and edge has a position, a size, a sprite sheet of 4 to 16 frames and
// an animation frame, and one double property, "metric", on every element.
//   - RandomGeometric: nodes uniform in a square of one node per unit area,
//     an edge between every two nodes closer than sqrt(4 / pi), so that the
//     mean degree is near 4 and there are about twice as many edges as
//     nodes, short and in every direction;
//   - BarabasiAlbert: preferential attachment with two edges per new node,
//     from a triangle; hubs and long edges. Placed by the viewer's
//     GraphLayout (igraph's Fruchterman-Reingold, grid variant, 500 rounds,
//     seed 20211: a disc with the hubs in the middle), then scaled to one
//     node per unit area of the layout's bounding box. The layout takes
//     about 1 s at 10k nodes, 11 s at 100k and 3 1/4 min at 1M on one core,
//     so its positions are kept in the build folder
//     (bench/data/ba_<nodes>.positions) and laid out again only when that
//     file is missing, damaged or made for another graph or layout.
// Node ids are in generation order, which is not the drawing's spatial order.
class RealGraph {
public:
  enum class Kind { RandomGeometric, BarabasiAlbert };
  // Edges as pairs of node ids.
  using BarabasiAlbertLinks = std::vector<std::pair<int, int>>;

  RealGraph(Kind kind, unsigned nodes);

  // The graph of that kind and size, built on first use and kept for the run.
  static RealGraph& shared(Kind kind, unsigned nodes);
  static const char* name(Kind kind);

  omx::Graph* graph() const { return graph_.get(); }
  omx::DoubleProperty* metric() const { return metric_; }
  unsigned nodeCount() const { return graph_->numberOfNodes(); }
  unsigned edgeCount() const { return graph_->numberOfEdges(); }
  unsigned elementCount() const { return nodeCount() + edgeCount(); }
  // Resident memory that building the graph added, per element; 0 when the
  // process's figures cannot be read.
  double bytesPerElement() const { return bytesPerElement_; }

  // How a view of that viewport, fitted on the whole graph by camera
  // fitted (as a view centres it), is framed: zoomed out to show the whole
  // graph (Fitted); zoomed in until about 1 % of the elements meet the view,
  // on a point a quarter of the graph's width right of its centre (off the
  // central hub, whose edges would fill any view around it) (Zoomed); or, on
  // the node nearest to that point, zoomed in until the view shows about
  // 0.01 % of the scene's box (Deep), where a node or an edge is far larger
  // than the view. Found once per framing and kept.
  enum class View { Fitted, Zoomed, Deep };
  struct Framing {
    QPointF centre; // of the camera
    double zoom;
    double share; // of the elements that meet the view
  };
  const Framing& framing(View view, const omx::Camera& fitted, const QSizeF& viewport);
  static const char* name(View view);
  // The share of the elements that meet the camera's view.
  double shareInView(const omx::Camera& camera, const QSizeF& viewport) const;

private:
  void buildRandomGeometric(unsigned nodes);
  void buildBarabasiAlbert(const BarabasiAlbertLinks& links, const std::vector<QPointF>& positions);
  void makeDrawable();

  Kind kind_;
  std::unique_ptr<omx::Graph> graph_;
  omx::DoubleProperty* metric_ = nullptr; // owned by the graph
  double bytesPerElement_ = 0.0;
  std::unique_ptr<Framing> framings_[3];
};
