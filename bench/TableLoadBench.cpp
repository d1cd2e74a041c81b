// Reading the graph files of the edge-table and JSON readers, each beside a
// bare scan of the same bytes, measured in the same run:
//   Load/CSV/N       an edge table of 2N edges ("source,target,weight", ids
//                    "n0", "n1", ...) with its node table of N nodes
//                    ("id,x,y,weight"), read into a graph as --nodes reads
//                    them; scan: BaselineCsvScan/N, both files read into
//                    memory and every byte looked at once, the fields and
//                    records counted (what any reader of the text must do);
//                    and ScanCsv/N, the floor of the same kind as ScanPajek's:
//                    both files read into memory and cut into records and
//                    fields as RFC 4180 has them (a quoted field may hold
//                    commas, line breaks and doubled quotes), keeping nothing
//   Load/JSON/N      the same graph as NetworkX's node-link JSON; scan:
//                    BaselineJsonScan/N, the file read and parsed by
//                    simdjson into its document, nothing taken from it
// The files are written once into the build folder (build/bench/data), as
// the GraphML Load case's are. Figures per iteration; per_element divides
// by nodes plus edges.

#include <cstdint>
#include <string>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <ormel/Graph.h>

#include "JsonGraphReader.h"
#include "StableRandom.h"
#include "TableImport.h"

namespace {

QString dataPath(const QString& name) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/data";
  QDir().mkpath(folder);
  return folder + '/' + name;
}

// Writes the file once; its path, or empty when it cannot be written.
template <typename Body>
QString dataFile(const QString& name, Body body) {
  const QString path = dataPath(name);
  if (QFileInfo::exists(path))
    return path;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    return QString();
  std::string text;
  body(&text);
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit())
    return QString();
  return path;
}

// The graph of every case: node i joined to i + 1 and to a node drawn from
// those before it, a weight on every element, nodes at random places.
unsigned partner(unsigned i) {
  return i == 0 ? 0 : static_cast<unsigned>(stableMix(i) % i);
}

std::string number(double v) {
  return QString::number(v, 'g', 12).toStdString();
}

QString edgeTable(unsigned nodes) {
  return dataFile(QString("edges_%1.csv").arg(nodes), [nodes](std::string* text) {
    *text += "source,target,weight\n";
    for (unsigned i = 0; i < nodes; ++i) {
      for (unsigned j : {(i + 1) % nodes, partner(i)}) {
        *text += 'n' + std::to_string(i) + ",n" + std::to_string(j) + ',' + number(stableUnit(i * 2 + j)) + '\n';
      }
    }
  });
}

QString nodeTable(unsigned nodes) {
  return dataFile(QString("nodes_%1.csv").arg(nodes), [nodes](std::string* text) {
    *text += "id,x,y,weight\n";
    for (unsigned i = 0; i < nodes; ++i)
      *text += 'n' + std::to_string(i) + ',' + number(stableUnit(3 * i) * 1000) + ',' +
               number(stableUnit(3 * i + 1) * 1000) + ',' + number(stableUnit(3 * i + 2)) + '\n';
  });
}

QString nodeLinkJson(unsigned nodes) {
  return dataFile(QString("graph_%1.json").arg(nodes), [nodes](std::string* text) {
    *text += "{\"directed\": true, \"multigraph\": true, \"graph\": {}, \"nodes\": [";
    for (unsigned i = 0; i < nodes; ++i)
      *text += std::string(i ? ", " : "") + "{\"id\": \"n" + std::to_string(i) + "\", \"x\": " +
               number(stableUnit(3 * i) * 1000) + ", \"y\": " + number(stableUnit(3 * i + 1) * 1000) +
               ", \"weight\": " + number(stableUnit(3 * i + 2)) + '}';
    *text += "], \"links\": [";
    bool first = true;
    for (unsigned i = 0; i < nodes; ++i)
      for (unsigned j : {(i + 1) % nodes, partner(i)}) {
        *text += std::string(first ? "" : ", ") + "{\"source\": \"n" + std::to_string(i) + "\", \"target\": \"n" +
                 std::to_string(j) + "\", \"weight\": " + number(stableUnit(i * 2 + j)) + '}';
        first = false;
      }
    *text += "]}\n";
  });
}

