// The time options of the command line: how they are read, the
// combinations refused at once, and what they mean once a graph's axis reads
// them (moments of its kind, columns it has, a range that runs forward).
#include <memory>

#include <QtTest>

#include <ormel/Graph.h>

#include "GraphOpener.h"
#include "TestSupport.h"
#include "TimeRequest.h"
#include "Timeline.h"
#include "ViewerOptions.h"

using omx::viewer::GraphOpener;
using omx::viewer::TimeRequest;
using omx::viewer::ViewerOptions;

namespace {

// The macro is a string literal, so it joins the text after it at compile time. A name may climb
// out of the folder: "../networkx.graphml" reaches a fixture one level above time/.
QString fixture(const QString& name) { return QStringLiteral(ORMEL_VIEWER_FIXTURES "/time/") + name; }

// A graph file opened as the command line opens it, with no layout (the
// fixtures give positions, or do not need them).
struct Opened {
  // Null when the file did not open. The tests check it before they use the schema or build a
  // timeline.
  std::unique_ptr<omx::Graph> graph;
  omx::viewer::GraphMLSchema schema;
};

// Returns an empty Opened instead of failing, because QVERIFY inside a helper would end only the
// helper and not the test that called it.
Opened open(const QString& path) {
  // Stands in for the layout step: it leaves the graph untouched and returns true, so that opening
  // can go on.
  GraphOpener opener([](omx::Graph*, const QString&) { return true; });
  Opened opened;
  if (opener.open(path) == GraphOpener::Result::Opened) {
    // The opener is local and ends with this function, so the graph and its schema have to be
    // taken out of it before the return.
    opened.graph = opener.takeGraph();
    opened.schema = opener.takeSchema();
  }
  return opened;
}

} // namespace

// The tests follow the options through their stages: parse() keeps them as text, build() makes a
// timeline from the graph and its schema, and resolve() turns the texts into numbers on that axis.
// Each test function runs once for each row of the function with the same name and the ending
// _data.
class tst_TimeOptions : public QObject {
  Q_OBJECT

private slots:
  // Qt Test calls this once before the first test, so the message check covers every row that
  // follows.
  void initTestCase() { omx::test::failOnUnexpectedMessages(); }

