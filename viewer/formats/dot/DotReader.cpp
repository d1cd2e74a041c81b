#include "DotReader.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include <graphviz/cgraph.h>

#include <QColor>
#include <QRegularExpression>
#include <QStringList>

#include "GraphRecords.h"
#include "TextFile.h"

namespace omx::viewer {
namespace {

// cgraph keeps its parser, its error handler and its messages in globals:
// one read at a time, and its messages collected here rather than printed.
std::mutex& cgraphLock() {
  static std::mutex lock;
  return lock;
}
QStringList* cgraphMessages = nullptr;

int collectMessage(char* message) {
  if (cgraphMessages)
    *cgraphMessages << QString::fromUtf8(message).trimmed();
  return 0;
}

// cgraph's lexer keeps the rest of the line it read a graph's end on for the
// next read, whatever that reads (another graph, a line count off by one):
// that rest is read, and its graphs closed, before a read and after one.
// Returns how many graphs it held.
int drainLexer() {
  int graphs = 0;
  while (Agraph_t* extra = agmemread("")) {
    agclose(extra);
    ++graphs;
  }
  return graphs;
}

struct GraphCloser {
  void operator()(Agraph_t* g) const { agclose(g); }
};

QString text(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// A Graphviz colour: a name (X11's, which are SVG's but for a few), #RRGGBB
// or #RRGGBBAA; a list ("red:blue") takes its first. False for the others
// (HSV triples, schemes), which stay properties only.
bool parseColor(const QString& value, Color* color) {
  QString name = value.section(':', 0, 0).section(';', 0, 0).trimmed();
  if (name.isEmpty())
    return false;
  int alpha = 255;
  if (name.startsWith('#') && name.size() == 9) {
    bool ok = false;
    alpha = name.right(2).toInt(&ok, 16);
    if (!ok)
      return false;
    name.chop(2);
  }
  const QColor c(name.toLower());
  if (!c.isValid())
    return false;
  *color = Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                 static_cast<std::uint8_t>(c.blue()), static_cast<std::uint8_t>(alpha)};
  return true;
}

// "x,y" or "x,y!" (pinned) in points; false for anything else.
bool parsePoint(const QString& value, double* x, double* y) {
  QString s = value.trimmed();
  if (s.endsWith('!'))
    s.chop(1);
  const QStringList parts = s.split(',');
  if (parts.size() < 2 || parts.size() > 3)
    return false;
  bool okX = false, okY = false;
  *x = parts[0].toDouble(&okX);
  *y = parts[1].toDouble(&okY);
  return okX && okY;
}

class Builder {
public:
  Builder(const QString& path, Agraph_t* g) : path_(path), g_(g) {}
  void build(GraphFileContent* content);

private:
  void nodeValues(Agnode_t* n, int index);
  void edgeValues(Agedge_t* e, int index);
  void clusters(Agraph_t* sub, const QString& cluster);
  static std::vector<Agsym_t*> symbols(Agraph_t* g, int kind) {
    std::vector<Agsym_t*> all;
    for (Agsym_t* s = agnxtattr(g, kind, nullptr); s; s = agnxtattr(g, kind, s))
      all.push_back(s);
    return all;
  }

