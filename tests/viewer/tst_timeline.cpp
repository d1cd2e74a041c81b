// The timeline of a graph that changes over time: its axis's texts, which
// elements are shown at a moment of files as NetworkX and Gephi write them
// (bounds, open bounds, timestamps, windows, edges whose ends are hidden),
// the opacity a step writes, and the messages of times that cannot be read.

#include <memory>

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <ormel/DoubleProperty.h>
#include <ormel/Graph.h>
#include <ormel/Iterator.h>

#include "GexfReader.h"
#include "GraphSaver.h"
#include "TableImport.h"
#include "IteratorItems.h"
#include "Timeline.h"
#include "ViewerFixtures.h"

using omx::viewer::GexfReader;
using omx::viewer::GraphMLSchema;
using omx::viewer::TableImport;
using omx::viewer::TimeColumns;
using omx::viewer::TimeAxis;
using omx::viewer::Timeline;

Q_DECLARE_METATYPE(TimeAxis::Kind)

namespace {

// A graph read as the viewer reads it, with its timeline.
struct TimedGraph {
  std::unique_ptr<omx::Graph> graph;
  GraphMLSchema schema;
  std::unique_ptr<Timeline> timeline;
  QString error;

  explicit TimedGraph(const QString& path) {
    GexfReader reader(path);
    graph = reader.read();
    error = reader.error();
    if (!graph)
      return;
    schema = reader.schema();
    timeline = Timeline::fromGexf(graph.get(), schema, &error);
  }
  // A table graph read as File > Import table reads it, timed by its
  // guessed columns, each time lasting duration.
  TimedGraph(const QString& edgeFile, const QString& nodeFile, double duration) {
    TableImport import;
    import.edgeFile = edgeFile;
    import.nodeFile = nodeFile;
    omx::viewer::GraphFileContent content;
    if (!import.read(&content, &error))
      return;
    graph = std::move(content.graph);
    schema = content.schema;
    TimeColumns columns;
    if (!Timeline::guessColumns(graph.get(), &columns)) {
      error = "no time columns";
      return;
    }
    columns.duration = duration;
    timeline = Timeline::fromColumns(graph.get(), schema, columns, &error);
  }
  ~TimedGraph() {
    timeline.reset();
    graph.reset();
  }

  QString nodeId(omx::node n) const {
    return n.id < schema.nodeIds.size() ? schema.nodeIds[n.id] : schema.nodePrefix + QString::number(n.id);
  }
  QString edgeId(omx::edge e) const {
    return e.id < schema.edgeIds.size() ? schema.edgeIds[e.id] : "e" + QString::number(e.id);
  }

  // The ids of the elements whose opacity is above 0, nodes and edges
  // each sorted: "a b | ab".
  QString shown() const {
    QStringList nodes, edges;
    for (omx::node n : omx::test::items(graph->getNodeIterator()))
      if (timeline->opacity()->getNodeValue(n) > 0)
        nodes << nodeId(n);
    for (omx::edge e : omx::test::items(graph->getEdgeIterator()))
      if (timeline->opacity()->getEdgeValue(e) > 0)
        edges << edgeId(e);
    nodes.sort();
    edges.sort();
    return (nodes.join(' ') + " | " + edges.join(' ')).trimmed();
  }
  // The ids and opacities of the elements above 0: "a=1 b=0.5 | ab=0.5".
  QString opacityText() const {
    QStringList nodes, edges;
    for (omx::node n : omx::test::items(graph->getNodeIterator()))
      if (const double v = timeline->opacity()->getNodeValue(n); v > 0)
        nodes << nodeId(n) + '=' + QString::number(v);
    for (omx::edge e : omx::test::items(graph->getEdgeIterator()))
      if (const double v = timeline->opacity()->getEdgeValue(e); v > 0)
        edges << edgeId(e) + '=' + QString::number(v);
    nodes.sort();
    edges.sort();
    return (nodes.join(' ') + " | " + edges.join(' ')).trimmed();
  }
  // The values of a property: "a=1 b=2 | ab=3", nodes and edges each by id.
  QString valueText(const omx::DoubleProperty* p) const {
    QStringList nodes, edges;
    for (omx::node n : omx::test::items(graph->getNodeIterator()))
      nodes << nodeId(n) + '=' + QString::number(p->getNodeValue(n));
    for (omx::edge e : omx::test::items(graph->getEdgeIterator()))
      edges << edgeId(e) + '=' + QString::number(p->getEdgeValue(e));
    nodes.sort();
    edges.sort();
    return (nodes.join(' ') + " | " + edges.join(' ')).trimmed();
  }
  // Every element's opacity, by node then edge id.
  std::vector<double> opacities() const {
    std::vector<double> values;
    for (omx::node n : omx::test::items(graph->getNodeIterator()))
      values.push_back(timeline->opacity()->getNodeValue(n));
    for (omx::edge e : omx::test::items(graph->getEdgeIterator()))
      values.push_back(timeline->opacity()->getEdgeValue(e));
    return values;
  }
};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
    return QString();
  return path;
}

