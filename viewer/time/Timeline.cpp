#include "Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

#include "GexfNames.h"
#include "GraphMLSchema.h"

namespace omx::viewer {

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();

// One time of an element: from lo to hi, each bound closed or open; an
// unbounded side is infinite. A timestamp is lo == hi, both closed.
struct Interval {
  double lo = -INF;
  double hi = INF;
  bool loOpen = false;
  bool hiOpen = false;

  bool empty() const { return lo > hi || (lo == hi && (loOpen || hiOpen)); }
};

// A bound of an interval in the cursor's sorted arrays.
struct Bound {
  double at;
  std::uint32_t element; // node id, or the edge's id plus the node slots
  std::uint32_t open;
};

// The moment a start bound is behind a cursor at t: [lo is from lo on, (lo
// after it.
bool startPassed(const Bound& b, double t) {
  return b.open ? t > b.at : t >= b.at;
}
// The moment an end bound is behind the window's back u = t - window: hi]
// after hi, hi) from hi on.
bool endPassed(const Bound& b, double u) {
  return b.open ? u >= b.at : u > b.at;
}

QString nameOf(const GraphMLSchema& schema, bool isNode, unsigned id) {
  const std::vector<QString>& ids = isNode ? schema.nodeIds : schema.edgeIds;
  if (id < ids.size() && !ids[id].isEmpty())
    return ids[id];
  if (isNode)
    return schema.nodePrefix + QString::number(id);
  return "e" + QString::number(id);
}

QString kindText(const TimeAxis& axis) {
  switch (axis.kind()) {
  case TimeAxis::Number:
    return "a number";
  case TimeAxis::Date:
    return "a date (YYYY-MM-DD)";
  case TimeAxis::DateTime:
    return "a date-time (ISO 8601, as 2024-03-01T12:00:00Z)";
  }
  return QString();
}

// The interval a GEXF time names on the axis; false with the reason.
bool toInterval(const GexfTime& time, const TimeAxis& axis, Interval* interval, QString* reason) {
  *interval = Interval();
  const auto bound = [&](const QString& text, double* moment) {
    if (axis.parse(text, moment))
      return true;
    *reason = QString("'%1' is not %2").arg(text, kindText(axis));
    return false;
  };
  if (time.timestamp) {
    if (!bound(time.start, &interval->lo))
      return false;
    interval->hi = interval->lo;
    return true;
  }
  if (!time.start.isEmpty()) {
    if (!bound(time.start, &interval->lo))
      return false;
    interval->loOpen = time.startOpen;
  }
  if (!time.end.isEmpty()) {
    if (!bound(time.end, &interval->hi))
      return false;
    interval->hiOpen = time.endOpen;
  }
  if (interval->lo > interval->hi) {
    *reason = "it ends before it starts";
    return false;
  }
  return true;
}

StringProperty* stringProperty(Graph* graph, const char* name) {
  return dynamic_cast<StringProperty*>(graph->getProperty(name));
}

} // namespace

struct Timeline::Data {
  Graph* graph = nullptr; // borrowed: the timeline lives shorter than its graph
  TimeAxis axis;
  DoubleProperty* opacity = nullptr; // owned by the graph, deleted with the timeline

  // Element slots: node ids 0 .. nodeSlots - 1, then edge ids after them.
  unsigned nodeSlots = 0;
  unsigned edgeSlots = 0;
  std::vector<std::uint8_t> present; // an element of the graph
  std::vector<std::uint8_t> timed;   // it has times; one without exists always
  // Each element's intervals, in order of their start: those of slot k lie
  // from intervalBegin[k] to intervalBegin[k + 1].
  std::vector<std::uint32_t> intervalBegin;
  std::vector<Interval> intervals;
  // The edges at each node, in the same layout.
  std::vector<std::uint32_t> incidenceBegin;
  std::vector<std::uint32_t> incidence;

