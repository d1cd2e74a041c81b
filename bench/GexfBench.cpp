// Reading GEXF files of the shape Gephi and NetworkX write, beside a bare
// scan of the same bytes:
//   Load/GEXF/N             a GEXF file of N nodes and 2N edges read into a
//                           graph by GexfReader: a double attribute and
//                           viz:position, viz:size and viz:color on every
//                           node, a weight on every edge
//   BaselineXmlScan/GEXF/N  the same file read by QXmlStreamReader token by
//                           token, keeping nothing (the floor of any reader
//                           on Qt's XML parser)
// The files are generated into build/bench/data once, not committed.

#include <memory>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>

#include <ormel/Graph.h>

#include "GexfReader.h"
#include "StableRandom.h"

namespace {

// Seventeen significant digits let any double survive the trip through text unchanged.
QString number(double v) {
  return QString::number(v, 'g', 17);
}

// Returns the path of the file for this node count, or an empty string on failure. An existing
// file is returned unread, so after a change to the text written below, old files must be deleted
// by hand to take effect.
QString benchGexfFile(unsigned nodes) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/data";
  const QString path = folder + QString("/graph_%1.gexf").arg(nodes);
  if (QFileInfo::exists(path))
    return path;
  QDir().mkpath(folder);
  // The text goes to a temporary file that takes the final name only at commit, so an interrupted
  // run leaves no half-written file for the existence test above to accept.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QString();
  QByteArray out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<gexf xmlns=\"http://www.gexf.net/1.2draft\" xmlns:viz=\"http://www.gexf.net/1.2draft/viz\" "
         "version=\"1.2\">\n  <graph defaultedgetype=\"undirected\" mode=\"static\">\n"
         "    <attributes class=\"node\" mode=\"static\">\n"
         "      <attribute id=\"0\" title=\"score\" type=\"double\"/>\n    </attributes>\n    <nodes>\n";
  for (unsigned i = 0; i < nodes; ++i) {
    // The multiples of 2^33 added to i give each attribute its own range of keys: i stays far
    // below 2^33, so the ranges can't overlap and the values repeat from run to run.
    out += QString("      <node id=\"%1\" label=\"node %1\">\n"
                   "        <attvalues>\n          <attvalue for=\"0\" value=\"%2\"/>\n        </attvalues>\n"
                   "        <viz:size value=\"%3\"/>\n"
                   "        <viz:position x=\"%4\" y=\"%5\" z=\"0.0\"/>\n"
                   "        <viz:color r=\"%6\" g=\"%7\" b=\"200\" a=\"1.0\"/>\n      </node>\n")
               .arg(i)
               .arg(number(stableUnit(i + (2ull << 33))))
               .arg(number(1.0 + 9.0 * stableUnit(i + (5ull << 33))))
               .arg(number(stableUnit(i) * 1000.0), number(stableUnit(i + (1ull << 33)) * 1000.0))
               .arg(stableMix(i) % 256)
               .arg(stableMix(i + 1) % 256)
               .toUtf8();
    // Flushes whenever the buffer passes 1 MiB, which bounds memory on large graphs. A failed
    // write keeps the text, and the checks at the end report the failure.
    if (out.size() > (1 << 20) && file.write(out) == out.size())
      out.clear();
  }
  out += "    </nodes>\n    <edges>\n";
  unsigned id = 0;
  for (unsigned i = 0; i < nodes; ++i) {
    // Each node gets an edge to its successor, the last wrapping to node 0, and one to a hashed
    // target, which may be the node itself or the successor again. That makes exactly 2N edges.
    for (const unsigned to : {(i + 1) % nodes, static_cast<unsigned>(stableMix(i + (3ull << 33)) % nodes)}) {
      out += QString("      <edge id=\"%1\" source=\"%2\" target=\"%3\" weight=\"%4\"/>\n")
                 .arg(id++)
                 .arg(i)
                 .arg(to)
                 .arg(number(stableUnit(i + (4ull << 33) + to)))
                 .toUtf8();
    }
    if (out.size() > (1 << 20) && file.write(out) == out.size())
      out.clear();
  }
  out += "    </edges>\n  </graph>\n</gexf>\n";
  if (file.write(out) != out.size() || !file.commit())
    return QString();
  return path;
}

// The inverted rate gives seconds per element: 300000 elements in an iteration of 0.3 s report
// 1e-6.
void reportPerElement(benchmark::State& state, double elements) {
  state.counters["per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["elements"] = elements;
}

// The file is made before the timed loop. The graph dies at the end of each iteration, so its
// destruction is timed along with the reading.
void LoadGexf(benchmark::State& state, unsigned nodes) {
  const QString path = benchGexfFile(nodes);
  if (path.isEmpty()) {
    state.SkipWithError("cannot write the GEXF file");
    return;
  }
  unsigned read = 0;
  for (auto _ : state) {
    omx::viewer::GexfReader reader(path);
    std::unique_ptr<omx::Graph> g = reader.read();
    if (!g) {
      state.SkipWithError(qPrintable(reader.error()));
      return;
    }
    read = g->numberOfNodes() + g->numberOfEdges();
  }
  // N nodes plus 2N edges: 300000 for N = 100000. A reader that dropped self-loops or repeated
  // edges would fail here.
  if (read != 3 * nodes)
    state.SkipWithError("the file did not read as written");
  reportPerElement(state, 3.0 * nodes);
  state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
}

void BaselineXmlScanGexf(benchmark::State& state, unsigned nodes) {
  const QString path = benchGexfFile(nodes);
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("cannot read the GEXF file");
    return;
  }
  for (auto _ : state) {
    // The file stays open across iterations, and the previous scan left it at its end.
    file.seek(0);
    QXmlStreamReader xml(&file);
    std::size_t tokens = 0;
    // atEnd() also turns true on a parse error, so the loop stops on malformed input and
    // hasError() below tells the two endings apart.
    while (!xml.atEnd()) {
      xml.readNext();
      ++tokens;
    }
    if (xml.hasError())
      state.SkipWithError(qPrintable(xml.errorString()));
    benchmark::DoNotOptimize(tokens);
  }
  // The same divisor as in LoadGexf, so the two per_element figures compare directly.
  reportPerElement(state, 3.0 * nodes);
}

} // namespace

void registerGexfBenchmarks() {
  for (unsigned n : {100000u, 1000000u}) {
    auto* load = benchmark::RegisterBenchmark(("Load/GEXF/" + std::to_string(n)).c_str(), LoadGexf, n)
                     ->Unit(benchmark::kMillisecond);
    auto* scan =
        benchmark::RegisterBenchmark(("BaselineXmlScan/GEXF/" + std::to_string(n)).c_str(), BaselineXmlScanGexf, n)
            ->Unit(benchmark::kMillisecond);
    // A repetition count set here takes precedence over the command-line one, so the largest size
    // runs once.
    if (n == 1000000) {
      load->Repetitions(1);
      scan->Repetitions(1);
    }
  }
}