// A GEXF document of one graph with that timeformat around the nodes given.
QByteArray gexf(const QByteArray& timeformat, const QByteArray& nodes, const QByteArray& edges = QByteArray()) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gexf xmlns=\"http://gexf.net/1.3\" version=\"1.3\">\n"
         "<graph mode=\"dynamic\" timeformat=\"" +
         timeformat + "\">\n<nodes>\n" + nodes + "</nodes>\n<edges>\n" + edges +
         "</edges>\n</graph>\n</gexf>\n";
}

} // namespace

class tst_Timeline : public QObject {
  Q_OBJECT

private slots:
  void axisTexts_data();
  void axisTexts();
  void axisRefuses_data();
  void axisRefuses();
  void timeformats_data();
  void timeformats();

  void shownAt_data();
  void shownAt();
  void stepsMatchJumps_data();
  void stepsMatchJumps();
  void stepCountsChanges();
  void ageing_data();
  void ageing();
  void values_data();
  void values();
  void timedAttributes();
  void valuesFollowSteps();
  void tableTimes_data();
  void tableTimes();
  void guessColumns_data();
  void guessColumns();
  void valueTable_data();
  void valueTable();
  void valueTableErrors_data();
  void valueTableErrors();
  void columnErrors_data();
  void columnErrors();
  void columnsWithoutValues();
  void bounds();
  void noTimes();
  void opacityGoesWithTimeline();
  void savesLeaveOpacityOut_data();
  void savesLeaveOpacityOut();
  void badTimes_data();
  void badTimes();
};

void tst_Timeline::axisTexts_data() {
  QTest::addColumn<TimeAxis::Kind>("kind");
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("moment");
  QTest::addColumn<QString>("formatted");
  QTest::newRow("whole number") << TimeAxis::Number << "2000" << 2000.0 << "2000";
  QTest::newRow("fraction") << TimeAxis::Number << "2.5" << 2.5 << "2.5";
  QTest::newRow("exponent") << TimeAxis::Number << "-1e3" << -1000.0 << "-1000";
  QTest::newRow("shortest digits") << TimeAxis::Number << "0.1" << 0.1 << "0.1";
  QTest::newRow("day after epoch") << TimeAxis::Date << "1970-01-02" << 1.0 << "1970-01-02";
  QTest::newRow("leap day") << TimeAxis::Date << "2020-03-01" << 18322.0 << "2020-03-01";
  QTest::newRow("before epoch") << TimeAxis::Date << "1969-12-31" << -1.0 << "1969-12-31";
  QTest::newRow("utc") << TimeAxis::DateTime << "2024-03-01T12:00:00Z" << 1709294400.0
                       << "2024-03-01T12:00:00Z";
  QTest::newRow("no zone is utc") << TimeAxis::DateTime << "2024-03-01T12:00:00" << 1709294400.0
                                  << "2024-03-01T12:00:00Z";
  QTest::newRow("offset") << TimeAxis::DateTime << "2024-03-01T13:30:00+01:00" << 1709296200.0
                          << "2024-03-01T12:30:00Z";
  QTest::newRow("negative offset") << TimeAxis::DateTime << "2024-03-01T07:00:00-05:00" << 1709294400.0
                                   << "2024-03-01T12:00:00Z";
  QTest::newRow("milliseconds") << TimeAxis::DateTime << "2024-03-01T12:30:00.250Z" << 1709296200.25
                                << "2024-03-01T12:30:00.25Z";
  QTest::newRow("no seconds") << TimeAxis::DateTime << "2024-03-01T12:30Z" << 1709296200.0
                              << "2024-03-01T12:30:00Z";
  QTest::newRow("date alone") << TimeAxis::DateTime << "2024-03-01" << 1709251200.0 << "2024-03-01T00:00:00Z";
  QTest::newRow("before epoch time") << TimeAxis::DateTime << "1969-12-31T23:59:59.5Z" << -0.5
                                     << "1969-12-31T23:59:59.5Z";
}

// Each text reads as the moment worked out by hand, is written in the
// axis's own form, and that form reads back as the same moment.
void tst_Timeline::axisTexts() {
  QFETCH(TimeAxis::Kind, kind);
  QFETCH(QString, text);
  QFETCH(double, moment);
  QFETCH(QString, formatted);
  const TimeAxis axis(kind);
  double read = -12345;
  QVERIFY2(axis.parse(text, &read), qPrintable(text));
  QCOMPARE(read, moment);
  QCOMPARE(axis.format(read), formatted);
  double again = -12345;
  QVERIFY(axis.parse(formatted, &again));
  QCOMPARE(again, moment);
}

void tst_Timeline::axisRefuses_data() {
  QTest::addColumn<TimeAxis::Kind>("kind");
  QTest::addColumn<QString>("text");
  QTest::newRow("word") << TimeAxis::Number << "soon";
  QTest::newRow("empty") << TimeAxis::Number << "";
  QTest::newRow("infinite") << TimeAxis::Number << "inf";
  QTest::newRow("date on numbers") << TimeAxis::Number << "2020-01-01";
  QTest::newRow("month 13") << TimeAxis::Date << "2020-13-01";
  QTest::newRow("february 30") << TimeAxis::Date << "2020-02-30";
  QTest::newRow("number on dates") << TimeAxis::Date << "18322";
  QTest::newRow("date-time on dates") << TimeAxis::Date << "2020-03-01T00:00:00Z";
  QTest::newRow("space for T") << TimeAxis::DateTime << "2024-03-01 12:00:00";
  QTest::newRow("hour 25") << TimeAxis::DateTime << "2024-03-01T25:00:00Z";
  QTest::newRow("minute 60") << TimeAxis::DateTime << "2024-03-01T12:60:00Z";
  QTest::newRow("bad zone") << TimeAxis::DateTime << "2024-03-01T12:00:00+25:00";
}

