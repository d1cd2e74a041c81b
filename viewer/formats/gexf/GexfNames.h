#pragma once

#include <vector>

#include <QString>

namespace omx::viewer {

// The property names under which the GEXF reader keeps what has no place in
// the viewer's own properties, and which GexfWriter writes back; and the
// text forms of GEXF's time data in them.
//
// Times are kept as the file wrote them. An interval is "[START,END]", with
// "(" for an open start and ")" for an open end, an empty side for one the
// file leaves unbounded ("[2000,)" is not possible: an open bound has a
// value); a timestamp is its time alone. Several are joined by ";":
// "[1,3];[5,8]". A value over time is "INTERVAL=VALUE", the value with "\" and
// ";" escaped by a "\": "[1,3]=red;[3,5]=dark\;red".
struct GexfNames {
  // The element's own start/end (or timestamps) and its <spells>.
  static constexpr const char* INTERVAL = "gexf:interval";
  static constexpr const char* SPELLS = "gexf:spells";
  // An edge's kind, an element's viz:shape (an image's uri for an image),
  // a node's <parents> (ids joined by ";").
  static constexpr const char* KIND = "gexf:kind";
  static constexpr const char* SHAPE = "gexf:shape";
  static constexpr const char* PARENTS = "gexf:parents";
  // The parent of a node of a hierarchy: its pid, or the node it is nested in.
  static constexpr const char* PID = "pid";
  static constexpr const char* LABEL = "label";
  static constexpr const char* WEIGHT = "weight";
  // "NAME@spells": the values over time of the dynamic attribute NAME, whose
  // property NAME holds the value it has outside them.
  static constexpr const char* TIMED_SUFFIX = "@spells";
  // The graph's own values that GEXF has a place for: <meta>'s children
  // and lastmodifieddate, <graph>'s name (NetworkX's G.graph["name"]),
  // start and end. Each is the graph value of that name.
  static constexpr const char* META_VALUES[] = {"creator", "description", "keywords"};
  static constexpr const char* LAST_MODIFIED = "lastmodifieddate";
  static constexpr const char* GRAPH_ATTRIBUTES[] = {"name", "start", "end"};
  // Keys of GraphMLSchema::formatValues.
  static constexpr const char* VERSION_VALUE = "gexf:version";
  static constexpr const char* TIMEFORMAT_VALUE = "gexf:timeformat";
  // "gexf:type:node:NAME" (or edge): the GEXF type of an attribute of that
  // title (liststring, anyURI, date, ... where GraphML says string);
  // "gexf:id:node:NAME": its id; one of each per attribute of the title, in
  // the order of the column's keys.
  static QString typeValue(bool forNodes, const QString& name);
  static QString idValue(bool forNodes, const QString& name);
};

// One time of an element or a value: an interval or a timestamp.
struct GexfTime {
  QString start;
  QString end;
  bool startOpen = false;
  bool endOpen = false;
  bool timestamp = false; // start alone

  QString text() const;
  // False when text is no interval or timestamp in the form above.
  static bool parse(const QString& text, GexfTime* time);
  // Every time of a ";" list; false when one is malformed.
  static bool parseList(const QString& text, std::vector<GexfTime>* times);
  // A value over time, and a list of them.
  static QString timedText(const GexfTime& time, const QString& value);
  static bool parseTimedList(const QString& text, std::vector<std::pair<GexfTime, QString>>* values);
};

} // namespace omx::viewer
