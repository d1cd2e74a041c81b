/*
 * Reads a Pajek network in one pass over its lines and then builds the graph. PajekReader gets the
 * text through TextFile and gives it to a Parser, which keeps track of the current section and
 * cuts each line into tokens. Vertices and links are stored first and go to GraphRecords only in
 * build(), because labels can be ids only if all of them turn out to be distinct. *Vertices must
 * come before the link sections, as its count is what vertex numbers are checked against. The
 * first error ends the pass and leaves the caller's content as it was.
 */
#include "PajekReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QHash>
#include <QStringList>

#include "GraphRecords.h"
#include "IdTable.h"
#include "PlainNumber.h"
#include "TextFile.h"

namespace omx::viewer {
namespace {

// A line's tokens: runs of non-blanks, or "..." with \" and \\ inside.
bool splitLine(const QString& line, QStringList* tokens, QString* problem) {
  tokens->clear();
  int i = 0;
  const int n = line.size();
  while (i < n) {
    while (i < n && line.at(i).isSpace())
      ++i;
    if (i >= n)
      break;
    QString token;
    if (line.at(i) == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar c = line.at(i);
        // A backslash escapes only a quote or another backslash, so "a\"b" gives a"b; before
        // anything else it stays in the label.
        if (c == '\\' && i + 1 < n && (line.at(i + 1) == '"' || line.at(i + 1) == '\\')) {
          token += line.at(i + 1);
          i += 2;
          continue;
        }
        ++i;
        if (c == '"') {
          // The token ends at the quote even with no blank after it: "a"b makes the two tokens a
          // and b.
          closed = true;
          break;
        }
        token += c;
      }
      if (!closed) {
        *problem = "a quoted label that does not end on its line (its closing '\"' is missing)";
        return false;
      }
    } else {
      // A quote inside a run is an ordinary character, so ab"c is one token.
      const int begin = i;
      while (i < n && !line.at(i).isSpace())
        ++i;
      token = line.mid(begin, i - begin);
    }
    *tokens << token;
  }
  return true;
}

// A line's tokens as byte views, for a line of ASCII (whose blanks are the
// ones QChar::isSpace() knows): as splitLine() cuts them. Quoted tokens
// with escapes are unescaped into *scratch, which must have room for the
// whole line. A quoted token that is empty is a view without data, as
// splitLine() makes it a null string.
bool splitAscii(std::string_view line, std::vector<std::string_view>* tokens, std::string* scratch,
                QString* problem) {
  tokens->clear();
  scratch->clear();
  // The range from tab to carriage return covers codes 9 to 13, so the \r of a Windows line end is
  // dropped as a blank.
  const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && isSpace(line[i]))
      ++i;
    if (i >= n)
      break;
    if (line[i] != '"') {
      const std::size_t begin = i;
      while (i < n && !isSpace(line[i]))
        ++i;
      // A view of the line itself, which must outlive the tokens.
      tokens->push_back(line.substr(begin, i - begin));
      continue;
    }
    ++i;
    // Each quoted token is copied, escapes or not, behind those before it. The line "a b" "c"
    // leaves a bc in scratch, with views of bytes 0 to 2 and of byte 3.
    const std::size_t begin = scratch->size();
    bool closed = false;
    while (i < n) {
      const char c = line[i];
      if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        scratch->push_back(line[i + 1]);
        i += 2;
        continue;
      }
      ++i;
      if (c == '"') {
        closed = true;
        break;
      }
      scratch->push_back(c);
    }
    if (!closed) {
      *problem = "a quoted label that does not end on its line (its closing '\"' is missing)";
      return false;
    }
    const std::size_t size = scratch->size() - begin;
    tokens->push_back(size ? std::string_view(scratch->data() + begin, size) : std::string_view());
  }
  return true;
}

// A token's text; null for a quoted empty one.
QString textOf(std::string_view token) {
  return token.data() ? QString::fromUtf8(token.data(), static_cast<int>(token.size())) : QString();
}

// A token's number, parsed from its bytes when it is a plain one, else as
// QString reads it.
double doubleOf(std::string_view token, bool* ok) {
  double value = 0.0;
  if (plainDouble(token, &value)) {
    *ok = true;
    return value;
  }
  return textOf(token).toDouble(ok);
}

