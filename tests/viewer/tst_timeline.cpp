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

#include "GexfReader.h"
#include "GraphSaver.h"
#include "IteratorItems.h"
#include "Timeline.h"
#include "ViewerFixtures.h"

using omx::viewer::GexfReader;
using omx::viewer::GraphMLSchema;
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
  QTest::newRow("networkx") << "time/networkx-growing.gexf" << 0.0;
  QTest::newRow("networkx, window") << "time/networkx-growing.gexf" << 0.75;
  QTest::newRow("gephi dates") << "time/gephi-dates.gexf" << 0.0;
  QTest::newRow("gephi dates, window") << "time/gephi-dates.gexf" << 3.0;
}

// Moving the cursor in small steps forward and back, and changing the
// window on the way, leaves the opacities a fresh timeline set to the same
// moment has: the counts kept between steps never drift.
void tst_Timeline::stepsMatchJumps() {
  QFETCH(QString, file);
  QFETCH(double, window);
  TimedGraph walked(omx::test::fixture(file));
  QVERIFY2(walked.timeline, qPrintable(walked.error));
  Timeline& walk = *walked.timeline;
  const double span = walk.last() - walk.first();
  QVERIFY(span > 0);
  const auto check = [&](double t) {
    if (QTest::currentTestFailed())
      return;
    TimedGraph fresh(omx::test::fixture(file));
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
void tst_Timeline::stepCountsChanges() {
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  g.timeline->setTime(1.5);
  QCOMPARE(g.timeline->setTime(2), std::size_t(3));
  QCOMPARE(g.timeline->setTime(2), std::size_t(0));
  QCOMPARE(g.timeline->time(), 2.0);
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

// The opacity is a property of the graph while the timeline lives.
void tst_Timeline::opacityGoesWithTimeline() {
  TimedGraph g(omx::test::fixture("time/networkx-growing.gexf"));
  QVERIFY2(g.timeline, qPrintable(g.error));
  QCOMPARE(g.graph->getProperty("viewOpacity"), static_cast<omx::PropertyInterface*>(g.timeline->opacity()));
  g.timeline.reset();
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