  // The cursor: every bound in time order, how many of them are behind the
  // cursor (starts) or behind the window's back (ends), and per element how
  // many of its intervals meet the window.
  std::vector<Bound> starts; // by time, a closed bound before an open one
  std::vector<Bound> ends;   // by time, an open bound before a closed one
  std::size_t startsPassed = 0;
  std::size_t endsPassed = 0;
  std::vector<std::uint32_t> meeting;
  double time = 0;
  double window = 0;
  double fadeIn = 0;
  double fadeOut = 0;
  double first = 0;
  double last = 0;

  // What is drawn: per slot shown or not, and the counts.
  std::vector<std::uint8_t> shown;
  std::size_t shownNodes = 0;
  std::size_t shownEdges = 0;

  // The elements a step looks at, kept between steps so that stepping
  // allocates nothing once they have grown; marks keep each in once.
  std::vector<std::uint32_t> touchedNodes;
  std::vector<std::uint32_t> touchedEdges;
  std::vector<std::uint8_t> mark;
  // The elements whose opacity is between 0 and 1: fading, looked at again
  // at the next step.
  std::vector<std::uint32_t> fading;

  bool isNode(std::uint32_t slot) const { return slot < nodeSlots; }
  std::uint32_t edgeSlot(unsigned id) const { return nodeSlots + id; }
  bool own(std::uint32_t slot) const { return !timed[slot] || meeting[slot] > 0; }

  void build(std::vector<std::vector<Interval>>& perSlot);
  void moveCursor(double t, double u);
  void touch(std::uint32_t slot);
  void touchFading();
  double ageing(std::uint32_t slot) const;
  double opacityOf(std::uint32_t slot) const;
  std::size_t update();
  void evaluateAll();
  std::size_t step(double t, double window);
};

void Timeline::Data::build(std::vector<std::vector<Interval>>& perSlot) {
  const std::size_t slots = perSlot.size();
  intervalBegin.assign(slots + 1, 0);
  timed.assign(slots, 0);
  first = INF;
  last = -INF;
  for (std::size_t k = 0; k < slots; ++k) {
    std::vector<Interval>& list = perSlot[k];
    // An element whose every interval is empty has times: it is never shown.
    timed[k] = !list.empty();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Interval& i) { return i.empty(); }),
               list.end());
    std::sort(list.begin(), list.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    intervalBegin[k + 1] = intervalBegin[k] + static_cast<std::uint32_t>(list.size());
  }
  intervals.reserve(intervalBegin[slots]);
  starts.reserve(intervalBegin[slots]);
  ends.reserve(intervalBegin[slots]);
  for (std::size_t k = 0; k < slots; ++k)
    for (const Interval& i : perSlot[k]) {
      intervals.push_back(i);
      const auto slot = static_cast<std::uint32_t>(k);
      starts.push_back({i.lo, slot, i.loOpen});
      ends.push_back({i.hi, slot, i.hiOpen});
      for (double bound : {i.lo, i.hi})
        if (std::isfinite(bound)) {
          first = std::min(first, bound);
          last = std::max(last, bound);
        }
    }
  std::vector<std::vector<Interval>>().swap(perSlot);
  std::sort(starts.begin(), starts.end(), [](const Bound& a, const Bound& b) {
    return a.at < b.at || (a.at == b.at && a.open < b.open);
  });
  std::sort(ends.begin(), ends.end(), [](const Bound& a, const Bound& b) {
    return a.at < b.at || (a.at == b.at && a.open > b.open);
  });
  if (first > last)
    first = last = 0;

  incidenceBegin.assign(nodeSlots + 1, 0);
  for (unsigned e = 0; e < edgeSlots; ++e)
    if (present[edgeSlot(e)]) {
      const auto& ends = graph->getEnds(edge(e));
      ++incidenceBegin[ends.first.id + 1];
      if (ends.second != ends.first)
        ++incidenceBegin[ends.second.id + 1];
    }
  for (unsigned n = 0; n < nodeSlots; ++n)
    incidenceBegin[n + 1] += incidenceBegin[n];
  incidence.resize(incidenceBegin[nodeSlots]);
  std::vector<std::uint32_t> fill(incidenceBegin.begin(), incidenceBegin.end() - 1);
  for (unsigned e = 0; e < edgeSlots; ++e)
    if (present[edgeSlot(e)]) {
      const auto& ends = graph->getEnds(edge(e));
      incidence[fill[ends.first.id]++] = e;
      if (ends.second != ends.first)
        incidence[fill[ends.second.id]++] = e;
    }

  meeting.assign(slots, 0);
  shown.assign(slots, 0);
  mark.assign(slots, 0);
}