  QString path_;
  Agraph_t* g_;
  GraphRecords records_;
  std::vector<Agsym_t*> nodeSymbols_;
  std::vector<Agsym_t*> edgeSymbols_;
};

void Builder::build(GraphFileContent* content) {
  records_.setDirected(agisdirected(g_));
  nodeSymbols_ = symbols(g_, AGNODE);
  edgeSymbols_ = symbols(g_, AGEDGE);
  // Nodes in the order the file declares them, edges likewise.
  std::vector<Agnode_t*> nodes;
  for (Agnode_t* n = agfstnode(g_); n; n = agnxtnode(g_, n))
    nodes.push_back(n);
  std::sort(nodes.begin(), nodes.end(), [](Agnode_t* a, Agnode_t* b) { return AGSEQ(a) < AGSEQ(b); });
  for (Agnode_t* n : nodes)
    nodeValues(n, records_.node(text(agnameof(n))));
  std::vector<Agedge_t*> edges;
  for (Agnode_t* n : nodes)
    for (Agedge_t* e = agfstout(g_, n); e; e = agnxtout(g_, e))
      edges.push_back(e);
  std::sort(edges.begin(), edges.end(), [](Agedge_t* a, Agedge_t* b) { return AGSEQ(a) < AGSEQ(b); });
  for (Agedge_t* e : edges) {
    const int index = records_.addEdge(records_.findNode(text(agnameof(agtail(e)))),
                                       records_.findNode(text(agnameof(aghead(e)))));
    edgeValues(e, index);
  }
  for (Agraph_t* sub = agfstsubg(g_); sub; sub = agnxtsubg(sub))
    clusters(sub, QString());

  GraphFileContent built;
  records_.build(&built, path_);
  built.schema.direction =
      agisdirected(g_) ? GraphMLSchema::Direction::Directed : GraphMLSchema::Direction::Undirected;
  // DOT's values are text, the graph's as any other; its name first, as
  // NetworkX's read_dot names the graph (cgraph names an anonymous one "%N").
  const QString name = text(agnameof(g_));
  if (!name.isEmpty() && !name.startsWith('%'))
    built.schema.setGraphValue("name", "string", name);
  for (Agsym_t* s : symbols(g_, AGRAPH)) {
    const QString value = text(agxget(g_, s));
    if (value != text(s->defval) || !value.isEmpty())
      built.schema.setGraphValue(text(s->name), "string", value);
  }
  if (agisstrict(g_))
    built.notes << QString("%1: DOT: a strict graph: Graphviz merged its parallel edges").arg(path_);
  *content = std::move(built);
}

void Builder::nodeValues(Agnode_t* n, int index) {
  double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
  bool hasWidth = false, hasHeight = false;
  for (Agsym_t* s : nodeSymbols_) {
    const QString name = text(s->name);
    const QString value = text(agxget(n, s));
    if (value != text(s->defval))
      records_.setText(true, index, name, value);
    if (name == QLatin1String("pos") && parsePoint(value, &x, &y))
      records_.setPosition(index, x, -y);
    else if (name == QLatin1String("width") && !value.isEmpty())
      width = value.toDouble(&hasWidth) * 72.0;
    else if (name == QLatin1String("height") && !value.isEmpty())
      height = value.toDouble(&hasHeight) * 72.0;
    else if (name == QLatin1String("label") && !value.isEmpty())
      records_.setLabel(true, index, value == QLatin1String("\\N") ? text(agnameof(n)) : value);
  }
  Color color;
  const QString fill = agattr(g_, AGNODE, const_cast<char*>("fillcolor"), nullptr)
                           ? text(agget(n, const_cast<char*>("fillcolor")))
                           : QString();
  const QString line = agattr(g_, AGNODE, const_cast<char*>("color"), nullptr)
                           ? text(agget(n, const_cast<char*>("color")))
                           : QString();
  if (parseColor(fill, &color) || parseColor(line, &color))
    records_.setColor(true, index, color);
  if (hasWidth || hasHeight)
    records_.setSize(true, index, hasWidth ? width : height, hasHeight ? height : width, 1.0);
}

void Builder::edgeValues(Agedge_t* e, int index) {
  // An edge's key (a -> b [key=1]) is its name in cgraph, not an attribute.
  const QString key = text(agnameof(e));
  if (!key.isEmpty())
    records_.setText(false, index, "key", key);
  for (Agsym_t* s : edgeSymbols_) {
    const QString name = text(s->name);
    const QString value = text(agxget(e, s));
    if (value != text(s->defval))
      records_.setText(false, index, name, value);
    Color color;
    bool ok = false;
    if (name == QLatin1String("color") && parseColor(value, &color))
      records_.setColor(false, index, color);
    else if (name == QLatin1String("penwidth") && !value.isEmpty()) {
      const double width = value.toDouble(&ok);
      if (ok)
        records_.setSize(false, index, width, width, width);
    } else if (name == QLatin1String("label") && !value.isEmpty())
      records_.setLabel(false, index, value);
  }
}

// Subgraphs within subgraphs: the innermost cluster names its nodes.
void Builder::clusters(Agraph_t* sub, const QString& cluster) {
  const QString name = text(agnameof(sub));
  const QString here = name.startsWith(QLatin1String("cluster")) ? name : cluster;
  if (!here.isEmpty())
    for (Agnode_t* n = agfstnode(sub); n; n = agnxtnode(sub, n))
      records_.setText(true, records_.findNode(text(agnameof(n))), "cluster", here);
  for (Agraph_t* inner = agfstsubg(sub); inner; inner = agnxtsubg(inner))
    clusters(inner, here);
}

// cgraph says "syntax error in line 3 near 'x'": the line goes first.
QString message(const QString& path, const QStringList& messages) {
  QString all = messages.join(' ').simplified();
  if (all.isEmpty())
    all = "the file is not a graph that Graphviz reads";
  all.remove(QRegularExpression("^(Error|Warning)\\s*:\\s*"));
  static const QRegularExpression lineIn("\\bin line (\\d+)\\b\\s*");
  const QRegularExpressionMatch m = lineIn.match(all);
  if (m.hasMatch()) {
    const QString line = m.captured(1);
    all.remove(m.capturedStart(), m.capturedLength());
    return QString("%1:%2: DOT: %3").arg(path, line, all.trimmed());
  }
  return QString("%1: DOT: %2").arg(path, all);
}

} // namespace

bool DotReader::read(GraphFileContent* content, QString* error) {
  QByteArray bytes;
  bool compressed = false;
  return TextFile::read(path_, "DOT", &bytes, &compressed, error) && readText(bytes, content, error);
}

bool DotReader::read(QIODevice* device, GraphFileContent* content, QString* error) {
  QByteArray bytes;
  bool compressed = false;
  return TextFile::read(device, path_, "DOT", &bytes, &compressed, error) && readText(bytes, content, error);
}

bool DotReader::readText(const QByteArray& bytes, GraphFileContent* content, QString* error) {
  std::lock_guard<std::mutex> hold(cgraphLock());
  QStringList messages;
  cgraphMessages = &messages;
  const agusererrf former = agseterrf(collectMessage);
  const agerrlevel_t formerLevel = agseterr(AGERR);
  agreseterrors();
  drainLexer();
  messages.clear();
  agreseterrors();
  agreadline(1);
  // agmemread wants a terminated string: a QByteArray is one.
  std::unique_ptr<Agraph_t, GraphCloser> g(agmemread(bytes.constData()));
  const bool failed = !g || agerrors() > 0;
  const int more = g ? drainLexer() : 0;
  agseterr(formerLevel);
  agseterrf(former);
  cgraphMessages = nullptr;
  if (failed) {
    *error = message(path_, messages);
    return false;
  }
  Builder(path_, g.get()).build(content);
  if (more > 0)
    content->notes << QString("%1: DOT: the file holds %2 more graph(s) after the first, which are left out")
                          .arg(path_)
                          .arg(more);
  return true;
}

} // namespace omx::viewer
