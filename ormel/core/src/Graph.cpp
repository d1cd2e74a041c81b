/*
 * Keeps a hierarchy of graphs over one shared store of nodes and edges, with one membership byte
 * per id telling each graph what it holds. Creating an element takes a new id from the store and
 * marks it in each graph from the root down to the one asked. Deleting works the other way,
 * subgraphs first, so that an element of a subgraph is always one of its super graph too. An edge
 * likewise never stays in a graph that lacks one of its ends. Incidence lists know only the root's
 * edges, so readers filter them by membership. Property lookups climb from a graph to the root.
 */
#include <ormel/Graph.h>

#include <algorithm>
#include <atomic>
#include <set>

namespace omx {

// What a whole hierarchy shares: the ends of every edge ever created and, per
// node of the root, the edges that touch it.
struct Graph::Storage {
  // Entries stay after an edge is deleted, so the size always equals nextEdge and an id indexes it
  // directly.
  std::vector<std::pair<node, node>> ends;  // by edge id
  // A loop, whose two ends are the same node, is listed once.
  std::vector<std::vector<edge>> incidence; // by node id, edges of the root touching it
  // Both counters only grow: the id of a deleted element is not given out again.
  unsigned nextNode = 0;
  unsigned nextEdge = 0;
};

namespace {

// Starts at 1 and never repeats, so what is cached under a graph's id cannot be mistaken for that
// of a later graph at the same address.
std::uint64_t nextUniqueId() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// Walks the ids whose membership byte is set, in ascending order.
template <typename T>
class MembershipIterator : public Iterator<T> {
public:
  // Moves to the first member at once, so that hasNext() is right before any call of next().
  explicit MembershipIterator(const std::vector<unsigned char>& members) : members_(members) {
    advance();
  }
  bool hasNext() override { return pos_ < members_.size(); }
  T next() override {
    T item(static_cast<unsigned>(pos_));
    // Steps past the item before returning it, so the caller may delete that very element from the
    // graph while walking.
    ++pos_;
    advance();
    return item;
  }

private:
  void advance() {
    while (pos_ < members_.size() && members_[pos_] == 0)
      ++pos_;
  }
  // The graph's own vector, not a copy: the iterator must not outlive the graph. Being an index,
  // pos_ survives a reallocation when elements are added.
  const std::vector<unsigned char>& members_;
  std::size_t pos_ = 0;
};

// Owns its items, a snapshot that later changes to the graph do not touch.
template <typename T>
class VectorIterator : public Iterator<T> {
public:
  explicit VectorIterator(std::vector<T> items) : items_(std::move(items)) {}
  bool hasNext() override { return pos_ < items_.size(); }
  T next() override { return items_[pos_++]; }

private:
  std::vector<T> items_;
  std::size_t pos_ = 0;
};

// Ids beyond the end count as absent, so a graph's vector grows only as far as its highest member.
void setMember(std::vector<unsigned char>& members, unsigned id) {
  if (id >= members.size())
    members.resize(static_cast<std::size_t>(id) + 1, 0);
  members[id] = 1;
}

} // namespace

Graph* newGraph() {
  return new Graph(nullptr, std::make_shared<Graph::Storage>(), "");
}

// The root is its own super graph; each upward walk in this code ends on that test.
Graph::Graph(Graph* super, std::shared_ptr<Storage> storage, const std::string& name)
    : super_(super ? super : this), storage_(std::move(storage)), name_(name),
      uniqueId_(nextUniqueId()) {}

Graph::~Graph() {
  // Properties may refer to subgraphs' elements only through ids, so the order
  // does not matter for them; subgraphs go first to mirror their creation.
  subGraphs_.clear();
  properties_.clear();
}

Graph* Graph::getRoot() const {
  const Graph* g = this;
  while (g->super_ != g)
    g = g->super_;
  return const_cast<Graph*>(g);
}

// --- elements ------------------------------------------------------------

void Graph::insertNode(unsigned id) {
  // The id must not be a member yet, or nbNodes_ would count it twice; callers pass a new id or
  // check first.
  setMember(nodeIn_, id);
  ++nbNodes_;
  ++nodeChanges_;
}

void Graph::insertEdge(unsigned id) {
  setMember(edgeIn_, id);
  ++nbEdges_;
  ++edgeChanges_;
}

void Graph::removeNode(unsigned id) {
  // Unchecked index: the id must be a member.
  nodeIn_[id] = 0;
  --nbNodes_;
  // Counts up on removal too: adding a node and removing it moves the counter by 2, so a cache
  // sees that something happened although nbNodes_ is back where it was.
  ++nodeChanges_;
}

void Graph::removeEdge(unsigned id) {
  edgeIn_[id] = 0;
  --nbEdges_;
  ++edgeChanges_;
}

void Graph::insertNodes(unsigned first, unsigned count) {
  const std::size_t end = static_cast<std::size_t>(first) + count;
  if (nodeIn_.size() < end)
    nodeIn_.resize(end, 0);
  // The range must be new to this graph, as the count rises by all of it.
  std::fill(nodeIn_.begin() + first, nodeIn_.begin() + static_cast<std::ptrdiff_t>(end), 1);
  nbNodes_ += count;
  nodeChanges_ += count;
}

void Graph::insertEdges(unsigned first, unsigned count) {
  const std::size_t end = static_cast<std::size_t>(first) + count;
  if (edgeIn_.size() < end)
    edgeIn_.resize(end, 0);
  std::fill(edgeIn_.begin() + first, edgeIn_.begin() + static_cast<std::ptrdiff_t>(end), 1);
  nbEdges_ += count;
  edgeChanges_ += count;
}

std::vector<Graph*> Graph::pathFromRoot() {
  std::vector<Graph*> path;
  for (Graph* g = this;; g = g->super_) {
    path.push_back(g);
    if (g->super_ == g)
      break;
  }
  std::reverse(path.begin(), path.end());
  return path;
}

node Graph::addNode() {
  const unsigned id = storage_->nextNode++;
  storage_->incidence.emplace_back();
  // Every graph from the root down to this one gets the node.
  for (Graph* g : pathFromRoot())
    g->insertNode(id);
  return node(id);
}

// The new ids are consecutive and only the first is returned: with nextNode at 5, a count of 3
// makes nodes 5, 6 and 7 and returns 5.
node Graph::addNodes(unsigned count) {
  if (count == 0)
    return node();
  const unsigned first = storage_->nextNode;
  storage_->nextNode += count;
  storage_->incidence.resize(storage_->incidence.size() + count);
  for (Graph* g : pathFromRoot())
    g->insertNodes(first, count);
  return node(first);
}

edge Graph::addEdges(const std::vector<std::pair<node, node>>& ends) {
  if (ends.empty())
    return edge();
  // All ends are checked before anything is changed, so one bad pair means that no edge is added.
  for (const auto& [source, target] : ends)
    if (!isElement(source) || !isElement(target))
      return edge();
  Storage& s = *storage_;
  const unsigned first = s.nextEdge;
  const auto count = static_cast<unsigned>(ends.size());
  s.nextEdge += count;
  s.ends.insert(s.ends.end(), ends.begin(), ends.end());
  // Each incidence list grows once, to the size it will have.
  std::vector<unsigned> more(s.incidence.size(), 0);
  // For the pairs (0,1), (1,1) and (1,2), node 1 gets 3 more entries, the loop counting once, and
  // nodes 0 and 2 get 1 each. The filling loop below must skip loops in the same way.
  for (const auto& [source, target] : ends) {
    ++more[source.id];
    if (target != source)
      ++more[target.id];
  }
  for (std::size_t n = 0; n < more.size(); ++n)
    if (more[n] > 0)
      s.incidence[n].reserve(s.incidence[n].size() + more[n]);
  unsigned id = first;
  for (const auto& [source, target] : ends) {
    s.incidence[source.id].push_back(edge(id));
    if (target != source)
      s.incidence[target.id].push_back(edge(id));
    ++id;
  }
  for (Graph* g : pathFromRoot())
    g->insertEdges(first, count);
  return edge(first);
}

edge Graph::addEdge(node source, node target) {
  if (!isElement(source) || !isElement(target))
    return edge();
  const unsigned id = storage_->nextEdge++;
  storage_->ends.emplace_back(source, target);
  storage_->incidence[source.id].push_back(edge(id));
  if (target != source)
    storage_->incidence[target.id].push_back(edge(id));
  // The ends belong to this graph and hence to all above it, so only the edge has to be inserted
  // on the way up.
  for (Graph* g = this;; g = g->super_) {
    g->insertEdge(id);
    if (g->super_ == g)
      break;
  }
  return edge(id);
}

// Takes in a node that the direct super graph already has; on the root, or for a node missing
// there, nothing happens.
void Graph::addNode(node n) {
  if (super_ == this || isElement(n) || !super_->isElement(n))
    return;
  insertNode(n.id);
}

void Graph::addEdge(edge e) {
  if (super_ == this || isElement(e) || !super_->isElement(e))
    return;
  const auto& ends = getEnds(e);
  // The super graph holds both ends because it holds the edge, so these calls cannot be turned
  // down for want of them.
  addNode(ends.first);
  addNode(ends.second);
  insertEdge(e.id);
}

void Graph::delEdge(edge e) {
  if (!isElement(e))
    return;
  // Must come before the removal here, so that no subgraph keeps an edge its super graph has lost.
  for (auto& sub : subGraphs_)
    sub->delEdge(e);
  removeEdge(e.id);
  if (super_ == this) {
    // Gone from the whole hierarchy: forget it in the incidence lists.
    const auto& ends = storage_->ends[e.id];
    // For a loop the second round finds nothing left to erase. Below the root the lists stay as
    // they are, since graphs above still have the edge.
    for (node end : {ends.first, ends.second}) {
      auto& list = storage_->incidence[end.id];
      list.erase(std::remove(list.begin(), list.end(), e), list.end());
    }
  }
}

void Graph::delNode(node n) {
  if (!isElement(n))
    return;
  // Copy: deleting edges on the root edits the incidence list.
  const std::vector<edge> touching = storage_->incidence[n.id];
  // The list may hold edges of the root that this graph lacks; delEdge ignores those. Edges go
  // before the node so that none is left without an end.
  for (edge e : touching)
    delEdge(e);
  for (auto& sub : subGraphs_)
    sub->delNode(n);
  removeNode(n.id);
}

bool Graph::isElement(node n) const { return nodeIn(n.id); }
bool Graph::isElement(edge e) const { return edgeIn(e.id); }

// Also answers for deleted edges. The reference points into the shared vector, so adding edges may
// invalidate it.
const std::pair<node, node>& Graph::getEnds(edge e) const {
  static const std::pair<node, node> none;
  if (e.id >= storage_->ends.size())
    return none;
  return storage_->ends[e.id];
}

unsigned Graph::deg(node n) const {
  if (!isElement(n))
    return 0;
  unsigned d = 0;
  for (edge e : storage_->incidence[n.id]) {
    if (!isElement(e))
      continue;
    const auto& ends = storage_->ends[e.id];
    // A loop is listed once but touches the node twice: one loop and one ordinary edge give a
    // degree of 3.
    d += (ends.first == ends.second) ? 2 : 1;
  }
  return d;
}

Iterator<node>* Graph::getNodeIterator() const { return new MembershipIterator<node>(nodeIn_); }

Iterator<edge>* Graph::getEdgeIterator() const { return new MembershipIterator<edge>(edgeIn_); }

// The caller deletes the iterator. A loop comes once, unlike in deg().
Iterator<edge>* Graph::getInOutEdges(node n) const {
  std::vector<edge> edges;
  if (isElement(n)) {
    for (edge e : storage_->incidence[n.id])
      if (isElement(e))
        edges.push_back(e);
    std::sort(edges.begin(), edges.end());
  }
  return new VectorIterator<edge>(std::move(edges));
}

// --- hierarchy -----------------------------------------------------------

Graph* Graph::addSubGraph(const std::string& name) {
  // The new graph starts empty and is owned by this one; its address stays the same when the
  // vector grows.
  subGraphs_.push_back(std::unique_ptr<Graph>(new Graph(this, storage_, name)));
  return subGraphs_.back().get();
}

std::vector<Graph*> Graph::subGraphs() const {
  std::vector<Graph*> result;
  result.reserve(subGraphs_.size());
  for (const auto& sub : subGraphs_)
    result.push_back(sub.get());
  return result;
}

// --- properties ----------------------------------------------------------

bool Graph::existLocalProperty(const std::string& name) const {
  return properties_.find(name) != properties_.end();
}

bool Graph::existProperty(const std::string& name) const { return getProperty(name) != nullptr; }

// The nearest graph wins, so a local property hides one of the same name further up.
PropertyInterface* Graph::getProperty(const std::string& name) const {
  for (const Graph* g = this;; g = g->super_) {
    auto it = g->properties_.find(name);
    if (it != g->properties_.end())
      return it->second.get();
    if (g->super_ == g)
      return nullptr;
  }
}

Iterator<std::string>* Graph::getPropertyNames() const {
  std::set<std::string> names;
  for (const Graph* g = this;; g = g->super_) {
    // The set merges a hidden name with the one hiding it and gives ascending order.
    for (const auto& entry : g->properties_)
      names.insert(entry.first);
    if (g->super_ == g)
      break;
  }
  return new VectorIterator<std::string>(std::vector<std::string>(names.begin(), names.end()));
}

// Afterwards getProperty() finds a property of that name further up again, if there is one.
void Graph::delLocalProperty(const std::string& name) { properties_.erase(name); }

} // namespace omx