// Passes the bounds between the former cursor and t (and the window's back
// and u), counting for each element the intervals that meet the window, and
// touches each element whose count went from or to 0.
void Timeline::Data::moveCursor(double t, double u) {
  while (startsPassed < starts.size() && startPassed(starts[startsPassed], t)) {
    const std::uint32_t slot = starts[startsPassed++].element;
    if (meeting[slot]++ == 0)
      touch(slot);
  }
  while (startsPassed > 0 && !startPassed(starts[startsPassed - 1], t)) {
    const std::uint32_t slot = starts[--startsPassed].element;
    if (--meeting[slot] == 0)
      touch(slot);
  }
  while (endsPassed < ends.size() && endPassed(ends[endsPassed], u)) {
    const std::uint32_t slot = ends[endsPassed++].element;
    if (--meeting[slot] == 0)
      touch(slot);
  }
  while (endsPassed > 0 && !endPassed(ends[endsPassed - 1], u)) {
    const std::uint32_t slot = ends[--endsPassed].element;
    if (meeting[slot]++ == 0)
      touch(slot);
  }
}

void Timeline::Data::touch(std::uint32_t slot) {
  if (mark[slot])
    return;
  mark[slot] = 1;
  (isNode(slot) ? touchedNodes : touchedEdges).push_back(slot);
}

// With ageing, the elements whose appearing or leaving lies within the fade
// times of the cursor, and those that were fading before the step.
void Timeline::Data::touchFading() {
  for (std::uint32_t slot : fading)
    touch(slot);
  if (fadeIn > 0) {
    const auto from = std::lower_bound(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(startsPassed),
                                       time - fadeIn, [](const Bound& b, double at) { return b.at < at; });
    for (auto b = from; b != starts.begin() + static_cast<std::ptrdiff_t>(startsPassed); ++b)
      touch(b->element);
  }
  if (fadeOut > 0) {
    const auto from = std::lower_bound(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(endsPassed),
                                       time - window - fadeOut, [](const Bound& b, double at) { return b.at < at; });
    for (auto b = from; b != ends.begin() + static_cast<std::ptrdiff_t>(endsPassed); ++b)
      touch(b->element);
  }
}

// How far an element has faded in or out at the cursor: 1 once it has been
// there fadeIn long, 0 once it has been gone fadeOut long.
double Timeline::Data::ageing(std::uint32_t slot) const {
  if (!timed[slot])
    return 1;
  const Interval* begin = intervals.data() + intervalBegin[slot];
  const Interval* end = intervals.data() + intervalBegin[slot + 1];
  if (meeting[slot] > 0) {
    if (fadeIn <= 0)
      return 1;
    // The start of the stretch of touching intervals that holds the cursor.
    double stretchStart = -INF;
    double stretchEnd = -INF;
    for (const Interval* i = begin; i != end && i->lo <= time; ++i) {
      if (i->lo > stretchEnd + window)
        stretchStart = i->lo;
      stretchEnd = std::max(stretchEnd, i->hi);
    }
    const double age = (time - stretchStart) / fadeIn;
    return age >= 1 ? 1 : std::max(0.0, age);
  }
  if (fadeOut <= 0)
    return 0;
  double left = -INF;
  for (const Interval* i = begin; i != end; ++i)
    if (i->hi + window <= time)
      left = std::max(left, i->hi + window);
  const double age = (time - left) / fadeOut;
  return age >= 1 ? 0 : 1 - std::max(0.0, age);
}

