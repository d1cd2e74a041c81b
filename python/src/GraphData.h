#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include <QPointF>
#include <QString>
#include <QStringList>

#include "TypedGraphBuilder.h"

namespace omx::viewer {
struct GraphFileContent;
}

namespace omx::python {

// A graph handed over from Python, kept as the typed values it came with
// (one TypedGraphBuilder) so that each render builds a graph of its own from
// it: textures and colours given to one render never show in the next, and
// reading it back (to_networkx) reads what a render draws. Node positions
// given in Python are kept in double precision beside the view's single
// precision ones, so that they come back as given.
class GraphData {
public:
  explicit GraphData(bool directed) : directed_(directed) {}

  bool directed() const { return directed_; }
  viewer::TypedGraphBuilder& builder() { return builder_; }
  unsigned nodeCount() const { return builder_.nodeCount(); }
  unsigned edgeCount() const { return builder_.edgeCount(); }

  // A node's position as given (two or three coordinates; the view uses x and y).
  void setPosition(unsigned node, const double* coordinates, int count);
  // The coordinates given for node; none when it has no position of its own.
  std::vector<double> position(unsigned node) const;
  bool hasPositions() const { return positioned_ > 0; }

  // What the conversion noted (values kept as their text, ...).
  QStringList& notes() { return notes_; }

  // Builds the graph anew into *content. False, with the reason, when a value
  // cannot be kept under its name (see TypedGraphBuilder::build). Safe to call
  // from any thread: one build at a time.
  bool build(viewer::GraphFileContent* content, QString* error);

  // Positions a render's layout gave a graph without any, kept so that the
  // next render draws the same picture without laying it out again; empty
  // when there are none.
  std::vector<QPointF> laidOut() const;
  void setLaidOut(std::vector<QPointF> positions);

private:
  bool directed_;
  viewer::TypedGraphBuilder builder_;
  std::vector<std::array<double, 3>> coordinates_;
  std::vector<std::uint8_t> dimensions_; // per node: 0 (no position), 2 or 3
  unsigned positioned_ = 0;
  QStringList notes_;
  mutable std::mutex mutex_;
  std::vector<QPointF> laidOut_;
};

} // namespace omx::python