void report(benchmark::State& state, double elements, qint64 bytes) {
  state.counters["per_element"] =
      benchmark::Counter(elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

void LoadCsv(benchmark::State& state, unsigned nodes) {
  omx::viewer::TableImport import;
  import.edgeFile = edgeTable(nodes);
  import.nodeFile = nodeTable(nodes);
  if (import.edgeFile.isEmpty() || import.nodeFile.isEmpty()) {
    state.SkipWithError("cannot write the tables");
    return;
  }
  unsigned read = 0;
  for (auto _ : state) {
    omx::viewer::GraphFileContent content;
    QString error;
    if (!import.read(&content, &error)) {
      state.SkipWithError(qPrintable(error));
      return;
    }
    read = content.graph->numberOfNodes() + content.graph->numberOfEdges();
  }
  if (read != 3 * nodes)
    state.SkipWithError("the tables did not read as written");
  report(state, 3.0 * nodes, QFileInfo(import.edgeFile).size() + QFileInfo(import.nodeFile).size());
}

// Counts every byte that ends a field or a record, quotes or not.
void countSeparators(const QByteArray& text, std::size_t* fields, std::size_t* records) {
  for (const char c : text) {
    *fields += c == ',';
    *records += c == '\n';
  }
}

// Cuts text into records and fields, honouring double quotes; counts them.
void cutRecords(const QByteArray& text, std::size_t* fields, std::size_t* records) {
  const char* p = text.constData();
  const char* const end = p + text.size();
  bool quoted = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '"') {
        if (p + 1 < end && p[1] == '"')
          ++p;
        else
          quoted = false;
      }
    } else if (c == ',') {
      ++*fields;
    } else if (c == '\n') {
      ++*records;
      ++*fields;
    } else if (c == '"') {
      quoted = true;
    }
  }
}

// Both tables read into memory and passed to scan, keeping nothing.
template <void (*scan)(const QByteArray&, std::size_t*, std::size_t*)>
void ScanTables(benchmark::State& state, unsigned nodes) {
  const QString files[] = {edgeTable(nodes), nodeTable(nodes)};
  qint64 bytes = 0;
  for (auto _ : state) {
    std::size_t fields = 0, records = 0;
    bytes = 0;
    for (const QString& path : files) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the tables");
        return;
      }
      const QByteArray data = file.readAll();
      bytes += data.size();
      scan(data, &fields, &records);
    }
    benchmark::DoNotOptimize(fields);
    benchmark::DoNotOptimize(records);
  }
  report(state, 3.0 * nodes, bytes);
}

void LoadJson(benchmark::State& state, unsigned nodes) {
  const QString path = nodeLinkJson(nodes);
  if (path.isEmpty()) {
    state.SkipWithError("cannot write the JSON file");
    return;
  }
  unsigned read = 0;
  for (auto _ : state) {
    omx::viewer::JsonGraphReader reader(path, omx::viewer::JsonGraphReader::Dialect::NodeLink);
    omx::viewer::GraphFileContent content;
    QString error;
    if (!reader.read(&content, &error)) {
      state.SkipWithError(qPrintable(error));
      return;
    }
    read = content.graph->numberOfNodes() + content.graph->numberOfEdges();
  }
  if (read != 3 * nodes)
    state.SkipWithError("the file did not read as written");
  report(state, 3.0 * nodes, QFileInfo(path).size());
}

void BaselineJsonScan(benchmark::State& state, unsigned nodes) {
  const QString path = nodeLinkJson(nodes);
  for (auto _ : state) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    if (parser.load(path.toStdString()).get(root) != simdjson::SUCCESS) {
      state.SkipWithError("simdjson cannot parse the file");
      return;
    }
    benchmark::DoNotOptimize(root);
  }
  report(state, 3.0 * nodes, QFileInfo(path).size());
}

} // namespace

void registerTableLoadBenchmarks() {
  for (unsigned n : {100000u, 1000000u}) {
    const std::string size = std::to_string(n);
    benchmark::RegisterBenchmark(("Load/CSV/" + size).c_str(), LoadCsv, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BaselineCsvScan/" + size).c_str(), ScanTables<countSeparators>, n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ScanCsv/" + size).c_str(), ScanTables<cutRecords>, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("Load/JSON/" + size).c_str(), LoadJson, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BaselineJsonScan/" + size).c_str(), BaselineJsonScan, n)
        ->Unit(benchmark::kMillisecond);
  }
}
