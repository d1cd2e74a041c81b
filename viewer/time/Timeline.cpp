#include "Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <QHash>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/StringProperty.h>

#include "DelimitedTable.h"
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

bool contains(const Interval& i, double t) {
  return (i.loOpen ? t > i.lo : t >= i.lo) && (i.hiOpen ? t < i.hi : t <= i.hi);
}

// One value of a timed attribute over an interval.
struct TimedValue {
  Interval when;
  double value;
};

// The values over time of one attribute: per element slot, in order of
// their start, and every bound in time order, so that a write after a step
// looks only at the elements with a bound between the two moments.
struct TimedAttribute {
  QString name;
  bool numeric = false;
  const DoubleProperty* plain = nullptr; // the value outside the intervals; owned by the graph
  std::vector<std::uint32_t> begin;      // CSR over the element slots
  std::vector<TimedValue> values;
  std::vector<std::pair<double, std::uint32_t>> bounds; // (moment, slot)

  // What the last write left in its target, to write only what changed since.
  DoubleProperty* lastTarget = nullptr;
  double lastTime = 0;
  std::uint64_t targetChanges[2] = {0, 0};
  std::uint64_t plainChanges[2] = {0, 0};
};

} // namespace

struct Timeline::Data {
  Graph* graph = nullptr; // borrowed: the timeline lives shorter than its graph
  TimeAxis axis;
  // Not among the graph's named properties, so that no metric list offers
  // it and no save writes it: it is the view's state of the moment.
  std::unique_ptr<DoubleProperty> opacity;

  // Element slots: node ids 0 .. nodeSlots - 1, then edge ids after them.
  unsigned nodeSlots = 0;
  unsigned edgeSlots = 0;
  std::vector<std::uint8_t> present; // an element of the graph
  // The elements' ids as their file gave them, for messages and value tables.
  std::vector<QString> nodeIds;
  std::vector<QString> edgeIds;
  QString nodePrefix;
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
  // The earliest and latest finite bound; first > last when there is none.
  double first = INF;
  double last = -INF;

  // What is drawn: per slot shown or not, and the counts.
  std::vector<std::uint8_t> shown;
  std::size_t shownNodes = 0;
  std::size_t shownEdges = 0;

  // The elements a step looks at, kept between steps so that stepping
  // allocates nothing once they have grown; marks keep each in once.
  std::vector<std::uint32_t> touchedNodes;
  std::vector<std::uint32_t> touchedEdges;
  std::vector<std::uint8_t> mark;
  // The elements whose opacity is not yet 1 (shown) or 0 (hidden): fading,
  // looked at again at the next step.
  std::vector<std::uint32_t> fading;

  std::vector<TimedAttribute> attributes;

  bool isNode(std::uint32_t slot) const { return slot < nodeSlots; }
  std::uint32_t edgeSlot(unsigned id) const { return nodeSlots + id; }
  bool own(std::uint32_t slot) const { return !timed[slot] || meeting[slot] > 0; }