double Timeline::Data::opacityOf(std::uint32_t slot) const {
  if (!shown[slot] && fadeOut <= 0)
    return 0;
  const bool ageingOn = fadeIn > 0 || fadeOut > 0;
  if (isNode(slot))
    return ageingOn ? ageing(slot) : 1;
  if (!ageingOn)
    return 1;
  const auto& ends = graph->getEnds(edge(slot - nodeSlots));
  return std::min({ageing(slot), ageing(ends.first.id), ageing(ends.second.id)});
}

// Works out the state of the touched elements, nodes first since an edge
// follows its ends, writes the opacities that changed and empties the lists.
std::size_t Timeline::Data::update() {
  std::size_t changed = 0;
  const auto write = [&](std::uint32_t slot) {
    const double value = opacityOf(slot);
    if (value > 0 && value < 1)
      fading.push_back(slot);
    const bool nodeSlot = isNode(slot);
    const double before =
        nodeSlot ? opacity->getNodeValue(node(slot)) : opacity->getEdgeValue(edge(slot - nodeSlots));
    if (value == before)
      return false;
    if (nodeSlot)
      opacity->setNodeValue(node(slot), value);
    else
      opacity->setEdgeValue(edge(slot - nodeSlots), value);
    ++changed;
    return true;
  };
  fading.clear();
  for (std::uint32_t slot : touchedNodes) {
    mark[slot] = 0;
    const std::uint8_t now = own(slot);
    const bool flipped = now != shown[slot];
    if (flipped) {
      shown[slot] = now;
      now ? ++shownNodes : --shownNodes;
    }
    if (write(slot) || flipped)
      for (std::uint32_t k = incidenceBegin[slot]; k < incidenceBegin[slot + 1]; ++k)
        touch(edgeSlot(incidence[k]));
  }
  for (std::uint32_t slot : touchedEdges) {
    mark[slot] = 0;
    const auto& ends = graph->getEnds(edge(slot - nodeSlots));
    const std::uint8_t now = own(slot) && shown[ends.first.id] && shown[ends.second.id];
    if (now != shown[slot]) {
      shown[slot] = now;
      now ? ++shownEdges : --shownEdges;
    }
    write(slot);
  }
  touchedNodes.clear();
  touchedEdges.clear();
  return changed;
}

void Timeline::Data::evaluateAll() {
  for (std::uint32_t slot = 0; slot < present.size(); ++slot)
    if (present[slot])
      touch(slot);
  update();
}

std::size_t Timeline::Data::step(double t, double newWindow) {
  time = t;
  window = newWindow;
  moveCursor(t, t - newWindow);
  if (fadeIn > 0 || fadeOut > 0)
    touchFading();
  return update();
}

Timeline::Timeline() : d_(std::make_unique<Data>()) {}

Timeline::~Timeline() {
  if (d_->opacity)
    d_->graph->delLocalProperty(OPACITY_PROPERTY);
}