  // Each row lists all eleven texts, with "" for an option not given, so an option that lands in
  // the wrong field fails as well as one that is lost.
  void readsTheTexts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected"); // start, end, at, duration, values file, name, at, window, rate, from, to
    QTest::addColumn<bool>("play");
    QTest::addColumn<bool>("label");
    // The defaults: playing is off and the label is on. That is why the options are --time-play
    // and --no-time-label.
    QTest::newRow("none") << QStringList() << QStringList{"", "", "", "", "", "", "", "", "", "", ""} << false << true;
    QTest::newRow("interval columns")
        << QStringList{"--time-start", "begin", "--time-end", "until", "x.csv"}
        << QStringList{"begin", "until", "", "", "", "", "", "", "", "", ""} << false << true;
    QTest::newRow("moment and duration")
        << QStringList{"--time-at", "when", "--time-duration", "2.5", "x.csv"}
        << QStringList{"", "", "when", "2.5", "", "", "", "", "", "", ""} << false << true;
    // The text after the colon becomes the name: "dir/load.csv:load" gives the file "dir/load.csv"
    // and the name "load".
    QTest::newRow("values with a name")
        << QStringList{"--time-values", "dir/load.csv:load", "x.gexf"}
        << QStringList{"", "", "", "", "dir/load.csv", "load", "", "", "", "", ""} << false << true;
    // A colon inside a folder name does not split the value. "/tmp/a:b/traffic.csv" stays whole as
    // the file, and the name is the file's own without folder and extension, "traffic".
    QTest::newRow("values named by the file")
        << QStringList{"--time-values", "/tmp/a:b/traffic.csv", "x.gexf"}
        << QStringList{"", "", "", "", "/tmp/a:b/traffic.csv", "traffic", "", "", "", "", ""} << false << true;
    // The date stays text here. Whether it is a valid moment depends on the axis, which is unknown
    // until a graph is read.
    QTest::newRow("play from a date")
        << QStringList{"--time", "2024-03-01", "--time-window", "7", "--time-rate", "2", "--time-play", "x.gexf"}
        << QStringList{"", "", "", "", "", "", "2024-03-01", "7", "2", "", ""} << true << true;
    // --export is needed in this row: without it --time-from and --time-to are refused.
    QTest::newRow("export range, no label")
        << QStringList{"--export", "a.gif", "--time-from", "1", "--time-to", "9", "--time-rate", "4",
                       "--no-time-label", "x.gexf"}
        << QStringList{"", "", "", "", "", "", "", "", "4", "1", "9"} << false << false;
  }
  void readsTheTexts() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    QFETCH(bool, play);
    QFETCH(bool, label);
    // A fresh object for each row, so that no value of an earlier row can pass for a default.
    ViewerOptions options;
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments), ViewerOptions::Outcome::Run);
    const TimeRequest& time = options.time();
    // The order here has to match the order of the expected texts in the rows.
    const QStringList got{time.columns.start, time.columns.end, time.columns.at, time.duration,
                          time.valuesFile,    time.valuesName,  time.at,         time.window,
                          time.rate,          time.from,        time.to};
    QCOMPARE(got, expected);
    QCOMPARE(time.play, play);
    QCOMPARE(time.label, label);
  }

  // Combinations that make no sense whatever the graph: a bad command line.
  void refusedCombinations_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("from without export") << QStringList{"--time-from", "1"} << "--time-from goes with --export.";
    QTest::newRow("to without export") << QStringList{"--time-to", "1"} << "--time-to goes with --export.";
    QTest::newRow("end without start") << QStringList{"--time-end", "e"} << "--time-end goes with --time-start.";
    QTest::newRow("duration without at") << QStringList{"--time-duration", "2"}
                                         << "--time-duration goes with --time-at.";
    QTest::newRow("at and start")
        << QStringList{"--time-at", "t", "--time-start", "s"}
        << "--time-at cannot be used with --time-start or --time-end: an element has a moment or an interval.";
    // A value of blanks alone counts as empty, so the row uses a space and not "".
    QTest::newRow("empty time") << QStringList{"--time", " "} << "The value of --time is empty.";
    // With nothing before the colon there is a name but no file to read.
    QTest::newRow("values without a file") << QStringList{"--time-values", ":load"}
                                           << "Invalid --time-values ':load': expected FILE or FILE:NAME.";
  }
  void refusedCombinations() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ViewerOptions options;
    // No row names a graph file, so the refusal can come from the options alone.
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments), ViewerOptions::Outcome::Invalid);
    QCOMPARE(options.message(), message);
  }

  // Once the graph is read: the moments on its axis, the defaults.
  void resolvesOnTheAxis_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<double>>("expected"); // at, window, rate, from, to, ageing
    // With no options the range covers 0 to 10 and the moment is its start. A rate or ageing of 0
    // here means that none was given; 0 typed by the user is refused for both.
    QTest::newRow("numbers, defaults") << "growing.gexf" << QStringList() << QList<double>{0, 0, 0, 0, 10, 0};
    // --time-from is left out, and the range then starts at the moment of --time: from is 2.5, not
    // the 0 where the axis begins.
    QTest::newRow("numbers given")
        << "growing.gexf"
        << QStringList{"--export", "a.gif", "--time", "2.5", "--time-window", "3", "--time-rate", "0.5",
                       "--time-to", "8", "--time-ageing", "1.5"}
        << QList<double>{2.5, 3, 0.5, 2.5, 8, 1.5};
    // 2024-01-01 is day 19723: 54 years of 365 days make 19710, plus 13 leap days. --time-from
    // gives 19724, while the moment stays at 19723, so the start of the range does not move it.
    // The end, 19742, is 2024-01-20.
    QTest::newRow("dates: days since 1970")
        << "contacts.csv" << QStringList{"--export", "a.gif", "--time-from", "2024-01-02", "--time-window", "7"}
        << QList<double>{19723, 7, 0, 19724, 19742, 0};
    // Moments lasting 10 from 100, 105 and 130.
    QTest::newRow("moments of a column, with a duration")
        << "messages.csv" << QStringList{"--export", "a.gif", "--time-at", "time", "--time-duration", "10"}
        << QList<double>{100, 0, 0, 100, 140, 0};
  }
  void resolvesOnTheAxis() {
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(QList<double>, expected);
    ViewerOptions options;
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments + QStringList{fixture(file)}),
             ViewerOptions::Outcome::Run);
    // The same file is named on the command line and opened here, since parse() is only asked to
    // read the options.
    Opened opened = open(fixture(file));
    QVERIFY(opened.graph);
    QString error;
    // The timeline is built from a plain pointer to the graph. It is declared after opened and so
    // is destroyed before the graph.
    const std::unique_ptr<omx::viewer::Timeline> timeline =
        options.time().build(opened.graph.get(), opened.schema, TimeRequest::isTableFile(file), &error);
    QVERIFY2(timeline, qPrintable(error));
    TimeRequest::Resolved when;
    QVERIFY2(options.time().resolve(timeline.get(), &when, &error), qPrintable(error));
    // The inner parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    QCOMPARE((QList<double>{when.at, when.window, when.rate, when.from, when.to, when.ageing}), expected);
  }

  // What does not fit the graph: a message naming the option and the reason.
  void doesNotFitTheGraph_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("a date on a number axis")
        << "growing.gexf" << QStringList{"--time", "2024-01-01"}
        << "--time '2024-01-01': expected a number, the kind of time the graph has";
    QTest::newRow("a number on a date axis")
        << "contacts.csv" << QStringList{"--time", "12"}
        << "--time '12': expected a date such as 2024-03-01, the kind of time the graph has";
    // Each end is a valid number on its own; only the comparison of the two refuses them.
    QTest::newRow("range backwards")
        << "growing.gexf" << QStringList{"--export", "a.gif", "--time-from", "8", "--time-to", "2"}
        << "--time-from 8 is after --time-to 2";
    QTest::newRow("rate 0") << "growing.gexf" << QStringList{"--time-rate", "0"}
                            << "--time-rate '0': expected time units a second, above 0";
    QTest::newRow("rate negative") << "growing.gexf" << QStringList{"--time-rate", "-2"}
                                   << "--time-rate '-2': expected time units a second, above 0";
    // The limit differs from that of rate and ageing: a width of 0 is allowed, so the row needs a
    // negative number.
    QTest::newRow("window negative") << "growing.gexf" << QStringList{"--time-window", "-1"}
                                     << "--time-window '-1': expected a width of 0 or more time units";
    QTest::newRow("ageing 0") << "growing.gexf" << QStringList{"--time-ageing", "0"}
                              << "--time-ageing '0': expected a fade time above 0 time units";
    QTest::newRow("no such column") << "contacts.csv" << QStringList{"--time-start", "begin"}
                                    << "--time-start 'begin': the graph has no column of that name";
    QTest::newRow("a duration that is no number")
        << "messages.csv" << QStringList{"--time-at", "time", "--time-duration", "long"}
        << "--time-duration 'long': expected a number of time units, 0 or more";
    // The expected text ends in ": ", which makes the test compare only the beginning and look for
    // the path in the rest.
    QTest::newRow("a value table that is not there")
        << "growing.gexf" << QStringList{"--time-values", "/nonexistent/load.csv"}
        << "--time-values: ";
    QTest::newRow("no times at all")
        << "../networkx.graphml" << QStringList{"--time", "1"}
        << "the graph has no times: it gives no intervals or timestamps, and no --time-start, --time-end "
           "or --time-at column names them";
  }
  void doesNotFitTheGraph() {
    QFETCH(QString, file);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    ViewerOptions options;
    // Parsing has to succeed in every row. A failure here would mean that the value was refused
    // before the graph could be asked.
    QCOMPARE(options.parse(QStringList{"ormel-viewer"} + arguments + QStringList{fixture(file)}),
             ViewerOptions::Outcome::Run);
    Opened opened = open(fixture(file));
    QVERIFY(opened.graph);
    QString error;
    const std::unique_ptr<omx::viewer::Timeline> timeline =
        options.time().build(opened.graph.get(), opened.schema, TimeRequest::isTableFile(file), &error);
    TimeRequest::Resolved when;
    // The error may come from either step. When build() has set one, resolve() is not called and
    // that message is compared; otherwise resolve() has to fail and fill it in.
    if (error.isEmpty())
      QVERIFY(!options.time().resolve(timeline.get(), &when, &error));
    // The model's own messages follow the option's name.
    if (message.endsWith(": "))
      QVERIFY2(error.startsWith(message) && error.contains("/nonexistent/load.csv"), qPrintable(error));
    else
      QCOMPARE(error, message);
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_TimeOptions)
#include "tst_timeoptions.moc"