  void prepare(Graph* g, const GraphMLSchema& schema);
  QString idOf(std::uint32_t slot) const;
  QString elementName(std::uint32_t slot) const;
  void addAttribute(TimedAttribute attribute, std::vector<std::vector<TimedValue>>& perSlot);
  double valueAt(const TimedAttribute& attribute, std::uint32_t slot) const;
  void finish(std::vector<std::vector<Interval>>& perSlot);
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

// The element slots of the graph's nodes and edges, and their ids.
void Timeline::Data::prepare(Graph* g, const GraphMLSchema& schema) {
  graph = g;
  nodeIds = schema.nodeIds;
  edgeIds = schema.edgeIds;
  nodePrefix = schema.nodePrefix;
  unsigned maxNode = 0, maxEdge = 0;
  std::vector<unsigned> nodes, edges;
  {
    std::unique_ptr<Iterator<node>> it(g->getNodeIterator());
    while (it->hasNext())
      nodes.push_back(it->next().id);
    std::unique_ptr<Iterator<edge>> et(g->getEdgeIterator());
    while (et->hasNext())
      edges.push_back(et->next().id);
  }
  for (unsigned id : nodes)
    maxNode = std::max(maxNode, id + 1);
  for (unsigned id : edges)
    maxEdge = std::max(maxEdge, id + 1);
  nodeSlots = maxNode;
  edgeSlots = maxEdge;
  present.assign(nodeSlots + edgeSlots, 0);
  for (unsigned id : nodes)
    present[id] = 1;
  for (unsigned id : edges)
    present[edgeSlot(id)] = 1;
}

// An element's id as its file gave it (that of its place when the file's
// ids are those).
QString Timeline::Data::idOf(std::uint32_t slot) const {
  const bool nodeSlot = isNode(slot);
  const unsigned id = nodeSlot ? slot : slot - nodeSlots;
  const std::vector<QString>& ids = nodeSlot ? nodeIds : edgeIds;
  if (id < ids.size() && !ids[id].isEmpty())
    return ids[id];
  return nodeSlot ? nodePrefix + QString::number(id) : "e" + QString::number(id);
}

// "node 'ID'" or "edge 'ID'", for messages.
QString Timeline::Data::elementName(std::uint32_t slot) const {
  return QString("%1 '%2'").arg(isNode(slot) ? "node" : "edge", idOf(slot));
}

void Timeline::Data::addAttribute(TimedAttribute attribute, std::vector<std::vector<TimedValue>>& perSlot) {
  attribute.begin.assign(perSlot.size() + 1, 0);
  for (std::size_t k = 0; k < perSlot.size(); ++k) {
    std::vector<TimedValue>& list = perSlot[k];
    list.erase(std::remove_if(list.begin(), list.end(), [](const TimedValue& v) { return v.when.empty(); }),
               list.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const TimedValue& a, const TimedValue& b) { return a.when.lo < b.when.lo; });
    attribute.begin[k + 1] = attribute.begin[k] + static_cast<std::uint32_t>(list.size());
    for (const TimedValue& v : list) {
      attribute.values.push_back(v);
      for (double bound : {v.when.lo, v.when.hi})
        if (std::isfinite(bound)) {
          attribute.bounds.emplace_back(bound, static_cast<std::uint32_t>(k));
          first = std::min(first, bound);
          last = std::max(last, bound);
        }
    }
  }
  std::sort(attribute.bounds.begin(), attribute.bounds.end());
  attributes.push_back(std::move(attribute));
}

// The value an attribute has at the cursor: that of its interval holding
// the cursor (the latest starting one, when several do), else the plain
// property's.
double Timeline::Data::valueAt(const TimedAttribute& attribute, std::uint32_t slot) const {
  const TimedValue* found = nullptr;
  for (std::uint32_t k = attribute.begin[slot]; k < attribute.begin[slot + 1]; ++k) {
    const TimedValue& v = attribute.values[k];
    if (v.when.lo > time)
      break;
    if (contains(v.when, time))
      found = &v;
  }
  if (found)
    return found->value;
  if (!attribute.plain)
    return 0;
  return isNode(slot) ? attribute.plain->getNodeValue(node(slot))
                      : attribute.plain->getEdgeValue(edge(slot - nodeSlots));
}

// The cursor's arrays, the opacity property and the state at the first moment.
void Timeline::Data::finish(std::vector<std::vector<Interval>>& perSlot) {
  build(perSlot);
  opacity = std::make_unique<DoubleProperty>(graph, OPACITY_PROPERTY);
  opacity->setAllNodeValue(1);
  opacity->setAllEdgeValue(1);
  time = first <= last ? first : 0;
  window = 0;
  moveCursor(time, time);
  evaluateAll();
}

void Timeline::Data::build(std::vector<std::vector<Interval>>& perSlot) {
  const std::size_t slotCount = perSlot.size();
  intervalBegin.assign(slotCount + 1, 0);
  timed.assign(slotCount, 0);
  for (std::size_t k = 0; k < slotCount; ++k) {
    std::vector<Interval>& list = perSlot[k];
    // An element whose every interval is empty has times: it is never shown.
    timed[k] = !list.empty();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Interval& i) { return i.empty(); }),
               list.end());
    std::sort(list.begin(), list.end(), [](const Interval& a, const Interval& b) { return a.lo < b.lo; });
    intervalBegin[k + 1] = intervalBegin[k] + static_cast<std::uint32_t>(list.size());
  }
  intervals.reserve(intervalBegin[slotCount]);
  starts.reserve(intervalBegin[slotCount]);
  ends.reserve(intervalBegin[slotCount]);
  for (std::size_t k = 0; k < slotCount; ++k)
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

  meeting.assign(slotCount, 0);
  shown.assign(slotCount, 0);
  mark.assign(slotCount, 0);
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
  // The ends' opacities are current: a node is worked out before its edges.
  const auto& ends = graph->getEnds(edge(slot - nodeSlots));
  return std::min({ageing(slot), opacity->getNodeValue(ends.first), opacity->getNodeValue(ends.second)});
}

