#include "GmlReader.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QColor>
#include <QHash>
#include <QStringList>

#include "GmlTokenizer.h"
#include "GraphRecords.h"
#include "TextFile.h"

namespace omx::viewer {
namespace {

using gml::Tokenizer;
using Kind = Tokenizer::Kind;

// One value of a node or an edge, named by its path in the element's lists.
struct Item {
  QString name;
  Kind kind;
  QString text;
  int line;
};

struct PendingEdge {
  int edge;
  int line;
  QString source;
  QString target;
};

bool isNamedNumber(const QString& key) {
  return key == QLatin1String("INF") || key == QLatin1String("NAN") || key == QLatin1String("inf") ||
         key == QLatin1String("nan");
}

bool parseColor(const QString& text, Color* color) {
  if (!text.startsWith('#') || (text.size() != 7 && text.size() != 9))
    return false;
  bool ok = false;
  const uint value = text.mid(1).toUInt(&ok, 16);
  if (!ok)
    return false;
  const bool alpha = text.size() == 9;
  const uint rgb = alpha ? value >> 8 : value;
  color->r = static_cast<std::uint8_t>(rgb >> 16);
  color->g = static_cast<std::uint8_t>(rgb >> 8);
  color->b = static_cast<std::uint8_t>(rgb);
  color->a = alpha ? static_cast<std::uint8_t>(value) : 255;
  return true;
}

class Parser {
public:
  Parser(const QString& path, const QByteArray& text, const GmlReader::Limits& limits)
      : path_(path), tokens_(text, limits.tokenBytes), limits_(limits) {}

  bool parse(GraphFileContent* content);
  const QString& error() const { return error_; }

private:
  bool fail(int line, const QString& message) {
    if (error_.isEmpty())
      error_ = QString("%1:%2: GML: %3").arg(path_).arg(line).arg(message);
    return false;
  }
  bool next() {
    token_ = tokens_.next();
    return token_.kind != Kind::Error || fail(token_.line, token_.text);
  }
  bool skipValue(const QString& key, int depth);
  bool graph(int openLine);
  bool graphValue(const QString& key, int line);
  void keepGraphValues(GraphMLSchema* schema) const;
  bool collect(const QString& prefix, int openLine, int depth, std::vector<Item>* items);
  bool element(bool isNode, int openLine);
  // "prefix.key", shared among the elements that repeat it.
  const QString& joined(const QString& prefix, const QString& key);
  void apply(bool isNode, int index, const std::vector<Item>& items);