void tst_Timeline::axisRefuses() {
  QFETCH(TimeAxis::Kind, kind);
  QFETCH(QString, text);
  double moment = 7;
  QVERIFY2(!TimeAxis(kind).parse(text, &moment), qPrintable(text));
  QCOMPARE(moment, 7.0);
}

void tst_Timeline::timeformats_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("known");
  QTest::addColumn<TimeAxis::Kind>("kind");
  QTest::newRow("double") << "double" << true << TimeAxis::Number;
  QTest::newRow("integer") << "integer" << true << TimeAxis::Number;
  QTest::newRow("long") << "long" << true << TimeAxis::Number;
  QTest::newRow("float") << "float" << true << TimeAxis::Number;
  QTest::newRow("date") << "date" << true << TimeAxis::Date;
  QTest::newRow("dateTime") << "dateTime" << true << TimeAxis::DateTime;
  QTest::newRow("datetime") << "datetime" << true << TimeAxis::DateTime;
  QTest::newRow("other") << "timestamp" << false << TimeAxis::Number;
}

void tst_Timeline::timeformats() {
  QFETCH(QString, name);
  QFETCH(bool, known);
  QFETCH(TimeAxis::Kind, kind);
  TimeAxis axis(TimeAxis::Date);
  QCOMPARE(TimeAxis::fromTimeformat(name, &axis), known);
  if (known)
    QCOMPARE(axis.kind(), kind);
}

void tst_Timeline::shownAt_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("time");
  QTest::addColumn<double>("window");
  QTest::addColumn<QString>("shown");
  // NetworkX: a always, b [1,4], c from 3.5 on, d [0,1] and [2,3], e
  // without times; edges ab [2,5], ad [0.5,2.5], ae and bc without.
  const QString nx = "time/networkx-growing.gexf";
  QTest::newRow("nx before b") << nx << "0" << 0.0 << "a d e | ae";
  QTest::newRow("nx closed bounds meet") << nx << "1" << 0.0 << "a b d e | ad ae";
  QTest::newRow("nx between spells") << nx << "1.5" << 0.0 << "a b e | ae";
  QTest::newRow("nx second spell") << nx << "2" << 0.0 << "a b d e | ab ad ae";
  QTest::newRow("nx end of spells") << nx << "3" << 0.0 << "a b d e | ab ae";
  QTest::newRow("nx all") << nx << "3.5" << 0.0 << "a b c e | ab ae bc";
  QTest::newRow("nx closed end") << nx << "4" << 0.0 << "a b c e | ab ae bc";
  QTest::newRow("nx edge outlives its end") << nx << "4.5" << 0.0 << "a c e | ae";
  QTest::newRow("nx window bridges the gap") << nx << "1.5" << 1.0 << "a b d e | ad ae";
  QTest::newRow("nx window keeps the left") << nx << "5" << 1.0 << "a b c e | ab ae bc";
  QTest::newRow("nx window just short") << nx << "5.25" << 1.0 << "a c e | ae";
  // Gephi, dates: paris from 2020-01-01 on, lyon [02-01,03-31] and
  // [05-01,08-01), nice (04-15,04-30], lille without times; edges
  // paris-lyon without, lyon-nice [01-01,12-31], lille-paris [03-01,03-10].
  const QString gephi = "time/gephi-dates.gexf";
  QTest::newRow("gephi before all") << gephi << "2019-12-31" << 0.0 << "lille |";
  QTest::newRow("gephi unbounded end") << gephi << "2020-01-01" << 0.0 << "lille paris |";
  QTest::newRow("gephi spell") << gephi << "2020-03-05" << 0.0 << "lille lyon paris | 0 2";
  QTest::newRow("gephi open start") << gephi << "2020-04-15" << 0.0 << "lille paris |";
  QTest::newRow("gephi after open start") << gephi << "2020-04-16" << 0.0 << "lille nice paris |";
  QTest::newRow("gephi closed end") << gephi << "2020-04-30" << 0.0 << "lille nice paris |";
  QTest::newRow("gephi both ends") << gephi << "2020-05-01" << 0.0 << "lille lyon paris | 0";
  QTest::newRow("gephi open end") << gephi << "2020-08-01" << 0.0 << "lille paris |";
  QTest::newRow("gephi window meets open end") << gephi << "2020-08-02" << 1.0 << "lille paris |";
  QTest::newRow("gephi window over nice") << gephi << "2020-05-01" << 1.0 << "lille lyon nice paris | 0 1";
  // Gephi, timestamps: sensor at 12:00 and 12:30 UTC, the edge at 12:30:00.25.
  const QString stamps = "time/gephi-timestamps.gexf";
  QTest::newRow("stamp") << stamps << "2024-03-01T12:00:00Z" << 0.0 << "hub sensor |";
  QTest::newRow("between stamps") << stamps << "2024-03-01T12:10:00Z" << 0.0 << "hub |";
  QTest::newRow("stamp in another zone") << stamps << "2024-03-01T12:30:00Z" << 0.0 << "hub sensor |";
  QTest::newRow("edge stamp, end gone") << stamps << "2024-03-01T12:30:00.25Z" << 0.0 << "hub |";
  QTest::newRow("window holds both") << stamps << "2024-03-01T12:30:00.25Z" << 0.25 << "hub sensor | 0";
  QTest::newRow("window past the node") << stamps << "2024-03-01T12:30:00.5Z" << 0.25 << "hub |";
}

