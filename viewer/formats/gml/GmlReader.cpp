#include "GmlReader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QHash>
#include <QStringList>

#include "GmlTokenizer.h"
#include "GraphRecords.h"
#include "PlainNumber.h"
#include "TextFile.h"

namespace omx::viewer {
namespace {

using gml::Tokenizer;
using Kind = Tokenizer::Kind;

// What a value's name means to the reader: an element's id or ends, its
// label, a part of its drawing (graphics x, y, ... fill), or a value alone.
enum class Role : unsigned char { Value, Id, Source, Target, Label, X, Y, Z, W, H, D, Width, Fill };

Role roleOf(const QString& name) {
  if (name == QLatin1String("id"))
    return Role::Id;
  if (name == QLatin1String("source"))
    return Role::Source;
  if (name == QLatin1String("target"))
    return Role::Target;
  if (name == QLatin1String("label"))
    return Role::Label;
  if (!name.startsWith(QLatin1String("graphics.")) || name.indexOf('.', 9) >= 0)
    return Role::Value;
  const QStringRef key = name.midRef(9);
  const std::pair<const char*, Role> drawing[] = {{"x", Role::X}, {"y", Role::Y}, {"z", Role::Z},
                                                  {"w", Role::W}, {"h", Role::H}, {"d", Role::D},
                                                  {"width", Role::Width}, {"fill", Role::Fill}};
  for (const auto& [text, role] : drawing)
    if (key == QLatin1String(text))
      return role;
  return Role::Value;
}

// A value's name, its role and the records' columns its values go to,
// worked out once for the names a file repeats. The names of a list's keys
// hang off the list's own name, by the key and its count in the list.
struct Name {
  static constexpr int Unknown = -2; // no value set under the name yet
  QString text;
  Role role = Role::Value;
  int column[2] = {Unknown, Unknown}; // on nodes, on edges; -1 where left out
  struct Child {
    std::string key;
    int count;
    Name* name;
  };
  std::vector<Child> children;
  std::size_t hint = 0; // the child after the one found last: lists repeat their keys' order
};

// Keys are short: a loop beats a call to memcmp.
bool sameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

// The name of the count-th key in a list of the name prefix: "key",
// "prefix.key", a key met again "key.2", which names a value alone.
Name makeName(const QString& prefix, std::string_view key, int count) {
  const QString bare = QString::fromLatin1(key.data(), static_cast<int>(key.size()));
  Name name;
  name.text = prefix.isEmpty() ? bare : prefix + '.' + bare;
  name.role = roleOf(name.text);
  if (count > 1) {
    name.text += '.' + QString::number(count);
    name.role = Role::Value;
  }
  return name;
}

// One value of a node or an edge, named by its path in the element's lists:
// a number as the bytes of its token, a string as its decoded text. Its
// name is one of those the parser keeps, or its own past those.
struct Item {
  Name* name;
  Role role;
  Kind kind;
  std::string_view bytes;
  QString text;
  int line;
  QString ownName;
  const QString& nameText() const { return name ? name->text : ownName; }
};

// An edge's end as the file names it: a number's bytes or a string's text.
struct End {
  std::string_view bytes;
  QString text;
  bool isText = false;
};

struct PendingEdge {
  int edge;
  int line;
  End source;
  End target;
};

QString latin(std::string_view bytes) { return QString::fromLatin1(bytes.data(), static_cast<int>(bytes.size())); }

QString textOf(const End& end) { return end.isText ? end.text : latin(end.bytes); }

// The value of a plain decimal integer written as such a value is written
// (no sign, no leading zero), -1 for any other text and past 9 digits.
int ordinalOf(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > 9 || (bytes[0] == '0' && bytes.size() > 1))
    return -1;
  int value = 0;
  for (const char c : bytes) {
    if (c < '0' || c > '9')
      return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

GraphRecords::Type integerType(long long integer) {
  return integer >= std::numeric_limits<int>::min() && integer <= std::numeric_limits<int>::max()
             ? GraphRecords::Type::Int
             : GraphRecords::Type::Long;
}

// Whether a number's text has a point or an exponent, as a double's has.
bool hasFraction(std::string_view bytes) {
  for (const char c : bytes)
    if (c == '.' || c == 'e' || c == 'E')
      return true;
  return false;
}

// The type and value of a number token, as GraphRecords::numberType reads
// its bytes: the tokenizer's kind says which plain parse can apply, so an
// integer is not tried on a real's bytes.
bool numberOf(Kind kind, std::string_view bytes, GraphRecords::Type* type, double* value) {
  if (bytes.size() <= 64) {
    long long integer = 0;
    if (kind == Kind::Integer && plainInteger(bytes, &integer)) {
      *value = static_cast<double>(integer);
      *type = integerType(integer);
      return true;
    }
    if (kind == Kind::Real && hasFraction(bytes) && plainDouble(bytes, value)) {
      *type = GraphRecords::Type::Double;
      return true;
    }
  }
  return GraphRecords::numberType(bytes, type, value);
}

bool isNamedNumber(std::string_view key) { return key == "INF" || key == "NAN" || key == "inf" || key == "nan"; }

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
    tokens_.next(&token_);
    return token_.kind != Kind::Error || fail(token_.line, token_.text);
  }
  bool skipValue(std::string_view key, int depth);
  bool graph(int openLine);
  bool graphValue(std::string_view key, int line);
  void keepGraphValues(GraphMLSchema* schema) const;
  bool collect(Name* list, int openLine, int depth, std::vector<Item>* items);
  bool element(bool isNode, int openLine);
  // The name of the count-th key in the list named list, shared among the
  // elements that repeat it; null past the names kept, which a file of
  // freely named keys would fill.
  Name* nameOf(Name* list, std::string_view key, int count) {
    // Lists mostly repeat their keys in one order: the hint is the key then.
    if (list->hint < list->children.size()) {
      const Name::Child& child = list->children[list->hint];
      if (child.count == count && sameBytes(child.key, key)) {
        list->hint = list->hint + 1 < list->children.size() ? list->hint + 1 : 0;
        return child.name;
      }
    }
    return findName(list, key, count);
  }
  Name* findName(Name* list, std::string_view key, int count);
  // The records' column of an item's values.
  int columnOf(bool isNode, const Item& item);
  void apply(bool isNode, int index, const std::vector<Item>& items);
  // The index of the node an edge's end names, -1 when none has that id yet.
  int findNode(const End& end) const;
  // Whether a node of integer id goes on with the run of ids the nodes
  // before it made (any node does as the first, of a value up to 1024).
  bool continuesRun(std::string_view id);
  // Notes node index's id, of a node that ends the run or comes after it:
  // its value where it is a plain integer (the bytes of an integer token),
  // none where not (null).
  void noteOrdinal(const std::string_view* id, int index);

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
  // The index of each node by the value of its id where that is a plain
  // integer (files number their nodes 0, 1, ... or 1, 2, ...): an edge's
  // ends are then found without a hash, whose table lies far larger in
  // memory. -1 where no such node; values far past the nodes met are left
  // to the table. While the file numbers its nodes in a run from one
  // value (0, 1, 2, ... or 1, 2, 3, ...) the index is the value less the
  // first, with nothing to look up: the array is filled once a node
  // breaks the run.
  std::vector<int> byOrdinal_;
  bool inRun_ = true;
  int runFrom_ = 0; // the value of the first node's id, in a run
  std::vector<Item> items_;     // the values of the element being read
  // The keys of the lists being read, by their names where kept, and how
  // often each came.
  struct Seen {
    std::string_view key;
    const Name* first;
    int count;
  };
  std::vector<Seen> seen_;
  Name elementNames_[2];    // a node's list, an edge's: their keys' names are the keys
  std::deque<Name> names_;  // the names met, which elementNames_ and the graph's lists lead to
  std::deque<Name> graphNames_; // the names of the graph's own lists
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
    const std::string_view key = token_.bytes;
    const int line = token_.line;
    if (!next())
      return false;
    // igraph reads every GML number as a real: so do we for its files, so
    // that their save reads back in igraph as the file did.
    if (key == "Creator" && token_.kind == Kind::String &&
        token_.text.startsWith(QLatin1String("igraph")))
      numbersAreReal_ = true;
    if (key == "graph" && token_.kind == Kind::Open && !sawGraph) {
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
    const int source = findNode(e.source);
    const int target = findNode(e.target);
    if (source < 0 || target < 0) {
      const QString from = textOf(e.source), to = textOf(e.target);
      return fail(e.line, QString("edge %1 -> %2 refers to node %3, which the file does not declare")
                              .arg(from.left(80), to.left(80), (source < 0 ? from : to).left(80)));
    }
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
bool Parser::skipValue(std::string_view key, int depth) {
  switch (token_.kind) {
  case Kind::Integer:
  case Kind::Real:
  case Kind::String: return true;
  case Kind::Key:
    if (isNamedNumber(token_.bytes))
      return true;
    return fail(token_.line,
                QString("key '%1' is followed by the key '%2', not by a value").arg(latin(key), latin(token_.bytes).left(80)));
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
        return fail(line, QString("the list of '%1' that starts here does not end (a ']' is missing)").arg(latin(key)));
      if (token_.kind != Kind::Key)
        return fail(token_.line, QString("a value where a key belongs, in the list of '%1'").arg(latin(key)));
      const std::string_view inner = token_.bytes;
      if (!next() || !skipValue(inner, depth + 1))
        return false;
    }
  }
  case Kind::Close: return fail(token_.line, QString("key '%1' has no value before ']'").arg(latin(key)));
  case Kind::End: return fail(token_.line, QString("the file ends after key '%1', before its value").arg(latin(key)));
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
    const std::string_view key = token_.bytes;
    const int line = token_.line;
    if (!next())
      return false;
    if ((key == "node" || key == "edge") && token_.kind == Kind::Open) {
      if (!element(key == "node", line))
        return false;
      continue;
    }
    if (key == "directed" && token_.kind == Kind::Integer) {
      const auto& bytes = token_.bytes;
      records_.setDirected(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())).toLongLong() != 0);
      continue;
    }
    // Whether the graph may hold parallel edges: every graph here may.
    if (key == "multigraph") {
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
bool Parser::graphValue(std::string_view key, int line) {
  const QString text = latin(key);
  const int count = ++graphKeyCount_[text];
  const QString name = count > 1 ? text + '.' + QString::number(count) : text;
  switch (token_.kind) {
  case Kind::Integer:
  case Kind::Real:
  case Kind::String:
    graphItems_.push_back({nullptr, Role::Value, token_.kind, token_.bytes, token_.text, token_.line, name});
    return true;
  case Kind::Key:
    if (!isNamedNumber(token_.bytes))
      break;
    graphItems_.push_back({nullptr, Role::Value, Kind::Real, token_.bytes, QString(), token_.line, name});
    return true;
  case Kind::Open:
    graphNames_.push_back(Name{name, Role::Value, {Name::Unknown, Name::Unknown}, {}});
    return collect(&graphNames_.back(), line, 2, &graphItems_);
  default: break;
  }
  return skipValue(key, 1); // says what is wrong
}

// The graph's own values with the types an element's values would have.
void Parser::keepGraphValues(GraphMLSchema* schema) const {
  for (const Item& item : graphItems_) {
    // A number's text is its bytes, a string's its decoded text.
    const QString text = item.kind == Kind::String ? item.text : latin(item.bytes);
    GraphRecords::Type type = GraphRecords::Type::String;
    double value = 0.0;
    if (item.kind != Kind::String && !GraphRecords::numberType(text, &type, &value))
      type = GraphRecords::Type::String;
    if (numbersAreReal_ && type != GraphRecords::Type::String)
      type = GraphRecords::Type::Double;
    const char* typeName = type == GraphRecords::Type::Int    ? "int"
                           : type == GraphRecords::Type::Long ? "long"
                           : type == GraphRecords::Type::Double ? "double"
                                                                : "string";
    schema->setGraphValue(item.nameText(), typeName, text);
  }
}

bool Parser::collect(Name* list, int openLine, int depth, std::vector<Item>* items) {
  const QString& prefix = list->text;
  if (depth > limits_.depth)
    return fail(openLine, QString("lists nested deeper than %1").arg(limits_.depth));
  // The keys of this list and how often each came, on a stack that the
  // lists inside it use past its end: lists are short.
  const std::size_t seenFrom = seen_.size();
  struct Unwind {
    std::vector<Seen>& seen;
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
    const std::string_view key = token_.bytes;
    Name* shared = nameOf(list, key, 1);
    const auto begin = seen_.begin() + static_cast<std::ptrdiff_t>(seenFrom);
    auto seen = std::find_if(begin, seen_.end(), [&](const Seen& k) {
      return k.first == shared && (shared || sameBytes(k.key, key));
    });
    int count = 1;
    if (seen == seen_.end())
      seen_.push_back({key, shared, 1});
    else
      count = ++seen->count;
    // A key met again names a value alone ("label.2", "graphics.x.2").
    if (count > 1)
      shared = nameOf(list, key, count);
    Name own = shared ? Name() : makeName(prefix, key, count);
    const Name& known = shared ? *shared : own;
    const QString& name = known.text;
    const int line = token_.line;
    if (!next())
      return false;
    switch (token_.kind) {
    case Kind::Integer:
    case Kind::Real:
    case Kind::String:
      items->push_back({shared, known.role, token_.kind, token_.bytes, std::move(token_.text), token_.line, own.text});
      break;
    case Kind::Key:
      if (!isNamedNumber(token_.bytes))
        return fail(token_.line, QString("key '%1' is followed by the key '%2', not by a value")
                                     .arg(name, latin(token_.bytes).left(80)));
      items->push_back({shared, known.role, Kind::Real, token_.bytes, QString(), token_.line, own.text});
      break;
    case Kind::Open:
      if (!collect(shared ? shared : &own, line, depth + 1, items))
        return false;
      break;
    case Kind::Close: return fail(token_.line, QString("key '%1' has no value before ']'").arg(name));
    case Kind::End:
    case Kind::Error: return fail(token_.line, QString("the file ends after key '%1', before its value").arg(name));
    }
  }
}

int Parser::findNode(const End& end) const {
  if (end.isText)
    return records_.findNode(end.text);
  const int ordinal = ordinalOf(end.bytes);
  // In a run every node's id is a value of it, written plainly: an end
  // written otherwise names no node.
  if (inRun_)
    return ordinal >= runFrom_ && ordinal - runFrom_ < records_.nodeCount() ? ordinal - runFrom_ : -1;
  if (ordinal >= 0 && static_cast<std::size_t>(ordinal) < byOrdinal_.size() &&
      byOrdinal_[static_cast<std::size_t>(ordinal)] >= 0)
    return byOrdinal_[static_cast<std::size_t>(ordinal)];
  return records_.findNode(end.bytes);
}

bool Parser::continuesRun(std::string_view id) {
  if (!inRun_)
    return false;
  const int ordinal = ordinalOf(id);
  const int count = records_.nodeCount();
  if (count == 0 && ordinal >= 0 && ordinal <= 1024) {
    runFrom_ = ordinal;
    return true;
  }
  return ordinal >= 0 && ordinal == runFrom_ + count;
}

void Parser::noteOrdinal(const std::string_view* id, int index) {
  const int ordinal = id ? ordinalOf(*id) : -1;
  const bool kept = ordinal >= 0 && ordinal <= 2 * records_.nodeCount() + 1024;
  if (inRun_) {
    // The run ends here: the nodes before this one go into the array.
    inRun_ = false;
    if (index > 0)
      byOrdinal_.assign(static_cast<std::size_t>(runFrom_ + index), -1);
    for (int i = 0; i < index; ++i)
      byOrdinal_[static_cast<std::size_t>(runFrom_ + i)] = i;
  }
  if (!kept)
    return;
  const auto at = static_cast<std::size_t>(ordinal);
  if (at >= byOrdinal_.size())
    byOrdinal_.resize(at + 1, -1);
  byOrdinal_[at] = index;
}

Name* Parser::findName(Name* list, std::string_view key, int count) {
  std::vector<Name::Child>& children = list->children;
  const std::size_t size = children.size();
  for (std::size_t i = 0, at = list->hint; i < size; ++i, at = at + 1 < size ? at + 1 : 0) {
    if (children[at].count == count && sameBytes(children[at].key, key)) {
      list->hint = at + 1 < size ? at + 1 : 0;
      return children[at].name;
    }
  }
  // Past a few hundred names a file names its keys freely: those are made
  // per value and kept no further.
  if (names_.size() >= 256)
    return nullptr;
  names_.push_back(makeName(list->text, key, count));
  list->children.push_back({std::string(key), count, &names_.back()});
  return &names_.back();
}

int Parser::columnOf(bool isNode, const Item& item) {
  if (!item.name)
    return records_.columnOf(isNode, item.ownName);
  int& column = item.name->column[isNode ? 0 : 1];
  if (column == Name::Unknown)
    column = records_.columnOf(isNode, item.name->text);
  return column;
}

bool Parser::element(bool isNode, int openLine) {
  std::vector<Item>& items = items_;
  items.clear();
  if (!collect(&elementNames_[isNode ? 0 : 1], openLine, 2, &items))
    return false;
  const auto find = [&](Role role) -> const Item* {
    for (const Item& item : items)
      if (item.role == role)
        return &item;
    return nullptr;
  };
  if (isNode) {
    const Item* id = find(Role::Id);
    if (!id)
      return fail(openLine, "a node without an id");
    // A node that goes on with the run is new: its id waits to be put in
    // the table of ids until something looks one up there.
    if (id->kind == Kind::Integer && continuesRun(id->bytes)) {
      const int index = records_.appendNode(id->bytes);
      nodeLines_.push_back(openLine);
      apply(true, index, items);
      return true;
    }
    bool added = false;
    const int index = id->kind == Kind::String ? records_.node(id->text, &added) : records_.node(id->bytes, &added);
    if (!added)
      return fail(openLine, QString("node id %1 is declared twice (first on line %2)")
                                .arg((id->kind == Kind::String ? id->text : latin(id->bytes)).left(80))
                                .arg(nodeLines_[static_cast<std::size_t>(index)]));
    nodeLines_.push_back(openLine);
    noteOrdinal(id->kind == Kind::Integer ? &id->bytes : nullptr, index);
    apply(true, index, items);
    return true;
  }
  const Item* source = find(Role::Source);
  const Item* target = find(Role::Target);
  if (!source || !target)
    return fail(openLine, QString("an edge without a %1").arg(source ? "target" : "source"));
  const auto end = [](const Item* item) {
    return item->kind == Kind::String ? End{{}, item->text, true} : End{item->bytes, QString(), false};
  };
  // Ends of nodes declared so far are found now; the others once the whole
  // file is read.
  End from = end(source), to = end(target);
  const int s = findNode(from), t = findNode(to);
  const int index = records_.addEdge(s, t);
  if (s < 0 || t < 0)
    pending_.push_back({index, openLine, std::move(from), std::move(to)});
  apply(false, index, items);
  return true;
}

void Parser::apply(bool isNode, int index, const std::vector<Item>& items) {
  double x = 0.0, y = 0.0, z = 0.0, w = 0.0, h = 0.0, d = 0.0;
  bool position = false, hasW = false, hasH = false, hasD = false;
  for (const Item& item : items) {
    if (isNode ? item.role == Role::Id : item.role == Role::Source || item.role == Role::Target)
      continue;
    const bool number = item.kind != Kind::String;
    GraphRecords::Type type = GraphRecords::Type::String;
    double value = 0.0;
    if (number && !numberOf(item.kind, item.bytes, &type, &value)) {
      // A number token that no number reads ("1.2.3"): its text.
      type = GraphRecords::Type::String;
    }
    if (numbersAreReal_ && type != GraphRecords::Type::String)
      type = GraphRecords::Type::Double;
    const bool numeric = type != GraphRecords::Type::String;
    switch (item.role) {
    case Role::X:
    case Role::Y:
    case Role::Z:
      if (numeric && isNode) {
        (item.role == Role::X ? x : item.role == Role::Y ? y : z) = value;
        position = true;
        continue;
      }
      break;
    case Role::W:
    case Role::H:
    case Role::D:
      if (numeric && isNode) {
        (item.role == Role::W ? w : item.role == Role::H ? h : d) = value;
        (item.role == Role::W ? hasW : item.role == Role::H ? hasH : hasD) = true;
        continue;
      }
      break;
    case Role::Width:
      if (numeric && !isNode) {
        records_.setSize(false, index, value, value, value);
        continue;
      }
      break;
    case Role::Fill: {
      Color color;
      if (!numeric && parseColor(number ? latin(item.bytes) : item.text, &color)) {
        records_.setColor(isNode, index, color);
        continue;
      }
      break;
    }
    case Role::Label:
      if (item.kind == Kind::String)
        records_.setLabel(isNode, index, item.text);
      break;
    default: break;
    }
    const int column = columnOf(isNode, item);
    if (type == GraphRecords::Type::String)
      records_.setTextIn(column, index, number ? latin(item.bytes) : item.text);
    else
      records_.setNumberIn(column, index, type, value);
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