  QString path_;
  Tokenizer tokens_;
  GmlReader::Limits limits_;
  Tokenizer::Token token_;
  QString error_;
  GraphRecords records_;
  std::vector<PendingEdge> pending_;
  std::vector<Item> graphItems_;        // the graph's own values
  QHash<QString, int> graphKeyCount_;   // how often each graph key came
  std::vector<int> nodeLines_; // the line of each node's list
  std::vector<Item> items_;     // the values of the element being read
  std::vector<std::pair<QString, int>> seen_; // the keys of the lists being read, and their counts
  struct Joined {
    QString prefix;
    QString key;
    QString name;
  };
  std::vector<Joined> joined_; // the first nested names met
  QString scratch_;
  bool numbersAreReal_ = false;
};

bool Parser::parse(GraphFileContent* content) {
  bool sawGraph = false;
  for (;;) {
    if (!next())
      return false;
    if (token_.kind == Kind::End)
      break;
    if (token_.kind != Kind::Key)
      return fail(token_.line, "a value where a key belongs");
    const QString key = token_.text;
    const int line = token_.line;
    if (!next())
      return false;
    // igraph reads every GML number as a real: so do we for its files, so
    // that their save reads back in igraph as the file did.
    if (key == QLatin1String("Creator") && token_.kind == Kind::String &&
        token_.text.startsWith(QLatin1String("igraph")))
      numbersAreReal_ = true;
    if (key == QLatin1String("graph") && token_.kind == Kind::Open && !sawGraph) {
      sawGraph = true;
      if (!graph(line))
        return false;
    } else if (!skipValue(key, 0)) {
      return false;
    }
  }
  if (!sawGraph)
    return fail(token_.line, "the file has no 'graph [ ... ]' list");
  for (const PendingEdge& e : pending_) {
    const int source = records_.findNode(e.source);
    const int target = records_.findNode(e.target);
    if (source < 0 || target < 0)
      return fail(e.line, QString("edge %1 -> %2 refers to node %3, which the file does not declare")
                              .arg(e.source.left(80), e.target.left(80), (source < 0 ? e.source : e.target).left(80)));
    records_.setEnds(e.edge, source, target);
  }
  GraphFileContent built;
  const bool directed = records_.directed();
  records_.build(&built, path_);
  built.schema.direction = directed ? GraphMLSchema::Direction::Directed : GraphMLSchema::Direction::Undirected;
  keepGraphValues(&built.schema);
  *content = std::move(built);
  return true;
}

// The value after key (already the current token) and, for a list,
// everything in it.
bool Parser::skipValue(const QString& key, int depth) {
  switch (token_.kind) {
  case Kind::Integer:
  case Kind::Real:
  case Kind::String: return true;
  case Kind::Key:
    if (isNamedNumber(token_.text))
      return true;
    return fail(token_.line, QString("key '%1' is followed by the key '%2', not by a value").arg(key, token_.text.left(80)));
  case Kind::Open: {
    const int line = token_.line;
    if (depth + 1 > limits_.depth)
      return fail(line, QString("lists nested deeper than %1").arg(limits_.depth));
    for (;;) {
      if (!next())
        return false;
      if (token_.kind == Kind::Close)
        return true;
      if (token_.kind == Kind::End)
        return fail(line, QString("the list of '%1' that starts here does not end (a ']' is missing)").arg(key));
      if (token_.kind != Kind::Key)
        return fail(token_.line, QString("a value where a key belongs, in the list of '%1'").arg(key));
      const QString inner = token_.text;
      if (!next() || !skipValue(inner, depth + 1))
        return false;
    }
  }
  case Kind::Close: return fail(token_.line, QString("key '%1' has no value before ']'").arg(key));
  case Kind::End: return fail(token_.line, QString("the file ends after key '%1', before its value").arg(key));
  case Kind::Error: break;
  }
  return false;
}

bool Parser::graph(int openLine) {
  for (;;) {
    if (!next())
      return false;
    if (token_.kind == Kind::Close)
      return true;
    if (token_.kind == Kind::End)
      return fail(openLine, "the graph list that starts here does not end (a ']' is missing)");
    if (token_.kind != Kind::Key)
      return fail(token_.line, "a value where a key belongs, in the graph list");
    const QString key = token_.text;
    const int line = token_.line;
    if (!next())
      return false;
    if ((key == QLatin1String("node") || key == QLatin1String("edge")) && token_.kind == Kind::Open) {
      if (!element(key == QLatin1String("node"), line))
        return false;
      continue;
    }
    if (key == QLatin1String("directed") && token_.kind == Kind::Integer) {
      records_.setDirected(token_.text.toLongLong() != 0);
      continue;
    }
    // Whether the graph may hold parallel edges: every graph here may.
    if (key == QLatin1String("multigraph")) {
      if (!skipValue(key, 1))
        return false;
      continue;
    }
    if (!graphValue(key, line))
      return false;
  }
}

// One of the graph's own keys, into graphItems_: a list is flattened as an
// element's lists are ("info.year"), a key given again numbered ("comment.2").
bool Parser::graphValue(const QString& key, int line) {
  const int count = ++graphKeyCount_[key];
  const QString name = count > 1 ? key + '.' + QString::number(count) : key;
  switch (token_.kind) {
  case Kind::Integer:
  case Kind::Real:
  case Kind::String: graphItems_.push_back({name, token_.kind, token_.text, token_.line}); return true;
  case Kind::Key:
    if (!isNamedNumber(token_.text))
      break;
    graphItems_.push_back({name, Kind::Real, token_.text, token_.line});
    return true;
  case Kind::Open: return collect(name, line, 2, &graphItems_);
  default: break;
  }
  return skipValue(key, 1); // says what is wrong
}

// The graph's own values with the types an element's values would have.
void Parser::keepGraphValues(GraphMLSchema* schema) const {
  for (const Item& item : graphItems_) {
    GraphRecords::Type type = GraphRecords::Type::String;
    double value = 0.0;
    if (item.kind != Kind::String && !GraphRecords::numberType(item.text, &type, &value))
      type = GraphRecords::Type::String;
    if (numbersAreReal_ && type != GraphRecords::Type::String)
      type = GraphRecords::Type::Double;
    const char* typeName = type == GraphRecords::Type::Int    ? "int"
                           : type == GraphRecords::Type::Long ? "long"
                           : type == GraphRecords::Type::Double ? "double"
                                                                : "string";
    schema->setGraphValue(item.name, typeName, item.text);
  }
}

bool Parser::collect(const QString& prefix, int openLine, int depth, std::vector<Item>* items) {
  if (depth > limits_.depth)
    return fail(openLine, QString("lists nested deeper than %1").arg(limits_.depth));
  // The keys of this list and how often each came, on a stack that the
  // lists inside it use past its end: lists are short.
  const std::size_t seenFrom = seen_.size();
  struct Unwind {
    std::vector<std::pair<QString, int>>& seen;
    std::size_t size;
    ~Unwind() { seen.resize(size); }
  } unwind{seen_, seenFrom};
  for (;;) {
    if (!next())
      return false;
    if (token_.kind == Kind::Close)
      return true;
    if (token_.kind == Kind::End)
      return fail(openLine, QString("the list of '%1' that starts here does not end (a ']' is missing)").arg(prefix));
    if (token_.kind != Kind::Key)
      return fail(token_.line, QString("a value where a key belongs, in the list of '%1'").arg(prefix));
    int count = 1;
    const auto begin = seen_.begin() + static_cast<std::ptrdiff_t>(seenFrom);
    auto known = std::find_if(begin, seen_.end(), [&](const auto& k) { return k.first == token_.text; });
    if (known == seen_.end())
      seen_.emplace_back(token_.text, 1);
    else
      count = ++known->second;
    QString name = prefix.isEmpty() ? token_.text : joined(prefix, token_.text);
    if (count > 1)
      name += '.' + QString::number(count);
    const int line = token_.line;
    if (!next())
      return false;
    switch (token_.kind) {
    case Kind::Integer:
    case Kind::Real:
    case Kind::String: items->push_back({std::move(name), token_.kind, std::move(token_.text), token_.line}); break;
    case Kind::Key:
      if (!isNamedNumber(token_.text))
        return fail(token_.line, QString("key '%1' is followed by the key '%2', not by a value")
                                     .arg(name, token_.text.left(80)));
      items->push_back({std::move(name), Kind::Real, std::move(token_.text), token_.line});
      break;
    case Kind::Open:
      if (!collect(name, line, depth + 1, items))
        return false;
      break;
    case Kind::Close: return fail(token_.line, QString("key '%1' has no value before ']'").arg(name));
    case Kind::End:
    case Kind::Error: return fail(token_.line, QString("the file ends after key '%1', before its value").arg(name));
    }
  }
}

const QString& Parser::joined(const QString& prefix, const QString& key) {
  for (const Joined& j : joined_)
    if (j.key == key && j.prefix == prefix)
      return j.name;
  // Past a few dozen a file names its lists' keys freely: not kept.
  if (joined_.size() >= 64) {
    scratch_ = prefix + '.' + key;
    return scratch_;
  }
  joined_.push_back({prefix, key, prefix + '.' + key});
  return joined_.back().name;
}

bool Parser::element(bool isNode, int openLine) {
  std::vector<Item>& items = items_;
  items.clear();
  if (!collect(QString(), openLine, 2, &items))
    return false;
  const auto find = [&](const char* name) -> const Item* {
    for (const Item& item : items)
      if (item.name == QLatin1String(name))
        return &item;
    return nullptr;
  };
  if (isNode) {
    const Item* id = find("id");
    if (!id)
      return fail(openLine, "a node without an id");
    bool added = false;
    const int index = records_.node(id->text, &added);
    if (!added)
      return fail(openLine, QString("node id %1 is declared twice (first on line %2)")
                                .arg(id->text.left(80))
                                .arg(nodeLines_[static_cast<std::size_t>(index)]));
    nodeLines_.push_back(openLine);
    apply(true, index, items);
    return true;
  }
  const Item* source = find("source");
  const Item* target = find("target");
  if (!source || !target)
    return fail(openLine, QString("an edge without a %1").arg(source ? "target" : "source"));
  const int index = records_.addEdge(-1, -1);
  pending_.push_back({index, openLine, source->text, target->text});
  apply(false, index, items);
  return true;
}

void Parser::apply(bool isNode, int index, const std::vector<Item>& items) {
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0, h = 0.0, d = 0.0;
  bool position = false, hasW = false, hasH = false, hasD = false;
  for (const Item& item : items) {
    const bool number = item.kind != Kind::String;
    GraphRecords::Type type = GraphRecords::Type::String;
    double value = 0.0;
    if (number && !GraphRecords::numberType(item.text, &type, &value)) {
      // A number token that no number reads ("1.2.3"): its text.
      type = GraphRecords::Type::String;
    }
    if (numbersAreReal_ && type != GraphRecords::Type::String)
      type = GraphRecords::Type::Double;
    if (isNode ? item.name == QLatin1String("id")
               : item.name == QLatin1String("source") || item.name == QLatin1String("target"))
      continue;
    if (item.name.startsWith(QLatin1String("graphics.")) && item.name.indexOf('.', 9) < 0) {
      const QStringRef key = item.name.midRef(9);
      const bool numeric = type != GraphRecords::Type::String;
      if (numeric && isNode && (key == QLatin1String("x") || key == QLatin1String("y") || key == QLatin1String("z"))) {
        (key == QLatin1String("x") ? x : key == QLatin1String("y") ? y : z) = value;
        position = true;
        continue;
      }
      if (numeric && isNode && key == QLatin1String("w")) {
        w = value;
        hasW = true;
        continue;
      }
      if (numeric && isNode && key == QLatin1String("h")) {
        h = value;
        hasH = true;
        continue;
      }
      if (numeric && isNode && key == QLatin1String("d")) {
        d = value;
        hasD = true;
        continue;
      }
      if (numeric && !isNode && key == QLatin1String("width")) {
        records_.setSize(false, index, value, value, value);
        continue;
      }
      Color color;
      if (!numeric && key == QLatin1String("fill") && parseColor(item.text, &color)) {
        records_.setColor(isNode, index, color);
        continue;
      }
    }
    if (item.name == QLatin1String("label") && item.kind == Kind::String)
      records_.setLabel(isNode, index, item.text);
    if (type == GraphRecords::Type::String)
      records_.setText(isNode, index, item.name, item.text);
    else
      records_.setNumber(isNode, index, item.name, type, value);
  }
  if (position)
    records_.setPosition(index, x, y, z);
  if (hasW || hasH)
    records_.setSize(true, index, hasW ? w : h, hasH ? h : w, hasD ? d : 1.0);
}

} // namespace

bool GmlReader::read(GraphFileContent* content, QString* error) {
  QByteArray text;
  bool compressed = false;
  if (!TextFile::read(path_, "GML", &text, &compressed, error))
    return false;
  return readText(text, content, error);
}

bool GmlReader::read(QIODevice* device, GraphFileContent* content, QString* error) {
  QByteArray text;
  bool compressed = false;
  if (!TextFile::read(device, path_, "GML", &text, &compressed, error))
    return false;
  return readText(text, content, error);
}

bool GmlReader::readText(const QByteArray& text, GraphFileContent* content, QString* error) {
  Parser parser(path_, text, limits_);
  if (!parser.parse(content)) {
    *error = parser.error();
    return false;
  }
  return true;
}

} // namespace omx::viewer