// Works out the state of the touched elements, nodes first since an edge
// follows its ends, writes the opacities that changed and empties the lists.
std::size_t Timeline::Data::update() {
  std::size_t changed = 0;
  const auto write = [&](std::uint32_t slot) {
    const double value = opacityOf(slot);
    // Fading: not yet at what its state holds to (also one that appeared
    // or left at this very moment, still at 0 or 1).
    if (value != (shown[slot] ? 1 : 0))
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

Timeline::~Timeline() = default;

std::unique_ptr<Timeline> Timeline::fromGexf(Graph* graph, const GraphMLSchema& schema, QString* error) {
  error->clear();
  TimeAxis axis;
  for (const auto& value : schema.formatValues)
    if (value.first == GexfNames::TIMEFORMAT_VALUE && !TimeAxis::fromTimeformat(value.second, &axis)) {
      *error = QString("the graph's timeformat '%1' is none of double, integer, long, float, date, dateTime")
                   .arg(value.second);
      return nullptr;
    }

  std::unique_ptr<Timeline> timeline(new Timeline());
  Data& d = *timeline->d_;
  d.axis = axis;
  d.prepare(graph, schema);
  const std::uint32_t slotCount = d.nodeSlots + d.edgeSlots;
  const auto textOf = [&](const StringProperty* p, std::uint32_t slot) -> const std::string& {
    return d.isNode(slot) ? p->getNodeValue(node(slot)) : p->getEdgeValue(edge(slot - d.nodeSlots));
  };

  // When each element exists: its own start and end, and its spells.
  std::vector<std::vector<Interval>> perSlot(slotCount);
  bool anyTimes = false;
  std::vector<GexfTime> times;
  for (const char* name : {GexfNames::INTERVAL, GexfNames::SPELLS}) {
    const StringProperty* p = stringProperty(graph, name);
    if (!p)
      continue;
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
      const std::string& text = textOf(p, slot);
      if (!d.present[slot] || text.empty())
        continue;
      const QString timeText = QString::fromStdString(text);
      if (!GexfTime::parseList(timeText, &times)) {
        *error = QString("%1: the time '%2' is no interval or timestamp").arg(d.elementName(slot), timeText);
        return nullptr;
      }
      for (const GexfTime& time : times) {
        Interval interval;
        QString reason;
        if (!toInterval(time, axis, &interval, &reason)) {
          *error = QString("%1: the time '%2': %3").arg(d.elementName(slot), time.text(), reason);
          return nullptr;
        }
        perSlot[slot].push_back(interval);
      }
      anyTimes = true;
    }
  }

  // The values over time of each dynamic attribute: NAME@spells beside NAME.
  std::vector<std::pair<GexfTime, QString>> timed;
  const std::size_t suffix = qstrlen(GexfNames::TIMED_SUFFIX);
  std::unique_ptr<Iterator<std::string>> names(graph->getPropertyNames());
  while (names->hasNext()) {
    const std::string name = names->next();
    const QString qname = QString::fromStdString(name);
    const StringProperty* p = dynamic_cast<const StringProperty*>(graph->getProperty(name));
    if (!p || !qname.endsWith(GexfNames::TIMED_SUFFIX) || qname.size() == static_cast<int>(suffix))
      continue;
    TimedAttribute attribute;
    attribute.name = qname.left(qname.size() - static_cast<int>(suffix));
    attribute.plain = dynamic_cast<const DoubleProperty*>(graph->getProperty(attribute.name.toStdString()));
    attribute.numeric = attribute.plain != nullptr;
    std::vector<std::vector<TimedValue>> values(attribute.numeric ? slotCount : 0);
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
      const std::string& text = textOf(p, slot);
      if (!d.present[slot] || text.empty())
        continue;
      const QString valueText = QString::fromStdString(text);
      if (!GexfTime::parseTimedList(valueText, &timed)) {
        *error = QString("%1: the values of '%2' over time, '%3', are no list of times and values")
                     .arg(d.elementName(slot), attribute.name, valueText);
        return nullptr;
      }
      for (const auto& [when, value] : timed) {
        TimedValue v;
        QString reason;
        if (!toInterval(when, axis, &v.when, &reason)) {
          *error = QString("%1: the time '%2' of a value of '%3': %4")
                       .arg(d.elementName(slot), when.text(), attribute.name, reason);
          return nullptr;
        }
        bool ok = true;
        if (attribute.numeric) {
          v.value = value.trimmed().toDouble(&ok);
          if (!ok || !std::isfinite(v.value)) {
            *error = QString("%1: the value '%2' of '%3' at '%4' is not a finite number")
                         .arg(d.elementName(slot), value, attribute.name, when.text());
            return nullptr;
          }
          values[slot].push_back(v);
        } else {
          for (double bound : {v.when.lo, v.when.hi})
            if (std::isfinite(bound)) {
              d.first = std::min(d.first, bound);
              d.last = std::max(d.last, bound);
            }
        }
      }
    }
    d.addAttribute(std::move(attribute), values);
    anyTimes = true;
  }
  if (!anyTimes)
    return nullptr;
  d.finish(perSlot);
  return timeline;
}

