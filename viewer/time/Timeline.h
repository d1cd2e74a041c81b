#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>

#include <ormel/GlGraphInputData.h>

namespace omx {
class DoubleProperty;
class Graph;
}

namespace omx::viewer {

struct GraphMLSchema;

// The kind of a graph's time axis, and the conversions of its moments to and
// from text. A moment is a double: the number itself, days since 1970-01-01
// for dates, seconds since 1970-01-01T00:00:00Z for date-times (ISO 8601,
// with or without a zone; none means UTC). A rate is in axis units per second
// of playing.
class TimeAxis {
public:
  enum Kind { Number, Date, DateTime };
  TimeAxis() = default;
  explicit TimeAxis(Kind kind) : kind_(kind) {}
  Kind kind() const { return kind_; }
  // The moment a text names; false when it is not one of this kind.
  bool parse(const QString& text, double* moment) const;
  // The text shown for a moment (numbers in their shortest exact form,
  // dates as 2024-03-01, date-times as 2024-03-01T12:00:00Z).
  QString format(double moment) const;
  // GEXF's timeformat names: "double", "integer", "long", "float", "date",
  // "dateTime" (and "datetime"); false for any other.
  static bool fromTimeformat(const QString& name, TimeAxis* axis);

private:
  Kind kind_ = Number;
};

// Where the times of a graph read from a table come from: columns that are
// properties of the graph after the read.
struct TimeColumns {
  QString start;      // an element exists from here ...
  QString end;        // ... to here (empty: unbounded)
  QString at;         // or: a timestamp ...
  double duration = 0; // ... lasting this long (0: an instant)
};

// The time of a graph: when each node and edge exists and the values of its
// timed attributes, with a cursor and a window. Moving the cursor writes the
// opacity of every element whose state changed into the view's opacity
// property (0: not drawn, 1: drawn as usual, between: fading), so that a
// step costs what changes, not the graph's size. The graph is borrowed and
// must outlive its timeline.
class Timeline {
public:
  // The name of the opacity property a timeline makes, the renderer's
  // conventional one for its opacity role.
  static constexpr const char* OPACITY_PROPERTY = GlGraphInputData::OPACITY_PROPERTY;

  // The timeline of a graph read from GEXF (its gexf:interval, gexf:spells
  // and NAME@spells properties and the schema's timeformat), or null when the
  // graph has no times (error stays empty), or null with a message naming
  // the element and the text when a time cannot be read.
  static std::unique_ptr<Timeline> fromGexf(Graph* graph, const GraphMLSchema& schema, QString* error);
  // The same from table columns, with what the table reader kept of the
  // file (its ids, which elements have a value in each column); the axis is
  // guessed from their values (numbers, else dates, else date-times). An
  // element with no value in the columns exists always; an interval holds
  // both its bounds.
  static std::unique_ptr<Timeline> fromColumns(Graph* graph, const GraphMLSchema& schema,
                                               const TimeColumns& columns, QString* error);
  // Guesses the columns of a table read from CSV: start/end (also
  // "begin"/"from"/"to", any case), else time/timestamp/date. False when none.
  static bool guessColumns(const Graph* graph, TimeColumns* columns);
  // Adds the values of a long table (one row per time, element id, value;
  // header "time,id,value" or the first three columns) as the timed values
  // of attribute name: each value holds from its time until the element's
  // next one, the last from its time on; before its first an element has
  // the value of the graph's property name (0 when there is none). Node
  // ids first, then edge ids. False with a message naming file and line,
  // and nothing added.
  bool addValueTable(const QString& path, const QString& name, QString* error);

  ~Timeline();

  const TimeAxis& axis() const;
  // The earliest and latest finite bound of any interval or value.
  double first() const;
  double last() const;
  // How many element-intervals the timeline holds.
  std::size_t intervalCount() const;

  // The property written: a DoubleProperty of the graph's elements named
  // "viewOpacity", owned by the timeline and not among the graph's own
  // properties (no metric list offers it, no save writes it); hosts put it
  // in the renderer's opacity role.
  DoubleProperty* opacity() const;
  // An element is shown at t when one of its intervals meets [t - window, t]
  // (window 0: exists at t). An edge is shown only while both ends are.
  void setWindow(double window);
  double window() const;
  // Ageing: an element fades in over fadeIn after it appears and out over
  // fadeOut after it leaves (axis units; 0: at once).
  void setAgeing(double fadeIn, double fadeOut);
  // Moves the cursor and updates the opacity of the elements whose state
  // changed; returns how many changed.
  std::size_t setTime(double t);
  double time() const;
  // How many nodes and edges are shown at the cursor.
  std::size_t shownNodes() const;
  std::size_t shownEdges() const;

  // The attributes that have values over time (GEXF NAME@spells, value
  // tables), numeric ones first.
  QStringList timedAttributes() const;
  // Writes the value of the timed attribute name at the cursor into target
  // for every element (its value outside any interval where it has none);
  // false when name is not numeric.
  bool writeValues(const QString& name, DoubleProperty* target) const;

private:
  Timeline();
  struct Data;
  std::unique_ptr<Data> d_;
};

} // namespace omx::viewer