// The elements whose opacity is above 0 at each moment are those worked out
// by hand from the file, and their counts are those shown.
void tst_Timeline::shownAt() {
  QFETCH(QString, file);
  QFETCH(QString, time);
  QFETCH(double, window);
  QFETCH(QString, shown);
  TimedGraph g(omx::test::fixture(file));
  QVERIFY2(g.timeline, qPrintable(g.error));
  double t = 0;
  QVERIFY(g.timeline->axis().parse(time, &t));
  g.timeline->setWindow(window);
  g.timeline->setTime(t);
  QCOMPARE(g.shown(), shown);
  for (double value : g.opacities())
    QVERIFY2(value == 0 || value == 1, qPrintable(QString::number(value)));
  const QStringList parts = shown.split('|');
  QCOMPARE(g.timeline->shownNodes(), static_cast<std::size_t>(parts[0].split(' ', Qt::SkipEmptyParts).size()));
  QCOMPARE(g.timeline->shownEdges(), static_cast<std::size_t>(parts[1].split(' ', Qt::SkipEmptyParts).size()));
}

void tst_Timeline::stepsMatchJumps_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<double>("window");
  QTest::addColumn<double>("fadeIn");
  QTest::addColumn<double>("fadeOut");
  const QString nx = "time/networkx-growing.gexf";
  const QString gephi = "time/gephi-dates.gexf";
  QTest::newRow("networkx") << nx << 0.0 << 0.0 << 0.0;
  QTest::newRow("networkx, window") << nx << 0.75 << 0.0 << 0.0;
  QTest::newRow("networkx, ageing") << nx << 0.0 << 0.4 << 0.3;
  QTest::newRow("networkx, window and ageing") << nx << 0.5 << 0.2 << 1.0;
  QTest::newRow("gephi dates") << gephi << 0.0 << 0.0 << 0.0;
  QTest::newRow("gephi dates, window") << gephi << 3.0 << 0.0 << 0.0;
  QTest::newRow("gephi dates, fade out") << gephi << 0.0 << 0.0 << 20.0;
}

// Moving the cursor in small steps forward and back, and changing the
// window on the way, leaves the opacities a fresh timeline set to the same
// moment has: the counts kept between steps never drift.
void tst_Timeline::stepsMatchJumps() {
  QFETCH(QString, file);
  QFETCH(double, window);
  QFETCH(double, fadeIn);
  QFETCH(double, fadeOut);
  TimedGraph walked(omx::test::fixture(file));
  QVERIFY2(walked.timeline, qPrintable(walked.error));
  Timeline& walk = *walked.timeline;
  walk.setAgeing(fadeIn, fadeOut);
  const double span = walk.last() - walk.first();
  QVERIFY(span > 0);
  const auto check = [&](double t) {
    if (QTest::currentTestFailed())
      return;
    TimedGraph fresh(omx::test::fixture(file));
    fresh.timeline->setAgeing(fadeIn, fadeOut);
    fresh.timeline->setWindow(window);
    fresh.timeline->setTime(t);
    QCOMPARE(walked.opacities(), fresh.opacities());
    QCOMPARE(walk.shownNodes(), fresh.timeline->shownNodes());
    QCOMPARE(walk.shownEdges(), fresh.timeline->shownEdges());
  };
  walk.setWindow(window);
  for (int i = -2; i <= 42; ++i) {
    walk.setTime(walk.first() + span * i / 40);
    check(walk.time());
  }
  for (int i = 42; i >= -2; i -= 3) {
    walk.setTime(walk.first() + span * i / 40);
    check(walk.time());
  }
  walk.setWindow(0);
  walk.setWindow(window);
  check(walk.time());
  walk.setWindow(span);
  walk.setTime(walk.last());
  walk.setWindow(window);
  check(walk.time());
}

// A step returns how many elements it changed: from 1.5 to 2, d comes back
// and brings ad with it, and ab starts; and nothing when the cursor stays.
// From 3 to 3.25 d leaves, and ad, ended before, stays hidden.
void tst_Timeline::stepCountsChanges() {
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  g.timeline->setTime(1.5);
  QCOMPARE(g.timeline->setTime(2), std::size_t(3));
  QCOMPARE(g.timeline->setTime(2), std::size_t(0));
  QCOMPARE(g.timeline->time(), 2.0);
  g.timeline->setTime(3);
  QCOMPARE(g.timeline->setTime(3.25), std::size_t(1));
}