// Decides which way split() cuts a line. The cast matters where char is signed, as bytes from 0x80
// up would compare as negative.
bool isAscii(std::string_view line) {
  for (const char c : line)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

bool parseColor(const QString& name, Color* color) {
  // QColor takes names and forms such as #ff0000; "Red" gives 255, 0, 0. The alpha is fixed at
  // 255, and *color is left alone when the name is unknown.
  const QColor c(name.toLower());
  if (!c.isValid())
    return false;
  *color = Color{static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                 static_cast<std::uint8_t>(c.blue()), 255};
  return true;
}

// None holds before the first section and again after *Network; a data line met there is an error.
enum class Section { None, Vertices, Arcs, Edges, ArcsList, EdgesList };

// One per vertex that *Vertices declares, at its number less one. Those without a line of their
// own keep these defaults and still become nodes.
struct Vertex {
  QString label;
  // Kept so that a second line for the same vertex can name the first.
  int line = 0;
  bool listed = false;
  double x = 0.0, y = 0.0, z = 0.0;
  // How many of x, y and z were read, 0 to 3; it tells a missing coordinate from one that is 0.
  int coordinates = 0;
  QString shape;
  // What is left of the line, keys and values in turn; build() gives them their meaning.
  QStringList pairs;
};

// One arc or edge, with its ends as indexes into the vertices, counted from 0.
struct Link {
  int from;
  int to;
  int line;
  bool directed;
  // Tells a weight of 0 from none at all.
  bool hasWeight = false;
  double weight = 0.0;
  QStringList pairs;
};

// Holds the state of one pass over one text. It is used once: the vertices, links and error are
// never reset.
class Parser {
public:
  explicit Parser(const QString& path) : path_(path) {}
  bool parse(const QByteArray& text, GraphFileContent* content);
  const QString& error() const { return error_; }

private:
  // Keeps the first message only, and returns false so that callers can fail and return in one
  // statement.
  bool fail(int line, const QString& message) {
    if (error_.isEmpty())
      error_ = QString("%1:%2: Pajek: %3").arg(path_).arg(line).arg(message);
    return false;
  }
  bool sectionLine(const QString& line, int number, qint64 fileBytes);
  bool vertexLine(const std::vector<std::string_view>& tokens, int number);
  bool linkLine(const std::vector<std::string_view>& tokens, int number);
  bool vertexNumber(std::string_view token, int line, int* vertex);
  // The tokens of a line, trimmed; false with *problem for a broken one.
  bool split(std::string_view line, QString* problem);
  void build(GraphFileContent* content);

  QString path_;
  QString error_;
  Section section_ = Section::None;
  // Set by the first *Vertices; it guards both against a second one and against links that come
  // too early.
  bool sawVertices_ = false;
  QString network_;
  std::vector<Vertex> vertices_;
  std::vector<Link> links_;
  // Set by the section's header and not by its lines, so an empty *Arcs section is enough to make
  // the graph directed.
  bool anyArcs_ = false;
  // These views point into the text, unescaped_ or wide_, and hold only until the next split().
  std::vector<std::string_view> tokens_; // of the line being read
  std::string unescaped_;                 // their unescaped bytes
  std::vector<std::string> wide_;         // their bytes, for a line that is not ASCII
};

bool Parser::split(std::string_view line, QString* problem) {
  if (isAscii(line)) {
    // Room is made before the first view is taken, since a buffer that grew would move and leave
    // earlier views dangling. Unescaping never lengthens a line, so its size is enough.
    unescaped_.reserve(line.size());
    return splitAscii(line, &tokens_, &unescaped_, problem);
  }
  // Other lines as QString cuts them, with every blank it knows.
  QStringList tokens;
  if (!splitLine(QString::fromUtf8(line.data(), static_cast<int>(line.size())), &tokens, problem))
    return false;
  // All strings are stored before any view is made: a growing vector moves its strings, and a
  // short string carries its bytes within itself, so earlier views would break.
  wide_.clear();
  for (const QString& token : tokens)
    wide_.push_back(token.toStdString());
  tokens_.clear();
  // A quoted empty token stays a view without data, so that both ways of cutting agree.
  for (int i = 0; i < tokens.size(); ++i)
    tokens_.push_back(tokens[i].isNull() ? std::string_view() : std::string_view(wide_[static_cast<std::size_t>(i)]));
  return true;
}

bool Parser::parse(const QByteArray& text, GraphFileContent* content) {
  int number = 0;
  const char* p = text.constData();
  const char* const end = p + text.size();
  while (p < end) {
    // The last line may lack its newline; it then runs to the end of the text.
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = nl ? nl : end;
    ++number;
    const std::string_view bytes(p, static_cast<std::size_t>(stop - p));
    p = stop + 1;
    // Comments and sections by their first non-blank byte; a line that
    // starts with a blank outside ASCII takes QString's trimming.
    std::size_t first = 0;
    while (first < bytes.size() && (bytes[first] == ' ' || (bytes[first] >= '\t' && bytes[first] <= '\r')))
      ++first;
    // Only these lines pay for a QString here. Any other is known to be neither comment nor
    // section and goes straight to split().
    if (first < bytes.size() && (bytes[first] == '%' || bytes[first] == '*' ||
                                 static_cast<unsigned char>(bytes[first]) >= 0x80)) {
      const QString line = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size())).trimmed();
      if (line.isEmpty() || line.startsWith('%'))
        continue;
      if (line.startsWith('*')) {
        if (!sectionLine(line, number, text.size()))
          return false;
        continue;
      }
    }
    QString problem;
    if (!split(bytes, &problem))
      return fail(number, problem);
    // Blank lines are allowed in any section, and the line functions can rely on at least one
    // token.
    if (tokens_.empty())
      continue;
    switch (section_) {
    case Section::None: return fail(number, "a line before any *Vertices, *Arcs or *Edges section");
    case Section::Vertices:
      if (!vertexLine(tokens_, number))
        return false;
      break;
    default:
      if (!linkLine(tokens_, number))
        return false;
    }
  }
  // Reached by a text with nothing but comments, blank lines and *Network. A file that declares 0
  // vertices passes.
  if (!sawVertices_)
    return fail(number, "the file has no *Vertices line");
  build(content);
  return true;
}