namespace {

// One time column of a table graph: its property and, per domain, which
// elements the file gave a value.
struct TimeColumn {
  QString name;
  const DoubleProperty* numbers = nullptr;
  const StringProperty* texts = nullptr;
  const GraphMLSchema::Column* columns[2] = {nullptr, nullptr}; // nodes, edges

  bool has(bool isNode, unsigned id) const {
    if (texts)
      return !(isNode ? texts->getNodeValue(node(id)) : texts->getEdgeValue(edge(id))).empty();
    const GraphMLSchema::Column* column = columns[isNode ? 0 : 1];
    return column && column->variant(id) != GraphMLSchema::Absent;
  }
  QString text(bool isNode, unsigned id) const {
    return QString::fromStdString(isNode ? texts->getNodeValue(node(id)) : texts->getEdgeValue(edge(id)));
  }
};

} // namespace

std::unique_ptr<Timeline> Timeline::fromColumns(Graph* graph, const GraphMLSchema& schema, const TimeColumns& columns,
                                                QString* error) {
  error->clear();
  std::vector<TimeColumn> used;
  const bool stamped = !columns.at.isEmpty();
  for (const QString& name : stamped ? QStringList{columns.at} : QStringList{columns.start, columns.end}) {
    TimeColumn column;
    column.name = name;
    if (!name.isEmpty()) {
      const PropertyInterface* p = graph->getProperty(name.toStdString());
      column.numbers = dynamic_cast<const DoubleProperty*>(p);
      column.texts = dynamic_cast<const StringProperty*>(p);
      if (!column.numbers && !column.texts) {
        *error = p ? QString("the time column '%1' holds neither numbers nor text").arg(name)
                   : QString("the graph has no column '%1' for its times").arg(name);
        return nullptr;
      }
      for (const GraphMLSchema::Column& c : schema.columns)
        if (c.name == name)
          column.columns[c.forNodes ? 0 : 1] = &c;
    }
    used.push_back(column);
  }
  if (!(columns.duration >= 0) || !std::isfinite(columns.duration)) {
    *error = QString("the duration %1 of each time is not a number of 0 or more").arg(columns.duration);
    return nullptr;
  }
  if (std::all_of(used.begin(), used.end(), [](const TimeColumn& c) { return c.name.isEmpty(); })) {
    *error = "no column gives the times";
    return nullptr;
  }

  std::unique_ptr<Timeline> timeline(new Timeline());
  Data& d = *timeline->d_;
  d.prepare(graph, schema);
  const std::uint32_t slotCount = d.nodeSlots + d.edgeSlots;
  const auto forEachValue = [&](auto&& visit) {
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
      if (!d.present[slot])
        continue;
      const bool nodeSlot = d.isNode(slot);
      const unsigned id = nodeSlot ? slot : slot - d.nodeSlots;
      for (std::size_t c = 0; c < used.size(); ++c)
        if (!used[c].name.isEmpty() && used[c].has(nodeSlot, id))
          if (!visit(slot, c, nodeSlot, id))
            return false;
    }
    return true;
  };

  // Numbers make a number axis; text the first kind that reads every value.
  const bool numbers = std::all_of(used.begin(), used.end(), [](const TimeColumn& c) { return !c.texts; });
  const bool texts = std::all_of(used.begin(), used.end(), [](const TimeColumn& c) { return !c.numbers; });
  if (!numbers && !texts) {
    *error = QString("the time columns '%1' and '%2' hold numbers and text; both must hold one kind")
                 .arg(used[0].name, used[1].name);
    return nullptr;
  }
  if (texts) {
    std::vector<TimeAxis::Kind> kinds = {TimeAxis::Number, TimeAxis::Date, TimeAxis::DateTime};
    TimeAxis::Kind firstKind = TimeAxis::DateTime;
    bool seen = false;
    forEachValue([&](std::uint32_t, std::size_t c, bool isNode, unsigned id) {
      const QString text = used[c].text(isNode, id);
      double moment = 0;
      if (!seen) {
        seen = true;
        for (TimeAxis::Kind kind : kinds)
          if (TimeAxis(kind).parse(text, &moment)) {
            firstKind = kind;
            break;
          }
      }
      kinds.erase(std::remove_if(kinds.begin(), kinds.end(),
                                 [&](TimeAxis::Kind kind) { return !TimeAxis(kind).parse(text, &moment); }),
                  kinds.end());
      return !kinds.empty();
    });
    d.axis = TimeAxis(kinds.empty() ? firstKind : kinds.front());
  }

  std::vector<std::vector<Interval>> perSlot(slotCount);
  const bool read = forEachValue([&](std::uint32_t slot, std::size_t c, bool isNode, unsigned id) {
    double moment = 0;
    if (used[c].numbers) {
      moment = isNode ? used[c].numbers->getNodeValue(node(id)) : used[c].numbers->getEdgeValue(edge(id));
    } else if (!d.axis.parse(used[c].text(isNode, id), &moment)) {
      *error = QString("%1: the time '%2' in column '%3' is not %4")
                   .arg(d.elementName(slot), used[c].text(isNode, id), used[c].name, kindText(d.axis));
      return false;
    }
    std::vector<Interval>& list = perSlot[slot];
    if (list.empty())
      list.emplace_back();
    if (stamped) {
      list[0].lo = moment;
      list[0].hi = moment + columns.duration;
    } else if (c == 0) {
      list[0].lo = moment;
    } else {
      list[0].hi = moment;
    }
    return true;
  });
  if (!read)
    return nullptr;
  if (std::all_of(perSlot.begin(), perSlot.end(), [](const std::vector<Interval>& l) { return l.empty(); })) {
    QStringList names;
    for (const TimeColumn& c : used)
      if (!c.name.isEmpty())
        names << "'" + c.name + "'";
    *error = QString("no node or edge has a value in the time column%1 %2")
                 .arg(names.size() > 1 ? "s" : "", names.join(" and "));
    return nullptr;
  }
  for (std::uint32_t slot = 0; slot < slotCount; ++slot)
    if (!perSlot[slot].empty() && perSlot[slot][0].lo > perSlot[slot][0].hi) {
      *error = QString("%1: the time from '%2' to '%3' ends before it starts")
                   .arg(d.elementName(slot), d.axis.format(perSlot[slot][0].lo), d.axis.format(perSlot[slot][0].hi));
      return nullptr;
    }
  d.finish(perSlot);
  return timeline;
}