void tst_Timeline::ageing_data() {
  QTest::addColumn<double>("time");
  QTest::addColumn<QString>("opacities");
  // Fading in over 1, out over 0.5: b [1,4], c from 3.5 on, d [0,1] and
  // [2,3]; ab [2,5], ad [0.5,2.5]; an edge no more than its ends.
  QTest::newRow("fading in, d just faded out") << 1.5 << "a=1 b=0.5 e=1 | ae=1";
  QTest::newRow("d fading in again") << 2.5 << "a=1 b=1 d=0.5 e=1 | ab=0.5 ad=0.5 ae=1";
  QTest::newRow("b fading out, c in") << 4.25 << "a=1 b=0.5 c=0.75 e=1 | ab=0.5 ae=1 bc=0.5";
  QTest::newRow("b gone") << 4.5 << "a=1 c=1 e=1 | ae=1";
  QTest::newRow("at the start of d") << 0.0 << "a=1 e=1 | ae=1";
}

// With ageing, an element's opacity grows over fadeIn after it appears and
// falls over fadeOut after it leaves; an edge fades with its ends.
void tst_Timeline::ageing() {
  QFETCH(double, time);
  QFETCH(QString, opacities);
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  g.timeline->setAgeing(1, 0.5);
  g.timeline->setTime(time);
  QCOMPARE(g.opacityText(), opacities);
}

void tst_Timeline::values_data() {
  QTest::addColumn<QString>("file");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("values");
  // NetworkX: e's score 10 over [0,2], 20 over [2,5]; ae's strength 1.5
  // over [0,3]; no value without a time.
  const QString nx = "time/networkx-growing.gexf";
  QTest::newRow("nx first value") << nx << "score" << "1" << "a=0 b=0 c=0 d=0 e=10 | ab=0 ad=0 ae=0 bc=0";
  QTest::newRow("nx shared bound, later wins") << nx << "score" << "2" << "a=0 b=0 c=0 d=0 e=20 | ab=0 ad=0 ae=0 bc=0";
  QTest::newRow("nx after all") << nx << "score" << "6" << "a=0 b=0 c=0 d=0 e=0 | ab=0 ad=0 ae=0 bc=0";
  QTest::newRow("nx edge value") << nx << "strength" << "3" << "a=0 b=0 c=0 d=0 e=0 | ab=0 ad=0 ae=1.5 bc=0";
  // Gephi: price, of nodes, defaults to 1; paris 10.5 over [01-01,06-30] and 12 from
  // 07-01 on, nice 7.25 over (04-15,04-20).
  const QString gephi = "time/gephi-dates.gexf";
  QTest::newRow("gephi first") << gephi << "price" << "2020-06-30" << "lille=1 lyon=1 nice=1 paris=10.5 | 0=0 1=0 2=0";
  QTest::newRow("gephi unbounded") << gephi << "price" << "2021-01-01" << "lille=1 lyon=1 nice=1 paris=12 | 0=0 1=0 2=0";
  QTest::newRow("gephi open start") << gephi << "price" << "2020-04-15" << "lille=1 lyon=1 nice=1 paris=10.5 | 0=0 1=0 2=0";
  QTest::newRow("gephi inside") << gephi << "price" << "2020-04-19" << "lille=1 lyon=1 nice=7.25 paris=10.5 | 0=0 1=0 2=0";
  QTest::newRow("gephi open end") << gephi << "price" << "2020-04-20" << "lille=1 lyon=1 nice=1 paris=10.5 | 0=0 1=0 2=0";
  // Timestamps: the sensor's load at 12:00 and at 12:30:00.25 alone.
  const QString stamps = "time/gephi-timestamps.gexf";
  QTest::newRow("stamp") << stamps << "load" << "2024-03-01T12:30:00.25Z" << "hub=0 sensor=0.75 | 0=0";
  QTest::newRow("between stamps") << stamps << "load" << "2024-03-01T12:30:00Z" << "hub=0 sensor=0 | 0=0";
}

// The values written at a moment are those the file gives for it, worked
// out by hand, the plain value outside the intervals.
void tst_Timeline::values() {
  QFETCH(QString, file);
  QFETCH(QString, name);
  QFETCH(QString, time);
  QFETCH(QString, values);
  TimedGraph g(omx::test::fixture(file));
  QVERIFY2(g.timeline, qPrintable(g.error));
  double t = 0;
  QVERIFY(g.timeline->axis().parse(time, &t));
  g.timeline->setTime(t);
  omx::DoubleProperty target(g.graph.get());
  QVERIFY(g.timeline->writeValues(name, &target));
  QCOMPARE(g.valueText(&target), values);
}