// Switches the section, with keywords in any case. The line comes trimmed and starts with '*', so
// for *Vertices 5 2 the keyword is *vertices and rest is "5 2".
bool Parser::sectionLine(const QString& line, int number, qint64 fileBytes) {
  const QString keyword = line.section(QRegExp("\\s+"), 0, 0).toLower();
  const QString rest = line.section(QRegExp("\\s+"), 1).trimmed();
  if (keyword == QLatin1String("*network")) {
    network_ = rest;
    // Data lines after *Network need a new section header before them.
    section_ = Section::None;
    return true;
  }
  if (keyword == QLatin1String("*vertices")) {
    if (sawVertices_)
      return fail(number, "a second *Vertices line");
    bool ok = false;
    // Only the first word is taken as the count; what follows it is not read.
    const qlonglong count = rest.section(QRegExp("\\s+"), 0, 0).toLongLong(&ok);
    if (!ok || count < 0)
      return fail(number, QString("*Vertices wants a count of vertices, not '%1'").arg(rest.left(80)));
    // Vertices without a line cost memory but no bytes: as many as a file
    // could mention is a generous bound.
    if (count > 16 * fileBytes + 1024 || count > 100000000)
      return fail(number, QString("*Vertices declares %1 vertices, more than a file of %2 bytes can use")
                              .arg(count)
                              .arg(fileBytes));
    // Makes all the vertices at once, within the bound above: a file of 100 bytes may declare 16 *
    // 100 + 1024, or 2624.
    vertices_.resize(static_cast<std::size_t>(count));
    sawVertices_ = true;
    section_ = Section::Vertices;
    return true;
  }
  if (!sawVertices_)
    return fail(number, QString("%1 before the *Vertices line").arg(line.section(' ', 0, 0).left(40)));
  if (keyword == QLatin1String("*arcs"))
    section_ = Section::Arcs;
  else if (keyword == QLatin1String("*edges"))
    section_ = Section::Edges;
  else if (keyword == QLatin1String("*arcslist"))
    section_ = Section::ArcsList;
  else if (keyword == QLatin1String("*edgeslist"))
    section_ = Section::EdgesList;
  else
    return fail(number, QString("the section %1 is not read (the viewer reads *Network, *Vertices, *Arcs, "
                                "*Edges, *Arcslist and *Edgeslist)")
                            .arg(keyword.left(40)));
  // Once set it stays set, so a later *Edges section does not make the graph undirected again.
  anyArcs_ = anyArcs_ || section_ == Section::Arcs || section_ == Section::ArcsList;
  return true;
}

// Turns the file's number, counted from 1, into an index from 0. With 5 vertices, "1" gives 0 and
// "5" gives 4, while "0" and "6" fail; the callers index vertices_ with the result unchecked.
bool Parser::vertexNumber(std::string_view token, int line, int* vertex) {
  long long n = 0;
  if (!plainInteger(token, &n)) {
    bool ok = false;
    n = textOf(token).toLongLong(&ok);
    if (!ok)
      return fail(line, QString("'%1' is no vertex number").arg(textOf(token).left(80)));
  }
  if (n < 1 || n > static_cast<qlonglong>(vertices_.size()))
    return fail(line, QString("vertex %1 is not one of the %2 that *Vertices declares").arg(n).arg(vertices_.size()));
  *vertex = static_cast<int>(n - 1);
  return true;
}

