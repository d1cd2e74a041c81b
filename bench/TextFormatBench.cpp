// Reading the text graph formats, each beside a bare scan of the same bytes:
//   Load/GML/N     a GML file of N nodes and 2N edges (graphics x, y and a
//                  real weight on every node, a weight on every edge) read
//                  by the viewer's reader; floor: ScanGML/N, the file read
//                  and cut into tokens by the reader's tokenizer (byte
//                  views of keys and numbers, strings decoded), keeping
//                  nothing; ScanGMLText/N the same with a QString made for
//                  every key and number token too, as the tokenizer once did
//   Load/DOT/N     the same graph as a laid-out DOT file (pos, weight);
//                  floor: ScanDOT/N, the text parsed by Graphviz's cgraph
//                  (agmemread) into its own graph, which is closed
//   Load/Pajek/N   the same as Pajek (labels, coordinates, weighted arcs);
//                  floor: ScanPajek/N, the file read and split into lines
//                  and blank-separated fields, keeping nothing
// The files are written once into the build folder (build/bench/data).
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <graphviz/cgraph.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <ormel/Graph.h>

#include "DotReader.h"
#include "GmlReader.h"
#include "GmlTokenizer.h"
#include "PajekReader.h"
#include "StableRandom.h"

namespace {

QString dataFile(const QString& name, const std::function<void(QByteArray*)>& body) {
  const QString folder = QCoreApplication::applicationDirPath() + "/../bench/data";
  const QString path = folder + '/' + name;
  if (QFileInfo::exists(path))
    return path;
  QDir().mkpath(folder);
  QByteArray text;
  body(&text);
  QFile file(path + ".part");
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
    return QString();
  file.close();
  return QFile::rename(path + ".part", path) ? path : QString();
}

QByteArray num(double v) { return QByteArray::number(v, 'g', 8); }

// Node i joined to i + 1 and to a node drawn from i, as the GraphML case.
template <typename Node, typename Edge>
void shape(unsigned nodes, Node node, Edge edge) {
  for (unsigned i = 0; i < nodes; ++i)
    node(i, stableUnit(i) * 1000.0, stableUnit(i + (1ull << 33)) * 1000.0, stableUnit(i + (2ull << 33)));
  for (unsigned i = 0; i < nodes; ++i) {
    edge(i, (i + 1) % nodes, stableUnit(i + (3ull << 33)));
    const auto to = static_cast<unsigned>(stableUnit(i + (5ull << 33)) * nodes) % nodes;
    edge(i, to, stableUnit(i + (4ull << 33) + to));
  }
}

QString gmlFile(unsigned nodes) {
  return dataFile(QString("graph_%1.gml").arg(nodes), [nodes](QByteArray* out) {
    *out += "graph [\n  directed 1\n";
    shape(
        nodes,
        [&](unsigned i, double x, double y, double w) {
          *out += "  node [\n    id " + QByteArray::number(i) + "\n    label \"n" + QByteArray::number(i) +
                  "\"\n    weight " + num(w) + "\n    graphics [\n      x " + num(x) + "\n      y " + num(y) +
                  "\n    ]\n  ]\n";
        },
        [&](unsigned s, unsigned t, double w) {
          *out += "  edge [\n    source " + QByteArray::number(s) + "\n    target " + QByteArray::number(t) +
                  "\n    weight " + num(w) + "\n  ]\n";
        });
    *out += "]\n";
  });
}

QString dotFile(unsigned nodes) {
  return dataFile(QString("graph_%1.gv").arg(nodes), [nodes](QByteArray* out) {
    *out += "digraph G {\n";
    shape(
        nodes,
        [&](unsigned i, double x, double y, double w) {
          *out += "  n" + QByteArray::number(i) + " [pos=\"" + num(x) + ',' + num(y) + "\", weight=\"" + num(w) +
                  "\"];\n";
        },
        [&](unsigned s, unsigned t, double w) {
          *out += "  n" + QByteArray::number(s) + " -> n" + QByteArray::number(t) + " [weight=\"" + num(w) + "\"];\n";
        });
    *out += "}\n";
  });
}

QString pajekFile(unsigned nodes) {
  return dataFile(QString("graph_%1.net").arg(nodes), [nodes](QByteArray* out) {
    *out += "*Vertices " + QByteArray::number(nodes) + "\n";
    bool arcs = false;
    shape(
        nodes,
        [&](unsigned i, double x, double y, double) {
          *out += QByteArray::number(i + 1) + " \"n" + QByteArray::number(i) + "\" " + num(x / 1000.0) + ' ' +
                  num(y / 1000.0) + "\n";
        },
        [&](unsigned s, unsigned t, double w) {
          if (!arcs) {
            *out += "*Arcs\n";
            arcs = true;
          }
          *out += QByteArray::number(s + 1) + ' ' + QByteArray::number(t + 1) + ' ' + num(w) + "\n";
        });
  });
}

QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void report(benchmark::State& state, unsigned nodes, const QString& path) {
  state.counters["per_element"] = benchmark::Counter(
      3.0 * nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["file_bytes"] = static_cast<double>(QFileInfo(path).size());
}

template <typename Reader>
void Load(benchmark::State& state, unsigned nodes, QString (*file)(unsigned)) {
  const QString path = file(nodes);
  if (path.isEmpty()) {
    state.SkipWithError("cannot write the file");
    return;
  }
  unsigned read = 0;
  for (auto _ : state) {
    omx::viewer::GraphFileContent content;
    QString error;
    if (!Reader(path).read(&content, &error)) {
      state.SkipWithError(qPrintable(error));
      return;
    }
    read = content.graph->numberOfNodes() + content.graph->numberOfEdges();
  }
  if (read != 3 * nodes)
    state.SkipWithError("the file did not read as written");
  report(state, nodes, path);
}

void ScanGML(benchmark::State& state, unsigned nodes) {
  const QString path = gmlFile(nodes);
  for (auto _ : state) {
    const QByteArray text = contents(path);
    omx::viewer::gml::Tokenizer tokens(text, 64 << 20);
    omx::viewer::gml::Tokenizer::Token token;
    std::size_t count = 0;
    for (tokens.next(&token); token.kind != omx::viewer::gml::Tokenizer::Kind::End; tokens.next(&token))
      ++count;
    benchmark::DoNotOptimize(count);
  }
  report(state, nodes, path);
}

// The same tokens, each key and number also made a QString, as the
// tokenizer gave them before it gave byte views: keys shared from the few
// met, a new text per number.
void ScanGMLText(benchmark::State& state, unsigned nodes) {
  using omx::viewer::gml::Tokenizer;
  const QString path = gmlFile(nodes);
  for (auto _ : state) {
    const QByteArray text = contents(path);
    Tokenizer tokens(text, 64 << 20);
    std::vector<std::pair<QByteArray, QString>> keys;
    std::size_t count = 0;
    for (Tokenizer::Token t = tokens.next(); t.kind != Tokenizer::Kind::End; t = tokens.next()) {
      QString token;
      const int size = static_cast<int>(t.bytes.size());
      if (t.kind == Tokenizer::Kind::Key) {
        auto known = std::find_if(keys.begin(), keys.end(), [&](const auto& k) {
          return k.first.size() == size && std::memcmp(k.first.constData(), t.bytes.data(), t.bytes.size()) == 0;
        });
        if (known != keys.end())
          token = known->second;
        else if (keys.size() < 64)
          token = keys.emplace(keys.end(), QByteArray(t.bytes.data(), size), QString::fromLatin1(t.bytes.data(), size))
                      ->second;
        else
          token = QString::fromLatin1(t.bytes.data(), size);
      } else if (t.kind == Tokenizer::Kind::Integer || t.kind == Tokenizer::Kind::Real) {
        token = QString::fromLatin1(t.bytes.data(), static_cast<int>(t.bytes.size()));
      }
      benchmark::DoNotOptimize(token.constData());
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  report(state, nodes, path);
}

void ScanDOT(benchmark::State& state, unsigned nodes) {
  const QString path = dotFile(nodes);
  for (auto _ : state) {
    const QByteArray text = contents(path);
    Agraph_t* g = agmemread(text.constData());
    if (!g) {
      state.SkipWithError("cgraph did not read the file");
      return;
    }
    benchmark::DoNotOptimize(agnnodes(g));
    agclose(g);
  }
  report(state, nodes, path);
}

void ScanPajek(benchmark::State& state, unsigned nodes) {
  const QString path = pajekFile(nodes);
  for (auto _ : state) {
    const QByteArray text = contents(path);
    std::size_t fields = 0;
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      const char* stop = nl ? nl : end;
      const QString line = QString::fromUtf8(p, static_cast<int>(stop - p));
      fields += static_cast<std::size_t>(line.splitRef(' ', Qt::SkipEmptyParts).size());
      p = stop + 1;
    }
    benchmark::DoNotOptimize(fields);
  }
  report(state, nodes, path);
}

} // namespace

void registerTextFormatBenchmarks() {
  for (unsigned n : {100000u, 1000000u}) {
    const std::string size = std::to_string(n);
    const auto add = [&](const std::string& name, auto function) {
      // Wall time: a load waits on memory as much as it computes.
      auto* b = benchmark::RegisterBenchmark(name.c_str(), function, n)->Unit(benchmark::kMillisecond)->UseRealTime();
      if (n == 1000000)
        b->Iterations(1)->Repetitions(1);
    };
    add("Load/GML/" + size, [](benchmark::State& s, unsigned k) { Load<omx::viewer::GmlReader>(s, k, gmlFile); });
    add("ScanGML/" + size, ScanGML);
    add("ScanGMLText/" + size, ScanGMLText);
    add("Load/DOT/" + size, [](benchmark::State& s, unsigned k) { Load<omx::viewer::DotReader>(s, k, dotFile); });
    add("ScanDOT/" + size, ScanDOT);
    add("Load/Pajek/" + size,
        [](benchmark::State& s, unsigned k) { Load<omx::viewer::PajekReader>(s, k, pajekFile); });
    add("ScanPajek/" + size, ScanPajek);
  }
}