// Numeric attributes first; one of text has no numbers to write.
void tst_Timeline::timedAttributes() {
  TimedGraph g(omx::test::fixture("time/gephi-dates.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  QCOMPARE(g.timeline->timedAttributes(), QStringList({"price", "status"}));
  omx::DoubleProperty target(g.graph.get());
  QVERIFY(!g.timeline->writeValues("status", &target));
  QVERIFY(!g.timeline->writeValues("label", &target));
  TimedGraph nx(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(nx.timeline, qPrintable(nx.error));
  QCOMPARE(nx.timeline->timedAttributes(), QStringList({"score", "strength"}));
  // Gephi's flow (edges) and score are numbers, mood is text.
  TimedGraph mixed(omx::test::fixture("gexf/gephi-1.3.gexf"));
  QVERIFY2(mixed.timeline, qPrintable(mixed.error));
  QCOMPARE(mixed.timeline->timedAttributes(), QStringList({"flow", "score", "mood"}));
}

// Writing into one target at every step, as metric mode does, leaves the
// values a write into a fresh property has; a value written into the target
// from elsewhere is overwritten by the next write.
void tst_Timeline::valuesFollowSteps() {
  TimedGraph g(omx::test::fixture("time/gephi-dates.gexf"));
  TimedGraph other(omx::test::fixture("time/gephi-dates.gexf"));
  QVERIFY2(g.timeline && other.timeline, qPrintable(g.error));
  Timeline& timeline = *g.timeline;
  omx::DoubleProperty followed(g.graph.get());
  const double first = timeline.first();
  for (int day = -3; day <= 400; day += 7) {
    timeline.setTime(first + day);
    QVERIFY(timeline.writeValues("price", &followed));
    other.timeline->setTime(first + day);
    omx::DoubleProperty fresh(other.graph.get());
    QVERIFY(other.timeline->writeValues("price", &fresh));
    QCOMPARE(g.valueText(&followed), other.valueText(&fresh));
    if (day == 60)
      followed.setAllNodeValue(-1);
  }
  timeline.setTime(first + 10);
  QVERIFY(timeline.writeValues("price", &followed));
  QCOMPARE(g.valueText(&followed), QString("lille=1 lyon=1 nice=1 paris=10.5 | 0=0 1=0 2=0"));
}

void tst_Timeline::tableTimes_data() {
  QTest::addColumn<QString>("edges");
  QTest::addColumn<QString>("nodes");
  QTest::addColumn<double>("duration");
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("shown");
  // Dates in start/end columns: ann [01-01,06-30], bob from 03-01 on, cat
  // without; edge 0 ann-bob [02-01,12-31], edge 1 bob-cat without.
  const QString contacts = "time/contacts-edges.csv";
  const QString people = "time/contacts-nodes.csv";
  QTest::newRow("dates, one end hidden") << contacts << people << 0.0 << "2021-02-15" << "ann cat |";
  QTest::newRow("dates, all") << contacts << people << 0.0 << "2021-03-01" << "ann bob cat | e0 e1";
  QTest::newRow("dates, closed end") << contacts << people << 0.0 << "2021-06-30" << "ann bob cat | e0 e1";
  QTest::newRow("dates, after ann") << contacts << people << 0.0 << "2021-07-01" << "bob cat | e1";
  // A timestamp column lasting 10: a-b at 100, b-c at 105, a-c at 130.
  const QString messages = "time/messages.csv";
  QTest::newRow("stamp start") << messages << QString() << 10.0 << "100" << "a b c | e0";
  QTest::newRow("stamps overlap") << messages << QString() << 10.0 << "110" << "a b c | e0 e1";
  QTest::newRow("stamp over") << messages << QString() << 10.0 << "111" << "a b c | e1";
  QTest::newRow("none") << messages << QString() << 10.0 << "129" << "a b c |";
  QTest::newRow("instants") << messages << QString() << 0.0 << "105" << "a b c | e1";
  QTest::newRow("instant passed") << messages << QString() << 0.0 << "105.5" << "a b c |";
}

// A table's time columns, read by the table reader, make the same kind of
// timeline: the axis from their values, an element without one always there.
void tst_Timeline::tableTimes() {
  QFETCH(QString, edges);
  QFETCH(QString, nodes);
  QFETCH(double, duration);
  QFETCH(QString, time);
  QFETCH(QString, shown);
  TimedGraph g(omx::test::fixture(edges), nodes.isEmpty() ? QString() : omx::test::fixture(nodes), duration);
  QVERIFY2(g.timeline, qPrintable(g.error));
  double t = 0;
  QVERIFY(g.timeline->axis().parse(time, &t));
  g.timeline->setTime(t);
  QCOMPARE(g.shown(), shown);
}

void tst_Timeline::guessColumns_data() {
  QTest::addColumn<QString>("header");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("end");
  QTest::addColumn<QString>("at");
  QTest::newRow("start and end") << "Source,Target,start,end" << "start" << "end" << "";
  QTest::newRow("any case") << "Source,Target,Begin,END" << "Begin" << "END" << "";
  QTest::newRow("start before time") << "Source,Target,time,Start" << "Start" << "" << "";
  QTest::newRow("timestamp") << "Source,Target,weight,Timestamp" << "" << "" << "Timestamp";
  QTest::newRow("date") << "Source,Target,date" << "" << "" << "date";
  QTest::newRow("none") << "Source,Target,weight" << "" << "" << "";
}

// The time columns a table's header names, as a table with them is read.
void tst_Timeline::guessColumns() {
  QFETCH(QString, header);
  QFETCH(QString, start);
  QFETCH(QString, end);
  QFETCH(QString, at);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QByteArray row = "a,b";
  for (int k = header.count(',') - 1; k > 0; --k)
    row += ",2";
  const QString path = writeFile(dir, "edges.csv", header.toUtf8() + '\n' + row + '\n');
  TableImport import;
  import.edgeFile = path;
  omx::viewer::GraphFileContent content;
  QString error;
  QVERIFY2(import.read(&content, &error), qPrintable(error));
  TimeColumns columns;
  QCOMPARE(Timeline::guessColumns(content.graph.get(), &columns), !(start + end + at).isEmpty());
  QCOMPARE(columns.start, start);
  QCOMPARE(columns.end, end);
  QCOMPARE(columns.at, at);
}

void tst_Timeline::valueTable_data() {
  QTest::addColumn<QString>("time");
  QTest::addColumn<QString>("values");
  // ann 1 from 01-01, 3 from 04-01; bob 2.5 from 02-01; no value outside.
  QTest::newRow("before all") << "2020-12-31" << "ann=0 bob=0 cat=0 | e0=0 e1=0";
  QTest::newRow("first row") << "2021-01-01" << "ann=1 bob=0 cat=0 | e0=0 e1=0";
  QTest::newRow("held until the next") << "2021-03-31" << "ann=1 bob=2.5 cat=0 | e0=0 e1=0";
  QTest::newRow("next row") << "2021-04-01" << "ann=3 bob=2.5 cat=0 | e0=0 e1=0";
  QTest::newRow("last holds on") << "2030-01-01" << "ann=3 bob=2.5 cat=0 | e0=0 e1=0";
}

// A long table of time, id and value gives an attribute's values over time.
void tst_Timeline::valueTable() {
  QFETCH(QString, time);
  QFETCH(QString, values);
  TimedGraph g(omx::test::fixture("time/contacts-edges.csv"), omx::test::fixture("time/contacts-nodes.csv"), 0);
  QVERIFY2(g.timeline, qPrintable(g.error));
  QString error;
  QVERIFY2(g.timeline->addValueTable(omx::test::fixture("time/scores.csv"), "score", &error), qPrintable(error));
  QCOMPARE(error, QString());
  QCOMPARE(g.timeline->timedAttributes(), QStringList({"score"}));
  double t = 0;
  QVERIFY(g.timeline->axis().parse(time, &t));
  g.timeline->setTime(t);
  omx::DoubleProperty target(g.graph.get());
  QVERIFY(g.timeline->writeValues("score", &target));
  QCOMPARE(g.valueText(&target), values);
}

void tst_Timeline::valueTableErrors_data() {
  QTest::addColumn<QByteArray>("table");
  QTest::addColumn<QString>("message");
  QTest::newRow("unknown id") << QByteArray("time,id,value\n2021-01-01,ann,1\n2021-01-02,zed,2\n")
                              << "FILE:3: no node or edge has the id 'zed'";
  QTest::newRow("bad time") << QByteArray("time,id,value\nsoon,ann,1\n")
                            << "FILE:2: the time 'soon' is not a date (YYYY-MM-DD)";
  QTest::newRow("bad value") << QByteArray("time,id,value\n2021-01-01,ann,high\n")
                             << "FILE:2: the value 'high' of node 'ann' is not a number";
  QTest::newRow("two columns") << QByteArray("time,id\n2021-01-01,ann\n")
                               << "FILE: a value table has three columns, time, id and value; it has 2";
}

// A value table that cannot be used names the file, the line and what is
// wrong, and adds nothing.
void tst_Timeline::valueTableErrors() {
  QFETCH(QByteArray, table);
  QFETCH(QString, message);
  TimedGraph g(omx::test::fixture("time/contacts-edges.csv"), omx::test::fixture("time/contacts-nodes.csv"), 0);
  QVERIFY2(g.timeline, qPrintable(g.error));
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = writeFile(dir, "values.csv", table);
  QString error;
  QVERIFY(!g.timeline->addValueTable(path, "score", &error));
  QCOMPARE(error, QString(message).replace("FILE", path));
  QCOMPARE(g.timeline->timedAttributes(), QStringList());
}

void tst_Timeline::columnErrors_data() {
  QTest::addColumn<QByteArray>("nodes");
  QTest::addColumn<QString>("message");
  QTest::newRow("bad date") << QByteArray("Id,start\nann,2021-01-01\nbob,2021-02-30\n")
                            << "node 'bob': the time '2021-02-30' in column 'start' is not a date (YYYY-MM-DD)";
  QTest::newRow("ends before it starts")
      << QByteArray("Id,start,end\nann,2021-01-01,2020-01-01\n")
      << "node 'ann': the time from '2021-01-01' to '2020-01-01' ends before it starts";
}

void tst_Timeline::columnErrors() {
  QFETCH(QByteArray, nodes);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString edges = writeFile(dir, "edges.csv", "Source,Target\nann,bob\n");
  TimedGraph g(edges, writeFile(dir, "nodes.csv", nodes), 0);
  QVERIFY(g.graph);
  QVERIFY(!g.timeline);
  QCOMPARE(g.error, message);
  QVERIFY(!g.graph->existProperty("viewOpacity"));
}

// Columns that the table gave no element a value in (a property a program
// made) are refused, not taken for times that are always.
void tst_Timeline::columnsWithoutValues() {
  TimedGraph g(omx::test::fixture("time/contacts-edges.csv"), omx::test::fixture("time/contacts-nodes.csv"), 0);
  QVERIFY2(g.timeline, qPrintable(g.error));
  g.timeline.reset();
  g.graph->getLocalProperty<omx::DoubleProperty>("born")->setAllNodeValue(3);
  TimeColumns columns;
  columns.start = "born";
  columns.end = "end";
  QString error;
  QVERIFY(!Timeline::fromColumns(g.graph.get(), g.schema, columns, &error));
  QCOMPARE(error, QString("the time columns 'born' and 'end' hold numbers and text; both must hold one kind"));
  columns.end.clear();
  QVERIFY(!Timeline::fromColumns(g.graph.get(), g.schema, columns, &error));
  QCOMPARE(error, QString("no node or edge has a value in the time column 'born'"));
}

// The earliest and latest finite bound, and the intervals held, of each file.
void tst_Timeline::bounds() {
  TimedGraph nx(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(nx.timeline, qPrintable(nx.error));
  QCOMPARE(nx.timeline->axis().kind(), TimeAxis::Number);
  QCOMPARE(nx.timeline->first(), 0.0);
  QCOMPARE(nx.timeline->last(), 5.0);
  QCOMPARE(nx.timeline->intervalCount(), std::size_t(6));
  TimedGraph gephi(omx::test::fixture("time/gephi-dates.gexf"));
  QVERIFY2(gephi.timeline, qPrintable(gephi.error));
  QCOMPARE(gephi.timeline->axis().kind(), TimeAxis::Date);
  QCOMPARE(gephi.timeline->axis().format(gephi.timeline->first()), QString("2020-01-01"));
  QCOMPARE(gephi.timeline->axis().format(gephi.timeline->last()), QString("2020-12-31"));
}

// A file without times has no timeline, and that is no error.
void tst_Timeline::noTimes() {
  TimedGraph g(omx::test::fixture("gexf/networkx.gexf"));
  QVERIFY2(g.graph, qPrintable(g.error));
  QVERIFY(!g.timeline);
  QCOMPARE(g.error, QString());
  QVERIFY(!g.graph->existProperty("viewOpacity"));
}

// The opacity belongs to the timeline, not to the graph's named properties:
// the animator's metric lists, which offer every numeric property of the
// graph, must not offer it.
void tst_Timeline::opacityGoesWithTimeline() {
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  QVERIFY(g.timeline->opacity());
  QCOMPARE(g.timeline->opacity()->getGraph(), g.graph.get());
  QVERIFY(!g.graph->existProperty("viewOpacity"));
  const std::unique_ptr<omx::Iterator<std::string>> names(g.graph->getPropertyNames());
  while (names->hasNext()) {
    const std::string name = names->next();
    QVERIFY2(g.graph->getProperty(name) != g.timeline->opacity(), name.c_str());
  }
  g.timeline->setTime(1.5);
  QVERIFY(!g.graph->existProperty("viewOpacity"));
}

void tst_Timeline::savesLeaveOpacityOut_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("graphml") << "saved.graphml";
  QTest::newRow("gexf") << "saved.gexf";
}

// A graph saved while a timeline plays it is saved as the file was: the
// opacity of the moment is the view's, no attribute of the graph.
void tst_Timeline::savesLeaveOpacityOut() {
  QFETCH(QString, name);
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  g.timeline->setTime(1.5);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(name);
  QString error;
  QVERIFY2(omx::viewer::GraphSaver::save(g.graph.get(), &g.schema, path, &error), qPrintable(error));
  QFile saved(path);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  QVERIFY2(!text.contains("viewOpacity"), text.constData());
  // The times themselves are kept.
  QVERIFY2(text.contains("2.5"), text.constData());
}

void tst_Timeline::badTimes_data() {
  QTest::addColumn<QByteArray>("timeformat");
  QTest::addColumn<QByteArray>("nodes");
  QTest::addColumn<QString>("message");
  QTest::newRow("bad date") << QByteArray("date")
                            << QByteArray("<node id=\"x\" start=\"2020-01-01\" end=\"2020-13-45\"/>\n")
                            << "node 'x': the time '[2020-01-01,2020-13-45]': '2020-13-45' is not a date "
                               "(YYYY-MM-DD)";
  QTest::newRow("bad date-time in a spell")
      << QByteArray("dateTime")
      << QByteArray("<node id=\"y\"/><node id=\"x\"><spells><spell start=\"2020-01-01T00:00:00Z\"/>"
                    "<spell timestamp=\"2020-01-01T24:30\"/></spells></node>\n")
      << "node 'x': the time '2020-01-01T24:30': '2020-01-01T24:30' is not a date-time (ISO 8601, as "
         "2024-03-01T12:00:00Z)";
  QTest::newRow("ends before it starts")
      << QByteArray("double") << QByteArray("<node id=\"late\" start=\"5\" end=\"2\"/>\n")
      << "node 'late': the time '[5,2]': it ends before it starts";
}

void tst_Timeline::badTimes() {
  QFETCH(QByteArray, timeformat);
  QFETCH(QByteArray, nodes);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString path = writeFile(dir, "bad.gexf", gexf(timeformat, nodes));
  QVERIFY(!path.isEmpty());
  TimedGraph g(path);
  QVERIFY2(g.graph, qPrintable(g.error));
  QVERIFY(!g.timeline);
  QCOMPARE(g.error, message);
  QVERIFY(!g.graph->existProperty("viewOpacity"));
}

QTEST_GUILESS_MAIN(tst_Timeline)
#include "tst_timeline.moc"
