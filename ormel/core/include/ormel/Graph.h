#pragma once

#include <ormel/CoreExport.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <ormel/Edge.h>
#include <ormel/Iterator.h>
#include <ormel/Node.h>
#include <ormel/PropertyInterface.h>

namespace omx {

class Graph;

// A new, empty root graph, owned by the caller (delete it).
ORMEL_CORE_EXPORT Graph* newGraph();

// A directed multigraph with subgraphs and named properties.
//
// Element ids are never reused, so a handle of a deleted element stays invalid
// for the graph. A subgraph holds a subset of its super graph's elements and is
// owned by it. A graph sees its own (local) properties and those of its
// ancestors (inherited); a local property hides an inherited one of the same
// name. Properties added to a graph belong to it.
class ORMEL_CORE_EXPORT Graph {
public:
  ~Graph();
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // --- elements ---------------------------------------------------------
  // A new node (edge), added to this graph and every graph above it.
  node addNode();
  // Invalid edge when either end is not a node of this graph.
  edge addEdge(node source, node target);
  // count new nodes (edges between the given ends, in their order), as
  // that many addNode() (addEdge()) calls add them, with consecutive ids:
  // the first of them, invalid when none is added. addEdges adds nothing
  // when any end is not a node of this graph. For readers that build a
  // whole graph at once: the storage grows once, not per element.
  node addNodes(unsigned count);
  edge addEdges(const std::vector<std::pair<node, node>>& ends);
  // On a subgraph: add an element that the super graph already has (an edge
  // brings its ends along). Ignored on the root, for an element the super
  // graph lacks, and for one this graph already has.
  void addNode(node n);
  void addEdge(edge e);
  // Removes the node and its edges (the edge) from this graph and every
  // subgraph below it; on the root, from everywhere. Ignored when absent.
  void delNode(node n);
  void delEdge(edge e);

  bool isElement(node n) const;
  bool isElement(edge e) const;
  unsigned numberOfNodes() const { return nbNodes_; }
  unsigned numberOfEdges() const { return nbEdges_; }
  // Ends of an edge of the root graph; (invalid, invalid) for an unknown edge.
  node source(edge e) const { return getEnds(e).first; }
  node target(edge e) const { return getEnds(e).second; }
  const std::pair<node, node>& getEnds(edge e) const;
  // Number of edges of this graph that touch n (a loop counts twice).
  unsigned deg(node n) const;

  // New iterators, in ascending id order; the caller deletes them.
  Iterator<node>* getNodeIterator() const;
  Iterator<edge>* getEdgeIterator() const;
  // The edges of this graph that touch n, in ascending id order.
  Iterator<edge>* getInOutEdges(node n) const;

  // --- hierarchy --------------------------------------------------------
  // A new, empty subgraph, owned by this graph.
  Graph* addSubGraph(const std::string& name = "");
  // The super graph; the root is its own super graph.
  Graph* getSuperGraph() const { return super_; }
  Graph* getRoot() const;
  const std::string& getName() const { return name_; }
  // The direct subgraphs, in the order they were added.
  std::vector<Graph*> subGraphs() const;

  // --- properties -------------------------------------------------------
  bool existProperty(const std::string& name) const;
  bool existLocalProperty(const std::string& name) const;
  // The visible property of that name, local or inherited; null when none.
  PropertyInterface* getProperty(const std::string& name) const;
  // Every visible property name once, in ascending byte order.
  Iterator<std::string>* getPropertyNames() const;
  // Deletes this graph's own property of that name, if there is one.
  void delLocalProperty(const std::string& name);

  // The visible property of that name if it is a P, null if it has another
  // type; when none is visible, getLocalProperty<P>(name).
  template <typename P>
  P* getProperty(const std::string& name) {
    if (PropertyInterface* p = getProperty(name))
      return dynamic_cast<P*>(p);
    return getLocalProperty<P>(name);
  }

  // This graph's own property of that name if it is a P, null if it has
  // another type; when there is none, a new P of that name (all values at the
  // defaults), added to this graph, which owns it.
  template <typename P>
  P* getLocalProperty(const std::string& name) {
    const auto existing = properties_.find(name);
    if (existing != properties_.end())
      return dynamic_cast<P*>(existing->second.get());
    P* p = new P(this, name);
    properties_.emplace(name, std::unique_ptr<PropertyInterface>(p));
    return p;
  }

  // --- change tracking --------------------------------------------------
  // An id that no other graph of this process has had or will have.
  std::uint64_t uniqueId() const { return uniqueId_; }
  // Counters that grow whenever a node (an edge) is added to or removed from
  // this graph, for caches of figures over its elements.
  std::uint64_t nodeChanges() const { return nodeChanges_; }
  std::uint64_t edgeChanges() const { return edgeChanges_; }

private:
  struct Storage;
  friend Graph* newGraph();

  Graph(Graph* super, std::shared_ptr<Storage> storage, const std::string& name);

  bool nodeIn(unsigned id) const { return id < nodeIn_.size() && nodeIn_[id] != 0; }
  bool edgeIn(unsigned id) const { return id < edgeIn_.size() && edgeIn_[id] != 0; }
  void insertNode(unsigned id);
  void insertEdge(unsigned id);
  void insertNodes(unsigned first, unsigned count);
  void insertEdges(unsigned first, unsigned count);
  // This graph and those above it, the root first.
  std::vector<Graph*> pathFromRoot();
  void removeNode(unsigned id);
  void removeEdge(unsigned id);

  Graph* super_;
  std::shared_ptr<Storage> storage_; // ends and incidences, shared by a whole hierarchy
  std::string name_;
  std::vector<unsigned char> nodeIn_; // membership by node id
  std::vector<unsigned char> edgeIn_; // membership by edge id
  unsigned nbNodes_ = 0;
  unsigned nbEdges_ = 0;
  std::vector<std::unique_ptr<Graph>> subGraphs_;
  std::map<std::string, std::unique_ptr<PropertyInterface>> properties_;
  std::uint64_t uniqueId_;
  std::uint64_t nodeChanges_ = 0;
  std::uint64_t edgeChanges_ = 0;
};

} // namespace omx