bool Timeline::guessColumns(const Graph* graph, TimeColumns* columns) {
  *columns = TimeColumns();
  std::unique_ptr<Iterator<std::string>> names(graph->getPropertyNames());
  while (names->hasNext()) {
    const QString name = QString::fromStdString(names->next());
    const PropertyInterface* p = graph->getProperty(name.toStdString());
    if (!dynamic_cast<const DoubleProperty*>(p) && !dynamic_cast<const StringProperty*>(p))
      continue;
    const QString lower = name.toLower();
    QString* slot = nullptr;
    if (lower == "start" || lower == "begin" || lower == "from")
      slot = &columns->start;
    else if (lower == "end" || lower == "to")
      slot = &columns->end;
    else if (lower == "time" || lower == "timestamp" || lower == "date")
      slot = &columns->at;
    // The first of a kind by name order; "start" before "begin" and "from".
    if (slot && (slot->isEmpty() || lower == "start" || lower == "end"))
      *slot = name;
  }
  if (!columns->start.isEmpty() || !columns->end.isEmpty())
    columns->at.clear();
  return !columns->start.isEmpty() || !columns->end.isEmpty() || !columns->at.isEmpty();
}

bool Timeline::addValueTable(const QString& path, const QString& name, QString* error) {
  Data& d = *d_;
  error->clear();
  if (std::any_of(d.attributes.begin(), d.attributes.end(), [&](const TimedAttribute& a) { return a.name == name; })) {
    *error = QString("%1: the attribute '%2' already has values over time").arg(path, name);
    return false;
  }
  const PropertyInterface* plain = d.graph->getProperty(name.toStdString());
  if (plain && !dynamic_cast<const DoubleProperty*>(plain)) {
    *error = QString("%1: the graph's property '%2' does not hold numbers").arg(path, name);
    return false;
  }
  DelimitedTable table;
  if (!table.load(path, error))
    return false;
  // The columns by their header's names, else the first three; a header
  // that detection took for data is recognised by its names.
  int columns[3] = {0, 1, 2};
  std::size_t firstRow = 0;
  const auto byNames = [&](const auto& nameOf) {
    int found[3] = {-1, -1, -1};
    for (int c = 0; c < table.columnCount(); ++c) {
      const QString n = nameOf(c).trimmed().toLower();
      for (int k = 0; k < 3; ++k)
        if (n == QLatin1String(k == 0 ? "time" : k == 1 ? "id" : "value") && found[k] < 0)
          found[k] = c;
    }
    if (found[0] < 0 || found[1] < 0 || found[2] < 0)
      return false;
    std::copy(found, found + 3, columns);
    return true;
  };
  if (!table.dialect().header && table.rowCount() > 0 &&
      byNames([&](int c) { return QString::fromUtf8(table.cell(0, c).data(), int(table.cell(0, c).size())); }))
    firstRow = 1;
  else if (table.dialect().header)
    byNames([&](int c) { return table.columnName(c); });
  if (table.columnCount() < 3) {
    *error = QString("%1: a value table has three columns, time, id and value; it has %2")
                 .arg(path)
                 .arg(table.columnCount());
    return false;
  }

  QHash<QString, std::uint32_t> slotOf;
  for (std::uint32_t slot = d.nodeSlots + d.edgeSlots; slot-- > 0;)
    if (d.present[slot])
      slotOf.insert(d.idOf(slot), slot); // nodes come last: a node's id wins over an edge's
  const auto cellText = [&](std::size_t row, int c) {
    const std::string_view text = table.cell(row, c);
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  };
  struct Row {
    std::uint32_t slot;
    double time;
    double value;
  };
  std::vector<Row> rows;
  rows.reserve(table.rowCount());
  for (std::size_t row = firstRow; row < table.rowCount(); ++row) {
    const QString where = QString("%1:%2").arg(path).arg(table.line(row));
    Row r{};
    const QString timeText = cellText(row, columns[0]).trimmed();
    if (!d.axis.parse(timeText, &r.time)) {
      *error = QString("%1: the time '%2' is not %3").arg(where, timeText, kindText(d.axis));
      return false;
    }
    const QString id = cellText(row, columns[1]).trimmed();
    const auto found = slotOf.constFind(id);
    if (found == slotOf.constEnd()) {
      *error = QString("%1: no node or edge has the id '%2'").arg(where, id);
      return false;
    }
    r.slot = found.value();
    if (!table.number(row, columns[2], DelimitedTable::Type::Double, &r.value)) {
      *error = QString("%1: the value '%2' of %3 is not a number").arg(where, cellText(row, columns[2]),
                                                                       d.elementName(r.slot));
      return false;
    }
    rows.push_back(r);
  }

  // Each value holds until the element's next one; of two at one time, the later row's.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Row& a, const Row& b) { return a.slot < b.slot || (a.slot == b.slot && a.time < b.time); });
  std::vector<std::vector<TimedValue>> perSlot(d.nodeSlots + d.edgeSlots);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    TimedValue v;
    v.when.lo = rows[k].time;
    v.when.hiOpen = true;
    if (k + 1 < rows.size() && rows[k + 1].slot == rows[k].slot)
      v.when.hi = rows[k + 1].time;
    v.value = rows[k].value;
    perSlot[rows[k].slot].push_back(v);
  }
  TimedAttribute attribute;
  attribute.name = name;
  attribute.numeric = true;
  attribute.plain = static_cast<const DoubleProperty*>(plain);
  d.addAttribute(std::move(attribute), perSlot);
  return true;
}