std::unique_ptr<Timeline> Timeline::fromGexf(Graph* graph, const GraphMLSchema& schema, QString* error) {
  error->clear();
  TimeAxis axis;
  for (const auto& value : schema.formatValues)
    if (value.first == GexfNames::TIMEFORMAT_VALUE && !TimeAxis::fromTimeformat(value.second, &axis)) {
      *error = QString("the graph's timeformat '%1' is none of double, integer, long, float, date, dateTime")
                   .arg(value.second);
      return nullptr;
    }

  StringProperty* own = stringProperty(graph, GexfNames::INTERVAL);
  StringProperty* spells = stringProperty(graph, GexfNames::SPELLS);
  if (!own && !spells)
    return nullptr;
  if (graph->existProperty(OPACITY_PROPERTY)) {
    *error = QString("the graph already has a property '%1'").arg(OPACITY_PROPERTY);
    return nullptr;
  }

  std::unique_ptr<Timeline> timeline(new Timeline());
  Data& d = *timeline->d_;
  d.graph = graph;
  d.axis = axis;
  std::vector<node> nodes;
  std::vector<edge> edges;
  {
    std::unique_ptr<Iterator<node>> it(graph->getNodeIterator());
    while (it->hasNext())
      nodes.push_back(it->next());
    std::unique_ptr<Iterator<edge>> et(graph->getEdgeIterator());
    while (et->hasNext())
      edges.push_back(et->next());
  }
  d.nodeSlots = nodes.empty() ? 0 : nodes.back().id + 1;
  d.edgeSlots = edges.empty() ? 0 : edges.back().id + 1;
  d.present.assign(d.nodeSlots + d.edgeSlots, 0);
  std::vector<std::vector<Interval>> perSlot(d.nodeSlots + d.edgeSlots);
  std::size_t timedElements = 0;
  std::vector<GexfTime> times;
  const auto readTimes = [&](bool isNode, unsigned id, const std::string& ownText,
                             const std::string& spellsText) {
    std::vector<Interval>& list = perSlot[isNode ? id : d.edgeSlot(id)];
    for (const std::string* text : {&ownText, &spellsText}) {
      if (text->empty())
        continue;
      const QString timeText = QString::fromStdString(*text);
      const QString element = QString("%1 '%2'").arg(isNode ? "node" : "edge", nameOf(schema, isNode, id));
      if (!GexfTime::parseList(timeText, &times)) {
        *error = QString("%1: the time '%2' is no interval or timestamp").arg(element, timeText);
        return false;
      }
      for (const GexfTime& time : times) {
        Interval interval;
        QString reason;
        if (!toInterval(time, axis, &interval, &reason)) {
          *error = QString("%1: the time '%2': %3").arg(element, time.text(), reason);
          return false;
        }
        list.push_back(interval);
      }
    }
    timedElements += list.empty() ? 0 : 1;
    return true;
  };
  static const std::string none;
  for (node n : nodes) {
    d.present[n.id] = 1;
    if (!readTimes(true, n.id, own ? own->getNodeValue(n) : none, spells ? spells->getNodeValue(n) : none))
      return nullptr;
  }
  for (edge e : edges) {
    d.present[d.edgeSlot(e.id)] = 1;
    if (!readTimes(false, e.id, own ? own->getEdgeValue(e) : none, spells ? spells->getEdgeValue(e) : none))
      return nullptr;
  }
  if (timedElements == 0)
    return nullptr;

  d.build(perSlot);
  d.opacity = graph->getLocalProperty<DoubleProperty>(OPACITY_PROPERTY);
  d.opacity->setAllNodeValue(1);
  d.opacity->setAllEdgeValue(1);
  d.time = d.first;
  d.moveCursor(d.time, d.time);
  d.evaluateAll();
  return timeline;
}

const TimeAxis& Timeline::axis() const {
  return d_->axis;
}

double Timeline::first() const {
  return d_->first;
}

double Timeline::last() const {
  return d_->last;
}

std::size_t Timeline::intervalCount() const {
  return d_->intervals.size();
}

DoubleProperty* Timeline::opacity() const {
  return d_->opacity;
}

void Timeline::setWindow(double window) {
  d_->step(d_->time, std::max(0.0, window));
}

double Timeline::window() const {
  return d_->window;
}

void Timeline::setAgeing(double fadeIn, double fadeOut) {
  Data& d = *d_;
  const bool wasAgeing = d.fadeIn > 0 || d.fadeOut > 0;
  d.fadeIn = std::max(0.0, fadeIn);
  d.fadeOut = std::max(0.0, fadeOut);
  // Turning ageing on or off changes what any element's opacity is.
  if (wasAgeing || d.fadeIn > 0 || d.fadeOut > 0)
    d.evaluateAll();
}

std::size_t Timeline::setTime(double t) {
  if (std::isnan(t))
    return 0;
  return d_->step(t, d_->window);
}

double Timeline::time() const {
  return d_->time;
}

std::size_t Timeline::shownNodes() const {
  return d_->shownNodes;
}

std::size_t Timeline::shownEdges() const {
  return d_->shownEdges;
}

} // namespace omx::viewer