// Takes a line in the order number, label, coordinates, shape, pairs. 1 "A" 0.5 0.5 box ic Red
// gives two coordinates, the shape box and the pair ic Red.
bool Parser::vertexLine(const std::vector<std::string_view>& tokens, int number) {
  int v = 0;
  if (!vertexNumber(tokens[0], number, &v))
    return false;
  Vertex& vertex = vertices_[static_cast<std::size_t>(v)];
  if (vertex.listed)
    return fail(number, QString("vertex %1 is listed twice (first on line %2)").arg(v + 1).arg(vertex.line));
  vertex.listed = true;
  vertex.line = number;
  // A line with nothing but its number leaves the label empty, which makes build() use numbers as
  // ids.
  vertex.label = tokens.size() > 1 ? textOf(tokens[1]) : QString();
  std::size_t i = 2;
  double* coordinate[] = {&vertex.x, &vertex.y, &vertex.z};
  // Stops at the first token that is no number, or after three; i then stands on the token still
  // to be read.
  for (; i < tokens.size() && vertex.coordinates < 3; ++i) {
    bool ok = false;
    const double value = doubleOf(tokens[i], &ok);
    if (!ok)
      break;
    *coordinate[vertex.coordinates++] = value;
  }
  // After the coordinates, a shape (ellipse, box, ...).
  if (i < tokens.size() && vertex.coordinates >= 2)
    vertex.shape = textOf(tokens[i++]);
  // With fewer than two coordinates no shape is looked for, so in 1 "A" ic Red the pairs start at
  // once.
  for (; i < tokens.size(); ++i)
    vertex.pairs << textOf(tokens[i]);
  return true;
}

bool Parser::linkLine(const std::vector<std::string_view>& tokens, int number) {
  if (tokens.size() < 2)
    return fail(number, QString("a line of %1 wants two vertex numbers at least")
                            .arg(section_ == Section::Arcs || section_ == Section::ArcsList ? "arcs" : "edges"));
  int from = 0;
  if (!vertexNumber(tokens[0], number, &from))
    return false;
  // Stored with each link, because the section may have changed by the time build() runs.
  const bool directed = section_ == Section::Arcs || section_ == Section::ArcsList;
  if (section_ == Section::ArcsList || section_ == Section::EdgesList) {
    // In the list sections the first number is the start of every link on the line: 1 2 3 makes 1
    // to 2 and 1 to 3. These links have neither weight nor pairs.
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      int to = 0;
      if (!vertexNumber(tokens[i], number, &to))
        return false;
      links_.push_back({from, to, number, directed, false, 0.0, {}});
    }
    return true;
  }
  int to = 0;
  if (!vertexNumber(tokens[1], number, &to))
    return false;
  Link link{from, to, number, directed, false, 0.0, {}};
  std::size_t i = 2;
  if (i < tokens.size()) {
    // The third token is a weight only if it is a number. In 1 2 3.5 c Blue it is; in 1 2 c Blue
    // it is not, i stays put and c starts the pairs.
    link.weight = doubleOf(tokens[i], &link.hasWeight);
    if (link.hasWeight)
      ++i;
  }
  for (; i < tokens.size(); ++i)
    link.pairs << textOf(tokens[i]);
  links_.push_back(std::move(link));
  return true;
}