const TimeAxis& Timeline::axis() const {
  return d_->axis;
}

double Timeline::first() const {
  return d_->first <= d_->last ? d_->first : 0;
}

double Timeline::last() const {
  return d_->first <= d_->last ? d_->last : 0;
}

std::size_t Timeline::intervalCount() const {
  return d_->intervals.size();
}

DoubleProperty* Timeline::opacity() const {
  return d_->opacity.get();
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

QStringList Timeline::timedAttributes() const {
  QStringList numeric, other;
  for (const TimedAttribute& attribute : d_->attributes)
    (attribute.numeric ? numeric : other) << attribute.name;
  numeric.sort();
  other.sort();
  return numeric + other;
}

// A write into the target of the last write, which nothing else wrote since,
// looks only at the elements with a bound between the two moments: the
// others' values are those it holds.
bool Timeline::writeValues(const QString& name, DoubleProperty* target) const {
  Data& d = *d_;
  const auto found = std::find_if(d.attributes.begin(), d.attributes.end(),
                                  [&](const TimedAttribute& a) { return a.name == name; });
  if (found == d.attributes.end() || !found->numeric || !target)
    return false;
  TimedAttribute& attribute = *found;
  const auto plainChanges = [&](int k) -> std::uint64_t {
    if (!attribute.plain)
      return 0;
    return k == 0 ? attribute.plain->nodeValueChanges() : attribute.plain->edgeValueChanges();
  };
  const bool current = attribute.lastTarget == target &&
                       attribute.targetChanges[0] == target->nodeValueChanges() &&
                       attribute.targetChanges[1] == target->edgeValueChanges() &&
                       attribute.plainChanges[0] == plainChanges(0) && attribute.plainChanges[1] == plainChanges(1);
  if (current) {
    const double from = std::min(attribute.lastTime, d.time);
    const double to = std::max(attribute.lastTime, d.time);
    const auto begin = std::lower_bound(attribute.bounds.begin(), attribute.bounds.end(),
                                        std::make_pair(from, std::uint32_t(0)));
    for (auto b = begin; b != attribute.bounds.end() && b->first <= to; ++b) {
      const std::uint32_t slot = b->second;
      const double value = d.valueAt(attribute, slot);
      if (d.isNode(slot))
        target->setNodeValue(node(slot), value);
      else
        target->setEdgeValue(edge(slot - d.nodeSlots), value);
    }
  } else {
    target->setConsecutiveNodeValues(node(0), d.nodeSlots, [&](double* values, std::size_t count) {
      for (std::uint32_t slot = 0; slot < count; ++slot)
        values[slot] = d.valueAt(attribute, slot);
    });
    target->setConsecutiveEdgeValues(edge(0), d.edgeSlots, [&](double* values, std::size_t count) {
      for (std::uint32_t id = 0; id < count; ++id)
        values[id] = d.valueAt(attribute, d.edgeSlot(id));
    });
  }
  attribute.lastTarget = target;
  attribute.lastTime = d.time;
  attribute.targetChanges[0] = target->nodeValueChanges();
  attribute.targetChanges[1] = target->edgeValueChanges();
  attribute.plainChanges[0] = plainChanges(0);
  attribute.plainChanges[1] = plainChanges(1);
  return true;
}

} // namespace omx::viewer