void Parser::build(GraphFileContent* content) {
  GraphRecords records;
  records.setDirected(anyArcs_);
  QStringList notes;
  // Labels are the ids when each vertex has one of its own.
  bool labelsAreIds = true;
  {
    // Compares labels by their UTF-16 bytes, so nothing is converted for the check; "AB" is 4
    // bytes.
    IdTable seen;
    seen.reserve(vertices_.size());
    for (const Vertex& v : vertices_) {
      bool added = false;
      seen.insert(std::string_view(reinterpret_cast<const char*>(v.label.constData()),
                                   static_cast<std::size_t>(v.label.size()) * sizeof(QChar)),
                  &added);
      // One empty or repeated label turns all ids into numbers. Mixing the two could give a vertex
      // labelled "2" the id of vertex 2.
      if (v.label.isEmpty() || !added) {
        labelsAreIds = false;
        break;
      }
    }
  }
  if (!labelsAreIds && !vertices_.empty())
    notes << QString("%1: Pajek: vertices without a label of their own: the vertex numbers are the ids").arg(path_);
  // Every pair is kept as text; some keys also style the element.
  const auto pairs = [&](bool forNodes, int index, const QStringList& list) {
    for (int i = 0; i + 1 < list.size(); i += 2) {
      const QString& key = list[i];
      const QString& value = list[i + 1];
      records.setText(forNodes, index, key, value);
      Color color;
      // The colour's key is ic on a vertex and c on a link. A value that is no known colour stays
      // as text only.
      if ((forNodes ? key == QLatin1String("ic") : key == QLatin1String("c")) && parseColor(value, &color))
        records.setColor(forNodes, index, color);
      if (!forNodes && key == QLatin1String("l"))
        records.setLabel(false, index, value);
      bool ok = false;
      const double width = value.toDouble(&ok);
      if (!forNodes && key == QLatin1String("w") && ok)
        records.setSize(false, index, width, width, width);
    }
    // An odd count leaves a last key without a value; it is kept with an empty one.
    if (list.size() % 2)
      records.setText(forNodes, index, list.last(), QString());
  };
  // Made once here, not again for each vertex and link.
  const QString idName("id"), xName("x"), yName("y"), zName("z"), shapeName("shape"), weightName("weight");
  for (std::size_t i = 0; i < vertices_.size(); ++i) {
    const Vertex& v = vertices_[i];
    const QString number = QString::number(i + 1);
    // Nodes are added in the order of the vertices with distinct ids, so node indexes equal vertex
    // indexes. The links below depend on that, as they pass from and to unchanged.
    const int index = records.node(labelsAreIds ? v.label : number);
    // The file's number stays at hand as an attribute even when the label is the id.
    records.setText(true, index, idName, number);
    if (!v.label.isEmpty())
      records.setLabel(true, index, v.label);
    // A lone x is no position and is not recorded. With two coordinates z stays 0.
    if (v.coordinates >= 2) {
      records.setNumber(true, index, xName, GraphRecords::Type::Double, v.x);
      records.setNumber(true, index, yName, GraphRecords::Type::Double, v.y);
      if (v.coordinates == 3)
        records.setNumber(true, index, zName, GraphRecords::Type::Double, v.z);
      records.setPosition(index, v.x, v.y, v.z);
    }
    if (!v.shape.isNull())
      records.setText(true, index, shapeName, v.shape);
    pairs(true, index, v.pairs);
  }
  for (const Link& link : links_) {
    const int index = records.addEdge(link.from, link.to);
    // Needed only in a mixed file; without arcs the whole graph is undirected already.
    if (anyArcs_ && !link.directed)
      records.setUndirected(index);
    if (link.hasWeight)
      records.setNumber(false, index, weightName, GraphRecords::Type::Double, link.weight);
    pairs(false, index, link.pairs);
  }
  GraphFileContent built;
  records.build(&built, path_);
  if (anyArcs_ && std::any_of(links_.begin(), links_.end(), [](const Link& l) { return !l.directed; }))
    notes << QString("%1: Pajek: the file has arcs and edges: it is read as directed, its edges without "
                     "arrowheads").arg(path_);
  // Follows the same flag that was given to the records, so the schema and the edges agree.
  built.schema.direction = anyArcs_ ? GraphMLSchema::Direction::Directed : GraphMLSchema::Direction::Undirected;
  // The network's name, as NetworkX names its graph.
  if (!network_.isEmpty())
    built.schema.setGraphValue("name", "string", network_);
  built.notes << notes;
  *content = std::move(built);
}

} // namespace

bool PajekReader::read(GraphFileContent* content, QString* error) {
  QByteArray bytes;
  bool compressed = false;
  // The text is parsed only if it could be read; whichever step fails has set *error.
  return TextFile::read(path_, "Pajek", &bytes, &compressed, error) && readText(bytes, content, error);
}

bool PajekReader::read(QIODevice* device, GraphFileContent* content, QString* error) {
  QByteArray bytes;
  bool compressed = false;
  // The path only names the source in messages here, as the bytes come from the device.
  return TextFile::read(device, path_, "Pajek", &bytes, &compressed, error) && readText(bytes, content, error);
}

bool PajekReader::readText(const QByteArray& text, GraphFileContent* content, QString* error) {
  // A new Parser for each text, so one reader can read several times.
  Parser parser(path_);
  if (!parser.parse(text, content)) {
    *error = parser.error();
    return false;
  }
  return true;
}

} // namespace omx::viewer
